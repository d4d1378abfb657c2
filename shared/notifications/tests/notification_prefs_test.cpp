/*
 * Checks how the notification preferences record is read from JSON and written back, and that the
 * fixed texts for categories, actions and sounds match exactly. Decoding starts from the defaults,
 * lays the given keys over them and brings older documents up to date; one bad value rejects the
 * whole text. The round trip joins both directions, so a field that encoding drops or decoding
 * misreads shows up as an unequal record.
 */
#include "shared/notifications/NotificationActions.h"
#include "shared/notifications/NotificationPrefs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

using Cat = NotificationCategory;
using nlohmann::json;

// Copies the list into a set, so comparisons with enabledCategories do not depend on its order.
std::set<Cat> migrated() {
    const auto& list = NotificationPrefs::migratedCategories();
    return {list.begin(), list.end()};
}

TEST(NotificationPrefsDecode, EmptyDocumentGivesTheDefaults) {
    const auto prefs = NotificationPrefs::decode("{}");
    EXPECT_EQ(prefs, NotificationPrefs{});
    EXPECT_EQ(prefs.enabledCategories.size(), 10u);
    EXPECT_FALSE(prefs.enabledCategories.contains(Cat::dailySummary));
    EXPECT_EQ(prefs.budgetThresholds, (std::vector<double>{0.5, 0.8, 0.95, 1.0}));
    EXPECT_EQ(prefs.quietHoursStartHour, 22);
    EXPECT_EQ(prefs.quietHoursEndHour, 7);
    EXPECT_EQ(prefs.dailySummaryHour, 9);
    EXPECT_EQ(prefs.grouping, NotificationGrouping::immediate);
    EXPECT_EQ(prefs.windowResetReminderMinutes, 30);
    // A default record already counts as migrated; with a lower version, reading it back would put
    // switched-off categories on again.
    EXPECT_EQ(prefs.categoryMigrationVersion, 1);
    // Null reads like a missing key; unknown keys are ignored.
    EXPECT_EQ(NotificationPrefs::decode(R"({"windowThreshold":null,"grouping":null,"later":[1]})"), NotificationPrefs{});
}

