#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane Widget"));
    QLabel label(QStringLiteral("Corvane"));
    label.setWindowTitle(QStringLiteral("Corvane Widget"));
    label.show();
    return app.exec();
}
