#include "app/notifications/LegacyRefreshDispatch.h"
#include "app/notifications/tests/refresh_notifications_support.h"

#include "shared/model/CurrencyFX.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "testing/english_locale.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

#include "shared/rules/NotificationsV2DeliverySwitch.h"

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
            .loadPreferences = [this] { return loadPreferences(); },
            .prefs = [this]() -> const NotificationPrefs& { return centre->notifications().prefs(); },
            .notifications = &post,
            .underTestHost = true,
            .history = [this] { return &previousReadings; },
        });
        refreshClaudeThrough(*dispatch);
    }
    // The rules preferences as the dispatch reads them (any thread).
    std::function<std::optional<NotificationsV2Preferences>()> loadPreferences = [] {
        return std::optional<NotificationsV2Preferences>(NotificationsV2Preferences{});
    };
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

// A sign-in Claude keeps refusing is announced once, whatever the texts in
// between: each refresh's first refusal waits for its retry 20 s later,
// whose refusal calls the sign-in expired again. A read that works ends
// the episode; the next refusal starts a new one.
TEST_F(RefreshDispatchTest, ARefusedSignInIsAnnouncedOncePerEpisodeAcrossItsRetries) {
    const auto expiredNotices = [&] {
        centre->service().finishDeliveries(std::chrono::seconds(20));
        int n = 0;
        // The Polish run posts the Polish title.
        for (const auto& call : bus->calls())
            n += call.summary == QStringLiteral("Claude sign-in expired") || call.summary == QStringLiteral("Claude: sesja wygasła");
        return n;
    };
    server.on("GET", kClaudeUsage, ScriptedResponse::json(401, "{}"));
    for (int i = 0; i < 3; ++i) refreshOnce();
    EXPECT_EQ(server.requestsFor(kClaudeUsage).size(), 6u) << "each refresh and its retry";
    EXPECT_EQ(pauses.lengths.size(), 3u);
    EXPECT_EQ(expiredNotices(), 1);

    refreshAt(10);
    EXPECT_EQ(expiredNotices(), 1);
    server.on("GET", kClaudeUsage, ScriptedResponse::json(401, "{}"));
    refreshOnce();
    EXPECT_EQ(expiredNotices(), 2);
}

// At the default cadence two refreshes lie minutes apart, too close for a
// speed: the forecasts start from the window's own reading of 20 minutes
// ago, 60 % then and 80 % now, full in 20 minutes.
TEST_F(RefreshDispatchTest, ForecastsAtAFiveMinuteCadenceStartFromTheWindowsOlderReading) {
    // The limit forecast's title and the pace alert's body, in either language.
    const auto forecasts = [&] {
        std::vector<std::string> out;
        for (const auto& call : bus->calls())
            for (const char* words : {"full in ~", "pe\u0142ne za ~", "At this pace", "W tym tempie"})
                if (call.summary.contains(QString::fromUtf8(words)) || call.body.startsWith(QString::fromUtf8(words)))
                    out.push_back(call.summary.toStdString());
        return out;
    };
    refreshAt(75);
    refreshAt(76);
    EXPECT_TRUE(forecasts().empty()) << "two readings moments apart give no speed";

    const Provider& claude = store->providers().at(0);
    const auto& [label, state] = *claude.windowStates.find("Current session (5h)");
    SpendSnapshot::SnapshotWindow earlier({.label = label, .percent = 0.6, .windowKey = state.windowKey,
                                           .limitWindowSeconds = state.limitWindowSeconds});
    const Date twentyMinutesAgo = dateNow() - std::chrono::minutes(20);
    hourlyUsage.record(SpendSnapshot({.writtenAt = twentyMinutesAgo,
                                      .providers = {SpendSnapshot::SnapshotProvider(
                                          {.slug = claude.slug, .displayName = "Claude", .kind = "subscription",
                                           .windows = {earlier}})}}),
                       twentyMinutesAgo);
    refreshAt(80);
    const auto after = forecasts();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(after[0].find("80% \u2014 "), std::string::npos) << after[0];
    EXPECT_NE(after[0].find(" ~20"), std::string::npos) << after[0];
    EXPECT_NE(after[1].find("80%"), std::string::npos) << after[1];
}