TEST(NotificationPrefsDecode, CategoryMigrationAddsTheSevenCategoriesToOlderDocuments) {
    struct Case {
        const char* document;
        std::set<Cat> expected;
    };
    // A missing version reads as older than 1, as do 0 and -3, so the migrated categories join the
    // list. At 1 and 7 the list stays as written, so an emptied list stays empty. A category named
    // twice collapses in the set.
    const Case cases[] = {
        {R"({"enabledCategories":[]})", migrated()},
        {R"({"enabledCategories":[],"categoryMigrationVersion":0})", migrated()},
        {R"({"enabledCategories":[],"categoryMigrationVersion":-3})", migrated()},
        {R"({"enabledCategories":[],"categoryMigrationVersion":1})", {}},
        {R"({"enabledCategories":[],"categoryMigrationVersion":7})", {}},
        {R"({"enabledCategories":["daily_summary","daily_summary"],"categoryMigrationVersion":1})", {Cat::dailySummary}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const auto prefs = NotificationPrefs::decode(c.document);
        EXPECT_EQ(prefs.enabledCategories, c.expected);
        // The version is 1 after decoding whatever the document said, even for 7, so a record
        // written back is not migrated a second time.
        EXPECT_EQ(prefs.categoryMigrationVersion, 1);
    }
}

TEST(NotificationPrefsDecode, UnknownValuesAndWrongTypesRejectTheWholeDocument) {
    // Texts must match in case, and JSON types are not converted: "22" is no hour and 1 is no
    // boolean. One unknown category beside a known one is enough to reject. An array is valid
    // JSON, yet the top level has to be an object.
    const char* rejected[] = {
        R"({"enabledCategories":["daily_summary","weekly_summary"]})",
        R"({"enabledCategories":["Budget_Threshold"]})",
        R"({"grouping":"hourly"})",
        R"({"grouping":"Hourly_digest"})",
        R"({"quietHoursStartHour":"22"})",
        R"({"dailySummaryHour":9.5})",
        R"({"windowThreshold":true})",
        R"({"quietHoursEnabled":1})",
        R"({"snoozedUntil":{"budget_threshold":"soon"}})",
        R"({"perProviderEnabled":{"claude":"no"}})",
        R"({"perProviderThresholds":{"claude":{"alertAt":"0.9"}}})",
        R"({"budgetThresholds":0.5})",
        R"({"soundName":3})",
        R"([])",
        R"(not json)",
    };
    for (const char* document : rejected) {
        SCOPED_TRACE(document);
        // The same failure takes two forms: decode throws, tryDecode returns an empty result.
        EXPECT_THROW(NotificationPrefs::decode(document), DecodingError);
        EXPECT_FALSE(NotificationPrefs::tryDecode(document));
    }
    EXPECT_EQ(NotificationPrefs::decode(R"({"grouping":"hourly_digest"})").grouping, NotificationGrouping::hourlyDigest);
    // A number with a zero fraction passes as an integer, unlike the 9.5 above.
    EXPECT_EQ(NotificationPrefs::decode(R"({"dailySummaryHour":8.0})").dailySummaryHour, 8);
}

TEST(NotificationPrefsCoding, RoundTripKeepsEveryField) {
    // Values that differ from the defaults matter here: a lost field would come back as its
    // default, and an equal value would hide that.
    NotificationPrefs prefs;
    prefs.enabledCategories = {Cat::dailySummary, Cat::refreshError};
    prefs.budgetThresholds = {0.9};
    prefs.windowThreshold = 0.75;
    prefs.quietHoursEnabled = false;
    prefs.quietHoursStartHour = 23;
    prefs.quietHoursEndHour = 6;
    prefs.quietHoursChangedAt = dateFromSecondsSince1970(1767225000);
    prefs.dailySummaryHour = 8;
    prefs.snoozedUntil = {{"budget_threshold", dateFromSecondsSince1970(1767225600.5)}};
    prefs.perProviderEnabled = {{"claude", false}, {"openai", true}};
    prefs.perProviderThresholds = {{"claude", {std::nullopt, 0.6, 0.9}}};
    prefs.soundName = "";
    prefs.grouping = NotificationGrouping::dailyDigest;
    prefs.windowResetReminderMinutes = 15;
    prefs.rateOfConsumptionHoursThreshold = 12.5;
    prefs.rateOfConsumptionCooldownMinutes = 90;

    const auto text = prefs.encoded();
    // Stops the test on failure, since dereferencing an empty optional below would be undefined.
    ASSERT_TRUE(text);
    EXPECT_EQ(NotificationPrefs::decode(*text), prefs);

    // Snoozes are seconds since 2001; an absent sound leaves its key out.
    const auto document = json::parse(*text);
    // 978307200 is the number of seconds from 1970 to 2001, so the stored value is 788918400.5;
    // the half second is kept.
    EXPECT_DOUBLE_EQ(document["snoozedUntil"]["budget_threshold"].get<double>(), 1767225600.5 - 978307200);
    EXPECT_FALSE(document["perProviderThresholds"]["claude"].contains("greenUntil"));
    EXPECT_DOUBLE_EQ(document["quietHoursChangedAt"].get<double>(), 1767225000.0 - 978307200);
    NotificationPrefs silent;
    EXPECT_FALSE(json::parse(*silent.encoded()).contains("soundName"));
    EXPECT_FALSE(json::parse(*silent.encoded()).contains("quietHoursChangedAt"));
    EXPECT_EQ(NotificationPrefs::decode(*silent.encoded()), silent);

    // A record of version 0 comes back as version 1 with the migration applied.
    NotificationPrefs old;
    // encoded() writes version 0 as it stands. The migration runs on decoding and adds to the list
    // instead of replacing it, so the daily summary stays in.
    old.enabledCategories = {Cat::dailySummary};
    old.categoryMigrationVersion = 0;
    auto expected = migrated();
    expected.insert(Cat::dailySummary);
    EXPECT_EQ(NotificationPrefs::decode(*old.encoded()).enabledCategories, expected);

    NotificationPrefs broken;
    // JSON has no NaN, and nlohmann::json would write null in its place; encoded() returns nothing
    // instead.
    broken.budgetThresholds = {NAN};
    EXPECT_FALSE(broken.encoded());
}

TEST(NotificationVocabulary, RawValuesMatchExactly) {
    // Two categories that shared one text would fail here, as the text could lead back to only one
    // of them.
    for (auto c : NotificationCategories::allCases) {
        EXPECT_EQ(NotificationCategories::fromRawValue(NotificationCategories::rawValue(c)), c);
    }
    EXPECT_EQ(NotificationActions::fromRawValue("snooze_30m"), NotificationAction::snooze30m);
    // Nothing is trimmed or case-folded: a capital, a missing last letter or a trailing space is a
    // mismatch.
    for (const char* text : {"Snooze_30m", "snooze_30", "snooze_30m ", ""}) {
        EXPECT_FALSE(NotificationActions::fromRawValue(text)) << text;
    }
    EXPECT_EQ(NotificationSoundOption::all().size(), 10u);
    EXPECT_EQ(NotificationSoundOption::all().front().title(), "Silent");
    EXPECT_EQ(NotificationSoundOption::all().front().id(), "__silent__");
}

TEST(NotificationVocabulary, CategoriesCarryTheirButtons) {
    const auto specs = notificationCategorySpecs();
    // Guards the fixed indexes below, the highest of which is 14.
    ASSERT_EQ(specs.size(), 15u);
    // Keeps the order of the buttons, so a mere reordering fails the comparisons too.
    auto identifiers = [](const platform::NotificationCategorySpec& spec) {
        std::vector<std::string> out;
        for (const auto& action : spec.actions) out.push_back(action.identifier);
        return out;
    };
    EXPECT_EQ(specs[0].identifier, "budget_threshold");
    EXPECT_EQ(identifiers(specs[0]), (std::vector<std::string>{"snooze_1h", "snooze_1d", "open_settings", "open_main"}));
    EXPECT_EQ(specs[0].actions[1].title, "Snooze today");
    EXPECT_EQ(specs[4].identifier, "window_reset_reminder");
    EXPECT_EQ(identifiers(specs[4]), (std::vector<std::string>{"open_provider", "snooze_30m"}));
    EXPECT_EQ(specs[14].identifier, kNotificationsV2CategoryIdentifier);
    EXPECT_EQ(identifiers(specs[14]), (std::vector<std::string>{"open_main"}));
}

}  // namespace
}  // namespace corvane
