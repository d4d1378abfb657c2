/*
 * Pins the behaviour of the delivery settings and the device scope at their boundaries. The
 * settings tests start from defaults(), change one or a few fields and then ask validate(),
 * isEnabled(), the threshold ladder or the quiet-hours functions. The fields are open to direct
 * writes, so a settings value can exist in an invalid state until validate() is called. Quiet
 * hours are given as local hours while instants are UTC, and the offset in minutes links the two.
 * The device scope, by contrast, checks its digest on creation.
 */
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/notifications/delivery_settings.h"
#include "core/models/notifications/engine_digest.h"

namespace corvane_notifications {
namespace {

using namespace std::chrono;
using E = NotificationEventV2;
using Ladder = std::vector<std::uint16_t>;

// 2026-03-01 plus a local-looking hh:mm in UTC.
Instant utc(int hour, int minute, int day = 1) {
    // Builds the instant by plain addition, so utc(5, 0, 2) is 05:00 UTC on 2 March 2026. The
    // month and year are fixed, and only the day can be chosen.
    return Instant(sys_days(2026y / March / day) + hours(hour) + minutes(minute));
}

TEST(RulesSettings, DefaultsAreTheShippedValues) {
    const auto s = NotificationSettingsV2::defaults();
    EXPECT_TRUE(s.validate().ok());
    EXPECT_TRUE(s.disabledEvents.empty());
    EXPECT_TRUE(s.enabledEvents.empty());
    EXPECT_EQ(s.usageBaseThresholdBasisPoints, 8000);
    // Thresholds are basis points, where 10000 is 100 percent: this ladder reads 50, 80, 95 and
    // 100 percent.
    EXPECT_EQ(s.budgetThresholdBasisPoints, (Ladder{5000, 8000, 9500, 10000}));
    EXPECT_EQ(s.forecastRiskBasisPoints, (Ladder{5000, 7500, 9000}));
    EXPECT_EQ(s.forecastRearmBasisPoints, 4000);
    ASSERT_TRUE(s.quietHours.has_value());
    EXPECT_EQ(s.quietHours->startHour, 22u);
    EXPECT_EQ(s.quietHours->endHour, 7u);
    EXPECT_EQ(s.dailyCap, 8u);
    EXPECT_EQ(s.utcOffsetMinutes, 0);
    // The time spans are in seconds: 21600 is six hours, 86400 one day and 604800 seven days.
    EXPECT_EQ(s.staleAfterSeconds, 21600);
    EXPECT_EQ(s.resetExpiringWithinSeconds, 86400);
    EXPECT_EQ(s.promoEndingWithinSeconds, 604800);
    EXPECT_EQ(s.creditLowMinor, 500);
    EXPECT_EQ(s.digestHour, 9u);
    EXPECT_EQ(s.weeklyDigestWeekday, 0);
    // Computed from the base of 8000 and not stored, so it follows any change to that field.
    EXPECT_EQ(s.usageThresholdLadder(), (Ladder{8000, 9500, 10000}));
    EXPECT_EQ(s, NotificationSettingsV2());
}

TEST(RulesSettings, ValidationTable) {
    using Edit = std::function<void(NotificationSettingsV2&)>;
    // Each row names one edit and whether the result is still valid. Most limits appear as a pair
    // on either side of the edge, such as 10000 and 10001. In the last row 18 is one past the
    // final ordinal, as the catalogue has 18 events numbered from 0, so a new event would make
    // that value valid.
    const std::vector<std::tuple<const char*, Edit, bool>> table = {
        {"base 0", [](auto& s) { s.usageBaseThresholdBasisPoints = 0; }, false},
        {"base 1", [](auto& s) { s.usageBaseThresholdBasisPoints = 1; }, true},
        {"base 10000", [](auto& s) { s.usageBaseThresholdBasisPoints = 10000; }, true},
        {"base 10001", [](auto& s) { s.usageBaseThresholdBasisPoints = 10001; }, false},
        {"budget repeat", [](auto& s) { s.budgetThresholdBasisPoints = {5000, 5000}; }, false},
        {"budget descending", [](auto& s) { s.budgetThresholdBasisPoints = {8000, 5000}; }, false},
        {"budget single 10000", [](auto& s) { s.budgetThresholdBasisPoints = {10000}; }, true},
        {"budget empty", [](auto& s) { s.budgetThresholdBasisPoints = {}; }, false},
        {"budget rung 0", [](auto& s) { s.budgetThresholdBasisPoints = {0, 5000}; }, false},
        {"budget rung 10001", [](auto& s) { s.budgetThresholdBasisPoints = {5000, 10001}; }, false},
        {"forecast repeat", [](auto& s) { s.forecastRiskBasisPoints = {5000, 5000}; }, false},
        {"forecast descending", [](auto& s) { s.forecastRiskBasisPoints = {8000, 5000}; }, false},
        {"forecast single 10000", [](auto& s) { s.forecastRiskBasisPoints = {10000}; }, true},
        {"forecast empty", [](auto& s) { s.forecastRiskBasisPoints = {}; }, false},
        {"forecast rung 0", [](auto& s) { s.forecastRiskBasisPoints = {0}; }, false},
        {"forecast rung 10001", [](auto& s) { s.forecastRiskBasisPoints = {10001}; }, false},
        {"rearm 0", [](auto& s) { s.forecastRearmBasisPoints = 0; }, true},
        {"rearm 10000", [](auto& s) { s.forecastRearmBasisPoints = 10000; }, true},
        {"rearm 10001", [](auto& s) { s.forecastRearmBasisPoints = 10001; }, false},
        {"quiet 7 -> 7", [](auto& s) { s.quietHours = NotificationQuietHoursV2{7, 7}; }, false},
        {"quiet 22 -> 24", [](auto& s) { s.quietHours = NotificationQuietHoursV2{22, 24}; }, false},
        {"quiet 24 -> 7", [](auto& s) { s.quietHours = NotificationQuietHoursV2{24, 7}; }, false},
        {"quiet 0 -> 23", [](auto& s) { s.quietHours = NotificationQuietHoursV2{0, 23}; }, true},
        {"no quiet hours", [](auto& s) { s.quietHours.reset(); }, true},
        {"digest hour 23", [](auto& s) { s.digestHour = 23; }, true},
        {"digest hour 24", [](auto& s) { s.digestHour = 24; }, false},
        {"weekday 6", [](auto& s) { s.weeklyDigestWeekday = 6; }, true},
        {"weekday 7", [](auto& s) { s.weeklyDigestWeekday = 7; }, false},
        {"offset 1080", [](auto& s) { s.utcOffsetMinutes = 1080; }, true},
        {"offset -1080", [](auto& s) { s.utcOffsetMinutes = -1080; }, true},
        {"offset 1081", [](auto& s) { s.utcOffsetMinutes = 1081; }, false},
        {"offset -1081", [](auto& s) { s.utcOffsetMinutes = -1081; }, false},
        {"stale 0", [](auto& s) { s.staleAfterSeconds = 0; }, false},
        {"stale -1", [](auto& s) { s.staleAfterSeconds = -1; }, false},
        {"stale 1", [](auto& s) { s.staleAfterSeconds = 1; }, true},
        {"reset lead -1", [](auto& s) { s.resetExpiringWithinSeconds = -1; }, false},
        {"reset lead 0", [](auto& s) { s.resetExpiringWithinSeconds = 0; }, true},
        {"reset lead max", [](auto& s) { s.resetExpiringWithinSeconds = INT64_MAX; }, true},
        {"promo lead -1", [](auto& s) { s.promoEndingWithinSeconds = -1; }, false},
        {"credit low 0", [](auto& s) { s.creditLowMinor = 0; }, true},
        {"credit low -1", [](auto& s) { s.creditLowMinor = -1; }, false},
        {"cap 0", [](auto& s) { s.dailyCap = 0u; }, false},
        {"cap 1", [](auto& s) { s.dailyCap = 1u; }, true},
        {"no cap", [](auto& s) { s.dailyCap.reset(); }, true},
        {"event in both lists",
         [](auto& s) {
             // DigestDaily stands in both lists, and this overlap alone makes the settings
             // invalid; UsageThreshold is in just one.
             s.disabledEvents = {E::UsageThreshold, E::DigestDaily};
             s.enabledEvents = {E::DigestDaily};
         },
         false},
        {"event outside the catalogue", [](auto& s) { s.disabledEvents = {static_cast<E>(18)}; }, false},
    };
    for (const auto& [name, edit, valid] : table) {
        SCOPED_TRACE(name);
        // A fresh copy for each row, so one invalid edit cannot leak into the next.
        auto s = NotificationSettingsV2::defaults();
        edit(s);
        const auto result = s.validate();
        EXPECT_EQ(result.ok(), valid);
        // error() asserts that the result has failed, so it may be asked only in this branch.
        if (!result.ok()) {
            EXPECT_EQ(result.error(), NotificationsV2Error::InvalidSettings);
        }
    }
}

TEST(RulesSettings, IsEnabled) {
    auto s = NotificationSettingsV2::defaults();
    // With both lists empty the catalogue default decides, and digest.weekly is the only event
    // that is off by default.
    for (E e : all_events()) EXPECT_EQ(s.isEnabled(e), e != E::DigestWeekly) << event_id(e);
    s.enabledEvents = {E::DigestWeekly};
    s.disabledEvents = {E::UsageThreshold};
    EXPECT_TRUE(s.isEnabled(E::DigestWeekly));
    EXPECT_FALSE(s.isEnabled(E::UsageThreshold));
    // An event in neither list keeps its default even when the lists are in use.
    EXPECT_TRUE(s.isEnabled(E::UsageLimitReached));
    // Disabled wins even in settings that would fail validation.
    s.enabledEvents.push_back(E::UsageThreshold);
    EXPECT_FALSE(s.isEnabled(E::UsageThreshold));
}

TEST(RulesSettings, ThresholdLadderFromBase) {
    // The ladder is the base followed by those of 8000, 9500 and 10000 that lie above it. A base
    // of 9200 thus drops 8000, and a base of 9500 is not repeated. Base 0 adds no rung of its own,
    // and a base above 10000 gives an empty ladder, so callers must cope with both even though
    // validate() refuses such bases.
    const std::pair<std::uint16_t, Ladder> table[] = {
        {9200, {9200, 9500, 10000}}, {8000, {8000, 9500, 10000}}, {5000, {5000, 8000, 9500, 10000}},
        {10000, {10000}},            {0, {8000, 9500, 10000}},    {10001, {}},
        {9500, {9500, 10000}},       {1, {1, 8000, 9500, 10000}}, {65535, {}},
    };
    for (const auto& [base, ladder] : table)
        EXPECT_EQ(NotificationSettingsV2::usageThresholdLadderFromBase(base), ladder) << base;
    auto s = NotificationSettingsV2::defaults();
    s.usageBaseThresholdBasisPoints = 9200;
    EXPECT_EQ(s.usageThresholdLadder(), (Ladder{9200, 9500, 10000}));
}

TEST(RulesSettings, QuietHoursOverMidnightWithPlus120) {
    auto s = NotificationSettingsV2::defaults();
    // The default window of 22 to 7 local time then runs from 20:00 to 05:00 UTC.
    s.utcOffsetMinutes = 120;
    // Local = UTC + 2 h.
    const std::pair<Instant, bool> inside[] = {
        {utc(19, 59), false},                        // 21:59 local
        {utc(20, 0), true},                          // 22:00
        {utc(21, 30), true},                         // 23:30
        {utc(22, 0), true},                          // 00:00 next day
        {utc(4, 59), true},                          // 06:59
        {utc(4, 59) + seconds(59) + milliseconds(999), true},
        {utc(5, 0), false},                          // 07:00
        {utc(12, 0), false},
    };
    // The window includes its start and excludes its end: 22:00 local is inside, 06:59:59.999 is
    // still inside and 07:00 is outside.
    for (const auto& [when, expected] : inside) EXPECT_EQ(s.isInQuietHours(when), expected) << corvane_json::format_rfc3339(when);

    // 23:30 local ends at 07:00 local the next day, 05:00 UTC.
    EXPECT_EQ(s.quietHoursEnd(utc(21, 30)), utc(5, 0, 2));
    // 01:00 local on 2 March (23:00 UTC on 1 March) ends the same local day.
    EXPECT_EQ(s.quietHoursEnd(utc(23, 0)), utc(5, 0, 2));
    // 02:00 local ends 07:00 the same local day.
    EXPECT_EQ(s.quietHoursEnd(utc(0, 0)), utc(5, 0));
    // The end is a full local hour, so the half second of the input does not carry over into the
    // result.
    EXPECT_EQ(s.quietHoursEnd(utc(4, 59) + milliseconds(500)), utc(5, 0));
}

TEST(RulesSettings, QuietHoursSameDayNegativeOffsetAndNone) {
    auto s = NotificationSettingsV2::defaults();
    // When the start is smaller than the end, the window stays within one local day. An hour must
    // then pass both limits, so 23:00 is outside although it is later than the start.
    s.quietHours = NotificationQuietHoursV2{9, 17};
    EXPECT_TRUE(s.isInQuietHours(utc(9, 0)));
    EXPECT_TRUE(s.isInQuietHours(utc(16, 59)));
    EXPECT_FALSE(s.isInQuietHours(utc(17, 0)));
    EXPECT_FALSE(s.isInQuietHours(utc(8, 59)));
    EXPECT_FALSE(s.isInQuietHours(utc(23, 0)));

    // When the start is larger than the end, the window runs over midnight, and passing either
    // limit is enough.
    s.quietHours = NotificationQuietHoursV2{22, 7};
    s.utcOffsetMinutes = -300;  // local = UTC - 5 h
    EXPECT_TRUE(s.isInQuietHours(utc(3, 0)));    // 22:00 the day before
    EXPECT_FALSE(s.isInQuietHours(utc(2, 59)));  // 21:59
    // The end is 07:00 local, and going back to UTC adds the five hours again, which gives 12:00.
    EXPECT_EQ(s.quietHoursEnd(utc(3, 0)), utc(12, 0));
    // Before 1970 the local hour still floors correctly.
    EXPECT_TRUE(s.isInQuietHours(Instant(sys_days(1969y / December / 31d) + hours(4))));  // 23:00 local

    s.quietHours.reset();
    EXPECT_FALSE(s.isInQuietHours(utc(23, 0)));
    // Without a window there is nothing to wait for, so the instant comes back unchanged down to
    // the nanosecond.
    EXPECT_EQ(s.quietHoursEnd(utc(23, 0) + nanoseconds(7)), utc(23, 0) + nanoseconds(7));
}

TEST(RulesDeviceScope, DigestRulesAndIdentifierHash) {
    // A valid digest is 64 lowercase hexadecimal digits, and f is the highest of them.
    const std::string good(64, 'f');
    auto scope = NotificationDeviceScopeV2::create(good, true, false);
    ASSERT_TRUE(scope.ok());
    EXPECT_EQ(scope->deviceDigest(), good);
    EXPECT_TRUE(scope->permissionGranted());
    EXPECT_FALSE(scope->needsPairingRepair());
    // Each string breaks one rule: an uppercase digit at the right length, one character too few,
    // and a letter beyond f.
    for (const std::string& bad : {std::string(63, 'a') + "A", std::string(63, 'a'), std::string(63, 'a') + "g"}) {
        auto refused = NotificationDeviceScopeV2::create(bad, true, true);
        ASSERT_FALSE(refused.ok()) << bad;
        EXPECT_EQ(refused.error(), NotificationsV2Error::InvalidSettings);
    }
    // This path hashes the identifier itself and returns a scope directly, with no result to
    // check. The two flags have different values here, so mixing up their order would show in the
    // last two expectations.
    const auto a = NotificationDeviceScopeV2::fromDeviceIdentifier("device-1", false, true);
    const auto b = NotificationDeviceScopeV2::fromDeviceIdentifier("device-1", false, true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.deviceDigest(), engine_digest("device-1"));
    EXPECT_TRUE(a.needsPairingRepair());
    EXPECT_FALSE(a.permissionGranted());
}

}  // namespace
}  // namespace corvane_notifications
