/*
 * Drives the notification checks one at a time, from reset reminders and budget thresholds through
 * forecasts and renewals to banked resets and expired sign-ins. A check gets a state, the readings
 * and mostly the time, and what it posts is gathered in the fixture's poster. The state carries
 * what was already announced, so later calls in a test depend on earlier ones, and running a check
 * twice on one state tests the repeat rules.
 */
#include "dispatcher_test_support.h"

#include "shared/detail/DetailSheetModel.h"
#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/today/TodayInputBuilders.h"
#include "testing/polish_texts_check.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace corvane {
namespace {

namespace D = NotificationDispatcher;
using Cat = NotificationCategory;
using testing::at;
using testing::noon;
using testing::subscription;
using testing::window;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

class DispatcherChecksTest : public testing::DispatcherFixture {};

// ---- per-window switches and reminder candidates ----

TEST_F(DispatcherChecksTest, WindowSwitchesPreferTheUsageTruthIdentityThenTheSlugPrefix) {
    auto truth = window(0.5, noon(), noon() + minutes(20), "five_hour", 18000);
    truth.usageTruthStableWindowID = "claude-subscription:five_hour:truth";
    auto bare = window(0.5, noon(), noon() + minutes(20));
    const std::vector<Provider> providers{subscription("claude-subscription", "Claude", {{"five_hour", truth}, {"odd", bare}})};
    auto state = makeState();
    state.windowIdentities = D::windowIdentityMap(providers);
    state.v2Preferences.windowNotificationOverrides = {{"claude-subscription:five_hour:truth", false}};
    EXPECT_FALSE(D::isWindowNotificationEnabled(state, "claude-subscription", "five_hour"));
    EXPECT_FALSE(D::isWindowNotificationEnabled(state, "claude-subscription", "odd"));  // no identity: slug prefix
    // This override names neither window. It still turns odd off, as its key begins with the
    // provider's slug, while five_hour has an identity of its own that does not match and stays
    // on.
    state.v2Preferences.windowNotificationOverrides = {{"claude-subscription:seven_day:604800", false}};
    EXPECT_FALSE(D::isWindowNotificationEnabled(state, "claude-subscription", "odd"));  // no identity: slug prefix
    EXPECT_TRUE(D::isWindowNotificationEnabled(state, "claude-subscription", "five_hour"));

    // With no identities at all, one switched-off entry under the slug outweighs the switched-on
    // entry for the very window asked about.
    D::State unmapped(std::nullopt);
    unmapped.v2Preferences.windowNotificationOverrides = {{"claude:seven_day", false}, {"claude:five_hour", true}};
    EXPECT_FALSE(D::isWindowNotificationEnabled(unmapped, "claude", "five_hour"));
    EXPECT_TRUE(D::isWindowNotificationEnabled(unmapped, "codex", "five_hour"));

    // The reminder goes by the derived identity only.
    v2 = NotificationsV2Preferences{};
    // Both calls pass the same state and change only v2, so the count falls from 2 to 1 by the
    // derived identifier alone. The stored identifier that worked above has no effect on
    // reminders.
    v2->windowNotificationOverrides = {{"claude-subscription:five_hour:truth", false}};
    NotificationPrefs prefs;
    EXPECT_EQ(D::resetReminderCandidates(state, providers, prefs, noon(), 5).size(), 2u);
    v2->windowNotificationOverrides = {{*CanonicalWindowIdentity::stableWindowID("claude-subscription", "five_hour", 18000), false}};
    EXPECT_EQ(D::resetReminderCandidates(state, providers, prefs, noon(), 5).size(), 1u);
}

TEST_F(DispatcherChecksTest, ReminderCandidatesHonourFreshnessAndTheThresholdAlert) {
    // 15 minutes gives 2700 s, which is three intervals. Three times 5 minutes would be only 900
    // s, yet the result is 1800, and a negative interval gets that too.
    for (const auto& [interval, horizon] : std::vector<std::pair<double, double>>{{5, 1800}, {15, 2700}, {-1, 1800}})
        EXPECT_EQ(D::freshnessHorizonSeconds(interval), horizon) << interval;

    auto state = makeState();
    NotificationPrefs prefs;  // threshold 0.8, lead 30
    // One window at 85 %, past the default threshold of 0.8, resetting in 20 minutes and so inside
    // the 30-minute lead; just the age of the reading varies.
    const auto one = [&](double readAgo) {
        return std::vector<Provider>{subscription(
            "claude", "Claude", {{"five_hour", window(0.85, noon() - seconds(std::llround(readAgo)), noon() + minutes(20))}})};
    };
    EXPECT_TRUE(D::resetReminderCandidates(state, one(0), prefs, noon(), 5).empty());  // threshold alert covers it
    prefs.enabledCategories.erase(Cat::windowThreshold);
    const auto list = D::resetReminderCandidates(state, one(0), prefs, noon(), 5);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].leadMinutes, 30);
    EXPECT_EQ(list[0].resetAt, noon() + minutes(20));
    EXPECT_TRUE(D::resetReminderCandidates(state, one(1801), prefs, noon(), 5).empty());  // stale

    // With reminders off the reconciliation is asked to keep none.
    prefs.enabledCategories.erase(Cat::windowResetReminder);
    // Left empty until the callback runs, so the comparison with false also proves that it was
    // called, even though reminders are off.
    std::optional<bool> enabled;
    D::scheduleResetReminders(list, prefs, noon(),
                              [&](const auto&, bool on, const auto&, Date) { enabled = on; });
    EXPECT_EQ(enabled, false);
}

