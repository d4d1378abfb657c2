/*
 * Feeds five alert checks with figures that make each post once, then compares the summaries and
 * bodies that arrived at the server. Both tests share the scenario in runAll() and differ in the
 * language override and, for Polish, the default locale. Results are compared by index, so
 * reordering the checks in runAll() shifts what the tests expect at each position.
 */
#include "app/notifications/DesktopNotificationCentre.h"
#include "app/notifications/tests/notifications_test_support.h"
#include "shared/model/Localization.h"
#include "shared/notifications/NotificationDispatcher.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace D = NotificationDispatcher;
using testing::FakeNotificationServer;
using std::chrono::hours;

// Every dispatcher check posting through the shell's real central post to a
// fake notification server, in English and in Polish.
class DispatcherPostsTest : public testing::NotificationsFixture {
protected:
    // All categories are switched on and quiet hours off, so that neither setting can swallow a
    // post and change the count of five.
    void SetUp() override {
        NotificationsFixture::SetUp();
        server = std::make_unique<FakeNotificationServer>();
        centre = std::make_unique<DesktopNotificationCentre>(centreOptions());
        centre->notifications().registerCategories();
        centre->notifications().modifyPrefs([](NotificationPrefs& p) {
            for (const auto category : NotificationCategories::allCases) p.enabledCategories.insert(category);
            p.quietHoursEnabled = false;
        });
    }
    // The override outlives a single test, so it is cleared here, which also covers a test that a
    // failed ASSERT ends early.
    void TearDown() override { setPolishLanguageOverride(std::nullopt); }

    // percent is a fraction, 0.80 for 80%. The reset two hours after now gives the "Resets in 2h"
    // of the forecast text, and the wallet's 3 banked resets are what the banked-reset check
    // compares with the stored count.
    static Provider claude(double percent, Date now, std::optional<std::string> error = std::nullopt) {
        ProviderInit init;
        init.slug = "claude";
        init.displayName = "Claude";
        UsageState w;
        w.lastReadAt = now;
        w.directPercent = percent;
        w.resetAt = now + hours(2);
        init.windowStates = {{"five_hour", w}};
        QuotaWalletState wallet;
        wallet.bankedResetCount = 3;
        init.quotaWallet = wallet;
        init.claudeAiUsageError = std::move(error);
        return Provider(std::move(init));
    }

    // Runs every check once over a fresh state and returns (summary, body) as delivered.
    std::vector<std::pair<std::string, std::string>> runAll() {
        D::State state(defaults(), [] { return NotificationsV2Preferences{}; });
        auto& post = centre->notifications();
        const NotificationPrefs& prefs = post.prefs();
        // 85 of 100 is past the 80% threshold but short of 95%: the title names the threshold
        // crossed, the body the actual 85%.
        D::checkBudgetCrossing(state, prefs.budgetThresholds, now, post, 85, 100);
        const std::vector<Provider> rising{claude(0.80, now)};
        // The forecast comes from the rise since this earlier reading: 0.70 to 0.80 in 900 seconds
        // is 10 points in 15 minutes, so the remaining 20 points take 30 minutes, the "~30m" in
        // the title. That is well before the reset in 2 hours.
        const std::map<std::string, double> before{{"claude|five_hour", 0.70}};
        D::checkLimitForecasts(state, rising, prefs, before, post, 900, now);
        // A fall from 0.9 to 0.05 is what reads as a renewed window.
        D::checkLimitRenewals(state, {claude(0.05, now)}, prefs, {{"claude|five_hour", 0.9}}, now, post);
        // The earlier count must be stored before the check runs: 2 then and 3 now give the "+1"
        // in the text.
        state.saveBankedResetCounts({{"claude", 2}});
        D::checkBankedResets(state, D::bankedResetObservations(rising), now, post);
        D::checkExpiredSignIns(state, {claude(0.1, now, "Session expired — reconnect Claude.ai")}, post);
        // Posts reach the server asynchronously; without this wait the list of calls could be read
        // too early.
        centre->service().finishDeliveries(std::chrono::seconds(20));
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& call : server->calls()) out.emplace_back(call.summary.toStdString(), call.body.toStdString());
        return out;
    }

    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<DesktopNotificationCentre> centre;
};

TEST_F(DispatcherPostsTest, EachCheckReachesTheServer) {
    setPolishLanguageOverride(false);
    const auto posts = runAll();
    ASSERT_EQ(posts.size(), 5u);
    EXPECT_EQ(posts[0].first, "Budget at 80%");
    EXPECT_EQ(posts[1].first, "Claude · five_hour 80% — full in ~30m");
    EXPECT_EQ(posts[1].second, "Approaching your five_hour limit. Resets in 2h.");
    EXPECT_EQ(posts[2].second, "Renewed on schedule. Now at 5%.");
    EXPECT_EQ(posts[3].first, "Banked reset granted · Claude");
    EXPECT_EQ(posts[4].first, "Claude sign-in expired");
}

TEST_F(DispatcherPostsTest, PolishTexts) {
    setPolishLanguageOverride(true);
    // A default-constructed QLocale is a copy of the current default. It is put back before the
    // first assertion, since a failing ASSERT returns from the test at once and would leave Polish
    // number formats to later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    const auto posts = runAll();
    QLocale::setDefault(previous);
    ASSERT_EQ(posts.size(), 5u);
    EXPECT_EQ(posts[0].first, "Budżet na 80%");
    // The amounts in the Polish form, as the Overview writes them.
    EXPECT_EQ(posts[0].second, "Wydatki miesięczne 85\u00a0$ z 100\u00a0$ (85%).");
    EXPECT_EQ(posts[1].first, "Claude · five_hour 80% — pełne za ~30m");
    EXPECT_EQ(posts[1].second, "Zbliżasz się do limitu five_hour. Reset za 2h.");
    EXPECT_EQ(posts[2].second, "Odnowiony zgodnie z harmonogramem. Teraz 5%.");
    EXPECT_EQ(posts[3].second, "Masz teraz 3 zbankowane resety (+1). Użyj, gdy limit Cię zablokuje.");
    EXPECT_EQ(posts[4].first, "Claude: sesja wygasła");
}

}  // namespace
}  // namespace corvane
