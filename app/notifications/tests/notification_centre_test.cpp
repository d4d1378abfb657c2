#include "app/notifications/DesktopNotificationCentre.h"
#include "app/notifications/tests/notifications_test_support.h"
#include "app/tests/app_test_support.h"
#include "shared/notifications/NotificationActions.h"
#include "shared/notifications/NotificationDispatcher.h"
#include "shared/notifications/WindowResetReminders.h"
#include "testing/diagnostics_lines.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::FakeNotificationServer;
using testing::spinUntil;

// The shell's notification centre as the composition root builds it, with the
// shell's own response handler and shut-down, over a fake server.
class NotificationCentreTest : public testing::NotificationsFixture {
protected:
    void SetUp() override {
        NotificationsFixture::SetUp();
        server = std::make_unique<FakeNotificationServer>();
        start();
    }
    // The centre and the shell as a launch builds them, over the same files.
    void start() {
        lifecycle.reset();
        centre.reset();
        auto options = centreOptions();
        options.respond = [this](const NotificationResponse& r) {
            lifecycle->handleNotificationResponse(r, shell.router);
        };
        options.scheduledRequests = testDirectory() / "scheduled-notifications.json";
        options.shownNotifications = testDirectory() / "shown-notifications.json";
        centre = std::make_unique<DesktopNotificationCentre>(std::move(options));
        lifecycle = std::make_unique<AppLifecycle>(AppLifecycle::Services{
            shell.autoRefresh, shell.localNetwork, shell.onboarding, *centre, shell.quiet, shell.quiet, shell.quiet,
            shell.relayPublisher, shell.syncDaemon, shell.quiet});
        centre->notifications().registerCategories();
        centre->installDelegate();
    }
    std::vector<std::string> pendingIds() {
        std::vector<std::string> ids;
        for (const auto& r : centre->scheduled()->pending()) ids.push_back(r.identifier);
        return ids;
    }

    std::unique_ptr<FakeNotificationServer> server;
    test::FakeShell shell;
    std::unique_ptr<DesktopNotificationCentre> centre;
    std::unique_ptr<AppLifecycle> lifecycle;
};

TEST_F(NotificationCentreTest, ASnoozeButtonSnoozesThePostsCategory) {
    centre->notifications().post(NotificationCategory::windowThreshold, "Claude 5h at 81%", "b", "claude", 0.81);
    centre->service().finishDeliveries(std::chrono::seconds(20));
    ASSERT_EQ(server->callCount(), 1u);
    testing::settleBus();

    server->invokeAction(server->last().id, "snooze_1h");
    const auto& snoozes = centre->notifications().prefs().snoozedUntil;
    ASSERT_TRUE(spinUntil([&] { return snoozes.contains("window_threshold"); }));
    EXPECT_EQ(snoozes.at("window_threshold"), now + std::chrono::hours(1));

    // The snoozed category now posts nothing.
    centre->notifications().post(NotificationCategory::windowThreshold, "again", "b");
    centre->service().finishDeliveries(std::chrono::seconds(20));
    EXPECT_EQ(server->callCount(), 1u);
}

// The window-threshold check's reset-soon notice offers "Snooze 30 min" and
// "Open provider"; both work, also when the program started again since, and
// a notice whose button was used is withdrawn.
TEST_F(NotificationCentreTest, AResetSoonNoticeOfTheThresholdCheckSnoozesAndOpensItsProviderAfterARestart) {
    centre->notifications().modifyPrefs([](NotificationPrefs& p) {
        for (const auto category : NotificationCategories::allCases) p.enabledCategories.insert(category);
    });
    // The check's notice for a window at 96 % that resets in 4 minutes.
    const auto postResetSoon = [this] {
        auto usage = UsageState(0, now, Confidence::official, std::nullopt, now + std::chrono::minutes(4), 0.96,
                                "five_hour", 18000);
        ProviderInit init;
        init.slug = "claude-subscription";
        init.displayName = "Claude";
        init.windowStates = {{"five_hour", usage}};
        NotificationDispatcher::State state(std::nullopt, [] { return NotificationsV2Preferences{}; });
        NotificationDispatcher::checkWindowThresholds(state, {Provider(init)}, centre->notifications().prefs(), now,
                                                      centre->notifications());
    };
    postResetSoon();
    centre->service().finishDeliveries(std::chrono::seconds(20));
    ASSERT_EQ(server->callCount(), 1u);
    const auto notice = server->last();
    EXPECT_EQ(notice.summary.toStdString(), "Claude 5h: 96% — reset in 4 min");
    EXPECT_TRUE(notice.actions.contains("snooze_30m")) << notice.actions.join(',').toStdString();
    testing::settleBus();

    start();  // quit and launched again while the notice is on screen
    server->invokeAction(notice.id, "snooze_30m");
    ASSERT_TRUE(spinUntil([&] { return pendingIds().size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return server->closedIds() == std::vector<uint>{notice.id}; }));
    EXPECT_TRUE(pendingIds()[0].starts_with(WindowResetReminders::identifierPrefix)) << pendingIds()[0];
    EXPECT_TRUE(pendingIds()[0].ends_with(".snooze")) << pendingIds()[0];

    now += std::chrono::seconds(1800);
    centre->scheduled()->recheck();
    ASSERT_TRUE(spinUntil([&] { return server->callCount() == 2; }));
    const auto again = server->last();
    EXPECT_EQ(again.summary, notice.summary);
    centre->service().finishDeliveries(std::chrono::seconds(20));
    testing::settleBus();

    start();
    server->invokeAction(again.id, "snooze_30m");  // snoozed once already
    testing::settleBus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pendingIds().empty());

    // The next window's notice: its "Open provider", after a restart too.
    postResetSoon();
    centre->service().finishDeliveries(std::chrono::seconds(20));
    ASSERT_EQ(server->callCount(), 3u);
    const auto third = server->last();
    testing::settleBus();
    start();
    auto& links = CorvaneDeepLinkRouter::shared();
    const auto before = links.providerDetailRequest();
    server->invokeAction(third.id, "open_provider");
    ASSERT_TRUE(spinUntil([&] { return links.providerDetailRequest() != before; }));
    EXPECT_EQ(links.providerDetailRequest()->slug, QStringLiteral("claude-subscription"));
    ASSERT_TRUE(spinUntil([&] { return server->closedIds().size() == 3; }));
    EXPECT_EQ(server->closedIds(), (std::vector<uint>{notice.id, again.id, third.id}));
}