// ---- budget and window thresholds ----

TEST_F(DispatcherChecksTest, BudgetAnnouncesTheHighestNewCrossingOncePerUTCMonth) {
    auto state = makeState();
    NotificationPrefs prefs;
    // Spend is given against a budget of 100, so 85 reads as 85 %. The poster is emptied on each
    // call but the state is not.
    const auto run = [&](double spend, Date now) {
        poster.posts.clear();
        D::checkBudgetCrossing(state, prefs.budgetThresholds, now, poster, spend, 100);
        return poster.posts;
    };
    auto posts = run(85, noon());
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].title, "Budget at 80%");
    EXPECT_EQ(posts[0].category, Cat::budgetThreshold);
    EXPECT_FALSE(posts[0].critical);
    // One post, yet two crossings noted: the lower threshold passed on the way is recorded without
    // a notice, so it cannot turn up later. At 120 the count rises to 4 in the same manner.
    EXPECT_EQ(state.lastBudgetCrossing.size(), 2u);
    EXPECT_TRUE(run(86, noon()).empty());
    posts = run(120, noon());
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].title, "Budget at 100%");
    EXPECT_TRUE(posts[0].critical);
    EXPECT_EQ(state.lastBudgetCrossing.size(), 4u);
    posts = run(85, noon() + std::chrono::days(25));  // 4 April, UTC
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].title, "Budget at 80%");

    D::State fresh(std::nullopt, [] { return std::nullopt; });
    poster.posts.clear();
    // With a budget of 0 there is no share to compare with the threshold, so a spend of 60 posts
    // nothing.
    D::checkBudgetCrossing(fresh, {0.57}, noon(), poster, 60, 0);
    EXPECT_TRUE(poster.posts.empty());  // no budget
    D::checkBudgetCrossing(fresh, {0.8, 0.8, 1.5}, noon(), poster, 150, 100);
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(poster.posts[0].title, "Budget at 100%");

    // The amounts as every surface writes them, with the real share and what is over.
    EXPECT_EQ(D::budgetBody(1234.5, 2000.75), "Monthly spend $1,234.50 of $2,000.75 (62%).");
    EXPECT_EQ(D::budgetBody(174.25, 170), "Monthly spend $174.25 of $170 (102%), $4.25 over.");
    EXPECT_EQ(D::budgetTitle(57), "Budget at 57%");
    EXPECT_FALSE(D::budgetBody(1, 1e300).empty());
    setPolishLanguageOverride(true);
    EXPECT_EQ(D::budgetTitle(80), "Budżet na 80%");
    EXPECT_EQ(D::budgetBody(174.25, 170), "Wydatki miesięczne $174.25 z $170 (102%), $4.25 ponad budżet.");
}

