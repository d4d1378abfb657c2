#pragma once
// Display currency, a fixed table of approximate per-USD rates and the one
// way an amount a person reads is written ("$12.50", "1234,50 $", "$200").
// Safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <QLocale>
#include <QString>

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

// How many fraction digits an amount shows.
enum class MoneyDigits {
    cents,                // always two: "$200.00", "$12.50"
    centsWhenFractional,  // two when it has cents, none when whole: "$200", "$12.50"
    whole,                // rounded to the whole unit: "$13"
};

// The amount as its text shows it, in hundredths, rounded halves away from
// zero; 0 for a value that is not finite. Shown parts added in these units
// give the total their texts add up to.
std::int64_t shownMinorUnits(double amount, MoneyDigits digits);
double shownAmount(double amount, MoneyDigits digits);

// Every amount a person reads: the locale's currency form (its separators,
// grouping and where the symbol goes: "$1,234.50", "1234,50 $",
// "12 345,67 $") with the currency's symbol, a minus sign in front when
// negative. The C locale writes the English (United States) form. Files, the
// wire and keys never go through this.
QString moneyText(double amount, const std::string& currency, MoneyDigits digits, const QLocale& locale = QLocale());
QString moneyTextOfMinorUnits(std::int64_t minorUnits, const std::string& currency, MoneyDigits digits,
                              const QLocale& locale = QLocale());

// Locale-dependent decimal text without grouping, at most the given digits,
// trailing zeros dropped: numbers that are not money (rates, token counts).
std::optional<std::string> decimalString(double value, int maximumFractionDigits, bool usesGroupingSeparator,
                                         const QLocale& locale);
std::string formatNumber(double value, int precision, const QLocale& locale);
// moneyText: precision 0 or less writes whole units, any other cents when
// the amount has them.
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
