#pragma once
// One QGuiApplication for a test; under ctest each test runs in its own process.

#include <QGuiApplication>

namespace kit_test {

struct GuiApp {
    int argc = 1;
    char name[20] = "platform_kit_tests";
    char* argv[2] = {name, nullptr};
    QGuiApplication app{argc, argv};
};

}  // namespace kit_test
