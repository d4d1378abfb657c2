#pragma once
// Display currency, a fixed table of approximate per-USD rates and short money
// texts such as $12.5, €3 or 49,99 zł. Safe to call from any thread.

#include <cstddef>
#include <optional>
#include <string>

#include <QLocale>

namespace corvane {

namespace CurrencyFX {

inline constexpr const char* displayCurrencyDefaultsKey = "corvane.display.currency";
inline constexpr const char* approximateRatesAsOf = "2026-06-15";
inline constexpr std::size_t formatterCacheLimit = 24;

// Trimmed, upper case; empty gives "USD".
std::string normalizedCurrency(const std::string& code);
// The stored preference, normalised; "USD" when none is stored.
std::string displayCurrency();

double convert(double amount, const std::string& from, const std::string& to);
bool usesApproximateFX(const std::string& from, const std::string& to);
std::string symbol(const std::string& code);

std::optional<std::string> decimalString(double value, int maximumFractionDigits, bool usesGroupingSeparator,
                                         const QLocale& locale);
std::string formatNumber(double value, int precision, const QLocale& locale);
std::string format(double amount, const std::string& currency, int precision, const QLocale& locale);
inline std::string format(double amount, const std::string& currency, int precision = 2) {
    return format(amount, currency, precision, QLocale());
}

// Formatter cache introspection, for tests.
std::size_t formatterCacheCount();
std::size_t formatterCreationCount();
void clearFormatterCache();

}  // namespace CurrencyFX

}  // namespace corvane