TEST_F(DispatcherChecksTest, LadderComesFromTheCore) {
    struct Case {
        double base;
        std::optional<double> alertAt;
        std::vector<double> ladder;
    };
    // The base is followed by those of the steps 0.8, 0.95 and 1.0 that lie above it: 0.5 gains
    // all three, 0.92 drops the first. A provider's own alertAt takes the place of the base and is
    // capped at 1.0, so 1.2 leaves a single step. A base of 0 gives no ladder.
    for (const auto& c : {Case{0.8, std::nullopt, {0.8, 0.95, 1.0}}, Case{0.5, std::nullopt, {0.5, 0.8, 0.95, 1.0}},
                          Case{0.8, 1.2, {1.0}}, Case{0, std::nullopt, {}}, Case{0.92, std::nullopt, {0.92, 0.95, 1.0}}}) {
        NotificationPrefs prefs;
        prefs.windowThreshold = c.base;
        if (c.alertAt) prefs.perProviderThresholds["claude"].alertAt = c.alertAt;
        EXPECT_EQ(D::windowThresholdLadder("claude", prefs), c.ladder) << c.base;
    }
}

TEST_F(DispatcherChecksTest, CountdownBodies) {
    // 119 s still counts as moments away, while 121 s is written as two full minutes. Without a
    // reset time the text names no figure.
    EXPECT_EQ(D::approachingLimitBody("five_hour", noon() + seconds(119), noon()),
              "Limit resets in moments — new window starts now.");
    EXPECT_EQ(D::approachingLimitBody("five_hour", noon() + seconds(121), noon()),
              "Approaching your five_hour limit. Resets in 2min.");
    EXPECT_EQ(D::approachingLimitBody("five_hour", std::nullopt, noon()), "Approaching your five_hour limit. Resets soon.");
    // The countdown names one unit and drops the rest: 50 hours is two days and two hours, written
    // as 2d. A time already past reads as now and not as a negative figure.
    EXPECT_EQ(D::englishResetCountdownText(noon() + hours(5), noon()), "in 5h");
    EXPECT_EQ(D::englishResetCountdownText(noon() + hours(50), noon()), "in 2d");
    EXPECT_EQ(D::englishResetCountdownText(noon() - seconds(1), noon()), "now");
    setPolishLanguageOverride(true);
    EXPECT_EQ(D::resetCountdownText(noon() + seconds(121), noon()), "za 2min");
}

// ---- consumption forecasts ----

class ForecastTest : public DispatcherChecksTest {
protected:
    // Feeds two readings to both checks: previous comes in through the map under "slug|window",
    // current through the provider, and apart is the number of seconds between them. The forecast
    // check runs first, so its notice is posts[0] when both post. The reset stays at two hours
    // after noon even when now moves.
    std::vector<testing::RecordedNotice> run(D::State& state, double previous, double current,
                                             std::optional<double> apart, Date now) {
        poster.posts.clear();
        const std::vector<Provider> providers{
            subscription("claude", "Claude", {{"five_hour", window(current, now, noon() + hours(2))}})};
        const std::map<std::string, double> before{{"claude|five_hour", previous}};
        D::checkLimitForecasts(state, providers, prefs, before, poster, apart, now);
        D::checkPredictiveAlerts(state, providers, prefs, before, poster, apart, now);
        return poster.posts;
    }
    void SetUp() override {
        DispatcherChecksTest::SetUp();
        prefs.enabledCategories.insert(Cat::predictiveBudget);
    }
    NotificationPrefs prefs;
};

