/*
 * Converts amounts between four currencies and turns numbers into display text along two separate
 * routes. Money is first rounded to whole hundredths, halves away from zero, and the text is built
 * from that integer, so a sum of shown parts matches its shown total. Plain numbers go through a
 * cached locale formatter and round halves to even instead. Currency codes are normalised before
 * they are compared or looked up. The one piece of changing shared state is the formatter cache,
 * which is read and written under its own mutex.
 */
#include "shared/model/CurrencyFX.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <regex>
#include <tuple>
#include <unordered_map>

#include "platform/base/number_text.h"
#include "shared/model/DisplayCurrencyPreference.h"

namespace corvane::CurrencyFX {

namespace {

// Units of each currency that one USD buys, so dividing by a rate gives USD and multiplying by one
// leaves USD.
const std::unordered_map<std::string, double>& usdRates() {
    static const std::unordered_map<std::string, double> rates{
        {"USD", 1.0}, {"EUR", 0.92}, {"PLN", 3.95}, {"GBP", 0.79}};
    return rates;
}

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A formatter is a configured locale; creating one is what the cache saves.
struct DecimalFormatter {
    QLocale locale;
    int maximumFractionDigits;
};

// Entries and the creation count change together, so both are touched only while `lock` is held.
struct FormatterCache {
    std::mutex lock;
    // (locale identifier, digits, grouping) -> (locale it was made for, formatter)
    std::map<std::tuple<std::string, int, bool>, std::pair<QLocale, DecimalFormatter>> entries;
    std::size_t creations = 0;
};

FormatterCache& cache() {
    static FormatterCache* instance = new FormatterCache();  // never destroyed: usable during exit
    return *instance;
}

// Rounds a plain decimal text ("-12.345") half to even at `digits` fraction digits.
std::string roundHalfEven(const std::string& text, int digits) {
    // The sign is set aside so that rounding works on the magnitude. Text that already has
    // `digits` fraction digits or fewer comes back unchanged, without padding.
    bool negative = !text.empty() && text[0] == '-';
    std::string body = negative ? text.substr(1) : text;
    auto dot = body.find('.');
    std::string intPart = dot == std::string::npos ? body : body.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : body.substr(dot + 1);
    if (int(frac.size()) <= digits) return text;
    std::string kept = intPart + frac.substr(0, digits);
    char next = frac[digits];
    bool restNonZero = frac.find_first_not_of('0', digits + 1) != std::string::npos;
    // An exact half goes to the even neighbour: at two digits "0.125" stays "0.12" while "0.135"
    // becomes "0.14". Any later nonzero digit makes it more than a half and rounds up.
    bool roundUp = next > '5' || (next == '5' && (restNonZero || ((kept.back() - '0') % 2 == 1)));
    if (roundUp) {
        // The carry runs left through nines and may add a digit: "9.995" at two digits keeps
        // "999", turns to "000", then "1000".
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i];
    }
    // The point is placed by counting from the end, so a digit gained by the carry falls in the
    // integer part: "1000" becomes "10.00".
    std::string result = kept.substr(0, kept.size() - digits);
    if (digits > 0) result += "." + kept.substr(kept.size() - digits);
    return (negative ? "-" : "") + result;
}

std::string formatWith(const DecimalFormatter& f, double value) {
    if (!std::isfinite(value)) value = 0;
    // The largest double needs 309 digits in fixed form, so 512 characters hold it.
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return {};
    std::string rounded = roundHalfEven(std::string(buf, res.ptr), f.maximumFractionDigits);
    // The rounded decimal is read back before Qt prints it, so the half-to-even choice is already
    // made when the locale writes its digits.
    double exact = 0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), exact);
    // Negative zero compares equal to 0, so this replaces it: -0.001 rounds to "-0.00" and must
    // print as "0".
    if (exact == 0) exact = 0;  // no "-0"
    QString text = f.locale.toString(exact, 'f', f.maximumFractionDigits);
    const QString point = f.locale.decimalPoint();
    // Zeros are cut only behind a decimal point: "1.50" becomes "1.5" and "2.00" becomes "2", but
    // "200" must stay whole.
    if (f.maximumFractionDigits > 0 && text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text.toStdString();
}

}  // namespace

