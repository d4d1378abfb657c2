#include <QApplication>
#include <QSystemTrayIcon>

#include "app/AppIcon.h"
#include "app/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setWindowIcon(corvane::appIcon());
    corvane::MainWindow window;
    window.show();
    QSystemTrayIcon tray(corvane::appIcon());
    tray.setToolTip(QStringLiteral("Corvane"));
    tray.show();
    return app.exec();
}
