#include "app/notifications/DesktopNotificationCentre.h"
#include "app/notifications/tests/notifications_test_support.h"
#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/notifications/WindowResetReminders.h"
#include "shared/settings/NotificationsV2SettingsModel.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace R = WindowResetReminders;
using testing::FakeNotificationServer;
using testing::spinUntil;
using std::chrono::minutes;
using std::chrono::seconds;

// Reminders through the shell's notification centre, its scheduled-requests
// file and a fake notification server on the private session bus.
class ResetRemindersTest : public testing::NotificationsFixture {
protected:
    void SetUp() override {
        NotificationsFixture::SetUp();
        now = Date(std::chrono::duration_cast<Date::duration>(std::chrono::milliseconds(1773144000000)));
        server = std::make_unique<FakeNotificationServer>();
        auto options = centreOptions();
        options.respond = [this](const NotificationResponse&) { ++shellResponses; };
        options.scheduledRequests = testDirectory() / "scheduled-notifications.json";
        centre = std::make_unique<DesktopNotificationCentre>(std::move(options));
        centre->notifications().registerCategories();
        centre->installDelegate();
    }
    R::Reminder reminder(Date resetAt) {
        return {"claude-subscription", "Claude Subscription", "five_hour", resetAt, 5, 0.96, "five_hour", 18000};
    }
    std::vector<std::string> pendingIds() {
        std::vector<std::string> ids;
        for (const auto& r : centre->scheduled()->pending()) ids.push_back(r.identifier);
        return ids;
    }
    // Moves the clock, lets due requests go out and waits for the server.
    void advance(std::chrono::seconds by, std::size_t expectedCalls) {
        now += by;
        centre->scheduled()->recheck();
        ASSERT_TRUE(spinUntil([&] { return server->callCount() == expectedCalls; }));
        // The centre learns the server's id from the reply; an action before it is someone else's.
        centre->service().finishDeliveries(std::chrono::seconds(20));
    }

    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<DesktopNotificationCentre> centre;
    int shellResponses = 0;
};

TEST_F(ResetRemindersTest, ASnoozeSurvivesRefreshReconciliationsFiresAndIsOnlyOnce) {
    auto& scheduler = *centre->resetReminders();
    const Date reset = now + minutes(20);
    scheduler.reconcile({reminder(reset)}, true, std::string{}, now);
    const auto id = R::identifier(reminder(reset));
    ASSERT_EQ(pendingIds(), std::vector<std::string>{id});

    advance(seconds(15 * 60), 1);  // five minutes before the reset
    const auto shown = server->last();
    EXPECT_EQ(shown.summary.toStdString(), "Claude 5h: 96% — reset in 5 min");
    EXPECT_TRUE(shown.hasHint("suppress-sound"));  // the empty sound name is silence
    EXPECT_TRUE(pendingIds().empty());

    server->invokeAction(shown.id, R::snoozeAction);
    ASSERT_TRUE(spinUntil([&] { return pendingIds().size() == 1; }));
    EXPECT_EQ(pendingIds()[0], id + ".snooze");
    EXPECT_EQ(centre->scheduled()->nextDeadline().value().time_since_epoch(),
              (now + seconds(1800)).time_since_epoch());
    EXPECT_EQ(shellResponses, 0);

    for (int refresh = 0; refresh < 3; ++refresh) scheduler.reconcile({}, true, std::string{}, now);
    EXPECT_EQ(pendingIds(), std::vector<std::string>{id + ".snooze"});

    advance(seconds(1800), 2);
    server->invokeAction(server->last().id, R::snoozeAction);  // snoozed once already
    QCoreApplication::processEvents();
    EXPECT_FALSE(centre->scheduled()->nextDeadline());
    EXPECT_TRUE(pendingIds().empty());
}