std::string normalizedCurrency(const std::string& code) {
    size_t start = 0, end = code.size();
    while (start < end && isBlank(static_cast<unsigned char>(code[start]))) ++start;
    while (end > start && isBlank(static_cast<unsigned char>(code[end - 1]))) --end;
    // A code made only of blanks counts as empty. Unknown codes are not refused here, just trimmed
    // and upper-cased.
    if (start == end) return "USD";
    QString upper = QString::fromStdString(code.substr(start, end - start)).toUpper();
    return upper.toStdString();
}

std::string displayCurrency() {
    auto stored = readDisplayCurrencyPreference();
    // Normalising after the default means a stored blank also ends as "USD".
    return normalizedCurrency(stored.value_or("USD"));
}

double convert(double amount, const std::string& from, const std::string& to) {
    auto f = normalizedCurrency(from), t = normalizedCurrency(to);
    if (f == t) return amount;
    const auto& rates = usdRates();
    auto rf = rates.find(f), rt = rates.find(t);
    // With no rate for either side the amount comes back unchanged, still in its original
    // currency; usesApproximateFX returns false for such a pair.
    if (rf == rates.end() || rt == rates.end()) return amount;
    // Goes through USD: 10 EUR to PLN is 10 / 0.92 * 3.95, about 42.93.
    if (rf->second > 0) return amount / rf->second * rt->second;
    return amount;
}

bool usesApproximateFX(const std::string& from, const std::string& to) {
    auto f = normalizedCurrency(from), t = normalizedCurrency(to);
    const auto& rates = usdRates();
    // True just when convert applies the table: two different codes, both with a rate.
    return f != t && rates.count(f) && rates.count(t);
}

std::string symbol(const std::string& code) {
    auto c = normalizedCurrency(code);
    if (c == "USD") return "$";
    if (c == "EUR") return "€";
    if (c == "GBP") return "£";
    if (c == "PLN") return "zł";
    // The trailing space parts a code from the figure when the two are joined directly;
    // moneyTextOfMinorUnits trims it and does its own spacing.
    return c + " ";
}

std::optional<std::string> decimalString(double value, int maximumFractionDigits, bool usesGroupingSeparator,
                                         const QLocale& locale) {
    // Clamped before the key is built, so requests for 2 and 5 digits share one entry.
    int digits = std::clamp(maximumFractionDigits, 0, 2);
    auto key = std::make_tuple(locale.name().toStdString(), digits, usesGroupingSeparator);
    auto& c = cache();
    // Held until the text is made, because `it` points into the map and another thread could clear
    // it.
    std::lock_guard guard(c.lock);
    auto it = c.entries.find(key);
    // The key holds just the locale's name, and two locales of one name can differ in number
    // options. A mismatch rebuilds the entry in place.
    if (it == c.entries.end() || !(it->second.first == locale)) {
        QLocale configured = locale;
        configured.setNumberOptions(usesGroupingSeparator
                                        ? (locale.numberOptions() & ~QLocale::OmitGroupSeparator)
                                        : (locale.numberOptions() | QLocale::OmitGroupSeparator));
        DecimalFormatter formatter{configured, digits};
        ++c.creations;
        // Only a new key can empty a full cache; replacing an entry does not make it grow.
        // Clearing invalidates `it`, which the next line sets again.
        if (it == c.entries.end() && c.entries.size() >= formatterCacheLimit) c.entries.clear();
        it = c.entries.insert_or_assign(key, std::make_pair(locale, formatter)).first;
    }
    std::string text = formatWith(it->second.second, value);
    if (text.empty()) return std::nullopt;
    return text;
}

std::string formatNumber(double value, int precision, const QLocale& locale) {
    int limited = std::clamp(precision, 0, 2);
    if (!std::isfinite(value)) value = 0;
    if (auto text = decimalString(value, limited, false, locale)) return *text;
    // "%.*f" in en_US_POSIX: a point, whatever the process locale.
    std::string text = platform::fixedText(value, limited);
    // Skipped at precision 0, where there is no point and "200" would shrink to "2".
    if (precision >= 1) text = std::regex_replace(text, std::regex("\\.?0+$"), "");
    return text;
}

