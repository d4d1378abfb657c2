/*
 * Runs the snapshot pass against a real notification centre and checks both what a fake server
 * received and what the pass remembered. The fixture wires the centre, then a refresh dispatcher,
 * then the snapshot dispatcher, which is handed the refresh dispatcher's state; tests read that
 * state to see what was recorded. Threshold tests go through passAt, which waits for deliveries
 * before it looks at the server. Reminder tests turn the event loop themselves, because candidates
 * are handed over only after the pass has returned.
 */
#include "app/notifications/DesktopNotificationCentre.h"
#include "app/notifications/LegacyRefreshDispatch.h"
#include "app/notifications/LegacySnapshotDispatch.h"
#include "app/notifications/tests/notifications_test_support.h"
#include "shared/rules/NotificationsV2DeliverySwitch.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace D = NotificationDispatcher;
using testing::FakeNotificationServer;
using testing::spinUntil;
using std::chrono::hours;
using std::chrono::minutes;

// The percent argument is a fraction: 0.96 is what later appears as "96%" in a summary. 18000
// seconds are five hours, so a reset three hours ahead lies inside a window that is still running.
SpendSnapshot claudeAt(double percent, Date writtenAt, Date resetAt) {
    using W = SpendSnapshot::SnapshotWindow;
    using P = SpendSnapshot::SnapshotProvider;
    return SpendSnapshot({.writtenAt = writtenAt,
                          .providers = {P({.slug = "claude-subscription",
                                           .displayName = "Claude Subscription",
                                           .kind = "subscription",
                                           .windows = {W({.label = "five_hour",
                                                          .percent = percent,
                                                          .resetAt = resetAt,
                                                          .windowKey = "five_hour",
                                                          .limitWindowSeconds = 18000})}})}});
}

// The snapshot pass over the shell's real central post, delivered to a fake
// notification server on the private session bus, sharing the refresh
// pass's memories.
class SnapshotDispatchTest : public testing::NotificationsFixture {
protected:
    void SetUp() override {
        NotificationsFixture::SetUp();
        // The cached switch outlives the fixture, so a value left by another test in this process
        // would decide whether the pass runs. TearDown clears it again for the same reason.
        setCachedV2DeliveryEnabled(std::nullopt);
        server = std::make_unique<FakeNotificationServer>();
        auto options = centreOptions();
        options.scheduledRequests = testDirectory() / "scheduled-notifications.json";
        centre = std::make_unique<DesktopNotificationCentre>(std::move(options));
        centre->notifications().registerCategories();
        // Quiet hours are off so they cannot hold back a post that a test counts. With the
        // threshold at 0.5, the 0.85 and 0.96 passes lie above it, while the 0.2 used for
        // reminders stays below and leaves only the reminder to watch.
        centre->notifications().modifyPrefs([](NotificationPrefs& p) {
            p.enabledCategories = {NotificationCategory::windowThreshold, NotificationCategory::windowResetReminder};
            p.quietHoursEnabled = false;
            p.windowThreshold = 0.5;
        });
        // The callbacks read the fixture's members when they are called, so a test may change v2
        // after SetUp and the next load gets the new value.
        refresh = std::make_unique<LegacyRefreshDispatch>(LegacyRefreshDispatch::Options{
            .defaults = defaults(),
            .loadPreferences = [this] { return v2; },
            .prefs = [this]() -> const NotificationPrefs& { return centre->notifications().prefs(); },
            .notifications = &centre->notifications(),
            .now = [this] { return now; },
            .underTestHost = true,
        });
        dispatch = std::make_unique<LegacySnapshotDispatch>(LegacySnapshotDispatch::Options{
            .state = &refresh->state(),
            .notifications = &centre->notifications(),
            .now = [this] { return now; },
            .underTestHost = !handsOverReminders,
            .reconcileReminders =
                [this](const std::vector<D::WindowResetReminder>& reminders, bool enabled,
                       const std::optional<std::string>& sound, Date at) {
                    // The enabled flag is passed on as received; the fixture adds no check of its
                    // own that could hide a wrong hand-over.
                    centre->resetReminders()->reconcile(reminders, enabled, sound, at);
                },
        });
    }
    void TearDown() override {
        // Both dispatchers hold a pointer to the centre's notifications, and the snapshot
        // dispatcher also points into the refresh dispatcher's state. Each borrower therefore goes
        // before the object it borrows from.
        dispatch.reset();
        refresh.reset();
        centre.reset();
        setCachedV2DeliveryEnabled(std::nullopt);
        NotificationsFixture::TearDown();
    }
    // One pass; the summaries the server has received so far.
    std::vector<std::string> passAt(double percent) {
        dispatch->evaluateSnapshot(claudeAt(percent, now, reset), centre->notifications().prefs(), now, 5);
        // Deliveries finish after the pass returns; without this wait an empty list could merely
        // mean that nothing had arrived yet.
        centre->service().finishDeliveries(std::chrono::seconds(20));
        std::vector<std::string> out;
        // The server's list grows over the whole test, so one summary after several passes means
        // one post in total, not one from the latest pass.
        for (const auto& call : server->calls()) out.push_back(call.summary.toStdString());
        return out;
    }

