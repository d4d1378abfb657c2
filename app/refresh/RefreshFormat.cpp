#include "app/refresh/RefreshFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>

#include <QLocale>

#include "platform/base/number_text.h"
#include "shared/model/CurrencyFX.h"

namespace corvane::refresh {

std::string trimmed(const std::string& text) {
    const char* space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string lowered(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool isDecimalNumber(const std::string& text, double& value) {
    static const std::regex pattern(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)");
    if (!std::regex_match(text, pattern)) return false;
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

std::optional<Date> parseISODate(const std::string& text) {
    static const std::regex form(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)");
    if (!std::regex_match(text, form)) return std::nullopt;
    return parseIsoDate(text);
}

std::string formatDecimal(double value, int digits) {
    if (!std::isfinite(value)) value = 0;
    digits = std::clamp(digits, 0, 2);
    if (auto text = CurrencyFX::decimalString(value, digits, false, QLocale())) return *text;
    std::string out = platform::fixedText(value, digits);
    if (digits >= 1 && out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0') out.pop_back();
        if (!out.empty() && out.back() == '.') out.pop_back();
    }
    return out;
}

}  // namespace corvane::refresh