// The stale-data warning watches the providers that are on: a switched-off
// one's old readings never make it fire (they only grow older), an enabled
// one's own old reading does, in the desktop's words.
TEST_F(RefreshDispatchTest, StaleDataCountsOnlyTheProvidersThatAreOn) {
    const Date twoDaysAgo = dateNow() - std::chrono::hours(48);
    addProvider(ProviderKind::api, "openai-api", std::nullopt, false).apiSpendFetchedAt = twoDaysAgo;
    useProviders();
    server.on("GET", kClaudeUsage, ScriptedResponse::json(500, "{}"));
    refreshOnce();
    centre->service().finishDeliveries(std::chrono::seconds(20));
    EXPECT_TRUE(bus->calls().empty()) << "the Claude read failed; only the switched-off provider has a reading";
    ASSERT_TRUE(store->providers().at(0).windowStates.empty());

    UsageState old;
    old.current = 40;
    old.directPercent = 0.4;
    old.lastReadAt = twoDaysAgo;
    providers[0].windowStates["Current session (5h)"] = old;
    useProviders();
    refreshOnce();
    centre->service().finishDeliveries(std::chrono::seconds(20));
    const auto calls = bus->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary, QStringLiteral("Usage data has stopped updating"));
    EXPECT_EQ(calls[0].body, QStringLiteral("Corvane has not been able to refresh your usage for a while. Check your "
                                            "internet connection and your providers' sign-ins, then refresh."));
}

// The rules preferences (the delivery switch, the per-window switches) are
// read under the app-group lock, which the background instance may hold: a
// refresh reads them on a worker, once, and the checks on the GUI thread
// read no file.
TEST_F(RefreshDispatchTest, TheRulesPreferencesAreReadOffTheGuiThread) {
    setCachedV2DeliveryEnabled(std::nullopt);
    std::atomic<int> reads{0}, readsOnTheGuiThread{0};
    loadPreferences = [&] {
        ++reads;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++readsOnTheGuiThread;
        return std::optional<NotificationsV2Preferences>(NotificationsV2Preferences{});
    };
    EXPECT_TRUE(refreshAt(10).empty());
    EXPECT_EQ(refreshAt(96).size(), 1u);
    EXPECT_EQ(reads.load(), 2) << "one read per refresh";
    EXPECT_EQ(readsOnTheGuiThread.load(), 0);
    setCachedV2DeliveryEnabled(std::nullopt);
}

// What the driver hands the pass from the store and the preferences: the
// budget in the display currency (none with budget monitoring off), the
// refresh interval and the preferences that shape the reminders.
class DispatchInputsTest : public testing::RefreshNotificationsTest {
protected:
    using Reconciled = std::tuple<std::vector<NotificationDispatcher::WindowResetReminder>, bool,
                                  std::optional<std::string>>;
    void SetUp() override {
        RefreshNotificationsTest::SetUp();
        makeCentre(0.5);
        makeDispatch();
    }
    // A driver with fresh memories (the stored ones are read once per driver).
    void makeDispatch() {
        dispatch = std::make_unique<LegacyRefreshDispatch>(LegacyRefreshDispatch::Options{
            .defaults = defaults(),
            .loadPreferences = [] { return NotificationsV2Preferences{}; },
            .prefs = [this]() -> const NotificationPrefs& { return centre->notifications().prefs(); },
            .notifications = &centre->notifications(),
            .now = [this] { return now; },
            .reconcileReminders =
                [this](const std::vector<NotificationDispatcher::WindowResetReminder>& reminders, bool enabled,
                       const std::optional<std::string>& sound, Date) { reconciled.emplace_back(reminders, enabled, sound); },
        });
    }
    void TearDown() override {
        dispatch.reset();
        RefreshNotificationsTest::TearDown();
    }
    // One pass; the summaries and bodies the server received in it.
    std::vector<std::pair<std::string, std::string>> pass() {
        const auto before = bus->callCount();
        dispatch->evaluateAfterRefresh(*store, {});
        QCoreApplication::processEvents();  // the reminders' own turn
        centre->service().finishDeliveries(std::chrono::seconds(20));
        std::vector<std::pair<std::string, std::string>> out;
        const auto calls = bus->calls();
        for (auto i = before; i < calls.size(); ++i)
            out.emplace_back(calls[i].summary.toStdString(), calls[i].body.toStdString());
        return out;
    }

