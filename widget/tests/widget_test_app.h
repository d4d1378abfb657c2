#pragma once
// One QApplication for the test process, made on first use and never torn
// down: destroying it among the exit handlers crashes in the font cache.
#include <QApplication>

inline QApplication& widgetTestApp() {
    static int argc = 1;
    static char name[] = "widget_views_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
