#pragma once
// One QApplication per test process (offscreen), and hook reset between tests.

#include "app/LaunchHooks.h"

#include <QApplication>

namespace corvane::test {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "corvane-test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

inline void resetHooks() { launchHooks() = LaunchHooks{}; }

}  // namespace corvane::test