TEST_F(ForecastTest, FullWithinHalfAnHourIsWarnedOncePerReset) {
    auto state = makeState();
    // A rise of 0.10 in 900 s with 0.20 left takes 1800 s more, which is the 30 minutes in the
    // title and just within the half hour.
    auto posts = run(state, 0.70, 0.80, 900, noon());
    ASSERT_EQ(posts.size(), 2u);  // forecast, and the pace alert at 75 %
    EXPECT_EQ(posts[0].category, Cat::limitForecast);
    EXPECT_EQ(posts[0].title, "Claude · five_hour 80% — full in ~30m");
    EXPECT_EQ(posts[0].body, "Approaching your five_hour limit. Resets in 2h.");
    EXPECT_EQ(posts[1].category, Cat::predictiveBudget);
    EXPECT_TRUE(run(state, 0.70, 0.80, 900, noon()).empty());

    // Too long and too short a gap. At 300 s the window would be full in 600 s, so it is the
    // closeness of the readings that keeps it quiet; at 8 hours it would take 16 more, long past
    // the reset.
    for (const double apart : {8.0 * 3600, 300.0}) {
        auto other = makeState();
        EXPECT_TRUE(run(other, 0.70, 0.80, apart, noon()).empty()) << apart;
    }
    auto none = makeState();
    EXPECT_TRUE(run(none, 0.70, 0.80, std::nullopt, noon()).empty());
    EXPECT_TRUE(run(none, 0.986, 0.99, 900, noon()).empty());  // rise 0.004

    setPolishLanguageOverride(true);
    D::State polish(std::nullopt, [] { return std::nullopt; });
    posts = run(polish, 0.70, 0.80, 900, noon());
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts[0].title, "Claude · five_hour 80% — pełne za ~30m");
}

TEST_F(ForecastTest, PaceAlertAndItsCooldownNearLimitAndSwitchedOffWindows) {
    auto state = makeState();
    // 0.09 in 900 s with 0.21 left gives 2100 s, or 35 minutes, hence 12:35 PM. That is past the
    // half hour of the forecast, so the pace alert comes alone.
    auto posts = run(state, 0.70, 0.79, 900, noon());  // 2100 s to full: no forecast
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].title, "Claude five_hour: 79% used");
    EXPECT_EQ(posts[0].body, "At this pace you'll hit the limit around 12:35 PM.");
    // The pace alert goes by time and not by reset: it is held at 59 minutes and free again at
    // exactly 60, though the reset is the same.
    EXPECT_TRUE(run(state, 0.70, 0.79, 900, noon() + minutes(59)).empty());
    EXPECT_EQ(run(state, 0.70, 0.79, 900, noon() + minutes(60)).size(), 1u);

    // A full window has nothing left to forecast, so one notice comes, and the pace alert already
    // posted on this state does not hold it back.
    posts = run(state, 0.2, 1.0, 900, noon());
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].title, "Claude five_hour: 100% — limit nearly exhausted");
    EXPECT_EQ(posts[0].windowPercent, 1.0);
    auto slow = makeState();
    EXPECT_TRUE(run(slow, 0.50, 0.88, 900, noon()).empty());

    // Switched off: recorded, nothing posted, nothing later either.
    auto muted = makeState();
    // The override names another window, x, but five_hour has no identity here and so goes by the
    // "claude:" prefix.
    muted.v2Preferences.windowNotificationOverrides = {{"claude:x", false}};
    EXPECT_TRUE(run(muted, 0.70, 0.80, 900, noon()).empty());
    muted.v2Preferences.windowNotificationOverrides.clear();
    EXPECT_TRUE(run(muted, 0.70, 0.80, 900, noon()).empty());

    EXPECT_EQ(D::forecastDisplayName("Claude Subscription", "five_hour"), "Claude five_hour");
    EXPECT_EQ(D::forecastDisplayName("Claude Subscription", "Claude"), "Claude");
    EXPECT_EQ(D::forecastDisplayName("", "five_hour"), "Corvane five_hour");
    EXPECT_EQ(D::minutesToFullText(50), "1m");
}

// ---- renewals and early resets ----

