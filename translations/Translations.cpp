#include "translations/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "shared/model/Localization.h"

namespace corvane {

bool installTranslations(QCoreApplication& app) {
    if (!isPolishLanguage()) return false;
    // Qt's own texts (file dialogs and the like) where the system has Qt's
    // Polish catalogue; the program's table below comes after it and gives
    // the standard buttons and edit menus it shows their Polish either way.
    auto* qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    // Owned by the application, so it lives as long as the texts are used.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/corvane_pl.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace corvane
