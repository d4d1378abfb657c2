// Quiet hours as one setting and what they hold coming when they end: the
// shell's notification centre on a fixed clock in Warsaw, the first-
// generation checks over a real store, a rules store on a temporary folder
// and a fake notification server on the private session bus.

#include "app/notifications/HeldNoticeRelease.h"
#include "app/notifications/LegacyRefreshDispatch.h"
#include "app/notifications/QuietHoursAtLoad.h"
#include "app/notifications/tests/refresh_notifications_support.h"
#include "testing/english_locale.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::localDate;
using testing::testZone;
using Outcome = NotificationsV2AuditRow::Outcome;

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
        release.reset();
        dispatch.reset();
        RefreshNotificationsTest::TearDown();
    }
    CorvaneNotifications& notifications() { return centre->notifications(); }
    void makeRelease() {
        release = std::make_unique<HeldNoticeRelease>(HeldNoticeRelease::Dependencies{
            .notifications = &notifications(),
            .checkAlerts = [this] {
                ++alertChecks;
                dispatch->checkWithoutReading(*store);
            },
            .runRules = [this] { ++rulesRuns; },
        });
    }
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
    void setSpend(double dollars) {
        providers.front().apiSpendMTD = dollars;
        useProviders();
    }

    Date now = localDate(2026, 1, 9, 21, 30);
    std::unique_ptr<LegacyRefreshDispatch> dispatch;
    std::unique_ptr<HeldNoticeRelease> release;
    int alertChecks = 0;
    int rulesRuns = 0;
};

// A budget crossing held at 22:30 comes at 23:00, when quiet hours end,
// with the spend of 23:00, once, and no refresh brings it.
TEST_F(QuietHoursTest, ANoticeHeldUntil23ComesAt23WithThatMomentsFigures) {
    const testing::ScopedEnglishLocale english;
    makeRelease();
    refreshPass();
    ASSERT_EQ(notifications().heldNotices().size(), 1u);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(release->pendingRelease(), localDate(2026, 1, 9, 23, 0));

    setSpend(90);
    now = localDate(2026, 1, 9, 22, 59);
    release->systemResumed();  // looks at the clock again
    QCoreApplication::processEvents();
    EXPECT_EQ(alertChecks, 0);

    now = localDate(2026, 1, 9, 23, 0);
    release->systemResumed();
    // Seconds later, before that check has run: it is not started again.
    now += std::chrono::seconds(2);
    release->systemResumed();
    ASSERT_TRUE(testing::spinUntil([&] { return !shown().empty(); }));
    const auto notices = shown();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, "Budget at 80%");
    EXPECT_TRUE(notices[0].second.starts_with("Monthly spend $90 of $100")) << notices[0].second;
    EXPECT_EQ(alertChecks, 1);
    EXPECT_TRUE(notifications().heldNotices().empty());
    EXPECT_FALSE(release->pendingRelease());
    // The next refresh has nothing more to bring.
    refreshPass();
    EXPECT_EQ(shown().size(), 1u);
}

// Switched off at night, what they held comes at once; the alert rules,
// while they send alerts, run again the moment their hold ends: quiet
// hours at their end, the daily cap with the next day. In shadow they
// hold nothing of their own.
TEST_F(QuietHoursTest, SwitchedOffTheyComeAtOnceAndTheRulesRunWhenTheirHoldEnds) {
    const testing::ScopedEnglishLocale english;
    makeRelease();
    refreshPass();
    ASSERT_EQ(notifications().heldNotices().size(), 1u);
    notifications().modifyPrefs([](NotificationPrefs& p) { p.quietHoursEnabled = false; });
    ASSERT_TRUE(testing::spinUntil([&] { return !shown().empty(); }));
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_EQ(alertChecks, 1);
    notifications().modifyPrefs([](NotificationPrefs& p) { p.quietHoursEnabled = true; });

    const auto ran = [](bool delivering, Outcome held) {
        NotificationEngineV2::Outcome outcome;
        outcome.status = NotificationEngineV2::Status::evaluated();
        outcome.deliveryEnabled = delivering;
        NotificationsV2AuditRow row;
        row.outcome = held;
        outcome.auditRows = {row};
        return std::optional(outcome);
    };
    release->rulesRan(ran(false, Outcome::quietHours));
    EXPECT_FALSE(release->pendingRelease()) << "in shadow the rules deliver nothing";
    release->rulesRan(ran(true, Outcome::quietHours));
    EXPECT_EQ(release->pendingRelease(), localDate(2026, 1, 9, 23, 0));
    release->rulesRan(std::nullopt);  // a run that decided nothing changes nothing
    now = localDate(2026, 1, 9, 23, 0);
    release->systemResumed();
    EXPECT_EQ(rulesRuns, 1);
    EXPECT_FALSE(release->pendingRelease());

    release->rulesRan(ran(true, Outcome::capped));
    EXPECT_EQ(release->pendingRelease(), localDate(2026, 1, 10, 0, 0));
    now = localDate(2026, 1, 10, 0, 0);
    release->systemResumed();
    EXPECT_EQ(rulesRuns, 2);
    EXPECT_EQ(alertChecks, 1);
}

// Held when the program last ran, over before it started: nothing is
// brought with the figures kept from then; the launch refresh, which reads
// what holds now, offers it.
TEST_F(QuietHoursTest, AHoldThatEndedBeforeTheStartIsLeftToTheLaunchRefresh) {
    const testing::ScopedEnglishLocale english;
    refreshPass();
    ASSERT_EQ(notifications().heldNotices().size(), 1u);
    now = localDate(2026, 1, 10, 12, 0);
    makeRelease();
    EXPECT_FALSE(release->pendingRelease());
    setSpend(95);
    refreshPass();
    const auto notices = shown();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, "Budget at 95%");
    EXPECT_EQ(alertChecks, 0);
}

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