TEST_F(DispatcherChecksTest, RenewalDropsAndWindowLengths) {
    struct Drop {
        double previous, current;
        bool renewal;
    };
    // In these cases a fall of at least 0.5 makes a renewal: 0.8 to 0.3 does, 0.45 to 0 does not,
    // though the window is then empty. A previous value above 1 is allowed.
    for (const auto& d : {Drop{0.9, 0.05, true}, Drop{0.6, 0.1, true}, Drop{0.8, 0.3, true}, Drop{0.6, 0.3, false},
                          Drop{0.45, 0, false}, Drop{1.4, 0.2, true}})
        EXPECT_EQ(D::isRenewalDrop(d.previous, d.current), d.renewal) << d.previous << " " << d.current;
    // Lengths come out in seconds, so 2.5 h is 9000. The hours have to be in digits: five_hour
    // gives no length, yet is still known as a session window. Upper case is accepted.
    EXPECT_EQ(D::windowLengthFromLabel("weekly_limit"), 604800);
    EXPECT_EQ(D::windowLengthFromLabel("gpt 2.5 h window"), 9000);
    EXPECT_EQ(D::windowLengthFromLabel("five_hour"), std::nullopt);
    EXPECT_EQ(D::windowLengthFromLabel("24H"), 86400);
    EXPECT_TRUE(D::isSessionWindowLabel("Five_Hour"));
}

TEST_F(DispatcherChecksTest, RenewalsTellScheduledFromEarlyResets) {
    auto state = makeState();
    state.ensureLoaded();
    NotificationPrefs prefs;
    const Date now = noon();
    // Sets up a fall from 0.9 to the given usage, with the reset expected at the given time. The
    // expectation is rewritten on each call, but what was announced stays in the state, which the
    // last two calls rely on.
    const auto run = [&](const std::string& key, UsageState usage, Date expected, Date when) {
        poster.posts.clear();
        state.expectedResets[D::expectedResetKey("claude", key)] = {expected, when - hours(1)};
        const std::vector<Provider> providers{subscription("claude", "Claude", {{key, usage}})};
        D::checkLimitRenewals(state, providers, prefs, {{"claude|" + key, 0.9}}, when, poster);
        return poster.posts;
    };
    // The new weekly window began at now (reset a week ahead); the old one was due two days later.
    auto posts = run("seven_day", window(0.05, now, now + std::chrono::days(7), "seven_day", 604800),
                     now + std::chrono::days(2), now);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].category, Cat::unexpectedReset);
    // The new window ends in seven days and is seven days long, so it began now, two days or
    // 172800 s before the old one was due.
    EXPECT_EQ(D::classifyRenewal(state, "claude", "seven_day",
                                 window(0.05, now, now + std::chrono::days(7), "seven_day", 604800), now),
              D::LimitRenewalKind::providerReset(now + std::chrono::days(2), 172800));
    EXPECT_TRUE(posts[0].title.starts_with("Provider reset · Claude")) << posts[0].title;
    EXPECT_NE(posts[0].body.find(" reset this limit 2d before its scheduled time ("), std::string::npos) << posts[0].body;
    EXPECT_TRUE(posts[0].body.ends_with("). Now at 5%.")) << posts[0].body;

    // The window began 60 s after now and was due 90 minutes after now. Being 89 minutes early
    // still counts as on schedule for this weekly window.
    posts = run("seven_day", window(0.05, now, now + std::chrono::days(7) + minutes(1), "seven_day", 604800),
                now + minutes(90), now + seconds(60));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].category, Cat::limitRenewed);
    EXPECT_EQ(posts[0].body, "Renewed on schedule. Now at 5%.");

    posts = run("five_hour", window(0.0, now, std::nullopt, "five_hour", 18000), now + hours(4), now);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].category, Cat::limitRenewed);  // short windows are always on schedule
    // A renewal of this window was posted at now, so another is held back at 59 minutes and let
    // through at 61.
    EXPECT_TRUE(run("five_hour", window(0.0, now, std::nullopt, "five_hour", 18000), now, now + minutes(59)).empty());
    EXPECT_EQ(run("five_hour", window(0.0, now, std::nullopt, "five_hour", 18000), now, now + minutes(61)).size(), 1u);
}

