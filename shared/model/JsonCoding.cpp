/*
 * Provides the dates and typed field readers that the model's JSON decoding is built on. Dates are
 * kept in milliseconds, read from ISO 8601 text with a required zone and written in UTC to the
 * whole second. The readers come in layers: the as* functions check a value's type, while the
 * require* and opt* ones find the key first and then call them. Bad input is reported by throwing
 * DecodingError, whereas parseIsoDate itself returns nullopt.
 */
#include "shared/model/JsonCoding.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace corvane {

using namespace std::chrono;

Date dateNow() { return time_point_cast<milliseconds>(system_clock::now()); }

// The first day of year 1, used as the default for a date that was never set.
Date distantPast() { return Date(sys_days(year{1} / January / 1).time_since_epoch()); }

Date dateFromSecondsSince1970(double seconds) {
    // Rounds to the nearest millisecond: 1.2346 seconds becomes 1235 ms.
    return Date(milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000.0))));
}

double secondsSince1970(Date date) { return date.time_since_epoch().count() / 1000.0; }

std::string isoDateString(Date date) {
    // Floor goes to the earlier second even before 1970, so one millisecond before the epoch is
    // 1969-12-31T23:59:59Z and the time of day is never negative.
    auto secs = floor<seconds>(date);
    auto day = floor<days>(secs);
    year_month_day ymd{day};
    hh_mm_ss<seconds> hms{secs - day};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                  int(hms.minutes().count()), int(hms.seconds().count()));
    return buf;
}

namespace {

bool digits(const std::string& s, size_t pos, size_t count, int& out) {
    // Checks the bounds itself, so parseIsoDate may ask past the end of the text. `out` is set
    // only on success.
    if (pos + count > s.size()) return false;
    int value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    out = value;
    return true;
}

}  // namespace

std::optional<Date> parseIsoDate(const std::string& s) {
    int y, mo, d, h, mi, se;
    // The length test comes before the first direct index; the digits call ahead of it guards its
    // own range.
    if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, h) || s[13] != ':' ||
        !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
        return std::nullopt;
    size_t pos = 19;
    std::int64_t millis = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        size_t start = pos;
        int scale = 100;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            // The scale runs 100, 10, 1, then 0, so digits past the third are accepted but add
            // nothing: ".1239" gives 123 ms.
            millis += (s[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        // A point must be followed by at least one digit.
        if (pos == start) return std::nullopt;
    }
    int offsetMinutes = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int oh, om;
        int sign = s[pos] == '-' ? -1 : 1;
        if (!digits(s, pos + 1, 2, oh)) return std::nullopt;
        size_t next = pos + 3;
        // The colon is optional: "+02:00" and "+0200" read alike.
        if (next < s.size() && s[next] == ':') ++next;
        if (!digits(s, next, 2, om)) return std::nullopt;
        offsetMinutes = sign * (oh * 60 + om);
        pos = next + 2;
    } else {
        // Text without a zone is refused rather than taken as UTC or local time.
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    // ok() refuses days such as 30 February. Second 60 is let through for leap seconds and rolls
    // into the next minute.
    if (!ymd.ok() || h > 23 || mi > 59 || se > 60) return std::nullopt;
    // The offset is subtracted to reach UTC: 12:00+02:00 is 10:00Z.
    auto total = sys_days(ymd).time_since_epoch() + hours(h) + minutes(mi) + seconds(se) -
                 minutes(offsetMinutes);
    return Date(duration_cast<milliseconds>(total) + milliseconds(millis));
}

namespace {
std::string composeMessage(const std::string& path, const std::string& message) {
    return path.empty() ? message : message + " (at " + path + ")";
}
}  // namespace

// The base class is initialised first, so `path` is read for the message before it is moved into
// path_. detail_ keeps the message without the path.
DecodingError::DecodingError(Kind kind, std::string path, const std::string& message)
    : std::runtime_error(composeMessage(path, message)), kind_(kind), path_(std::move(path)), detail_(message) {}

