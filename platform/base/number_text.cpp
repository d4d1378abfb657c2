/*
 * Converts doubles to text and back with std::to_chars and std::from_chars, which ignore the
 * process locale. The formatting calls write into a stack buffer, and fillFixed expands its
 * pattern through fixedText. Parsing takes off the sign and the hex prefix itself, lets from_chars
 * read the rest, and asks beyondLargest what an out-of-range number becomes. The comma variant
 * rewrites its input and then uses the same parser. Nothing is kept between calls.
 */
#include "platform/base/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <system_error>

namespace corvane::platform {

namespace {

// Room for the longest fixed text: 309 integer digits, sign, point, 100 digits.
using NumberBuffer = std::array<char, 512>;

// to_chars writes no terminating NUL, so the length comes from the returned end pointer. A failed
// conversion gives an empty string.
std::string charsOf(const NumberBuffer& buffer, std::to_chars_result result) {
    if (result.ec != std::errc()) return {};
    return std::string(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

bool isDigitOf(char c, bool hex) {
    if (c >= '0' && c <= '9') return true;
    return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// For a well-formed number that from_chars found out of range: whether it is
// too large (an infinity) rather than too small (a zero). Compares the power
// of its first significant digit with 0.
bool beyondLargest(std::string_view digits, bool hex) {
    // "123.4" has three integer digits from the lead on, so lead is 2; "0.005" has two zeros after
    // the point, so lead is -3.
    long long lead = 0;  // power of the base at the first significant digit, before the exponent
    bool seenSignificant = false;
    bool afterPoint = false;
    long long integerDigitsAfterLead = 0;
    long long zerosAfterPoint = 0;
    std::size_t i = 0;
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        // Stops at the exponent letter and leaves i on it. In hex an 'e' is a digit, so only 'p'
        // ends the mantissa there.
        if (!isDigitOf(c, hex)) break;
        if (!seenSignificant && c != '0') seenSignificant = true;
        if (!afterPoint && seenSignificant) ++integerDigitsAfterLead;
        if (afterPoint && !seenSignificant) ++zerosAfterPoint;
    }
    if (!seenSignificant) return false;
    lead = integerDigitsAfterLead > 0 ? integerDigitsAfterLead - 1 : -(zerosAfterPoint + 1);
    // A hex digit is four bits and the exponent after 'p' is a power of two, so both must count in
    // bits before they are added.
    if (hex) lead *= 4;
    long long exponent = 0;
    if (i + 1 < digits.size()) {
        std::string_view tail = digits.substr(i + 1);
        bool negative = false;
        if (!tail.empty() && (tail.front() == '+' || tail.front() == '-')) {
            negative = tail.front() == '-';
            tail.remove_prefix(1);
        }
        auto [ptr, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), exponent);
        // On overflow from_chars leaves exponent at 0, which would hide its size. A quarter of the
        // maximum still decides the sum and leaves room to add lead without overflow.
        if (ec == std::errc::result_out_of_range) exponent = std::numeric_limits<long long>::max() / 4;
        if (negative) exponent = -exponent;
    }
    // "1e400" gives 0 + 400, an infinity; "0.001e-400" gives -3 - 400, a zero. Out-of-range values
    // lie so far from 1 that the sign of the sum is enough.
    return lead + exponent >= 0;
}

}  // namespace

std::string fixedText(double value, int fractionDigits) {
    NumberBuffer buffer;
    // With at most 100 digits the longest text is 411 characters, so the buffer cannot run out.
    const int digits = std::clamp(fractionDigits, 0, 100);
    return charsOf(buffer, std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, digits));
}

std::string significantText(double value, int significantDigits) {
    NumberBuffer buffer;
    // printf counts a precision of 0 as 1.
    const int digits = std::clamp(significantDigits, 1, 40);
    return charsOf(buffer, std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::general, digits));
}

std::string fillFixed(std::string_view pattern, double value) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%' || i + 1 >= pattern.size()) {
            out.push_back(c);
            continue;
        }
        if (pattern[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        if (pattern[i + 1] == 'f') {
            out += fixedText(value, 6);
            ++i;
            continue;
        }
        if (pattern[i + 1] == '.') {
            // Reads at most three digits: "%.2f" leaves j on the 'f', while "%.1000f" stops at the
            // last 0 and is copied as plain text. "%.f" means no fraction digits, as in printf.
            std::size_t j = i + 2;
            int digits = 0;
            while (j < pattern.size() && j < i + 5 && pattern[j] >= '0' && pattern[j] <= '9')
                digits = digits * 10 + (pattern[j++] - '0');
            if (j < pattern.size() && pattern[j] == 'f') {
                out += fixedText(value, digits);
                i = j;
                continue;
            }
        }
        // Only the percent sign is copied here; the characters after it go through the loop as
        // ordinary text.
        out.push_back(c);
    }
    return out;
}

std::optional<double> parseDouble(std::string_view text) {
    std::string_view rest = text;
    bool negative = false;
    // from_chars accepts no leading plus, and a minus must come off before the "0x" test.
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    bool hex = false;
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        hex = true;
        rest.remove_prefix(2);
        // from_chars would also take "inf" or a sign here; strtod reads "0x" as zero and stops.
        if (rest.empty() || !(isDigitOf(rest.front(), true) || rest.front() == '.')) return std::nullopt;
    }
    // One sign is already gone; without this check from_chars would take the minus in "+-1".
    if (rest.empty() || rest.front() == '+' || rest.front() == '-') return std::nullopt;
    double value = 0;
    const char* end = rest.data() + rest.size();
    const auto [ptr, ec] =
        std::from_chars(rest.data(), end, value, hex ? std::chars_format::hex : std::chars_format::general);
    // ptr also marks the end of the number when it is out of range, so "1e400x" is refused here
    // and beyondLargest sees well-formed text only.
    if (ec == std::errc::invalid_argument || ptr != end) return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        value = beyondLargest(rest, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (ec != std::errc())
        return std::nullopt;
    // Negating last keeps the sign of zeros and infinities: "-0" gives -0.0.
    return negative ? -value : value;
}

std::optional<double> parseDoubleEitherSeparator(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return parseDouble(text);
    // A single comma is always the decimal separator, so "1,234" reads as 1.234; "1,234.5" and
    // "1,2,3" are refused.
    if (text.find('.') != std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
        return std::nullopt;
    std::string pointed(text);
    pointed[comma] = '.';
    return parseDouble(pointed);
}

void useCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace corvane::platform