// ---- banked resets and sign-ins ----

TEST_F(DispatcherChecksTest, BankedResetIncreasesAreAnnouncedWithTheNewestExpiry) {
    auto state = makeState();
    // A count has to be saved beforehand, since a provider seen for the first time is recorded
    // without a notice, as codex is below.
    state.saveBankedResetCounts({{"claude", 2}});
    QuotaWalletState wallet;
    wallet.bankedResetCount = 3;
    // The used reset expires two days later than the open one, so a date other than Friday in the
    // text would show that spent resets were counted.
    QuotaWalletReset open, used;
    open.status = "available";
    open.expiresAt = noon() + std::chrono::days(3);
    used.status = "Used";
    used.expiresAt = noon() + std::chrono::days(5);
    wallet.resets = {open, used};
    D::checkBankedResets(state, {{"claude", "Claude", wallet}}, noon(), poster);
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(poster.posts[0].title, "Banked reset granted · Claude");
    EXPECT_EQ(poster.posts[0].body,
              "You now have 3 banked resets (+1). Use one when a limit blocks you. The newest expires Fri 12:00 PM.");

    wallet.bankedResetCount = 4;
    D::checkBankedResets(state, {{"codex", "Codex", wallet}}, noon(), poster);  // first sighting
    // A falling count posts nothing but is still saved, so a later rise is measured from 3 and not
    // from 4.
    wallet.bankedResetCount = 3;
    D::checkBankedResets(state, {{"codex", "Codex", wallet}}, noon(), poster);  // falling
    EXPECT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(state.loadBankedResetCounts().at("codex"), 3);
    EXPECT_EQ(D::bankedResetBody(1, 1, std::nullopt, noon()), "You now have 1 banked reset (+1). Use one when a limit blocks you.");
    setPolishLanguageOverride(true);
    EXPECT_EQ(D::bankedResetBody(3, 1, std::nullopt, noon()), "Masz teraz 3 zbankowane resety (+1). Użyj, gdy limit Cię zablokuje.");
}

// The sign-in notice, Today and the detail sheet call the same texts an
// expired sign-in: the texts the refresh stores for each kind of failure.
TEST_F(DispatcherChecksTest, EverySurfaceCallsTheSameStoredTextsAnExpiredSignIn) {
    struct Case {
        const char* text;
        bool expired;
    };
    // Doubtful texts that mention expiry count as expired, even when they offer network trouble as
    // another cause. The word reconnect does not suffice by itself, as the provider error shows.
    const Case cases[] = {
        {"Could not fetch current usage — cookie may have expired or there are network issues. Reconnect Claude.ai.",
         true},
        {"Could not fetch current usage — token may have expired (~1h TTL) or there are network issues. Reconnect "
         "OpenAI.",
         true},
        {"Claude returned no usage data — the session is likely expired. Reconnect Claude.ai.", true},
        {"401 UNAUTHORIZED — reconnect", true},
        {"Network issue — will retry automatically.", false},
        {"Claude service issue — usage may be stale. Will retry automatically.", false},
        {"Claude returned unexpected data — usage may be stale. An app update may be needed.", false},
        {"provider error — retry or reconnect", false},
        // The session works; only the rotated credentials were not kept.
        {"OpenAI session refreshed, but Corvane could not save the rotated credentials. Reconnect OpenAI.", false},
        {"HTTP 403 from Cloudflare", false},
    };
    v2 = NotificationsV2Preferences{};
    for (const auto& c : cases) {
        for (const bool chatgpt : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (chatgpt ? " (ChatGPT)" : " (Claude)"));
            auto provider = subscription(chatgpt ? "chatgpt-subscription" : "claude-subscription", "Claude",
                                         {{"five_hour", window(0.2, noon(), noon() + hours(1))}});
            (chatgpt ? provider.chatgptUsageError : provider.claudeAiUsageError) = c.text;
            EXPECT_EQ(isExpiredSignInText(c.text), c.expired);
            EXPECT_EQ(provider.hasExpiredSignIn(), c.expired);

            auto state = makeState();
            poster.posts.clear();
            D::checkExpiredSignIns(state, {provider}, poster);
            EXPECT_EQ(poster.posts.size(), c.expired ? 1u : 0u);

            const auto today = TodayInputProvider::fromLocal(provider, noon() + minutes(1), 900);
            EXPECT_EQ(today.availability == ProviderDataAvailability::needsReauth, c.expired);
            EXPECT_EQ(provider_detail::dataStateText(provider_detail::todayProvider(provider, noon() + minutes(1))) ==
                          "Sign-in expired",
                      c.expired);
        }
    }
}

