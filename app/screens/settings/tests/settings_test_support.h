#pragma once
// Shared by the Settings tests: the widget application the pages need, and
// turning the event loop until something the page waits for has happened.

#include <QApplication>

#include <chrono>

#include "testing/event_wait.h"

namespace corvane::testing {

// The process's widget application, made on first use.
inline QApplication& application() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    static int argc = 1;
    static char name[] = "settings-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Until `done` holds or `limit` passes (answers come from other threads
// and processes).
template <class F>
bool eventually(F done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return runEventsUntil(done, limit);
}

}  // namespace corvane::testing
