#include "app/MainWindow.h"

namespace corvane {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Corvane"));
    resize(960, 640);
}

}  // namespace corvane
