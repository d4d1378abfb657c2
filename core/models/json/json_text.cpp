/*
 * Turns strings and numbers into JSON token text, and checks or repairs UTF-8. Both floating-point
 * writers start from the same bare digits and decimal exponent and differ in where they put the
 * point and how they spell the exponent. The string writer copies runs of ordinary bytes whole and
 * stops only at a byte that needs an escape or a replacement. The append functions add to the
 * caller's buffer, and nothing is remembered between calls.
 */
#include "core/models/json/json_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <simdjson.h>

namespace corvane_json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) return 1;
    std::size_t len;
    // These bounds apply to the second byte alone. After 0xE0 it must be at least 0xA0 and after
    // 0xF0 at least 0x90, which rules out overlong forms; after 0xF4 it may not pass 0x8F, which
    // keeps the code point within U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below: a sequence cut off by the end of the text counts as
    // malformed.
    if (i + len > text.size()) return 0;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    if (b1 < lo || b1 > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return len;
}

// A number stripped of its point and sign: 1234.5 becomes digits 12345, count 5, exponent 3. buf
// has no terminator, so it is always used together with count.
struct Digits {
    char buf[32];
    int count = 0;      // significant digits, no trailing zeros
    int exponent = 0;   // value = d1.d2...dn x 10^exponent
    bool negative = false;
};

// Shortest round-trip digits of a finite, non-zero double.
Digits shortest_digits(double value) {
    // Callers deal with zero, NaN and infinity first, because the parsing below relies on a digit
    // string followed by an 'e'.
    Digits d;
    d.negative = std::signbit(value);
    char tmp[64];
    auto res = std::to_chars(tmp, tmp + sizeof tmp, std::fabs(value), std::chars_format::scientific);
    const char* p = tmp;
    const char* end = res.ptr;
    // Form: d[.ddd]e[+-]xx
    while (p < end && *p != 'e') {
        if (*p != '.') d.buf[d.count++] = *p;
        ++p;
    }
    ++p;  // 'e'
    int exp = 0;
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
    std::from_chars(*p == '+' ? p + 1 : p, end, exp);
    d.exponent = exp;
    while (d.count > 1 && d.buf[d.count - 1] == '0') --d.count;
    return d;
}

}  // namespace

bool is_valid_utf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

// Applies the same lead and second-byte ranges as utf8_sequence_length, but also tracks how far a
// broken sequence got, so that its valid prefix is replaced as one unit.
std::string utf8_lossy(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            out += replacement;
            // A byte that cannot start a sequence, such as a stray continuation byte, is replaced
            // on its own.
            ++i;
            continue;
        }
        // Consume the longest valid prefix; a broken sequence is one U+FFFD.
        size_t j = i + 1;
        size_t got = 0;
        while (got < need && j < n) {
            unsigned char b = s[j];
            unsigned char l = got == 0 ? lo : 0x80, u = got == 0 ? hi : 0xBF;
            if (b < l || b > u) break;
            ++j;
            ++got;
        }
        if (got == need) {
            out.append(bytes.data() + i, j - i);
        } else {
            out += replacement;
        }
        // Continues at the byte that broke the sequence, not after it, since that byte may begin
        // valid text: E2 82 41 gives one U+FFFD and then 'A'.
        i = j;
    }
    return out;
}

// text must not point into out, because appending may move the buffer. A malformed sequence is
// replaced byte by byte here, so E2 82 41 gives two U+FFFD before the 'A', where utf8_lossy gives
// one.
void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    // First byte not yet copied to out. Each branch that writes something else flushes up to i
    // first and then moves this past the byte it replaced.
    std::size_t runStart = 0;
    auto flush = [&](std::size_t upTo) {
        if (upTo > runStart) out.append(text.data() + runStart, upTo - runStart);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t len = utf8_sequence_length(text, i);
            if (len != 0) {
                i += len;
                continue;
            }
            flush(i);
            out.append("\xEF\xBF\xBD");
            runStart = ++i;
            continue;
        }
        flush(i);
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\t': out.append("\\t"); break;
            case '\n': out.append("\\n"); break;
            case '\f': out.append("\\f"); break;
            case '\r': out.append("\\r"); break;
            default: {
                const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                out.append(esc, 6);
            }
        }
        runStart = ++i;
    }
    flush(text.size());
    out.push_back('"');
}

