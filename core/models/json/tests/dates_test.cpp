/*
 * Checks how nanosecond instants turn into RFC 3339 text and back. One writer keeps the fraction
 * and the other drops it. Of the two readers, only the lenient one takes an offset without its
 * colon. Expected instants come from calendar fields through a small helper, so they do not depend
 * on the parser being tested.
 */
#include <gtest/gtest.h>

#include <date/date.h>

#include "core/models/json/json_dates.h"

namespace corvane_json {
namespace {

using namespace std::chrono;

// Builds a UTC instant by adding durations to the start of the day. The time fields are added
// without a range check, so 60 seconds would roll into the next minute.
Instant at(int y, unsigned mo, unsigned d, int h, int mi, int s, nanoseconds ns = nanoseconds{0}) {
    return date::sys_days{date::year{y} / date::month{mo} / date::day{d}} + hours{h} + minutes{mi} + seconds{s} + ns;
}

TEST(CoreJsonDates, DefaultFormUsesFewestFractionDigits) {
    const Instant base = at(2024, 5, 1, 10, 20, 30);
    struct Case {
        nanoseconds offset;
        const char* text;
    };
    // Fraction digits come in groups of three, and none are written for zero. 1500ns needs more
    // than six digits, so it gets nine: .000001500.
    const Case cases[] = {
        {0ns, "2024-05-01T10:20:30Z"},
        {250ms, "2024-05-01T10:20:30.250Z"},
        {1ms, "2024-05-01T10:20:30.001Z"},
        {1us, "2024-05-01T10:20:30.000001Z"},
        {1ns, "2024-05-01T10:20:30.000000001Z"},
        {1500ns, "2024-05-01T10:20:30.000001500Z"},
        {999999999ns, "2024-05-01T10:20:30.999999999Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_rfc3339(base + c.offset), c.text);
        EXPECT_EQ(parse_rfc3339_lenient(c.text).value(), base + c.offset) << c.text;
    }
}

TEST(CoreJsonDates, WireFormTruncatesToWholeSeconds) {
    // Rounding would give second 06 here; cutting gives 05.
    EXPECT_EQ(format_wire_date(at(2026, 4, 1, 9, 30, 5, 999ms)), "2026-04-01T09:30:05Z");
    EXPECT_EQ(format_wire_date(at(2026, 4, 1, 9, 30, 5)), "2026-04-01T09:30:05Z");
    // Before 1970 truncation still moves toward the earlier second of the calendar.
    EXPECT_EQ(format_wire_date(at(1969, 12, 31, 23, 59, 59, 500ms)), "1969-12-31T23:59:59Z");
    // This instant is 500 ms before the epoch, so cutting toward zero would have given
    // 1970-01-01T00:00:00Z in the wire form.
    EXPECT_EQ(format_rfc3339(at(1969, 12, 31, 23, 59, 59, 500ms)), "1969-12-31T23:59:59.500Z");
    // The wire reader keeps the fraction that the wire writer drops, so reading and writing again
    // loses 250 ms.
    const Instant read = parse_wire_date("2026-04-01T09:30:05.250Z").value();
    EXPECT_EQ(read, at(2026, 4, 1, 9, 30, 5, 250ms));
    EXPECT_EQ(format_wire_date(read), "2026-04-01T09:30:05Z");
}

TEST(CoreJsonDates, OffsetsAreConvertedToUtc) {
    struct Case {
        const char* text;
        Instant instant;
    };
    // The offset is subtracted: 11:30:05+02:00 is 09:30:05 UTC, and -00:30 adds half an hour.
    // Digits past the ninth are cut, not rounded, and second 60 becomes the start of the next
    // minute.
    const Case cases[] = {
        {"2026-04-01T11:30:05+02:00", at(2026, 4, 1, 9, 30, 5)},
        {"2026-04-01T10:00:00+02:00", at(2026, 4, 1, 8, 0, 0)},
        {"2026-04-01T09:00:05-00:30", at(2026, 4, 1, 9, 30, 5)},
        {"2026-04-01 09:30:05z", at(2026, 4, 1, 9, 30, 5)},
        {"2026-04-01t09:30:05Z", at(2026, 4, 1, 9, 30, 5)},
        {"2024-01-01T00:30:00+01:00", at(2023, 12, 31, 23, 30, 0)},
        {"2024-02-29T12:00:00Z", at(2024, 2, 29, 12, 0, 0)},
        {"2026-04-01T09:30:05.123456789999Z", at(2026, 4, 1, 9, 30, 5, 123456789ns)},
        {"2016-12-31T23:59:60Z", at(2017, 1, 1, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        auto wire = parse_wire_date(c.text);
        ASSERT_TRUE(wire.ok()) << c.text << ": " << wire.error().message;
        EXPECT_EQ(*wire, c.instant) << c.text;
        EXPECT_EQ(parse_rfc3339_lenient(c.text).value(), c.instant) << c.text;
    }
    // The original offset is not remembered; output is in UTC.
    EXPECT_EQ(format_rfc3339(parse_wire_date("2026-04-01T10:00:00+02:00").value()), "2026-04-01T08:00:00Z");
}

TEST(CoreJsonDates, MalformedTextsFail) {
    // The year 2500 has valid syntax, but 64-bit nanoseconds reach only about 292 years from 1970,
    // into 2262. Second 61 fails although second 60 is accepted.
    const char* bad[] = {
        "2026-04-01T09:30:05",        // no offset
        "2026-04-01",                 // date only
        "2024-01-01",
        "2026-04-01T09:30Z",          // no seconds
        "2026-04-01T09:30:05Zx",      // trailing characters
        " 2026-04-01T09:30:05Z",
        "2026-02-29T00:00:00Z",       // not a leap year
        "2026-13-01T00:00:00Z",
        "2026-04-31T00:00:00Z",
        "2026-04-01T24:00:00Z",
        "2026-04-01T09:60:00Z",
        "2026-04-01T09:30:61Z",
        "2026-04-01T09:30:05.Z",
        "2026-04-01T09:30:05+2:00",
        "2026-04-01T09:30:05+24:00",
        "2026-04-01T09:30:05+02",
        "26-04-01T09:30:05Z",
        "2026/04/01T09:30:05Z",
        "2500-01-01T00:00:00Z",       // beyond what a nanosecond instant holds
        "",
    };
    for (const char* text : bad) {
        auto r = parse_rfc3339_lenient(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error().kind, JsonErrorKind::DateFailure);
        EXPECT_FALSE(parse_wire_date(text).ok()) << text;
    }
    // Only the lenient reader takes an offset without its colon.
    EXPECT_EQ(parse_rfc3339_lenient("2026-04-01T11:30:05+0200").value(), at(2026, 4, 1, 9, 30, 5));
    // The same text that the lenient reader has just accepted.
    EXPECT_FALSE(parse_wire_date("2026-04-01T11:30:05+0200").ok());
}

}  // namespace
}  // namespace corvane_json
