/*
 * Reads JSON, numbers, flags, text and dates by rules spelled out here, leaving only the JSON
 * grammar and decimal conversion to libraries. A text becomes a tree in parse, member and record
 * pick pointers out of it, and the value readers turn such a pointer into a C++ value, taking null
 * as absent. Those pointers borrow from the tree, which must outlive them. The optional readers
 * answer nullopt for what they cannot read, while number, integer and flag fall back to 0 or
 * false.
 */
#include "fuzz/independent_reading.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace corvane_fuzz::independent {

std::optional<Json> parse(std::string_view text) {
    // The text is refused here for a leading byte order mark, or below for a NUL anywhere,
    // whatever the JSON parser itself would make of them.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error comes back as a discarded value instead of a throw.
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// A member holding JSON null still gives a non-null pointer; nullptr means the name is absent or
// the value is no object.
const Json* member(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// Takes a record as an object by name or as an array by position. The result has one slot per
// field, null where nothing was given: fields a, b, c with [1,2] yield 1, 2 and null. A longer
// array is refused, while unknown object members are ignored.
std::optional<std::vector<const Json*>> record(const Json& value, const std::vector<std::string_view>& fields) {
    std::vector<const Json*> out(fields.size(), nullptr);
    if (value.is_object()) {
        for (std::size_t i = 0; i < fields.size(); ++i) out[i] = member(value, fields[i]);
        return out;
    }
    if (value.is_array()) {
        if (value.size() > fields.size()) return std::nullopt;
        for (std::size_t i = 0; i < value.size(); ++i) out[i] = &value[i];
        return out;
    }
    return std::nullopt;
}

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The number's value by the C library, away from the process locale.
double c_strtod(const std::string& text) {
    // Created once and kept. Plain strtod follows the process locale, where a decimal comma would
    // end "1.5" at 1.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, c);
}

}  // namespace

// Checks the whole grammar before converting, because strtod also takes leading spaces,
// hexadecimal, "inf" and trailing text. "5.", ".5" and "+1e3" pass; ".", "1e" and " 1" do not.
std::optional<double> decimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t before = 0, after = 0;
    while (i < text.size() && digit(text[i])) ++i, ++before;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && digit(text[i])) ++i, ++after;
    }
    if (before + after == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && digit(text[i])) ++i, ++exponent;
        if (exponent == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    const double value = c_strtod(std::string(text));
    // An amount past every double is no amount; a tiny one is zero.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> whole_number(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // |INT64_MIN| as the magnitude limit of a negative number.
    constexpr std::uint64_t limit = std::uint64_t{1} << 63;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (!digit(c)) return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so magnitude never passes 2^63. After 922337203685477580 a
        // digit 8 is accepted and reaches the limit exactly; a 9 is refused.
        if (magnitude > (limit - d) / 10) return std::nullopt;
        magnitude = magnitude * 10 + d;
    }
    if (!negative) {
        if (magnitude >= limit) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    // 2^63 does not fit int64_t, so the minimum is returned directly instead of by negation.
    return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
}

std::int64_t rounded(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::round(value);  // halves away from zero
    // INT64_MAX has no exact double, so the bound is 2^63 with >=. Infinities are clamped here
    // too, as casting an out-of-range double is undefined.
    if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

double number(const Json* v) { return optional_number(v).value_or(0.0); }

std::optional<double> optional_number(const Json* v) {
    if (!v) return std::nullopt;
    // Tested before is_number_integer, which is also true for unsigned values; the signed read
    // would turn those above INT64_MAX negative.
    if (v->is_number_unsigned()) return static_cast<double>(v->get<std::uint64_t>());
    if (v->is_number_integer()) return static_cast<double>(v->get<std::int64_t>());
    if (v->is_number_float()) return v->get<double>();
    if (v->is_string()) return decimal(v->get_ref<const std::string&>());
    return std::nullopt;
}

std::int64_t integer(const Json* v) { return optional_integer(v).value_or(0); }

std::optional<std::int64_t> optional_integer(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        // Clamps instead of refusing, in line with what rounded does for large doubles.
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) return rounded(v->get<double>());
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        // The exact reading comes first: through a double, "9007199254740993" would lose its last
        // digit. Others fall back to decimal, so "2.5" gives 3 and "9223372036854775808" clamps to
        // the maximum.
        if (auto whole = whole_number(s)) return whole;
        if (auto d = decimal(s)) return rounded(*d);
    }
    return std::nullopt;
}

