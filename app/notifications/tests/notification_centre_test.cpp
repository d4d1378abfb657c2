#include "app/notifications/DesktopNotificationCentre.h"
#include "app/notifications/tests/notifications_test_support.h"
#include "app/tests/app_test_support.h"
#include "shared/notifications/NotificationActions.h"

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
        auto options = centreOptions();
        options.respond = [this](const NotificationResponse& r) {
            lifecycle->handleNotificationResponse(r, shell.router);
        };
        centre = std::make_unique<DesktopNotificationCentre>(std::move(options));
        lifecycle = std::make_unique<AppLifecycle>(AppLifecycle::Services{
            shell.autoRefresh, shell.localNetwork, shell.onboarding, *centre, shell.quiet, shell.quiet, shell.quiet,
            shell.relayPublisher, shell.syncDaemon, shell.quiet});
        centre->notifications().registerCategories();
        centre->installDelegate();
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

}  // namespace
}  // namespace corvane
