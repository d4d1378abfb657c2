#pragma once

// A case's locale and interface language, as a desktop sets them: Polish
// (the locale, the language test and the program's Polish texts) or the C
// locale in English. Put back to the C locale and no override at its end.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <memory>

#include "shared/model/Localization.h"

namespace corvane::testing {

class InterfaceLanguage {
public:
    InterfaceLanguage() = default;
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;
    ~InterfaceLanguage() { reset(); }

    void use(bool polish) {
        removeTranslator();
        QLocale::setDefault(polish ? QLocale(QLocale::Polish, QLocale::Poland) : QLocale::c());
        setPolishLanguageOverride(polish);
        if (polish) {
            translator_ = std::make_unique<QTranslator>();
            ASSERT_TRUE(translator_->load(QStringLiteral(":/i18n/corvane_pl.qm")));
            QCoreApplication::installTranslator(translator_.get());
        }
    }

    void reset() {
        removeTranslator();
        QLocale::setDefault(QLocale::c());
        setPolishLanguageOverride(std::nullopt);
    }

private:
    void removeTranslator() {
        if (translator_) QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }

    std::unique_ptr<QTranslator> translator_;
};

}  // namespace corvane::testing