namespace {

// Amounts beyond this many units are written as this many: their hundredths
// still fit 64 bits.
constexpr double kLargestAmount = 9.2e16;

// `value` × 10^digits to the nearest whole number, halves away from zero,
// rounding the shortest decimal that reads back as the value: 0.285 is
// 0.29 (as written), not the 0.28 its binary neighbour below would give.
std::int64_t roundedDecimal(double value, int digits) {
    if (!(std::fabs(value) < kLargestAmount))
        return static_cast<std::int64_t>(std::copysign(kLargestAmount, value) * std::pow(10.0, digits));
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    // A tiny value such as 1e-100 does not fit 64 characters in fixed form; it lands here and
    // rounds to 0.
    if (written.ec != std::errc()) return std::llround(value * std::pow(10.0, digits));
    const std::string text(buffer, written.ptr);
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    // Padding guarantees a digit after the kept ones, so the test below has something to read: "5"
    // at two digits becomes "500".
    fraction.resize(std::max<std::size_t>(fraction.size(), std::size_t(digits) + 1), '0');
    std::int64_t units = 0;
    for (char c : whole + fraction.substr(0, std::size_t(digits))) units = units * 10 + (c - '0');
    // One digit decides, since halves go up in magnitude. For 0.285 the kept digits give 28, the
    // next is '5', and the result is 29.
    if (fraction[std::size_t(digits)] >= '5') ++units;
    return value < 0 ? -units : units;
}

QLocale moneyLocale(const QLocale& locale) {
    // The C locale has no currency form of its own ("1.75$"): the program's
    // source language stands in.
    if (locale.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

}  // namespace

std::int64_t shownMinorUnits(double amount, MoneyDigits digits) {
    if (!std::isfinite(amount)) return 0;
    // Still in hundredths, so every mode can be summed alike: 12.50 shown whole is 13, returned as
    // 1300.
    if (digits == MoneyDigits::whole) return roundedDecimal(amount, 0) * 100;
    return roundedDecimal(amount, 2);
}

double shownAmount(double amount, MoneyDigits digits) {
    return static_cast<double>(shownMinorUnits(amount, digits)) / 100.0;
}

QString moneyTextOfMinorUnits(std::int64_t minorUnits, const std::string& currency, MoneyDigits digits,
                              const QLocale& given) {
    const QLocale locale = moneyLocale(given);
    const std::string code = normalizedCurrency(currency);
    // "zł" is the Polish sign; elsewhere the code says which currency it is.
    const QString sign = code == "PLN" && locale.language() != QLocale::Polish
                             ? QStringLiteral("PLN")
                             : QString::fromStdString(symbol(code)).trimmed();
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude
    // has no signed form.
    const std::uint64_t magnitude =
        minorUnits < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(minorUnits) : static_cast<std::uint64_t>(minorUnits);
    const bool showsCents =
        digits == MoneyDigits::cents || (digits == MoneyDigits::centsWhenFractional && magnitude % 100 != 0);
    // In the form without cents, amounts from moneyText are already multiples of 100, so the
    // integer division loses nothing.
    QString text = showsCents ? locale.toCurrencyString(static_cast<double>(magnitude) / 100.0, sign, 2)
                              : locale.toCurrencyString(static_cast<qulonglong>(magnitude / 100), sign);
    // A symbol of letters in front keeps a space from the figure ("CHF 7", "zł 12.50").
    if (!sign.isEmpty() && sign.back().isLetter() && text.startsWith(sign) && text.size() > sign.size() &&
        text.at(sign.size()).isDigit())
        text.insert(sign.size(), QChar(0x00A0));
    // The figure was formatted without a sign, so the minus leads in every locale. An amount that
    // rounded to 0 gets none.
    if (minorUnits < 0) text.prepend(locale.negativeSign());
    return text;
}

QString moneyText(double amount, const std::string& currency, MoneyDigits digits, const QLocale& locale) {
    // `digits` is used twice: first to round, then to decide whether cents are written.
    return moneyTextOfMinorUnits(shownMinorUnits(amount, digits), currency, digits, locale);
}

std::string format(double amount, const std::string& currency, int precision, const QLocale& locale) {
    const auto digits = precision <= 0 ? MoneyDigits::whole : MoneyDigits::centsWhenFractional;
    return moneyText(amount, currency, digits, locale).toStdString();
}

std::size_t formatterCacheCount() {
    std::lock_guard guard(cache().lock);
    return cache().entries.size();
}

std::size_t formatterCreationCount() {
    std::lock_guard guard(cache().lock);
    return cache().creations;
}

void clearFormatterCache() {
    std::lock_guard guard(cache().lock);
    // `creations` is left alone, so formatterCreationCount keeps counting across a clear.
    cache().entries.clear();
}

}  // namespace corvane::CurrencyFX
