/*
 * Converts between Instant and RFC 3339 text. For writing, an instant is split into calendar and
 * clock fields, printed to the second and closed with Z; the two writers differ only in whether a
 * fraction is added. For reading, one parser checks fixed positions up to the seconds, then moves
 * a cursor through fraction and offset, and returns a DateFailure at the first mismatch. The two
 * public readers differ only in the flag they pass to it.
 */
#include "core/models/json/json_dates.h"

#include <cstdio>

#include <date/date.h>

namespace corvane_json {
namespace {

using namespace std::chrono;

struct Fields {
    int year, month, day, hour, minute, second;
    long long nanos;
};

// Rounding down to the day, not toward zero, keeps the time of day non-negative before 1970: one
// nanosecond before the epoch becomes 1969-12-31 23:59:59 with nanos 999999999.
Fields split(Instant instant) {
    const auto day = date::floor<date::days>(instant);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<nanoseconds> tod{instant - day};
    return Fields{int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())),
                  int(tod.hours().count()), int(tod.minutes().count()), int(tod.seconds().count()),
                  static_cast<long long>(tod.subseconds().count())};
}

std::string format_seconds(const Fields& f) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    return buf;
}

// Quotes at most the first 64 bytes, which bounds the message however long the input is.
JsonError date_error(std::string_view text, const char* why) {
    return JsonError{JsonErrorKind::DateFailure,
                     "invalid date-time \"" + std::string(text.substr(0, 64)) + "\": " + why, 0, 0, {}};
}

// Takes exactly count ASCII digits, no sign or blank, and writes out only on success. It checks
// its own bounds, so callers may pass a pos beyond the end.
bool digits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

Result<Instant> parse(std::string_view s, bool lenientOffset) {
    int year, month, day, hour, minute, second;
    // s[4] and s[7] are indexed directly, so the size test has to stay ahead of them.
    if (!digits(s, 0, 4, year) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
        !digits(s, 8, 2, day))
        return date_error(s, "expected YYYY-MM-DD");
    if (s.size() < 11 || (s[10] != 'T' && s[10] != 't' && s[10] != ' '))
        return date_error(s, "expected a time after the date");
    if (!digits(s, 11, 2, hour) || s.size() < 19 || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' ||
        !digits(s, 17, 2, second))
        return date_error(s, "expected hh:mm:ss");
    std::size_t pos = 19;
    long long nanos = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        const std::size_t start = pos;
        // Weight of the next digit in nanoseconds: ".25" adds 200000000 and 50000000. After nine
        // digits the weight is 0.
        long long scale = 100000000;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            // Digits beyond nanoseconds are read and dropped.
            if (scale > 0) nanos += (s[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) return date_error(s, "empty fraction");
    }
    if (pos >= s.size()) return date_error(s, "missing offset");
    int offsetMinutes = 0;
    if (s[pos] == 'Z' || s[pos] == 'z') {
        ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
        const int sign = s[pos] == '-' ? -1 : 1;
        int oh, om;
        if (!digits(s, pos + 1, 2, oh)) return date_error(s, "bad offset");
        // pos is still on the sign, so the hours fill pos + 1 and pos + 2 and a colon can only be
        // at pos + 3.
        if (pos + 3 < s.size() && s[pos + 3] == ':') {
            if (!digits(s, pos + 4, 2, om)) return date_error(s, "bad offset");
            pos += 6;
        } else if (lenientOffset && digits(s, pos + 3, 2, om)) {
            pos += 5;
        } else {
            return date_error(s, "bad offset");
        }
        if (oh > 23 || om > 59) return date_error(s, "offset out of range");
        offsetMinutes = sign * (oh * 60 + om);
    } else {
        return date_error(s, "missing offset");
    }
    if (pos != s.size()) return date_error(s, "trailing characters");

    const date::year_month_day ymd{date::year{year}, date::month{unsigned(month)}, date::day{unsigned(day)}};
    if (!ymd.ok()) return date_error(s, "no such date");
    // A leap second (:60) lands on the first instant of the next minute.
    if (hour > 23 || minute > 59 || second > 60) return date_error(s, "time out of range");
    // Local time minus offset gives UTC: 10:00:00+02:00 becomes 08:00:00, and the date may change
    // with it. The sum stays in whole seconds, whose range holds any four-digit year, until the
    // limits are checked.
    const sys_seconds utc =
        date::sys_days{ymd} + hours{hour} + minutes{minute} + seconds{second} - minutes{offsetMinutes};
    // Nanosecond instants span roughly 1677..2262; refuse what would overflow.
    static const sys_seconds lowest = ceil<seconds>(Instant::min()) + seconds{1};
    static const sys_seconds highest = floor<seconds>(Instant::max()) - seconds{1};
    if (utc < lowest || utc > highest) return date_error(s, "outside the supported range");
    // The limits sit a second inside the range of Instant, which leaves room for nanos, always
    // less than a second.
    return Instant{time_point_cast<nanoseconds>(utc) + nanoseconds{nanos}};
}

}  // namespace

std::string format_rfc3339(Instant instant) {
    const Fields f = split(instant);
    std::string out = format_seconds(f);
    if (f.nanos != 0) {
        char frac[32];
        // Zero padding carries the value: 1000 ns is printed as .000001, while an unpadded .1
        // would mean a tenth of a second.
        if (f.nanos % 1000000 == 0) {
            std::snprintf(frac, sizeof frac, ".%03lld", f.nanos / 1000000);
        } else if (f.nanos % 1000 == 0) {
            std::snprintf(frac, sizeof frac, ".%06lld", f.nanos / 1000);
        } else {
            std::snprintf(frac, sizeof frac, ".%09lld", f.nanos);
        }
        out.append(frac);
    }
    out.push_back('Z');
    return out;
}

std::string format_wire_date(Instant instant) {
    std::string out = format_seconds(split(instant));
    out.push_back('Z');
    return out;
}

Result<Instant> parse_wire_date(std::string_view text) { return parse(text, false); }

Result<Instant> parse_rfc3339_lenient(std::string_view text) { return parse(text, true); }

}  // namespace corvane_json
