#pragma once
// RFC 8785 canonical JSON (JCS) and SHA-256 content digests.
//
// canonical_json_bytes writes a value tree with no white space, object members
// sorted by the UTF-16 code units of their names (a prefix first), every number
// converted to a double and written as ECMAScript's Number::toString (integers
// above 2^53 become the nearest double), strings escaped as append_json_string.
// Arrays keep their order; callers sort lists that have a canonical order first.
//
// Failures: a NaN or infinite number stops the write with "invalid float value"
// (JsonErrorKind::InvalidFloat); a string or name that is not valid UTF-8 stops it
// with "invalid UTF-8 text" (JsonErrorKind::InvalidText), because two different
// inputs must never share canonical bytes.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/models/json/json_error.h"

namespace corvane_json {

inline constexpr const char* kInvalidFloatMessage = "invalid float value";
inline constexpr const char* kInvalidTextMessage = "invalid UTF-8 text";

Result<std::string> canonical_json_bytes(const nlohmann::json& value);
Result<std::string> canonical_json_bytes(const nlohmann::ordered_json& value);

// SHA-256 (FIPS 180-4) of bytes as 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);

// sha256_hex of the canonical bytes: the content identifier of a view.
Result<std::string> canonical_digest(const nlohmann::json& value);
Result<std::string> canonical_digest(const nlohmann::ordered_json& value);

// True when text is 64 characters of 0-9 / a-f.
bool is_content_identifier(std::string_view text);

// Member-name order of the canonical form: UTF-16 code units, unsigned.
bool utf16_less(std::string_view a, std::string_view b);

}  // namespace corvane_json
