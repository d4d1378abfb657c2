#include "app/MainWindow.h"

#include <QLabel>

namespace corvane {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Corvane"));
    auto* placeholder = new QLabel(QStringLiteral("Corvane"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    resize(960, 640);
}

}  // namespace corvane