    std::optional<NotificationsV2Preferences> v2 = NotificationsV2Preferences{};
    bool handsOverReminders = false;
    // Set once per test, so repeated passes describe the same window. The crossing key is built
    // from the reset time, and a moving reset could pass for a new window.
    Date reset = now + hours(3);
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<DesktopNotificationCentre> centre;
    std::unique_ptr<LegacyRefreshDispatch> refresh;
    std::unique_ptr<LegacySnapshotDispatch> dispatch;
};

TEST_F(SnapshotDispatchTest, TheBacklogFlagSilencesOnePassThatStillRecords) {
    dispatch->suppressPairingBacklog();
    EXPECT_TRUE(passAt(0.85).empty());
    auto& state = refresh->state();
    // 0.85 is remembered under the 80 step. A second pass at 0.85 finds that entry and stays
    // silent, whereas 0.96 goes beyond it and is announced.
    EXPECT_TRUE(state.lastWindowCrossing.contains(
        D::windowThresholdKey("claude-subscription", "five_hour", reset, now, 80)));
    // Neither the centre's suppression nor the stored flag may survive the pass, or the later 96%
    // notice would be swallowed too.
    EXPECT_FALSE(centre->notifications().postsSuppressed());
    EXPECT_FALSE(defaults().contains(QString::fromLatin1(D::Keys::pairingBacklogSuppressed)));

    // What the silent pass found is not announced later; a new crossing is.
    EXPECT_TRUE(passAt(0.85).empty());
    const auto after = passAt(0.96);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0].find("96%"), std::string::npos) << after[0];
}

TEST_F(SnapshotDispatchTest, SecondGenerationDeliveryLeavesThePassOut) {
    v2->deliveryEnabled = true;
    EXPECT_TRUE(passAt(0.96).empty());
    // Silence alone would also fit a pass that recorded quietly, as the backlog case does. An
    // empty record, stored and in memory, tells the two apart.
    EXPECT_FALSE(defaults().contains(QString::fromLatin1(D::Keys::lastWindowCrossing)));
    EXPECT_TRUE(refresh->state().lastWindowCrossing.empty());
}

class SnapshotRemindersTest : public SnapshotDispatchTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which reads the flag once when it builds the
        // dispatcher's options.
        handsOverReminders = true;
        SnapshotDispatchTest::SetUp();
    }
    std::size_t pending() { return centre->scheduled()->pending().size(); }
};

// The candidates go to the scheduler on a later turn of the event loop; when
// reminders were switched off in between, that turn withdraws instead of
// adding them back.
TEST_F(SnapshotRemindersTest, RemindersArriveAfterThePassAndRespectASwitchMadeMeanwhile) {
    dispatch->evaluateSnapshot(claudeAt(0.2, now, reset), centre->notifications().prefs(), now, 5);
    EXPECT_EQ(pending(), 0u);  // not during the pass
    ASSERT_TRUE(spinUntil([&] { return pending() == 1; }));

    for (int i = 0; i < 50; ++i) {
        centre->notifications().modifyPrefs(
            [](NotificationPrefs& p) { p.enabledCategories.insert(NotificationCategory::windowResetReminder); });
        // A copy, not a reference: it keeps reminders enabled after the live preferences drop
        // them, so the pass and the later turn see different settings.
        const auto stale = centre->notifications().prefs();
        // The reset moves by a minute each round, from 3 h 0 min to 3 h 49 min ahead, so the
        // candidates differ between rounds.
        dispatch->evaluateSnapshot(claudeAt(0.2, now, reset + minutes(i)), stale, now, 5);
        centre->notifications().modifyPrefs(
            [](NotificationPrefs& p) { p.enabledCategories.erase(NotificationCategory::windowResetReminder); });
        QCoreApplication::processEvents();
        ASSERT_EQ(pending(), 0u) << i;
    }
}

}  // namespace
}  // namespace corvane