    Date now = std::chrono::time_point_cast<std::chrono::milliseconds>(dateNow());
    std::unique_ptr<LegacyRefreshDispatch> dispatch;
    std::vector<Reconciled> reconciled;
};

TEST_F(DispatchInputsTest, TheBudgetIsTheEffectiveOneInTheDisplayCurrency) {
    const testing::ScopedEnglishLocale english;
    // $85 of API spend against a $100 budget is 85 % in any display currency.
    struct Case {
        const char* currency;
        bool monitoring;
        double budgetUSD;
        std::optional<std::string> title;  // none: no budget notice
        const char* bodyStart;
    };
    const Case cases[] = {
        {"USD", true, 100, "Budget at 80%", "Monthly spend $85 of $100"},
        {"PLN", true, 100, "Budget at 80%", "Monthly spend "},
        {"EUR", true, 100, "Budget at 80%", "Monthly spend €"},
        {"USD", false, 100, std::nullopt, ""},  // monitoring off: no alerts at all
        {"PLN", false, 100, std::nullopt, ""},
        {"USD", true, 0, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + (c.monitoring ? " on " : " off ") + std::to_string(c.budgetUSD));
        CorvaneStorageContext::current().standardDefaults().setString(CurrencyFX::displayCurrencyDefaultsKey,
                                                                      QString::fromLatin1(c.currency));
        defaults().remove(QString::fromLatin1(NotificationDispatcher::Keys::lastBudgetCrossing));
        makeDispatch();
        providers.clear();
        addProvider(ProviderKind::api, "openai-api").apiSpendMTD = 85;
        useProviders();
        store->setBudgetMonitoringEnabled(c.monitoring);
        store->setMonthlyBudgetUSD(c.budgetUSD);
        const auto posted = pass();
        if (!c.title) {
            EXPECT_TRUE(posted.empty()) << posted.front().first;
            continue;
        }
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].first, *c.title);
        EXPECT_TRUE(posted[0].second.starts_with(c.bodyStart)) << posted[0].second;
        if (std::string(c.currency) == "PLN") {
            // "zł" in a Polish locale, the code elsewhere.
            EXPECT_NE(posted[0].second.find(QLocale().language() == QLocale::Polish ? " zł" : "PLN"), std::string::npos);
        }
        EXPECT_EQ(posted[0].second.find('$') == std::string::npos, std::string(c.currency) != "USD")
            << posted[0].second;
    }
}

TEST_F(DispatchInputsTest, RemindersGetTheStoresIntervalAndThePreferences) {
    centre->notifications().modifyPrefs([](NotificationPrefs& p) {
        p.windowResetReminderMinutes = 15;
        p.soundName = "Glass";
    });
    // Read two hours ago: fresh enough for an hourly refresh, not for one every five minutes.
    addProvider(ProviderKind::subscription, "claude-subscription").windowStates["five_hour"] =
        UsageState(0, now - std::chrono::hours(2), Confidence::official, std::nullopt, now + std::chrono::hours(3), 0.3,
                   "five_hour", 18000);
    useProviders();

    store->setRefreshIntervalMin(60);
    pass();
    ASSERT_EQ(reconciled.size(), 1u);
    const auto& [reminders, enabled, sound] = reconciled[0];
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_EQ(reminders[0].leadMinutes, 15);
    EXPECT_EQ(reminders[0].resetAt, now + std::chrono::hours(3));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(sound, std::optional<std::string>("Glass"));

    store->setRefreshIntervalMin(5);
    pass();
    ASSERT_EQ(reconciled.size(), 2u);
    EXPECT_TRUE(std::get<0>(reconciled[1]).empty());

    centre->notifications().modifyPrefs(
        [](NotificationPrefs& p) { p.enabledCategories.erase(NotificationCategory::windowResetReminder); });
    store->setRefreshIntervalMin(60);
    pass();
    ASSERT_EQ(reconciled.size(), 3u);
    EXPECT_FALSE(std::get<1>(reconciled[2]));  // switched off: the scheduler withdraws them
}

}  // namespace
}  // namespace corvane