namespace json_coding {

namespace {
[[noreturn]] void mismatch(const char* key, const char* expected) {
    throw DecodingError(DecodingError::Kind::typeMismatch, key ? key : "",
                        std::string("Expected ") + expected);
}
}  // namespace

bool has(const json& o, const char* key) {
    // Null counts as missing. In nlohmann::json, find on a non-object also finds nothing, so
    // callers check requireObject first to tell a wrong shape from absent keys.
    auto it = o.find(key);
    return it != o.end() && !it->is_null();
}

const json& require(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null())
        throw DecodingError(DecodingError::Kind::keyNotFound, key, std::string("Missing key \"") + key + "\"");
    // The reference points into `o` and is valid only while that object lives unchanged.
    return *it;
}

void requireObject(const json& value, const std::string& what) {
    if (!value.is_object())
        throw DecodingError(DecodingError::Kind::typeMismatch, "", "Expected an object for " + what);
}

std::string asString(const json& v, const char* key) {
    if (!v.is_string()) mismatch(key, "a string");
    return v.get<std::string>();
}

bool asBool(const json& v, const char* key) {
    if (!v.is_boolean()) mismatch(key, "a boolean");
    return v.get<bool>();
}

double asDouble(const json& v, const char* key) {
    if (!v.is_number()) mismatch(key, "a number");
    return v.get<double>();
}

std::int64_t asInt64(const json& v, const char* key) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) mismatch(key, "a 64-bit integer");
        return std::int64_t(u);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // A float is taken when it holds a whole number: 3.0 gives 3, 3.5 is refused. The bounds
        // lie just inside the 64-bit range, so the cast cannot overflow.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) return std::int64_t(d);
    }
    mismatch(key, "an integer");
}

Date asDate(const json& v, const char* key) {
    auto text = asString(v, key);
    // A value that is not a string throws typeMismatch in asString; a string that is no date
    // throws dataCorrupted below.
    auto date = parseIsoDate(text);
    if (!date)
        throw DecodingError(DecodingError::Kind::dataCorrupted, key ? key : "",
                            "Expected date string to be ISO8601-formatted: " + text);
    return *date;
}

// The key is looked up before the type is checked, so a missing or null field reports keyNotFound,
// not typeMismatch.
std::string requireString(const json& o, const char* key) { return asString(require(o, key), key); }
std::int64_t requireInt64(const json& o, const char* key) { return asInt64(require(o, key), key); }
Date requireDate(const json& o, const char* key) { return asDate(require(o, key), key); }
bool requireBool(const json& o, const char* key) { return asBool(require(o, key), key); }

std::optional<std::string> optString(const json& o, const char* key) {
    // Only a missing or null key gives nullopt; a present value of the wrong type still throws.
    // The other opt* readers follow the same rule.
    if (!has(o, key)) return std::nullopt;
    return asString(o.at(key), key);
}
std::optional<double> optDouble(const json& o, const char* key) {
    if (!has(o, key)) return std::nullopt;
    return asDouble(o.at(key), key);
}
std::optional<std::int64_t> optInt64(const json& o, const char* key) {
    if (!has(o, key)) return std::nullopt;
    return asInt64(o.at(key), key);
}
std::optional<bool> optBool(const json& o, const char* key) {
    if (!has(o, key)) return std::nullopt;
    return asBool(o.at(key), key);
}
std::optional<Date> optDate(const json& o, const char* key) {
    if (!has(o, key)) return std::nullopt;
    return asDate(o.at(key), key);
}

void invalidRawValue(const char* typeName, const std::string& text) {
    // The path is empty because only the type name and the text are known here.
    throw DecodingError(DecodingError::Kind::dataCorrupted, "",
                        std::string("Cannot initialize ") + typeName + " from invalid String value " + text);
}

void putOptDate(json& o, const char* key, const std::optional<Date>& value) {
    // An absent date leaves the key untouched instead of writing null.
    if (value) o[key] = isoDateString(*value);
}

}  // namespace json_coding
}  // namespace corvane
