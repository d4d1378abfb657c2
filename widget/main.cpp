#include <QApplication>
#include <QLabel>

#include "translations/Translations.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane Widget"));
    corvane::installTranslations(app);
    QLabel label(QStringLiteral("Corvane"));
    label.setWindowTitle(QStringLiteral("Corvane Widget"));
    label.show();
    return app.exec();
}
