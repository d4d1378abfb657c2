/*
 * Reads a balance strictly as a number, then picks its wording and fraction digits from the value
 * rounded to hundredths.
 */
#include "shared/model/CreditsText.h"

#include <QCoreApplication>

#include <charconv>
#include <cmath>

namespace corvane::credits_text {

std::optional<double> amount(const std::optional<std::string>& balance) {
    if (!balance || balance->empty()) return std::nullopt;
    const char* begin = balance->data();
    const char* end = begin + balance->size();
    double value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // from_chars also reads "inf" and "nan", hence the finite check; ptr short of end means
    // trailing text, as in "5.39 USD".
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<QString> text(const std::optional<std::string>& balance, const QLocale& locale) {
    const auto value = amount(balance);
    if (!value) return std::nullopt;
    // Wholeness is judged after rounding: 37.999 gives 3800 and shows as 38, and 0.999 gives 100,
    // so "1 credit".
    const double hundredths = std::round(*value * 100);
    const bool whole = std::fmod(hundredths, 100) == 0;
    if (whole && hundredths == 100) return QCoreApplication::translate("Credits", "1 credit");
    const QString number = locale.toString(whole ? hundredths / 100 + 0.0 : *value, 'f', whole ? 0 : 2);  // no "-0"
    //: A count of the provider's credits, not money: "5.39 credits"
    return QCoreApplication::translate("Credits", "%1 credits").arg(number);
}

}  // namespace corvane::credits_text
