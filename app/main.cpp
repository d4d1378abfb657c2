#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>

#include "app/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    corvane::MainWindow window;
    window.show();
    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("utilities-system-monitor")));
    tray.setToolTip(QStringLiteral("Corvane"));
    tray.show();
    return app.exec();
}
