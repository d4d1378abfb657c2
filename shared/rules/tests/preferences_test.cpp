// The rules preferences document and the settings the core is given.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <limits>

#include "shared/bindings/NotificationsFunctions.h"
#include "shared/rules/NotificationsV2Preferences.h"
#include "shared/rules/NotificationsV2SettingsBuilder.h"
#include "shared/rules/QuietHoursSetting.h"

namespace corvane {
namespace {

namespace Builder = NotificationsV2SettingsBuilder;
using Prefs = NotificationsV2Preferences;

// The reference points into the vector passed in, so the caller has to keep that catalogue alive
// and unchanged while using the entry.
const NotificationsV2CatalogEntry& entry(const std::vector<NotificationsV2CatalogEntry>& catalog, const char* id) {
    const auto found = std::find_if(catalog.begin(), catalog.end(), [&](const auto& e) { return e.id == id; });
    EXPECT_NE(found, catalog.end()) << id;
    return *found;
}

// Every key is optional, and a missing one takes the member's default. These values therefore
// decide how an older or partial document is read.
TEST(RulesPreferences, AnEmptyObjectIsTheDefaultRecord) {
    const auto p = Prefs::decode("{}");
    EXPECT_EQ(p, Prefs{});
    EXPECT_EQ(p.schemaVersion, 1);
    EXPECT_TRUE(p.eventOverrides.empty());
    EXPECT_TRUE(p.windowNotificationOverrides.empty());
    EXPECT_TRUE(p.quietHoursEnabled);
    EXPECT_EQ(p.quietHoursStartHour, 22);
    EXPECT_EQ(p.quietHoursEndHour, 7);
    EXPECT_EQ(p.dailyCap, 8);
    EXPECT_FALSE(p.deliveryEnabled);
    // No base is stored by default; the core's own threshold is filled in later, when the settings
    // are built.
    EXPECT_FALSE(p.usageBaseThresholdBasisPoints);
    // Null is as good as missing; unknown keys are ignored.
    EXPECT_EQ(Prefs::decode(R"({"quietHoursEnabled":null,"dailyCap":null,"theme":"dark"})"), Prefs{});
}

// A missing dailyCap means the default of 8, so "no cap" needs a value of its own in the file and
// is written as 0. Leaving the key out would turn an unlimited setting back into 8 on the next
// read.
TEST(RulesPreferences, NoCapSurvivesTheFileAndAMissingKeyIsTheDefaultCap) {
    Prefs p;
    p.dailyCap.reset();
    p.usageBaseThresholdBasisPoints = 9200;
    p.eventOverrides["digest.weekly"] = true;
    p.windowNotificationOverrides["claude:five_hour"] = false;
    const auto json = nlohmann::json::parse(p.encoded());
    EXPECT_EQ(json["dailyCap"], 0);
    EXPECT_EQ(json["usageBaseThresholdBasisPoints"], 9200);
    EXPECT_EQ(json["eventOverrides"]["digest.weekly"], true);
    // Both override maps, the base and the absent cap have to survive a full write and read.
    EXPECT_EQ(Prefs::decode(p.encoded()), p);
    EXPECT_FALSE(Builder::settings(Prefs::decode(p.encoded()), {}, 0).dailyCap);

    // A negative cap reads as no cap, just like 0, and does not fall back to the default.
    EXPECT_FALSE(Prefs::decode(R"({"dailyCap":-3})").dailyCap);
    EXPECT_EQ(Prefs::decode(R"({"dailyCap":12})").dailyCap, 12);
    // The default record writes every key but an absent base.
    const auto defaults = nlohmann::json::parse(Prefs{}.encoded());
    EXPECT_EQ(defaults["dailyCap"], 8);
    EXPECT_FALSE(defaults.contains("usageBaseThresholdBasisPoints"));
    // The eight keys are the schema version, two override maps, three quiet-hours values, the cap
    // and the delivery switch. The quiet-hours change time is left out too while it is unknown.
    EXPECT_EQ(defaults.size(), 8u);
}

// One bad value rejects the whole document; the field does not quietly take its default as it
// would for null. Numbers are not accepted as booleans, 1.5 is not an integer, and the root must
// be an object.
TEST(RulesPreferences, AValueOfTheWrongTypeMakesTheDocumentUnreadable) {
    for (const char* text : {R"({"quietHoursEnabled":"yes"})", R"({"dailyCap":"8"})", R"({"dailyCap":1.5})",
                             R"({"eventOverrides":{"digest.weekly":1}})", R"({"windowNotificationOverrides":[]})",
                             R"({"schemaVersion":"2"})", "[]", "nonsense"})
        EXPECT_ANY_THROW(Prefs::decode(text)) << text;
}

// Hours are clamped to 0..23 before they are compared, so 25 to 23 becomes 23 to 23, an empty
// span, and gives no quiet hours. Likewise -2 to 0 becomes 0 to 0. A start later than the end,
// such as 22 to 7, is a valid span across midnight.
TEST(RulesPreferences, QuietHoursAreClampedAndAnEmptySpanIsNone) {
    struct Case {
        bool enabled;
        std::int64_t start, end;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> expected;
    };
    const std::vector<Case> cases = {
        {true, 22, 7, std::pair{22u, 7u}}, {true, 7, 7, std::nullopt},   {true, 25, 23, std::nullopt},
        {true, 30, 5, std::pair{23u, 5u}}, {true, -2, 0, std::nullopt},  {false, 22, 7, std::nullopt},
    };
    for (const auto& c : cases) {
        Prefs p;
        // The record holds the hours as given; clamping happens when the settings are built.
        p.quietHoursEnabled = c.enabled;
        p.quietHoursStartHour = c.start;
        p.quietHoursEndHour = c.end;
        const auto quiet = Builder::settings(p, {}, 0).quietHours;
        // This is an ASSERT because the comparison below dereferences the expected pair whenever
        // quiet hours exist.
        ASSERT_EQ(quiet.has_value(), c.expected.has_value()) << c.start << "/" << c.end;
        if (quiet) {
            EXPECT_EQ(std::pair(quiet->startHour, quiet->endHour), *c.expected) << c.start << "/" << c.end;
        }
    }
}

// When quiet hours were last changed travels with them, only when known.
TEST(RulesPreferences, TheQuietHoursChangeTimeIsKeptOnlyWhenKnown) {
    // A new record does not know when quiet hours changed, so the key is left out instead of being
    // written as null.
    Prefs p;
    EXPECT_EQ(p.encoded().find("quietHoursChangedAt"), std::string::npos);
    p.quietHoursChangedAt = Date(std::chrono::seconds(1767992400));  // 2026-01-09T21:00:00Z
    EXPECT_NE(p.encoded().find(R"("quietHoursChangedAt":"2026-01-09T21:00:00Z")"), std::string::npos) << p.encoded();
    EXPECT_EQ(Prefs::decode(p.encoded()), p);
    // A text that is no date leaves the moment unknown and the rest as read.
    const auto odd = Prefs::decode(R"({"quietHoursEndHour":0,"quietHoursChangedAt":"yesterday"})");
    // Only unreadable text is tolerated here. A number under the same key is a wrong type and
    // still rejects the document, as the last check shows.
    EXPECT_FALSE(odd.quietHoursChangedAt);
    EXPECT_EQ(odd.quietHoursEndHour, 0);
    EXPECT_ANY_THROW(Prefs::decode(R"({"quietHoursChangedAt":5})"));
}

// Of the two places quiet hours are kept, the one set last is the setting.
TEST(QuietHoursSetting, TheOneSetLastWins) {
    using Side = QuietHours::Side;
    // The base minute is arbitrary; only the order of the moments matters, at(1) being a minute
    // before at(2).
    const auto at = [](int minute) { return std::optional<Date>(Date(std::chrono::minutes(29'000'000 + minute))); };
    const QuietHoursSetting shipped{};
    // Three undated settings that differ from the shipped one: two in their hours, the third by
    // being switched off.
    const QuietHoursSetting late{true, 22, 0, {}};
    const QuietHoursSetting early{true, 23, 6, {}};
    const QuietHoursSetting off{false, 22, 7, {}};
    // The setting is taken by value, so adding a moment leaves the shared constants undated for
    // the other rows.
    const auto with = [](QuietHoursSetting s, std::optional<Date> changed) {
        s.changedAt = changed;
        return s;
    };
    struct Case {
        const char* what;
        QuietHoursSetting alerts, rules;
        Side expected;
    };
    // Dates decide first, and a dated side beats an undated one even when the undated side has
    // changed hours. With no dates, the side that differs from the shipped setting wins. If that
    // does not settle it either, or the moments are equal, the alerts win.
    const std::vector<Case> cases = {
        {"both dated: the later", with(late, at(1)), with(early, at(2)), Side::rules},
        {"both dated: the later (alerts)", with(late, at(3)), with(early, at(2)), Side::alerts},
        {"a tie: the alerts", with(late, at(2)), with(early, at(2)), Side::alerts},
        {"only the alerts dated", with(shipped, at(1)), early, Side::alerts},
        {"only the rules dated", late, with(shipped, at(1)), Side::rules},
        {"undated: the rules set apart", shipped, early, Side::rules},
        {"undated: the rules switched off", shipped, off, Side::rules},
        {"undated: the alerts set apart", late, shipped, Side::alerts},
        {"undated: both set apart", late, early, Side::alerts},
        {"undated: both shipped", shipped, shipped, Side::alerts},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuietHours::lastSet(c.alerts, c.rules), c.expected) << c.what;
        // reconciled() returns the winning side whole, its moment included; fields of the two
        // sides are never mixed.
        EXPECT_EQ(QuietHours::reconciled(c.alerts, c.rules), c.expected == Side::alerts ? c.alerts : c.rules) << c.what;
    }
    // The rules' document carries the whole setting, its moment too.
    Prefs p;
    // apply() and of() must be inverses: what is written into the preferences reads back equal,
    // change time included.
    QuietHours::apply(with(early, at(5)), p);
    EXPECT_EQ(QuietHours::of(p), with(early, at(5)));
    EXPECT_EQ(Builder::settings(p, {}, 0).quietHours->startHour, 23u);
}

// The two values treat bad input differently: a cap is switched off or limited to the largest
// value, while a base outside its range is replaced by the core's default.
TEST(RulesPreferences, CapAndBaseNeverReachTheCoreOutOfRange) {
    const auto core = notificationsV2DefaultSettings();
    // 5,000,000,000 does not fit in 32 bits and is held at 4,294,967,295. A plain narrowing
    // conversion would wrap it to 705,032,704.
    const std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::uint32_t>>> caps = {
        {0, std::nullopt}, {-1, std::nullopt}, {std::nullopt, std::nullopt}, {12, 12u},
        {5'000'000'000LL, std::numeric_limits<std::uint32_t>::max()}};
    for (const auto& [stored, expected] : caps) {
        Prefs p;
        p.dailyCap = stored;
        // The -99 only labels an absent value in the failure message.
        EXPECT_EQ(Builder::settings(p, {}, 0).dailyCap, expected) << stored.value_or(-99);
    }
    // Valid bases run from 1 to 10000 inclusive. 10001 is not pulled back to 10000 but gives the
    // core's default, as do 0 and an absent value.
    const std::vector<std::pair<std::optional<std::int64_t>, std::uint16_t>> bases = {
        {0, core.usageBaseThresholdBasisPoints}, {10001, core.usageBaseThresholdBasisPoints},
        {std::nullopt, core.usageBaseThresholdBasisPoints}, {9200, 9200}, {1, 1}, {10000, 10000}};
    for (const auto& [stored, expected] : bases) {
        Prefs p;
        p.usageBaseThresholdBasisPoints = stored;
        EXPECT_EQ(Builder::settings(p, {}, 0).usageBaseThresholdBasisPoints, expected) << stored.value_or(-99);
    }

    // Everything the preferences do not decide is the core's.
    const auto built = Builder::settings(Prefs{}, notificationsV2Catalog(), -210);
    EXPECT_EQ(built.utcOffsetMinutes, -210);
    EXPECT_EQ(built.budgetThresholdBasisPoints, core.budgetThresholdBasisPoints);
    EXPECT_EQ(built.forecastRiskBasisPoints, core.forecastRiskBasisPoints);
    EXPECT_EQ(built.forecastRearmBasisPoints, core.forecastRearmBasisPoints);
    EXPECT_EQ(built.staleAfterSeconds, core.staleAfterSeconds);
    EXPECT_EQ(built.resetExpiringWithinSeconds, core.resetExpiringWithinSeconds);
    EXPECT_EQ(built.promoEndingWithinSeconds, core.promoEndingWithinSeconds);
    EXPECT_EQ(built.creditLowMinor, core.creditLowMinor);
    EXPECT_EQ(built.digestHour, core.digestHour);
    EXPECT_EQ(built.weeklyDigestWeekday, core.weeklyDigestWeekday);
    EXPECT_EQ(built.dailyCap, 8u);

    Prefs high;
    high.usageBaseThresholdBasisPoints = 9200;
    // The ladder starts at the chosen base and climbs to 10000, here 92%, 95% and 100% in basis
    // points.
    EXPECT_EQ(high.usageThresholdLadder(), (std::vector<std::uint16_t>{9200, 9500, 10000}));
    // Without a stored base the ladder is built from the core's default base.
    EXPECT_EQ(Prefs{}.usageThresholdLadder(), notificationsV2UsageThresholdLadder(core.usageBaseThresholdBasisPoints));
}

TEST(RulesPreferences, EventOverridesAgainstTheCoreCatalogue) {
    const auto catalog = notificationsV2Catalog();
    const auto& forecast = entry(catalog, "usage.forecastRisk");
    const auto& weekly = entry(catalog, "digest.weekly");
    const auto& threshold = entry(catalog, "usage.threshold");
    // The expectations below rest on these defaults. If the catalogue changes one, the test stops
    // here instead of failing in a misleading way further on.
    ASSERT_TRUE(forecast.defaultEnabled);
    ASSERT_FALSE(weekly.defaultEnabled);
    ASSERT_TRUE(threshold.defaultEnabled);

    Prefs p;
    // Only overrides that differ from the catalogue's default reach the core. Forecast is on by
    // default and switched off, weekly is off and switched on, so each lands in one list. The
    // threshold override repeats its default and is left out, as is the id that the catalogue does
    // not have.
    p.eventOverrides = {{"usage.forecastRisk", false}, {"digest.weekly", true}, {"usage.threshold", true},
                        {"retired.event", false}};
    const auto built = Builder::settings(p, catalog, 0);
    EXPECT_EQ(built.disabledEvents, std::vector{NotificationsV2Event::usageForecastRisk});
    EXPECT_EQ(built.enabledEvents, std::vector{NotificationsV2Event::digestWeekly});
    EXPECT_FALSE(p.isEnabled(forecast));
    EXPECT_TRUE(p.isEnabled(weekly));

    // Switching to the default removes the key; pruning keeps catalogue ids only.
    p.setEnabled(true, forecast);
    // Off is the default for the weekly digest, so this removes its key. Off for the threshold
    // differs from its default and is the one entry left after pruning drops "retired.event".
    p.setEnabled(false, weekly);
    p.setEnabled(false, threshold);
    p.pruneEventOverrides(catalog);
    EXPECT_EQ(p.eventOverrides, (std::map<std::string, bool>{{"usage.threshold", false}}));

    p.setWindowNotification(false, "claude:five_hour");
    // An empty window id stores nothing, so no entry without a window can appear in the map.
    p.setWindowNotification(false, "");
    EXPECT_EQ(p.windowNotificationOverrides, (std::map<std::string, bool>{{"claude:five_hour", false}}));
    EXPECT_FALSE(p.isWindowNotificationEnabled("claude:five_hour"));
    // A window without an entry is on, so the map needs to hold only the windows that were
    // switched off.
    EXPECT_TRUE(p.isWindowNotificationEnabled("openai:weekly"));
    p.pruneEventOverrides(catalog);
    EXPECT_EQ(p.windowNotificationOverrides.size(), 1u);  // pruning leaves windows alone
    // Switching a window back on removes its entry instead of storing true.
    p.setWindowNotification(true, "claude:five_hour");
    EXPECT_TRUE(p.windowNotificationOverrides.empty());
}

// Offsets are whole minutes because not every zone sits on a full hour: Kathmandu is 5 h 45 min
// ahead, which is 345.
TEST(RulesPreferences, UtcOffsetsInMinutesTowardsZeroAndClamped) {
    const Date winter = *parseIsoDate("2025-01-15T12:00:00Z");
    const Date summer = *parseIsoDate("2025-07-15T12:00:00Z");
    EXPECT_EQ(Builder::utcOffsetMinutes(winter, QTimeZone("Asia/Kathmandu")), 345);
    EXPECT_EQ(Builder::utcOffsetMinutes(winter, QTimeZone("America/St_Johns")), -210);
    // The offset belongs to the given moment, not just the zone: daylight saving moves St John's
    // from -210 in winter to -150 in summer.
    EXPECT_EQ(Builder::utcOffsetMinutes(summer, QTimeZone("America/St_Johns")), -150);
    EXPECT_EQ(Builder::utcOffsetMinutes(winter, QTimeZone("Pacific/Kiritimati")), 840);
    // The limit is 18 hours either way, or 1080 minutes. 19 hours would be 1140 and is cut back.
    EXPECT_EQ(Builder::clampedOffsetMinutes(19 * 3600), 1080);
    EXPECT_EQ(Builder::clampedOffsetMinutes(-19 * 3600), -1080);
    // -90 seconds is -1.5 minutes. Cutting towards zero gives -1, where rounding down would give
    // -2.
    EXPECT_EQ(Builder::clampedOffsetMinutes(-90), -1);

    // The current zone follows TZ.
    const char* saved = std::getenv("TZ");
    // The text is copied because the setenv calls below may invalidate what getenv returned. After
    // that the pointer only tells whether the variable was set.
    const std::string restore = saved ? saved : "";
    for (const auto& [zone, minutes] : std::vector<std::pair<const char*, int>>{
             {"Asia/Kathmandu", 345}, {"America/St_Johns", -210}, {"Pacific/Kiritimati", 840}}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        EXPECT_EQ(Builder::currentUtcOffsetMinutes(winter), minutes) << zone;
    }
    // TZ belongs to the whole process, so it is put back for later tests. A variable that was
    // unset is removed again, since an empty TZ is not the same as none.
    if (saved)
        ::setenv("TZ", restore.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace corvane
