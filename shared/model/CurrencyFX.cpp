#include "shared/model/CurrencyFX.h"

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
    bool negative = !text.empty() && text[0] == '-';
    std::string body = negative ? text.substr(1) : text;
    auto dot = body.find('.');
    std::string intPart = dot == std::string::npos ? body : body.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : body.substr(dot + 1);
    if (int(frac.size()) <= digits) return text;
    std::string kept = intPart + frac.substr(0, digits);
    char next = frac[digits];
    bool restNonZero = frac.find_first_not_of('0', digits + 1) != std::string::npos;
    bool roundUp = next > '5' || (next == '5' && (restNonZero || ((kept.back() - '0') % 2 == 1)));
    if (roundUp) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i];
    }
    std::string result = kept.substr(0, kept.size() - digits);
    if (digits > 0) result += "." + kept.substr(kept.size() - digits);
    return (negative ? "-" : "") + result;
}

std::string formatWith(const DecimalFormatter& f, double value) {
    if (!std::isfinite(value)) value = 0;
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return {};
    std::string rounded = roundHalfEven(std::string(buf, res.ptr), f.maximumFractionDigits);
    double exact = 0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), exact);
    if (exact == 0) exact = 0;  // no "-0"
    QString text = f.locale.toString(exact, 'f', f.maximumFractionDigits);
    const QString point = f.locale.decimalPoint();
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
    if (start == end) return "USD";
    QString upper = QString::fromStdString(code.substr(start, end - start)).toUpper();
    return upper.toStdString();
}

std::string displayCurrency() {
    auto stored = readDisplayCurrencyPreference();
    return normalizedCurrency(stored.value_or("USD"));
}

double convert(double amount, const std::string& from, const std::string& to) {
    auto f = normalizedCurrency(from), t = normalizedCurrency(to);
    if (f == t) return amount;
    const auto& rates = usdRates();
    auto rf = rates.find(f), rt = rates.find(t);
    if (rf == rates.end() || rt == rates.end()) return amount;
    if (rf->second > 0) return amount / rf->second * rt->second;
    return amount;
}

bool usesApproximateFX(const std::string& from, const std::string& to) {
    auto f = normalizedCurrency(from), t = normalizedCurrency(to);
    const auto& rates = usdRates();
    return f != t && rates.count(f) && rates.count(t);
}

std::string symbol(const std::string& code) {
    auto c = normalizedCurrency(code);
    if (c == "USD") return "$";
    if (c == "EUR") return "€";
    if (c == "GBP") return "£";
    if (c == "PLN") return "zł";
    return c + " ";
}

std::optional<std::string> decimalString(double value, int maximumFractionDigits, bool usesGroupingSeparator,
                                         const QLocale& locale) {
    int digits = std::clamp(maximumFractionDigits, 0, 2);
    auto key = std::make_tuple(locale.name().toStdString(), digits, usesGroupingSeparator);
    auto& c = cache();
    std::lock_guard guard(c.lock);
    auto it = c.entries.find(key);
    if (it == c.entries.end() || !(it->second.first == locale)) {
        QLocale configured = locale;
        configured.setNumberOptions(usesGroupingSeparator
                                        ? (locale.numberOptions() & ~QLocale::OmitGroupSeparator)
                                        : (locale.numberOptions() | QLocale::OmitGroupSeparator));
        DecimalFormatter formatter{configured, digits};
        ++c.creations;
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
    if (precision >= 1) text = std::regex_replace(text, std::regex("\\.?0+$"), "");
    return text;
}

std::string format(double amount, const std::string& currency, int precision, const QLocale& locale) {
    auto code = normalizedCurrency(currency);
    auto number = formatNumber(amount, precision, locale);
    if (code == "PLN") return number + " zł";
    return symbol(code) + number;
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
    cache().entries.clear();
}

}  // namespace corvane::CurrencyFX
