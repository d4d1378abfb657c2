#include "app/notifications/LegacyRefreshDispatch.h"
#include "app/notifications/tests/refresh_notifications_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::ScriptedResponse;
using testing::claudeUsage;
using testing::kClaudeUsage;

// A refresh against a fake provider on loopback, the shell's real central
// post and the first-generation pass after it, delivered to a fake
// notification server on the private session bus.
class RefreshDispatchTest : public testing::RefreshNotificationsTest {
protected:
    void SetUp() override {
        RefreshNotificationsTest::SetUp();
        auto& post = makeCentre(0.5);
        dispatch = std::make_unique<LegacyRefreshDispatch>(LegacyRefreshDispatch::Options{
            .defaults = defaults(),
            .loadPreferences = [] { return NotificationsV2Preferences{}; },
            .prefs = [this]() -> const NotificationPrefs& { return centre->notifications().prefs(); },
            .notifications = &post,
            .underTestHost = true,
        });
        refreshClaudeThrough(*dispatch);
    }
    void TearDown() override {
        refresher.reset();
        dispatch.reset();
        RefreshNotificationsTest::TearDown();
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