// Floats, null, arrays and objects are false, as is an unsigned number above INT64_MAX. Strings
// count only as "true", in any ASCII case, or "1", without trimming.
bool flag(const Json* v) {
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u != 0 && u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    }
    if (v->is_number_integer()) return v->get<std::int64_t>() != 0;
    if (v->is_string()) {
        std::string lower = v->get<std::string>();
        for (auto& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return lower == "true" || lower == "1";
    }
    return false;
}

std::optional<std::string> optional_text(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    if (v->is_boolean()) return std::string(v->get<bool>() ? "true" : "false");
    // Uses the library's spelling of the number, not the input's: 1.50 becomes "1.5".
    if (v->is_number()) return v->dump();
    return std::nullopt;
}

namespace {

// The code point at `i` of valid UTF-8, and its length.
char32_t code_point(std::string_view s, std::size_t i, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[i]);
    length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // A sequence cut short by the end of the text counts as one replacement character of length 1,
    // which keeps reads in bounds and lets the caller advance.
    if (i + length > s.size()) {
        length = 1;
        return 0xFFFD;
    }
    // Keeps the lead byte's payload bits. For E3 80 80 the mask is 0x0F, leaving 3, and two
    // continuation bytes make it U+3000.
    char32_t c = length == 1 ? b : (b & (0xFF >> (length + 1)));
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return c;
}

bool white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

// Returns a view into `text`, empty when everything is white space.
std::string_view trimmed(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!white_space(code_point(text, begin, length))) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t length = 0;
        // The second test stops trimming when the character decoded at `start` does not end
        // exactly at `end`, as with stray continuation bytes.
        if (!white_space(code_point(text, start, length)) || start + length != end) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    // Counts years from March, so a leap day falls last and month lengths follow one formula.
    // 1970-01-01 becomes year 1969, day 306, and the result is 0.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to round the era down.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<std::int64_t>(year - era * 400);
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of days_from_civil: day 0 gives era 4, year 369 of the era and day 306, which is
// 1970-01-01.
CivilDate civil_from_days(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<std::int64_t>(days - era * 146097);
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2), month, day};
}

namespace {

std::optional<unsigned> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!digit(text[i])) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

// `month` must already be 1 to 12, as it indexes the table; rfc3339 tests that first in the same
// condition.
unsigned days_in_month(unsigned year, unsigned month) {
    static const unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

}  // namespace

// A refused text returns the untouched DateReading. An accepted one sets `plain`, and
// `nanoseconds` only if the instant fits.
DateReading rfc3339(std::string_view t) {
    DateReading none;
    const auto year = digits(t, 0, 4), month = digits(t, 5, 2), day = digits(t, 8, 2);
    const auto hour = digits(t, 11, 2), minute = digits(t, 14, 2), second = digits(t, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return none;
    // Indexing is in bounds because reading the seconds succeeded, which proves at least 19
    // characters.
    if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return none;
    if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) return none;
    if (*hour > 23 || *minute > 59 || *second > 59) return none;
    std::size_t i = 19;
    std::int64_t fraction = 0;
    if (i < t.size() && t[i] == '.') {
        std::size_t count = 0;
        for (++i; i < t.size() && digit(t[i]); ++i, ++count) {
            if (count == 9) return none;
            fraction = fraction * 10 + (t[i] - '0');
        }
        if (count == 0) return none;
        // Pads to nine digits, so ".5" becomes 500000000; a tenth digit was refused above.
        for (; count < 9; ++count) fraction *= 10;
    }
    std::int64_t offset = 0;
    if (i + 1 == t.size() && t[i] == 'Z') {
        ++i;
    } else if (i + 6 == t.size() && (t[i] == '+' || t[i] == '-') && t[i + 3] == ':') {
        const auto oh = digits(t, i + 1, 2), om = digits(t, i + 4, 2);
        if (!oh || !om || *oh > 23 || *om > 59) return none;
        if (t[i] == '-' && *oh == 0 && *om == 0) return none;  // "unknown offset": left to the reader
        // Cast to signed before the sign is applied. "+02:00" gives 7200, which is subtracted
        // below to reach UTC.
        offset = (t[i] == '+' ? 1 : -1) * static_cast<std::int64_t>(*oh * 3600 + *om * 60);
        i += 6;
    } else {
        return none;
    }
    DateReading out;
    out.plain = true;
    const std::int64_t seconds = days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 +
                                 *second - offset;
    constexpr std::int64_t perSecond = 1'000'000'000;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Keeps the multiplication from overflowing. A date in the year 2300 is therefore `plain` but
    // has no nanoseconds set.
    if (seconds > (max - fraction) / perSecond || seconds < -(max / perSecond)) return out;
    out.nanoseconds = seconds * perSecond + fraction;
    return out;
}

}  // namespace corvane_fuzz::independent