std::string json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_json_string(out, text);
    return out;
}

void append_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    // Zero has to be caught before shortest_digits, and signbit is needed because -0.0 compares
    // equal to 0.0.
    if (value == 0.0) {
        out.append(std::signbit(value) ? "-0.0" : "0.0");
        return;
    }
    const Digits d = shortest_digits(value);
    if (d.negative) out.push_back('-');
    const int e = d.exponent;
    if (e >= -5 && e <= 15) {
        if (e >= 0) {
            // Integer part: first e+1 digits, padded with zeros.
            for (int i = 0; i <= e; ++i) out.push_back(i < d.count ? d.buf[i] : '0');
            out.push_back('.');
            // With 1234.5 (e = 3) the loop wrote 1234 and the remaining digit 5 follows the point.
            // With 100 the only digit is 1, the loop padded it to 100, and a 0 is added so the
            // text still reads as a float.
            if (d.count > e + 1) {
                out.append(d.buf + e + 1, static_cast<std::size_t>(d.count - e - 1));
            } else {
                out.push_back('0');
            }
        } else {
            out.append("0.");
            // For 0.00015 the digits are 15 and e is -4, so three zeros go between the point and
            // the digits.
            out.append(static_cast<std::size_t>(-e - 1), '0');
            out.append(d.buf, static_cast<std::size_t>(d.count));
        }
        return;
    }
    out.push_back(d.buf[0]);
    if (d.count > 1) {
        out.push_back('.');
        out.append(d.buf + 1, static_cast<std::size_t>(d.count - 1));
    }
    out.push_back('e');
    // to_string supplies a minus when needed and never a plus, giving 1e16 where
    // ecmascript_number_text gives 1e+21 style exponents.
    out.append(std::to_string(e));
}

std::string double_text(double value) {
    std::string out;
    append_double(out, value);
    return out;
}

std::optional<std::string> ecmascript_number_text(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    if (value == 0.0) return std::string("0");
    const Digits d = shortest_digits(value);
    const int k = d.count;
    // Counts the digits before the point: 123.45 has exponent 2, so n is 3 and the text splits as
    // 123 and 45. Zero or less means the value is below 1.
    const int n = d.exponent + 1;  // position of the decimal point
    std::string out;
    if (d.negative) out.push_back('-');
    // Whole numbers get no fraction part. 1e20 has n = 21 and is written out in full; 1e21 has n =
    // 22 and falls through to the exponent form.
    if (k <= n && n <= 21) {
        out.append(d.buf, static_cast<std::size_t>(k));
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(d.buf, static_cast<std::size_t>(n));
        out.push_back('.');
        out.append(d.buf + n, static_cast<std::size_t>(k - n));
    } else if (-6 < n && n <= 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-n), '0');
        out.append(d.buf, static_cast<std::size_t>(k));
    } else {
        out.push_back(d.buf[0]);
        if (k > 1) {
            out.push_back('.');
            out.append(d.buf + 1, static_cast<std::size_t>(k - 1));
        }
        out.push_back('e');
        out.push_back(n - 1 >= 0 ? '+' : '-');
        out.append(std::to_string(n - 1 >= 0 ? n - 1 : 1 - n));
    }
    return out;
}

void append_integer(std::string& out, std::int64_t value) {
    // The longest 64-bit value takes 20 characters, sign included, so to_chars cannot run out of
    // room.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void append_integer(std::string& out, std::uint64_t value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

}  // namespace corvane_json