TEST_F(NotificationCentreTest, QuittingDeliversThePendingDigestFirst) {
    centre->notifications().modifyPrefs([](NotificationPrefs& p) { p.grouping = NotificationGrouping::hourlyDigest; });
    centre->notifications().post(NotificationCategory::limitForecast, "Filling", "soon");
    centre->notifications().post(NotificationCategory::limitRenewed, "Renewed", "fresh");
    EXPECT_EQ(server->callCount(), 0u);

    lifecycle->performTerminationSideEffects();
    ASSERT_EQ(server->callCount(), 1u);
    EXPECT_EQ(server->last().summary, "Corvane digest (2 events)");
    EXPECT_EQ(server->last().body, "Filling: soon\nRenewed: fresh");
}

// No server when the budget passes 80 %: the notice waits, nothing is
// stored and the failure is logged once; a restart in between loses nothing
// (the next check posts it again); once a server takes the name the notice
// arrives once, and only then is the crossing stored.
TEST_F(NotificationCentreTest, ABudgetNoticeNoServerTookArrivesOnceOneAppearsAndIsStoredOnlyThen) {
    server.reset();
    testing::settleBus();
    testing::DiagnosticsLines log;
    const auto stored = [&] { return NotificationDispatcher::State(defaults()).loadLastBudgetCrossings(); };
    const auto check = [&](NotificationDispatcher::State& state) {
        NotificationDispatcher::checkBudgetCrossing(state, {0.5, 0.8, 0.95, 1.0}, now, centre->notifications(), 85, 100);
    };
    const auto waitingOne = [&] { return spinUntil([&] { return centre->notifications().waitingNotices() == 1; }); };
    {
        NotificationDispatcher::State state(defaults());
        check(state);
        ASSERT_TRUE(waitingOne());
        check(state);  // the next refresh replaces the waiting notice
        ASSERT_TRUE(waitingOne());
        EXPECT_TRUE(stored().empty());
    }
    start();
    NotificationDispatcher::State state(defaults());
    check(state);
    ASSERT_TRUE(waitingOne());
    EXPECT_TRUE(stored().empty());
    QCoreApplication::processEvents();
    int logged = 0;
    const std::string kept = "notification not shown, kept until a notification server takes it: budget_threshold (";
    for (const auto& line : log.lines()) {
        if (line.level != AppLogLevel::error || line.message.rfind(kept, 0) != 0) continue;
        // Any error the bus gives for "no server" (a daemon it could not start too).
        const auto name = line.message.substr(kept.size(), line.message.find(':', kept.size()) - kept.size());
        EXPECT_TRUE(platform::FreedesktopNotificationCenter::meansNoServer(QString::fromStdString(name))) << line.message;
        ++logged;
    }
    EXPECT_EQ(logged, 2) << "once per run of the program";

    server = std::make_unique<FakeNotificationServer>();
    ASSERT_TRUE(spinUntil([&] { return stored().size() == 2; }));
    EXPECT_EQ(server->callCount(), 1u);
    EXPECT_EQ(server->last().summary, QString::fromStdString(NotificationDispatcher::budgetTitle(80)));
    check(state);
    testing::settleBus();
    EXPECT_EQ(server->callCount(), 1u) << "shown once";
    EXPECT_EQ(centre->notifications().waitingNotices(), 0u);
}

}  // namespace
}  // namespace corvane
