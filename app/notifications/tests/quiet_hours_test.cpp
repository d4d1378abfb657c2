// Quiet hours as one setting: the shell's notification centre on a fixed
// clock in Warsaw, the first-generation checks over a real store, a rules
// store on a temporary folder and a fake notification server on the private
// session bus.

#include "app/notifications/LegacyRefreshDispatch.h"
#include "app/notifications/QuietHoursAtLoad.h"
#include "app/notifications/tests/refresh_notifications_support.h"
#include "testing/english_locale.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::localDate;
using testing::testZone;

class QuietHoursTest : public testing::RefreshNotificationsTest {
protected:
    void SetUp() override {
        RefreshNotificationsTest::SetUp();
        centre = std::make_unique<DesktopNotificationCentre>(DesktopNotificationCentre::Options{
            .defaults = defaults(),
            .monthSpend = [] { return MonthSpend{}; },
            .respond = [](const NotificationResponse&) {},
            .underTestHost = true,
            .now = [this] { return now; },
            .timeZone = testZone(),
        });
        notifications().registerCategories();
        // Quiet from 22:00 to 23:00, set by the person an hour before.
        notifications().modifyPrefs([](NotificationPrefs& p) {
            p.quietHoursStartHour = 22;
            p.quietHoursEndHour = 23;
        });
        dispatch = std::make_unique<LegacyRefreshDispatch>(LegacyRefreshDispatch::Options{
            .defaults = defaults(),
            .loadPreferences = [] { return NotificationsV2Preferences{}; },
            .prefs = [this]() -> const NotificationPrefs& { return notifications().prefs(); },
            .notifications = &notifications(),
            .now = [this] { return now; },
            .underTestHost = true,
        });
        // $85 of API spend against a $100 budget.
        addProvider(ProviderKind::api, "openai-api").apiSpendMTD = 85;
        useProviders();
        store->setBudgetMonitoringEnabled(true);
        store->setMonthlyBudgetUSD(100);
        now = localDate(2026, 1, 9, 22, 30);
    }
    void TearDown() override {
        dispatch.reset();
        RefreshNotificationsTest::TearDown();
    }
    CorvaneNotifications& notifications() { return centre->notifications(); }
    // The notices the server has shown, title and body.
    std::vector<std::pair<std::string, std::string>> shown() {
        centre->service().finishDeliveries(std::chrono::seconds(20));
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& call : bus->calls()) out.emplace_back(call.summary.toStdString(), call.body.toStdString());
        return out;
    }
    void refreshPass() {
        dispatch->evaluateAfterRefresh(*store, {});
        dispatch->checkStaleData(std::nullopt, false, now, 300);
    }

    Date now = localDate(2026, 1, 9, 21, 30);
    std::unique_ptr<LegacyRefreshDispatch> dispatch;
};

// Quiet hours kept apart by an older build: at the load the copy set last
// is the setting in both places, and it is what holds a notice.
TEST_F(QuietHoursTest, AtTheLoadTheCopySetLastIsTheSettingInBothPlaces) {
    const auto folder = makeTempDir("group");
    const NotificationsV2Store rules(folder / NotificationsV2Store::ledgerFileName,
                                     folder / NotificationsV2Store::preferencesFileName);
    const auto reconcile = [&] {
        bool done = false;
        reconcileQuietHoursAtLoad(notifications(), rules, [&] { done = true; });
        ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    };

    // The rules' hours set apart (23 to 6) and no date on either: the
    // alerts, at the shipped hours, take them.
    notifications().modifyPrefs([](NotificationPrefs& p) {
        p.setQuietHours(QuietHoursSetting{});
    });
    NotificationsV2Preferences apart;
    apart.quietHoursStartHour = 23;
    apart.quietHoursEndHour = 6;
    ASSERT_TRUE(rules.savePreferences(apart));
    reconcile();
    EXPECT_EQ(notifications().prefs().quietHours(), (QuietHoursSetting{true, 23, 6, {}}));
    refreshPass();  // 22:30: not quiet by the hours in force
    EXPECT_TRUE(notifications().heldNotices().empty());
    EXPECT_EQ(shown().size(), 1u);

    // The person moves the end to midnight: dated, it is written to the rules.
    now = localDate(2026, 1, 9, 23, 30);
    notifications().modifyPrefs([](NotificationPrefs& p) { p.quietHoursEndHour = 0; });
    ASSERT_EQ(notifications().prefs().quietHoursChangedAt, now);
    reconcile();
    const auto stored = rules.loadPreferencesOrDefault();
    EXPECT_EQ(QuietHours::of(stored), notifications().prefs().quietHours());
    EXPECT_EQ(stored.quietHoursEndHour, 0);
    // Other changes are not dated as quiet-hour changes.
    now = localDate(2026, 1, 9, 23, 40);
    notifications().modifyPrefs([](NotificationPrefs& p) { p.soundName = "Glass"; });
    EXPECT_EQ(notifications().prefs().quietHoursChangedAt, localDate(2026, 1, 9, 23, 30));
}

}  // namespace
}  // namespace corvane
