// The rules preferences document and the settings the core is given.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <limits>

#include "shared/bindings/NotificationsFunctions.h"
#include "shared/rules/NotificationsV2Preferences.h"
#include "shared/rules/NotificationsV2SettingsBuilder.h"

namespace corvane {
namespace {

namespace Builder = NotificationsV2SettingsBuilder;
using Prefs = NotificationsV2Preferences;

const NotificationsV2CatalogEntry& entry(const std::vector<NotificationsV2CatalogEntry>& catalog, const char* id) {
    const auto found = std::find_if(catalog.begin(), catalog.end(), [&](const auto& e) { return e.id == id; });
    EXPECT_NE(found, catalog.end()) << id;
    return *found;
}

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
    EXPECT_FALSE(p.usageBaseThresholdBasisPoints);
    // Null is as good as missing; unknown keys are ignored.
    EXPECT_EQ(Prefs::decode(R"({"quietHoursEnabled":null,"dailyCap":null,"theme":"dark"})"), Prefs{});
}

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
    EXPECT_EQ(Prefs::decode(p.encoded()), p);
    EXPECT_FALSE(Builder::settings(Prefs::decode(p.encoded()), {}, 0).dailyCap);

    EXPECT_FALSE(Prefs::decode(R"({"dailyCap":-3})").dailyCap);
    EXPECT_EQ(Prefs::decode(R"({"dailyCap":12})").dailyCap, 12);
    // The default record writes every key but an absent base.
    const auto defaults = nlohmann::json::parse(Prefs{}.encoded());
    EXPECT_EQ(defaults["dailyCap"], 8);
    EXPECT_FALSE(defaults.contains("usageBaseThresholdBasisPoints"));
    EXPECT_EQ(defaults.size(), 8u);
}

TEST(RulesPreferences, AValueOfTheWrongTypeMakesTheDocumentUnreadable) {
    for (const char* text : {R"({"quietHoursEnabled":"yes"})", R"({"dailyCap":"8"})", R"({"dailyCap":1.5})",
                             R"({"eventOverrides":{"digest.weekly":1}})", R"({"windowNotificationOverrides":[]})",
                             R"({"schemaVersion":"2"})", "[]", "nonsense"})
        EXPECT_ANY_THROW(Prefs::decode(text)) << text;
}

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
        p.quietHoursEnabled = c.enabled;
        p.quietHoursStartHour = c.start;
        p.quietHoursEndHour = c.end;
        const auto quiet = Builder::settings(p, {}, 0).quietHours;
        ASSERT_EQ(quiet.has_value(), c.expected.has_value()) << c.start << "/" << c.end;
        if (quiet) {
            EXPECT_EQ(std::pair(quiet->startHour, quiet->endHour), *c.expected) << c.start << "/" << c.end;
        }
    }
}

TEST(RulesPreferences, CapAndBaseNeverReachTheCoreOutOfRange) {
    const auto core = notificationsV2DefaultSettings();
    const std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::uint32_t>>> caps = {
        {0, std::nullopt}, {-1, std::nullopt}, {std::nullopt, std::nullopt}, {12, 12u},
        {5'000'000'000LL, std::numeric_limits<std::uint32_t>::max()}};
    for (const auto& [stored, expected] : caps) {
        Prefs p;
        p.dailyCap = stored;
        EXPECT_EQ(Builder::settings(p, {}, 0).dailyCap, expected) << stored.value_or(-99);
    }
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
    EXPECT_EQ(high.usageThresholdLadder(), (std::vector<std::uint16_t>{9200, 9500, 10000}));
    EXPECT_EQ(Prefs{}.usageThresholdLadder(), notificationsV2UsageThresholdLadder(core.usageBaseThresholdBasisPoints));
}

TEST(RulesPreferences, EventOverridesAgainstTheCoreCatalogue) {
    const auto catalog = notificationsV2Catalog();
    const auto& forecast = entry(catalog, "usage.forecastRisk");
    const auto& weekly = entry(catalog, "digest.weekly");
    const auto& threshold = entry(catalog, "usage.threshold");
    ASSERT_TRUE(forecast.defaultEnabled);
    ASSERT_FALSE(weekly.defaultEnabled);
    ASSERT_TRUE(threshold.defaultEnabled);

    Prefs p;
    p.eventOverrides = {{"usage.forecastRisk", false}, {"digest.weekly", true}, {"usage.threshold", true},
                        {"retired.event", false}};
    const auto built = Builder::settings(p, catalog, 0);
    EXPECT_EQ(built.disabledEvents, std::vector{NotificationsV2Event::usageForecastRisk});
    EXPECT_EQ(built.enabledEvents, std::vector{NotificationsV2Event::digestWeekly});
    EXPECT_FALSE(p.isEnabled(forecast));
    EXPECT_TRUE(p.isEnabled(weekly));

    // Switching to the default removes the key; pruning keeps catalogue ids only.
    p.setEnabled(true, forecast);
    p.setEnabled(false, weekly);
    p.setEnabled(false, threshold);
    p.pruneEventOverrides(catalog);
    EXPECT_EQ(p.eventOverrides, (std::map<std::string, bool>{{"usage.threshold", false}}));

    p.setWindowNotification(false, "claude:five_hour");
    p.setWindowNotification(false, "");
    EXPECT_EQ(p.windowNotificationOverrides, (std::map<std::string, bool>{{"claude:five_hour", false}}));
    EXPECT_FALSE(p.isWindowNotificationEnabled("claude:five_hour"));
    EXPECT_TRUE(p.isWindowNotificationEnabled("openai:weekly"));
    p.pruneEventOverrides(catalog);
    EXPECT_EQ(p.windowNotificationOverrides.size(), 1u);  // pruning leaves windows alone
    p.setWindowNotification(true, "claude:five_hour");
    EXPECT_TRUE(p.windowNotificationOverrides.empty());
}

TEST(RulesPreferences, UtcOffsetsInMinutesTowardsZeroAndClamped) {
    const Date winter = *parseIsoDate("2025-01-15T12:00:00Z");
    const Date summer = *parseIsoDate("2025-07-15T12:00:00Z");
    EXPECT_EQ(Builder::utcOffsetMinutes(winter, QTimeZone("Asia/Kathmandu")), 345);
    EXPECT_EQ(Builder::utcOffsetMinutes(winter, QTimeZone("America/St_Johns")), -210);
    EXPECT_EQ(Builder::utcOffsetMinutes(summer, QTimeZone("America/St_Johns")), -150);
    EXPECT_EQ(Builder::utcOffsetMinutes(winter, QTimeZone("Pacific/Kiritimati")), 840);
    EXPECT_EQ(Builder::clampedOffsetMinutes(19 * 3600), 1080);
    EXPECT_EQ(Builder::clampedOffsetMinutes(-19 * 3600), -1080);
    EXPECT_EQ(Builder::clampedOffsetMinutes(-90), -1);

    // The current zone follows TZ.
    const char* saved = std::getenv("TZ");
    const std::string restore = saved ? saved : "";
    for (const auto& [zone, minutes] : std::vector<std::pair<const char*, int>>{
             {"Asia/Kathmandu", 345}, {"America/St_Johns", -210}, {"Pacific/Kiritimati", 840}}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        EXPECT_EQ(Builder::currentUtcOffsetMinutes(winter), minutes) << zone;
    }
    if (saved)
        ::setenv("TZ", restore.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace corvane
