#pragma once
// Shared by the notification tests that run whole refreshes: a signed-in
// Claude subscription read from a fake provider on loopback, and the shell's
// notification centre posting to a fake notification server on the private
// session bus.

#include "app/notifications/DesktopNotificationCentre.h"
#include "app/notifications/tests/notifications_test_support.h"
#include "app/refresh/tests/refresh_test_support.h"

#include <memory>
#include <string>

namespace corvane::testing {

inline constexpr const char* kClaudeUsage = "/api/organizations/org-1/usage";

// The usage body with the five-hour window at `percent`.
inline std::string claudeUsage(int percent) {
    return R"({"five_hour":{"utilization":)" + std::to_string(percent) +
           R"(,"resets_at":"2099-01-01T00:00:00Z"},"seven_day":{"utilization":5}})";
}

class RefreshNotificationsTest : public RefreshTest {
protected:
    void SetUp() override {
        ensureGuiApplication();
        RefreshTest::SetUp();
        bus = std::make_unique<FakeNotificationServer>();
    }
    // Tests drop what holds on to the centre first.
    void TearDown() override {
        refresher.reset();
        centre.reset();
        RefreshTest::TearDown();
    }

    platform::UserDefaults defaults() {
        return *platform::UserDefaults::open("standard", QString::fromStdString(testDirectory().string()));
    }

    // The centre with every category on and no quiet hours.
    CorvaneNotifications& makeCentre(double windowThreshold) {
        centre = std::make_unique<DesktopNotificationCentre>(DesktopNotificationCentre::Options{
            .defaults = defaults(),
            .monthSpend = [] { return MonthSpend{}; },
            .respond = [](const NotificationResponse&) {},
            .underTestHost = true,
        });
        auto& post = centre->notifications();
        post.registerCategories();
        post.modifyPrefs([windowThreshold](NotificationPrefs& p) {
            for (const auto category : NotificationCategories::allCases) p.enabledCategories.insert(category);
            p.quietHoursEnabled = false;
            p.windowThreshold = windowThreshold;
        });
        return post;
    }

    // The fixture's refresher handing its checks to `checks`, over a signed-in
    // Claude subscription whose usage the test scripts at kClaudeUsage.
    void refreshClaudeThrough(RefreshNotificationChecks& checks, RefreshCommitFollowUp* afterCommit = nullptr) {
        const auto base = dependencies();
        refresher = std::make_unique<UsageRefresher>(RefreshDependencies{
            .store = base.store,
            .menuBar = base.menuBar,
            .secrets = base.secrets,
            .cookies = base.cookies,
            .tokenRenewal = base.tokenRenewal,
            .audit = base.audit,
            .notifications = checks,
            .snapshots = base.snapshots,
            .previousReadings = base.previousReadings,
            .pauses = base.pauses,
            .afterCommit = afterCommit,
        });
        KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
        KeychainVault::write("claude_ai_org_id", "org-1");
        server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
        addProvider(ProviderKind::subscription, "claude-subscription").displayName = "Claude";
        useProviders();
    }

    std::unique_ptr<FakeNotificationServer> bus;
    std::unique_ptr<DesktopNotificationCentre> centre;
};

}  // namespace corvane::testing
