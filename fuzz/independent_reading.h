// A second reading of the providers' answers, written from the documents'
// reading rules and sharing no code with the connectors, so that a harness
// can hold what a connector read against it: the figures a person sees
// (windows, amounts, totals, reset times) must come out the same. Where a
// rule leaves room (a lenient date form, a record given as an array) the
// reading says it cannot tell, and the harness does not compare.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane_fuzz::independent {

using Json = nlohmann::json;

// The text as one JSON value (a repeated member keeps its last value), or
// none when it is not one. Texts no provider reader takes as JSON either (a
// byte-order mark, a NUL byte) are none too.
std::optional<Json> parse(std::string_view text);

// A member by exact name; nullptr when absent or `object` is no object.
const Json* member(const Json& object, std::string_view name);

// The fields of a record given as an object (by name) or an array (by
// position); none when it cannot be read as that record (another kind, or
// an array with more elements than the record has fields). Missing fields
// are nullptr.
std::optional<std::vector<const Json*>> record(const Json& value, const std::vector<std::string_view>& fields);

// The single-field rules the readers share.
double number(const Json* v);
std::optional<double> optional_number(const Json* v);
std::int64_t integer(const Json* v);
std::optional<std::int64_t> optional_integer(const Json* v);
bool flag(const Json* v);
std::optional<std::string> optional_text(const Json* v);  // number and boolean as text; null, array, object: none

// A whole-string decimal number (sign, digits, fraction, exponent; nothing
// trimmed); none for anything else and for a result that is not finite.
std::optional<double> decimal(std::string_view text);
// Optional sign and decimal digits within the signed 64-bit range.
std::optional<std::int64_t> whole_number(std::string_view text);
// Halves away from zero, saturated at the signed 64-bit limits.
std::int64_t rounded(double value);

// Unicode White_Space trimmed from both ends of UTF-8 text.
std::string_view trimmed(std::string_view text);

// An RFC 3339 date-time in its plain form (YYYY-MM-DDTHH:MM:SS, up to nine
// fraction digits, then Z or +hh:mm / -hh:mm other than -00:00): nanoseconds
// since 1970 in UTC. `plain` is false for any other text, whose reading the
// harness leaves alone; a plain text whose instant nanoseconds cannot hold
// gives plain and no instant.
struct DateReading {
    bool plain = false;
    std::optional<std::int64_t> nanoseconds;
};
DateReading rfc3339(std::string_view text);

// Days since 1970-01-01 of a civil date, and back.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};
CivilDate civil_from_days(std::int64_t days);

}  // namespace corvane_fuzz::independent
