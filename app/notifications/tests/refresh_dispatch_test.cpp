#include "app/notifications/DesktopNotificationCentre.h"
#include "app/notifications/LegacyRefreshDispatch.h"
#include "app/notifications/tests/notifications_test_support.h"
#include "app/refresh/tests/refresh_test_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::FakeNotificationServer;
using testing::ScriptedResponse;

constexpr const char* kClaudeUsage = "/api/organizations/org-1/usage";

std::string claudeUsage(int percent) {
    return R"({"five_hour":{"utilization":)" + std::to_string(percent) +
           R"(,"resets_at":"2099-01-01T00:00:00Z"},"seven_day":{"utilization":5}})";
}

// A refresh against a fake provider on loopback, the shell's real central
// post and the first-generation pass after it, delivered to a fake
// notification server on the private session bus.
class RefreshDispatchTest : public testing::RefreshTest {
protected:
    void SetUp() override {
        testing::ensureGuiApplication();
        RefreshTest::SetUp();
        bus = std::make_unique<FakeNotificationServer>();
        centre = std::make_unique<DesktopNotificationCentre>(DesktopNotificationCentre::Options{
            .defaults = defaults(),
            .monthSpend = [] { return MonthSpend{}; },
            .respond = [](const NotificationResponse&) {},
            .underTestHost = true,
        });
        auto& post = centre->notifications();
        post.registerCategories();
        post.modifyPrefs([](NotificationPrefs& p) {
            for (const auto category : NotificationCategories::allCases) p.enabledCategories.insert(category);
            p.quietHoursEnabled = false;
            p.windowThreshold = 0.5;
        });
        dispatch = std::make_unique<LegacyRefreshDispatch>(LegacyRefreshDispatch::Options{
            .defaults = defaults(),
            .loadPreferences = [] { return NotificationsV2Preferences{}; },
            .prefs = [this]() -> const NotificationPrefs& { return centre->notifications().prefs(); },
            .notifications = &post,
            .underTestHost = true,
        });
        const auto base = dependencies();
        refresher = std::make_unique<UsageRefresher>(RefreshDependencies{
            .store = base.store,
            .menuBar = base.menuBar,
            .secrets = base.secrets,
            .cookies = base.cookies,
            .tokenRenewal = base.tokenRenewal,
            .audit = base.audit,
            .notifications = *dispatch,
            .snapshots = base.snapshots,
            .previousReadings = base.previousReadings,
            .pauses = base.pauses,
        });
        KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
        KeychainVault::write("claude_ai_org_id", "org-1");
        server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
        addProvider(ProviderKind::subscription, "claude-subscription").displayName = "Claude";
        useProviders();
    }
    void TearDown() override {
        refresher.reset();
        dispatch.reset();
        centre.reset();
        RefreshTest::TearDown();
    }
    platform::UserDefaults defaults() {
        return *platform::UserDefaults::open("standard", QString::fromStdString(testDirectory().string()));
    }
    // One refresh reading the window at `percent`; the summaries delivered so far.
    std::vector<std::string> refreshAt(int percent) {
        server.on("GET", kClaudeUsage, ScriptedResponse::json(200, claudeUsage(percent)));
        refreshOnce();
        centre->service().finishDeliveries(std::chrono::seconds(20));
        std::vector<std::string> out;
        for (const auto& call : bus->calls()) out.push_back(call.summary.toStdString());
        return out;
    }

    std::unique_ptr<FakeNotificationServer> bus;
    std::unique_ptr<DesktopNotificationCentre> centre;
    std::unique_ptr<LegacyRefreshDispatch> dispatch;
};

TEST_F(RefreshDispatchTest, CrossingAThresholdInARefreshPostsOneNotice) {
    EXPECT_TRUE(refreshAt(10).empty());
    const auto afterCrossing = refreshAt(96);
    ASSERT_EQ(afterCrossing.size(), 1u);
    EXPECT_NE(afterCrossing[0].find("Claude"), std::string::npos) << afterCrossing[0];
    EXPECT_NE(afterCrossing[0].find("96%"), std::string::npos) << afterCrossing[0];
    EXPECT_EQ(refreshAt(97).size(), 1u);  // the same cycle's crossing is not repeated
    EXPECT_EQ(refreshAt(100).size(), 2u);
}

}  // namespace
}  // namespace corvane
