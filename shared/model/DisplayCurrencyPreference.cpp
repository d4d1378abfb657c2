/*
 * Returns the display currency code as the standard defaults hold it, or nullopt when none is
 * stored; CurrencyFX::displayCurrency does the trimming and upper-casing.
 */
#include "shared/model/DisplayCurrencyPreference.h"

#include "shared/model/CurrencyFX.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

std::optional<std::string> readDisplayCurrencyPreference() {
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    auto stored = defaults.stringValue(QString::fromUtf8(CurrencyFX::displayCurrencyDefaultsKey));
    if (!stored) return std::nullopt;
    return stored->toStdString();
}

}  // namespace corvane
