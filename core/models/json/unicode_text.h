#pragma once
// Unicode text rules of the record conversions (identifiers, currency codes,
// labels), on ICU. Input is UTF-8; invalid sequences are read as U+FFFD.

#include <string>
#include <string_view>

namespace corvane_json {

// Removes Unicode white space (the White_Space property: space, tab, NBSP,
// U+2003, U+3000, line and paragraph separators, ...) from both ends.
std::string trim_unicode_whitespace(std::string_view text);

// Empty after trimming Unicode white space.
bool is_blank(std::string_view text);

// Full Unicode upper-casing in the root locale ("ß" becomes "SS").
std::string to_upper_unicode(std::string_view text);

// Full Unicode lower-casing in the root locale.
std::string to_lower_unicode(std::string_view text);

// Currency codes are kept trimmed and upper-cased (" usd " -> "USD").
std::string normalize_currency_code(std::string_view text);

}  // namespace corvane_json
