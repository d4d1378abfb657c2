#pragma once
// The token texts every core JSON writer shares: strings and numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane_json {

// Appends text as a JSON string with quotation marks. Escapes only what JSON
// needs: \" and \\, \b \t \n \f \r, and \u00xx (lower-case hex) for the other
// controls below U+0020; the solidus, U+007F and non-ASCII pass as UTF-8.
// Invalid UTF-8 sequences are written as U+FFFD so the output always reads back.
void append_json_string(std::string& out, std::string_view text);
std::string json_string(std::string_view text);

// True when text is well-formed UTF-8 (no surrogates, no overlongs, <= U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Lossy decode: each maximal invalid subsequence becomes U+FFFD, so any bytes
// come out as well-formed UTF-8; valid text is returned unchanged.
std::string utf8_lossy(std::string_view bytes);

// Exact double text of the desktop writers: shortest round-trip digits; decimal
// exponent e in [-5, 15] positional with at least one fraction digit (100.0,
// 0.00015, -0.0), otherwise d[.ddd]e<exp> (1e16, 1.5e-7, 1.2345e20).
// Non-finite values give "null".
std::string double_text(double value);
void append_double(std::string& out, double value);

// ECMAScript Number::toString, the RFC 8785 number form (1e+21, 1e-7, 0 for -0).
// Empty for NaN and infinities.
std::optional<std::string> ecmascript_number_text(double value);

void append_integer(std::string& out, std::int64_t value);
void append_integer(std::string& out, std::uint64_t value);

}  // namespace corvane_json
