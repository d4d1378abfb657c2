#pragma once
// An English (United States) interface and number locale for one test scope,
// whatever locale the process runs under: for cases whose expected texts are
// the English ones ("$7.5", "Connector stopped working"), also in the run
// under pl_PL.UTF-8. The C library's locale stays as it is.

#include <QLocale>

#include <optional>

#include "shared/model/Localization.h"

namespace corvane::testing {

class ScopedEnglishLocale {
public:
    ScopedEnglishLocale() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        setPolishLanguageOverride(false);
    }
    ~ScopedEnglishLocale() {
        QLocale::setDefault(previous_);
        setPolishLanguageOverride(std::nullopt);
    }
    ScopedEnglishLocale(const ScopedEnglishLocale&) = delete;
    ScopedEnglishLocale& operator=(const ScopedEnglishLocale&) = delete;

private:
    QLocale previous_;
};

}  // namespace corvane::testing
