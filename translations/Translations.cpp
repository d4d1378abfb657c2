#include "translations/Translations.h"

#include <QCoreApplication>
#include <QTranslator>

#include "shared/model/Localization.h"

namespace corvane {

bool installTranslations(QCoreApplication& app) {
    if (!isPolishLanguage()) return false;
    // Owned by the application, so it lives as long as the texts are used.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/corvane_pl.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace corvane
