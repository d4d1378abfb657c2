// The program as the launch tests run it: the test storage variant, taking
// the leases although a test session is set, and reporting what the window
// shows on standard output, one line per event.
#include "app/LaunchEntry.h"
#include "app/MainWindow.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    corvane::EntryOptions options;
    options.takeLeasesUnderTestHost = true;
    options.mainWindowCreated = [](corvane::MainWindow& window) {
        QObject::connect(&window, &corvane::MainWindow::sectionShown, [](const QString& raw) {
            std::printf("section %s\n", raw.toUtf8().constData());
            std::fflush(stdout);
        });
        QTimer::singleShot(0, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
    };
    return corvane::corvaneMain(argc, argv, options);
}