// The lid closes before a reminder's moment and opens later: "reset in 5 min"
// never arrives after the reset, nor long after its moment.
TEST_F(ResetRemindersTest, AReminderSleptThroughIsShownOnlyIfTheWakeComesSoonAfterItsMoment) {
    auto& scheduler = *centre->resetReminders();
    struct Case {
        const char* name;
        int leadMinutes;              // the reset is 20 min after the reconciliation
        std::chrono::seconds asleep;  // from the reconciliation
        bool shown;
    };
    const Case cases[] = {
        {"woken a minute after the moment", 5, seconds(16 * 60), true},
        {"woken three minutes after the moment", 5, seconds(18 * 60), false},
        {"woken after the reset", 5, seconds(25 * 60), false},
        // Within the grace of its moment, but the reset has passed.
        {"a one-minute reminder woken after the reset", 1, seconds(20 * 60 + 30), false},
        {"a one-minute reminder woken before the reset", 1, seconds(19 * 60 + 30), true},
    };
    std::size_t calls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = reminder(now + minutes(20));
        r.leadMinutes = c.leadMinutes;
        scheduler.reconcile({r}, true, std::nullopt, now);
        ASSERT_EQ(pendingIds().size(), 1u);
        now += c.asleep;
        centre->scheduled()->recheck();  // as on resume
        if (c.shown) {
            ++calls;
            ASSERT_TRUE(spinUntil([&] { return server->callCount() == calls; }));
        }
        centre->service().finishDeliveries(std::chrono::seconds(20));
        EXPECT_EQ(server->callCount(), calls);
        EXPECT_TRUE(pendingIds().empty());
    }
}

TEST_F(ResetRemindersTest, RemindersOffOrMutedRemoveTheSnoozeAndTheLastCallWins) {
    auto& scheduler = *centre->resetReminders();
    const Date reset = now + minutes(20);
    scheduler.reconcile({reminder(reset)}, true, std::nullopt, now);
    advance(seconds(15 * 60), 1);
    server->invokeAction(server->last().id, R::snoozeAction);
    ASSERT_TRUE(spinUntil([&] { return pendingIds().size() == 1; }));
    scheduler.cancelMuted({"claude-subscription:seven_day:604800"});  // another window
    EXPECT_EQ(pendingIds().size(), 1u);
    scheduler.reconcile({}, false, std::nullopt, now);  // reminders switched off
    EXPECT_TRUE(pendingIds().empty());

    for (int i = 0; i < 50; ++i) {
        scheduler.reconcile({reminder(now + minutes(30))}, true, std::nullopt, now);
        scheduler.reconcile({reminder(now + minutes(30))}, false, std::nullopt, now);
        ASSERT_TRUE(pendingIds().empty()) << i;
    }
    scheduler.reconcile({reminder(now + minutes(30))}, true, std::nullopt, now);
    ASSERT_EQ(pendingIds().size(), 1u);
    scheduler.cancelMuted({*CanonicalWindowIdentity::stableWindowID("claude-subscription", "five_hour", 18000)});
    EXPECT_TRUE(pendingIds().empty());
}

// Muting a window on the alerts settings reaches the scheduler the way the
// composition root hands it over: after the preferences are written.
TEST_F(ResetRemindersTest, MutingAWindowInTheSettingsModelWithdrawsItsPendingReminder) {
    auto& scheduler = *centre->resetReminders();
    auto other = reminder(now + minutes(40));
    other.window = "seven_day";
    other.windowKey = "seven_day";
    other.limitWindowSeconds = 604800;
    scheduler.reconcile({reminder(now + minutes(30)), other}, true, std::nullopt, now);
    ASSERT_EQ(pendingIds().size(), 2u);

    NotificationsV2SettingsModel::Dependencies deps;
    deps.store = std::make_shared<NotificationsV2Store>(testDirectory() / NotificationsV2Store::ledgerFileName,
                                                        testDirectory() / NotificationsV2Store::preferencesFileName);
    deps.identity = [] { return std::optional<NotificationsV2Identity>(); };
    deps.withdrawMuted = [&](const std::set<std::string>& ids) { scheduler.cancelMuted(ids); };
    NotificationsV2SettingsModel model(deps);
    bool loaded = false;
    QObject::connect(&model, &NotificationsV2SettingsModel::loaded, [&] { loaded = true; });
    model.load(now);
    ASSERT_TRUE(spinUntil([&] { return loaded; }));

    model.setWindowNotification(false, *CanonicalWindowIdentity::stableWindowID("claude-subscription", "five_hour", 18000));
    model.waitForPendingSaves();
    ASSERT_TRUE(spinUntil([&] { return pendingIds().size() == 1; }));
    EXPECT_EQ(pendingIds(), std::vector<std::string>{R::identifier(other)});
}

}  // namespace
}  // namespace corvane
