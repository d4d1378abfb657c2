/*
 * Checks the store that mirrors part of the preferences record as plain fields for editing. Edits
 * go in through set() and reach the record, or the user defaults for the preview style, only with
 * applyToPrefs(). In the other direction, a saved record posts a notification, and the store
 * reloads its fields on the main queue and emits changed.
 */
#include "shared/notifications/NotificationPreferencesStore.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using F = NotificationPreferencesStore::Fields;
using Cat = NotificationCategory;

// The live record as the wrapper keeps it: a save announces itself.
class Holder : public NotificationPrefsHolder {
public:
    explicit Holder(platform::NotificationCenter& center) : center_(center) {}
    const NotificationPrefs& prefs() const override { return prefs_; }
    // Stores before posting, so a listener that reads prefs() on the notification finds the new
    // record.
    void setPrefs(NotificationPrefs prefs) override {
        prefs_ = std::move(prefs);
        ++saves;
        center_.post(kNotificationPrefsChangedNotification);
    }
    // Public so that a test can alter the record without a notification; a store that already
    // exists then keeps its old fields.
    NotificationPrefs prefs_;
    int saves = 0;

private:
    platform::NotificationCenter& center_;
};

class PreferencesStoreTest : public testing::IsolatedStorageTest {
protected:
    platform::UserDefaults defaults() {
        return *platform::UserDefaults::open("standard", QString::fromStdString(testDirectory().string()));
    }
    // Has to be declared before holder, which binds a reference to it on construction.
    platform::NotificationCenter center;
    Holder holder{center};
};

TEST_F(PreferencesStoreTest, BudgetPercentAndReminderLeadAreStoredAsTheRecordWantsThem) {
    NotificationPreferencesStore store(holder, defaults(), center);
    EXPECT_DOUBLE_EQ(store.fields().budgetThresholdPct, 100);  // highest of the defaults
    struct Case {
        double percent;
        double stored;
    };
    // The percent becomes a fraction held between 0 and 1: 62.5 gives 0.625, 150 gives 1.0, -5
    // gives 0.0, and NaN ends as 1.0. The whole default list gives way to this one value.
    for (const auto& c : {Case{150, 1.0}, Case{62.5, 0.625}, Case{-5, 0.0}, Case{100, 1.0}, Case{NAN, 1.0}}) {
        store.set(&F::budgetThresholdPct, c.percent);
        store.applyToPrefs();
        EXPECT_EQ(holder.prefs_.budgetThresholds, std::vector<double>{c.stored}) << c.percent;
    }
    // Fractions of a minute are cut off, not rounded.
    store.set(&F::windowResetMinutesBefore, 14.9);
    store.applyToPrefs();
    EXPECT_EQ(holder.prefs_.windowResetReminderMinutes, 14);

    holder.prefs_.budgetThresholds = {};
    // The edit above announced nothing, so it takes a new store to read it. With no thresholds in
    // the record the field shows 80.
    NotificationPreferencesStore fresh(holder, defaults(), center);
    EXPECT_DOUBLE_EQ(fresh.fields().budgetThresholdPct, 80);
}

TEST_F(PreferencesStoreTest, ApplyTouchesOnlyWhatTheStoreMirrors) {
    holder.prefs_.soundName = "Glass";
    holder.prefs_.dailySummaryHour = 7;
    NotificationPreferencesStore store(holder, defaults(), center);
    EXPECT_TRUE(store.fields().limitForecastAlerts);
    store.set(&F::limitForecastAlerts, false);
    store.set(&F::groupingMode, std::string("Hourly"));  // not one of the texts
    store.applyToPrefs();

    auto expected = NotificationPrefs::defaultEnabledCategories();
    expected.erase(Cat::limitForecast);
    EXPECT_EQ(holder.prefs_.enabledCategories, expected);  // window thresholds stay on
    EXPECT_EQ(holder.prefs_.grouping, NotificationGrouping::immediate);
    EXPECT_EQ(holder.prefs_.soundName, "Glass");
    EXPECT_EQ(holder.prefs_.dailySummaryHour, 7);

    store.set(&F::groupingMode, std::string("daily"));
    store.applyToPrefs();
    EXPECT_EQ(holder.prefs_.grouping, NotificationGrouping::dailyDigest);
}

TEST_F(PreferencesStoreTest, FollowsEverySaveWithoutWritingBack) {
    NotificationPreferencesStore store(holder, defaults(), center);
    int published = 0;
    QObject::connect(&store, &NotificationPreferencesStore::changed, [&] {
        ++published;
        // A save here would post, reload and land in this handler again. That saves ends at 1
        // shows the call has no effect during a reload.
        store.applyToPrefs();  // a reload in progress does not write
    });

    auto prefs = holder.prefs_;
    prefs.grouping = NotificationGrouping::hourlyDigest;
    prefs.enabledCategories.insert(Cat::dailySummary);
    holder.setPrefs(prefs);
    EXPECT_EQ(store.fields().groupingMode, "immediate");  // delivered on the main queue
    center.drainMainThreadQueue();
    EXPECT_EQ(store.fields().groupingMode, "hourly");
    EXPECT_TRUE(store.fields().dailySummaryNotifications);
    // The signal also fires for fields that kept their value: the edit concerns two fields, yet 13
    // + 6 signals arrive.
    EXPECT_EQ(published, 19);  // thirteen switches and six values
    EXPECT_EQ(holder.saves, 1);
}

TEST_F(PreferencesStoreTest, PreviewStyleLivesInItsOwnKey) {
    auto suite = defaults();
    NotificationPreferencesStore store(holder, suite, center);
    EXPECT_EQ(store.fields().notificationPreviewStyle, "default");
    // Showing the fallback must not store it; the key appears only after applyToPrefs().
    EXPECT_FALSE(suite.contains(NotificationPreferencesStore::previewStyleDefaultsKey));
    store.set(&F::notificationPreviewStyle, std::string("compact"));
    store.applyToPrefs();
    EXPECT_EQ(defaults().stringValue(NotificationPreferencesStore::previewStyleDefaultsKey), "compact");
    NotificationPreferencesStore again(holder, defaults(), center);
    EXPECT_EQ(again.fields().notificationPreviewStyle, "compact");
}

}  // namespace
}  // namespace corvane