// Under a Polish interface a notice's title and body read whole in Polish:
// the provider's name is kept, nothing around it stays English.
TEST_F(DispatcherChecksTest, NoticesReadWholeInPolish) {
    // QCoreApplication keeps references to argc and argv, so they are static and outlive it.
    static int argc = 1;
    static char name[] = "dispatcher_checks_test";
    static char* argv[] = {name, nullptr};
    // Translations need an application object; one made here goes with the test.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    setPolishLanguageOverride(true);
    v2 = NotificationsV2Preferences{};
    auto expired = subscription("claude-subscription", "Claude Subscription");
    expired.claudeAiUsageError = "401 unauthorized — reconnect";
    auto state = makeState();
    D::checkExpiredSignIns(state, {expired}, poster);
    D::checkBudgetCrossing(state, {0.8, 1.0}, noon(), poster, 174.25, 170);
    ASSERT_EQ(poster.posts.size(), 2u);
    EXPECT_EQ(poster.posts[0].title, "Claude Subscription: sesja wygasła");
    QStringList texts{QString::fromStdString(D::staleWarningTitle()), QString::fromStdString(D::staleWarningBody())};
    for (const auto& post : poster.posts) texts << QString::fromStdString(post.title) << QString::fromStdString(post.body);
    const testing::PolishTextsCheck check(polish, {QStringLiteral("Claude Subscription"), QStringLiteral("Claude")});
    // Compared as one string and not as a flag, so that a failure prints the faults found.
    EXPECT_EQ((check.faultsIn(texts) + check.lookupFaults()).join('\n').toStdString(), "");
}

TEST_F(DispatcherChecksTest, ExpiredSignInsAreAnnouncedOncePerEpisode) {
    v2 = NotificationsV2Preferences{};
    const auto providers = [](bool expired) {
        auto p = subscription("claude", "Claude");
        if (expired) p.claudeAiUsageError = "401 unauthorized — reconnect";
        return std::vector<Provider>{p};
    };
    auto state = makeState();
    for (int i = 0; i < 3; ++i) D::checkExpiredSignIns(state, providers(true), poster);
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(poster.posts[0].title, "Claude sign-in expired");
    EXPECT_TRUE(poster.posts[0].body.starts_with("Claude stopped accepting the saved sign-in.")) << poster.posts[0].body;
    // One check without the error ends the episode, so the next expiry is announced again. The
    // poster is not cleared, so 2 is the running total.
    D::checkExpiredSignIns(state, providers(false), poster);
    D::checkExpiredSignIns(state, providers(true), poster);
    EXPECT_EQ(poster.posts.size(), 2u);

    v2->deliveryEnabled = true;
    // With v2 delivery on, this check posts nothing and leaves the stored episode alone, even
    // though the sign-in works again. The result is read through another state, because the one in
    // memory would not show what was saved.
    auto delivering = makeState();
    D::checkExpiredSignIns(delivering, providers(false), poster);
    EXPECT_EQ(poster.posts.size(), 2u);
    auto reread = makeState();
    reread.ensureLoaded();
    EXPECT_EQ(reread.authEpisodes, std::set<std::string>{"claude"});  // the episode stays
}

}  // namespace
}  // namespace corvane
