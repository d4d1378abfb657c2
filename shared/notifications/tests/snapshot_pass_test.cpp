/*
 * Runs the checks that turn a spend snapshot into notices: thresholds, fill forecasts, renewals,
 * banked resets, predictive alerts and reset reminders. The helpers build a snapshot from a few
 * facts, pass() hands it to evaluateLegacyChecks, and the tests read the posts from the poster and
 * the remembered keys from the state. Those keys, kept in the user defaults as well, are what
 * stops a notice from repeating, so tables of cases clear the defaults and make a new state before
 * each case. Times are offsets from a fixed noon, which keeps the limits exact to the second.
 */
#include "dispatcher_test_support.h"

#include "shared/analytics/WindowForecast.h"
#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/notifications/SnapshotNotificationPass.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace D = NotificationDispatcher;
using Cat = NotificationCategory;
using testing::noon;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using Window = SpendSnapshot::SnapshotWindow;
using SProvider = SpendSnapshot::SnapshotProvider;
using Change = SpendSnapshot::SnapshotChange;

const std::string claudeSlug = "claude-subscription";

// Percent is a fraction, 0.9 for 90%. The label names the window in the remembered keys and
// previous readings; windowKey and length may be left out, and a window such as "custom" then has
// no stable id.
Window snapWindow(const std::string& label, double percent, std::optional<Date> resetAt = std::nullopt,
                  std::optional<std::string> key = std::nullopt, std::optional<std::int64_t> length = std::nullopt) {
    return Window({.label = label, .percent = percent, .resetAt = resetAt, .windowKey = std::move(key),
                   .limitWindowSeconds = length});
}

SProvider snapProvider(const std::string& slug, const std::string& name, std::vector<Window> windows,
                       bool active = true, const std::string& kind = "subscription") {
    return SProvider({.slug = slug, .displayName = name, .kind = kind, .isActive = active, .windows = std::move(windows)});
}

// The usual subject of the tests: one five-hour window, 5 × 3600 = 18000 seconds long.
SProvider claude(double percent, std::optional<Date> resetAt, bool active = true) {
    return snapProvider(claudeSlug, "Claude Subscription", {snapWindow("five_hour", percent, resetAt, "five_hour", 18000)},
                        active);
}

// Inputs for snapshotOf with defaults for whatever a test leaves out. The tests fill it with
// designated initializers, which C++ accepts only in the order of these declarations, so moving a
// field breaks the calls.
struct SnapshotFacts {
    std::vector<SProvider> providers;
    std::optional<Change> change;
    Date writtenAt = noon();
    // Keyed by slug, a bar and the window's label, as in "claude-subscription|five_hour".
    std::map<std::string, double> previous;
    std::vector<CorvaneLimitRenewalEvent> renewals;
    double spend = 0;
    double budget = 0;
    std::optional<bool> budgetMonitoring;
};

SpendSnapshot snapshotOf(SnapshotFacts facts) {
    return SpendSnapshot({.writtenAt = facts.writtenAt,
                          .monthlySpend = facts.spend,
                          .monthlyBudgetUSD = facts.budget,
                          .budgetMonitoringEnabled = facts.budgetMonitoring,
                          .providers = std::move(facts.providers),
                          .mostRecentChange = std::move(facts.change),
                          .menuBarPreviousPercents = std::move(facts.previous),
                          .recentLimitRenewals = std::move(facts.renewals)});
}

// Describes the latest movement of one window. The delta is a fraction too, so 0.1 means ten
// points up and a negative value a fall; the reading before it is current less delta.
Change changeOf(double current, double delta, const std::string& window = "five_hour") {
    return Change({.slug = claudeSlug, .window = window, .deltaPct = delta, .currentPct = current});
}

class SnapshotPassTest : public testing::DispatcherFixture {
protected:
    // The base set-up runs first. A fresh v2 value then clears the window overrides and makes sure
    // there is an object for the tests that write through v2->.
    void SetUp() override {
        DispatcherFixture::SetUp();
        v2 = NotificationsV2Preferences{};
        prefs.enabledCategories = {Cat::windowThreshold, Cat::windowResetReminder, Cat::limitForecast,
                                   Cat::limitRenewed, Cat::unexpectedReset, Cat::predictiveBudget,
                                   Cat::budgetThreshold, Cat::bankedResetGranted};
        prefs.windowThreshold = 0.8;
        prefs.windowResetReminderMinutes = 5;
        // Horizon in hours for the predictive alerts: a limit expected later than this raises
        // none.
        prefs.rateOfConsumptionHoursThreshold = 2;
        prefs.rateOfConsumptionCooldownMinutes = 30;
    }
    // Runs the whole pass at a chosen time. The planned reminders arrive through a callback, which
    // has to run before the call returns, because tests read the list right after it; without a
    // pointer they are dropped.
    void pass(D::State& state, const SpendSnapshot& snapshot, Date now = noon(),
              std::vector<D::WindowResetReminder>* reminders = nullptr) {
        D::evaluateLegacyChecks(state, snapshot, prefs, std::nullopt, 5, now, poster,
                                [&](std::vector<D::WindowResetReminder> r) {
                                    if (reminders) *reminders = std::move(r);
                                });
    }
    // Lists the categories in the order of posting, so comparing the result checks the order of
    // the notices as well.
    std::vector<Cat> categories() const {
        std::vector<Cat> out;
        for (const auto& p : poster.posts) out.push_back(p.category);
        return out;
    }
    NotificationPrefs prefs;
};

// ---- the backlog flag ----

TEST_F(SnapshotPassTest, TheBacklogFlagIsReadOnceAndThenGone) {
    auto state = makeState();
    EXPECT_FALSE(D::consumePairingBacklogSuppression(state));
    D::suppressPairingBacklog(state);
    // The flag lives in the user defaults and not just in the state, so it outlasts the state
    // object that set it.
    EXPECT_EQ(defaults().boolValue(QString::fromLatin1(D::Keys::pairingBacklogSuppressed)), true);
    EXPECT_TRUE(D::consumePairingBacklogSuppression(state));
    // Consuming removes the key instead of storing false, which is why the second read finds
    // nothing.
    EXPECT_FALSE(defaults().contains(QString::fromLatin1(D::Keys::pairingBacklogSuppressed)));
    EXPECT_FALSE(D::consumePairingBacklogSuppression(state));
}

// ---- limit forecast ----

TEST_F(SnapshotPassTest, ForecastOnlyForAWindowThatFillsWithinHalfAnHourBeforeItsReset) {
    prefs.enabledCategories = {Cat::limitForecast};
    struct Case {
        const char* name;
        double percent;
        double current, delta;
        // Age of the snapshot in seconds. The forecast takes it as the time in which the rise
        // happened.
        double writtenBefore;
        std::chrono::seconds resetIn;
        bool posts;
    };
    // In the first case 0.1 in 1200 s is 30 points an hour, so the missing 0.1 takes another 1200
    // s, well before the reset in two hours. With the reset in ten minutes the window empties
    // first. A rise of 0.5 in 1200 s is 150 points an hour and is refused although the window
    // would be full in four minutes; 0.01 in 900 s is 4 points an hour and too slow.
    const Case cases[] = {
        {"the example", 0.9, 0.9, 0.1, 1200, hours(2), true},
        {"resets first", 0.9, 0.9, 0.1, 1200, minutes(10), false},
        {"too recent", 0.9, 0.9, 0.1, 600, hours(2), false},
        {"too old", 0.9, 0.9, 0.1, 21601, hours(8), false},
        {"below 0.6", 0.55, 0.55, 0.1, 1200, hours(2), false},
        {"already full", 1.0, 1.0, 0.1, 1200, hours(2), false},
        {"rise 0.004", 0.9, 0.9, 0.004, 1200, hours(2), false},
        {"4 points an hour", 0.9, 0.9, 0.01, 900, hours(5), false},
        {"more than 120 points an hour", 0.9, 0.9, 0.5, 1200, hours(2), false},
    };
    for (const auto& c : cases) {
        poster.posts.clear();
        // Clears the keys left by the case before; the same window and reset time would otherwise
        // count as announced already.
        for (const auto& key : defaults().keys()) defaults().remove(key);
        auto state = makeState();
        const Date reset = noon() + c.resetIn;
        pass(state, snapshotOf({.providers = {claude(c.percent, reset)},
                                .change = changeOf(c.current, c.delta),
                                .writtenAt = noon() - seconds(std::llround(c.writtenBefore))}));
        // Has to be an ASSERT, since posts[0] is read next.
        ASSERT_EQ(poster.posts.size(), c.posts ? 1u : 0u) << c.name;
        if (!c.posts) continue;
        const auto& notice = poster.posts[0];
        EXPECT_EQ(notice.category, Cat::limitForecast);
        EXPECT_EQ(notice.title, D::limitForecastTitle("Claude Subscription", "five_hour", 0.9, 1200));
        // Spells the text out, because the comparison with limitForecastTitle alone would accept a
        // change of wording.
        EXPECT_EQ(notice.title, "Claude Subscription · five_hour 90% — full in ~20m");
        EXPECT_EQ(notice.body, D::approachingLimitBody("five_hour", reset, noon()));
        EXPECT_EQ(notice.slug, claudeSlug);
        EXPECT_EQ(notice.windowPercent, std::nullopt);
        // The key contains the reset time, so a forecast is given once per window period and
        // becomes possible again after the next reset.
        EXPECT_TRUE(state.lastWindowCrossing.contains(D::limitForecastKey(claudeSlug, "five_hour", reset)));
        // The next pass with the same reset time announces nothing more.
        pass(state, snapshotOf({.providers = {claude(0.92, reset)},
                                .change = changeOf(0.92, 0.12),
                                .writtenAt = noon() - seconds(1200)}),
             noon());
        // The second pass would qualify by itself: 0.12 in 1200 s is 36 points an hour, and the
        // missing 0.08 takes about 13 minutes. Only the remembered key holds it back.
        EXPECT_EQ(poster.posts.size(), 1u);
    }
    // An inactive subscription gets no forecast.
    poster.posts.clear();
    for (const auto& key : defaults().keys()) defaults().remove(key);
    auto state = makeState();
    // Same numbers as the first case, so the inactive flag alone makes the difference.
    pass(state, snapshotOf({.providers = {claude(0.9, noon() + hours(2), false)},
                            .change = changeOf(0.9, 0.1),
                            .writtenAt = noon() - seconds(1200)}));
    EXPECT_TRUE(poster.posts.empty());
}

// ---- renewals and early resets ----

TEST_F(SnapshotPassTest, TheRenewalRule) {
    struct Case {
        double previous, current;
        bool renewal;
    };
    // The window must have stood at 0.5 or more: 0.49 down to 0 is no renewal. From there 0.5 to
    // 0.15 counts, though it falls by only 35 points. With 0.35 left the size of the fall decides:
    // 55 points from 0.9 count, 49 points from 0.84 do not. Readings outside 0 to 1 are accepted
    // as well.
    for (const auto& c : {Case{0.5, 0.15, true}, Case{0.49, 0.0, false}, Case{0.9, 0.35, true},
                          Case{0.84, 0.35, false}, Case{1.4, -0.2, true}})
        EXPECT_EQ(CorvaneLimitRenewalLedger::isRenewal(c.previous, c.current), c.renewal)
            << c.previous << " -> " << c.current;
}

TEST_F(SnapshotPassTest, AWeeklyWindowResetMoreThanItsToleranceEarlyIsAProviderReset) {
    prefs.enabledCategories = {Cat::limitRenewed, Cat::unexpectedReset};
    const std::int64_t week = 604800;
    // The new window began 100 s ago.
    const Date newReset = noon() + seconds(week - 100);
    // Start of the new window, its reset time less its length: noon + 604700 s - 604800 s.
    // Earliness is measured from here to the expected reset, not from the time of the pass.
    const Date began = noon() - seconds(100);
    const auto weekly = [&] {
        return snapProvider(claudeSlug, "Claude", {snapWindow("Weekly", 0.05, newReset, "seven_day", week)});
    };
    struct Case {
        int expectedAfterStart;
        Cat category;
    };
    // The two values sit on either side of the tolerance, which for a week is 6048 s, a hundredth
    // of 604800. A renewal exactly 6048 s early is still on schedule; one second more makes it a
    // provider reset.
    for (const auto& c : {Case{6049, Cat::unexpectedReset}, Case{6048, Cat::limitRenewed}}) {
        poster.posts.clear();
        for (const auto& key : defaults().keys()) defaults().remove(key);
        auto state = makeState();
        // The state is loaded before an entry is put in by hand, so that a later first load has no
        // chance to replace it.
        state.ensureLoaded();
        const Date expected = began + seconds(c.expectedAfterStart);
        state.expectedResets[D::expectedResetKey(claudeSlug, "Weekly")] = {expected, noon() - hours(100)};
        // The previous reading of 0.9 against 0.05 now is what makes this a renewal; the expected
        // reset only decides which of the two categories it gets.
        pass(state, snapshotOf({.providers = {weekly()}, .previous = {{claudeSlug + "|Weekly", 0.9}}}));
        ASSERT_EQ(poster.posts.size(), 1u) << c.expectedAfterStart;
        EXPECT_EQ(poster.posts[0].category, c.category);
        EXPECT_EQ(poster.posts[0].slug, claudeSlug);
        EXPECT_EQ(poster.posts[0].windowPercent, std::nullopt);
        const auto name = "Claude " + WindowLabelTaxonomy::windowLabel("Weekly", "seven_day", week);
        if (c.category == Cat::unexpectedReset) {
            EXPECT_EQ(poster.posts[0].title, D::providerResetTitle(name));
            EXPECT_EQ(poster.posts[0].body, D::providerResetBody("Claude", 6049, expected, 5));
            // rfind with position 0 tests for a prefix. 6049 s is 1 h 40 min 49 s and reads as 1h
            // 41m. The text after the bracket is a clock time and is left to providerResetBody
            // above.
            EXPECT_EQ(poster.posts[0].body.rfind("Claude reset this limit 1h 41m before its scheduled time (", 0), 0u)
                << poster.posts[0].body;
        } else {
            EXPECT_EQ(poster.posts[0].title, name + " reset");
            EXPECT_EQ(poster.posts[0].body, "Renewed on schedule. Now at 5%.");
        }
        // Both outcomes use the same renewal key, built with the new reset time, so one renewal
        // cannot be announced under both categories.
        EXPECT_TRUE(state.lastWindowCrossing.contains(D::limitRenewalKey(claudeSlug, "Weekly", newReset)));
        // The recording after the check replaces the expectation with the new window's reset.
        EXPECT_EQ(state.loadExpectedResets().at(D::expectedResetKey(claudeSlug, "Weekly")).resetAt, newReset);
    }
}

TEST_F(SnapshotPassTest, RenewalSourcesShareOneHandledSetAndTheirRepeatRules) {
    prefs.enabledCategories = {Cat::limitRenewed, Cat::unexpectedReset};
    // The age counts from the fixed noon, not from the time of the pass, so the same argument
    // yields the same event on a later pass.
    const auto event = [&](double observedAgo) {
        return CorvaneLimitRenewalEvent{claudeSlug, "Claude", "five_hour", 0.9, 0.05,
                                        noon() - seconds(std::llround(observedAgo)), noon() + hours(5)};
    };
    {
        // Events older than a day or from the future are ignored; one of an
        // hour ago posts once, however often it is offered.
        auto state = makeState();
        // 86401 s is one second past a day, and -5 puts the event five seconds ahead of the pass.
        pass(state, snapshotOf({.renewals = {event(86401), event(-5)}}));
        EXPECT_TRUE(poster.posts.empty());
        pass(state, snapshotOf({.renewals = {event(3600)}}));
        // By now the event is four hours old and still within the day, so it is the handled mark
        // and not its age that keeps it quiet.
        pass(state, snapshotOf({.renewals = {event(3600)}}), noon() + hours(3));
        ASSERT_EQ(poster.posts.size(), 1u);
        EXPECT_EQ(poster.posts[0].category, Cat::limitRenewed);  // no expected reset recorded: on schedule
        EXPECT_EQ(poster.posts[0].title, "Claude five_hour reset");  // an event names no key or length
    }
    {
        // A window renewal repeats only after an hour, while the rule still holds.
        poster.posts.clear();
        for (const auto& key : defaults().keys()) defaults().remove(key);
        auto state = makeState();
        // This window has no reset time to tell one period from the next, so its key stays the
        // same and the time since the last notice has to decide: 3599 s is too soon, 3600 s is
        // enough.
        const auto snapshot = snapshotOf({.providers = {claude(0.05, std::nullopt)},
                                          .previous = {{claudeSlug + "|five_hour", 0.9}}});
        pass(state, snapshot);
        pass(state, snapshot, noon() + seconds(3599));
        EXPECT_EQ(poster.posts.size(), 1u);
        EXPECT_TRUE(state.lastWindowCrossing.contains(D::limitRenewalKey(claudeSlug, "five_hour", std::nullopt)));
        pass(state, snapshot, noon() + seconds(3600));
        EXPECT_EQ(poster.posts.size(), 2u);
    }
    {
        // A window with a previous reading is not looked at again through the
        // latest change, even when it did not renew; without one the change
        // names the renewal.
        poster.posts.clear();
        for (const auto& key : defaults().keys()) defaults().remove(key);
        auto state = makeState();
        // The two sources disagree on purpose: the previous reading says 0.1 to 0.05, no renewal,
        // while the change says 0.9 to 0.05. The previous reading wins.
        pass(state, snapshotOf({.providers = {claude(0.05, std::nullopt)},
                                .change = changeOf(0.05, -0.85),
                                .previous = {{claudeSlug + "|five_hour", 0.1}}}));
        EXPECT_TRUE(poster.posts.empty());
        // Now there is no previous reading, so the fall of 0.85 in the change is used.
        pass(state, snapshotOf({.providers = {claude(0.05, std::nullopt, false)}, .change = changeOf(0.05, -0.85)}));
        EXPECT_EQ(categories(), std::vector<Cat>{Cat::limitRenewed});  // inactive: the change still counts
    }
}

TEST_F(SnapshotPassTest, ShortAndSessionWindowsAreOnScheduleAndSwitchedOffCategoriesRecordNothing) {
    prefs.enabledCategories = {Cat::limitRenewed, Cat::unexpectedReset};
    auto state = makeState();
    state.ensureLoaded();
    // Expected a day later than now: would be far too early for a long window.
    for (const auto* window : {"five_hour", "Session"})
        state.expectedResets[D::expectedResetKey(claudeSlug, window)] = {noon() + hours(24), noon() - hours(1)};
    pass(state, snapshotOf({.providers = {snapProvider(claudeSlug, "Claude",
                                                       {snapWindow("five_hour", 0.0, std::nullopt, "five_hour", 18000),
                                                        snapWindow("Session", 0.0)})},
                            .previous = {{claudeSlug + "|five_hour", 0.9}, {claudeSlug + "|Session", 0.9}}}));
    // Both come out as ordinary renewals although the expected resets are a day away.
    EXPECT_EQ(categories(), (std::vector<Cat>{Cat::limitRenewed, Cat::limitRenewed}));

    // Both categories off: no key, no post, but the expected resets are still recorded.
    poster.posts.clear();
    for (const auto& key : defaults().keys()) defaults().remove(key);
    prefs.enabledCategories = {};
    auto quiet = makeState();
    const Date reset = noon() + hours(3);
    pass(quiet, snapshotOf({.providers = {claude(0.0, reset)}, .previous = {{claudeSlug + "|five_hour", 0.9}}}));
    EXPECT_TRUE(poster.posts.empty());
    // An unrecorded renewal leaves nothing behind that could hold back a notice once the category
    // is switched on.
    EXPECT_FALSE(quiet.lastWindowCrossing.contains(D::limitRenewalKey(claudeSlug, "five_hour", reset)));
    // The entry pairs the reset time with the time it was first seen, here the time of the pass.
    EXPECT_EQ(quiet.loadExpectedResets().at(D::expectedResetKey(claudeSlug, "five_hour")),
              (D::ExpectedResetObservation{reset, noon()}));
    // An unchanged reset keeps its first sighting; a reset in the past removes it.
    pass(quiet, snapshotOf({.providers = {claude(0.1, reset)}}), noon() + minutes(10));
    EXPECT_EQ(quiet.expectedResets.at(D::expectedResetKey(claudeSlug, "five_hour")).observedAt, noon());
    // The window's reset is noon and the pass runs twenty minutes later, so there is no future
    // reset left to expect.
    pass(quiet, snapshotOf({.providers = {claude(0.1, noon())}}), noon() + minutes(20));
    EXPECT_FALSE(quiet.loadExpectedResets().contains(D::expectedResetKey(claudeSlug, "five_hour")));
}

// ---- reminder candidates ----

TEST_F(SnapshotPassTest, ReminderCandidatesNeedFreshDataAndLeaveCrossedWindowsToTheThresholdCheck) {
    auto state = makeState();
    // Asks for the candidates at noon. readAgo is the age of the last reading in seconds, interval
    // the refresh interval handed on to the freshness test.
    const auto candidates = [&](const std::vector<SProvider>& providers, std::optional<double> readAgo,
                                double interval = 5) {
        std::optional<Date> last;
        if (readAgo) last = noon() - seconds(std::llround(*readAgo));
        return D::resetReminderCandidates(state, providers, prefs, noon(), last, interval);
    };
    const Date reset = noon() + hours(2);
    const std::vector<SProvider> one{claude(0.3, reset)};
    // How old a reading may be depends on the interval: up to 1800 s at 5 and up to 2700 s at 15.
    // Both limits are inclusive; one second more gives no candidates at all.
    EXPECT_EQ(candidates(one, 1800).size(), 1u);
    EXPECT_TRUE(candidates(one, 1801).empty());
    EXPECT_EQ(candidates(one, 2700, 15).size(), 1u);
    EXPECT_TRUE(candidates(one, 2701, 15).empty());
    EXPECT_EQ(candidates(one, std::nullopt).size(), 1u);  // never read counts as fresh

    const auto filled = candidates(one, 10);
    ASSERT_EQ(filled.size(), 1u);
    // A candidate carries all that the scheduler needs: names, reset time, lead, percent, and the
    // window's key and length.
    EXPECT_EQ(filled[0], (D::WindowResetReminder{claudeSlug, "Claude Subscription", "five_hour", reset, 5, 0.3,
                                                 "five_hour", 18000}));
    prefs.windowResetReminderMinutes = 90;  // copied as set; the scheduler clamps it
    EXPECT_EQ(candidates(one, 10)[0].leadMinutes, 90);
    // The lead of 30 minutes is also what the table at the end of this test relies on: 20 minutes
    // to the reset lies within it, 40 outside.
    prefs.windowResetReminderMinutes = 30;

    // Api, inactive and reset-less windows get none.
    EXPECT_TRUE(candidates({snapProvider("openai-api", "OpenAI API", {snapWindow("daily", 0.3, reset)}, true, "api"),
                            claude(0.3, reset, false), claude(0.3, std::nullopt)},
                           10)
                    .empty());
    // A window switched off in the rules preferences; one without an id is never off here.
    v2->windowNotificationOverrides[*CanonicalWindowIdentity::stableWindowID(claudeSlug, "five_hour", 18000)] = false;
    EXPECT_TRUE(candidates(one, 10).empty());
    EXPECT_EQ(candidates({snapProvider(claudeSlug, "Claude", {snapWindow("custom", 0.3, reset)})}, 10).size(), 1u);
    // Needed before the table below, whose windows have the same id and would all be left out.
    v2->windowNotificationOverrides.clear();

    struct Case {
        double percent;
        std::chrono::minutes resetIn;
        bool thresholdAlerts;
        std::size_t count;
    };
    // A window is dropped only if three things hold: it is at or over the threshold of 0.8, its
    // reset is within the lead, and threshold alerts are on. The threshold check then gives the
    // reset-soon warning itself, and a reminder would say it twice. The other cases each break one
    // condition and keep the reminder.
    for (const auto& c : {Case{0.85, minutes(20), true, 0}, Case{0.85, minutes(40), true, 1},
                          Case{0.79, minutes(20), true, 1}, Case{0.85, minutes(20), false, 1}}) {
        if (c.thresholdAlerts) prefs.enabledCategories.insert(Cat::windowThreshold);
        else prefs.enabledCategories.erase(Cat::windowThreshold);
        EXPECT_EQ(candidates({claude(c.percent, noon() + c.resetIn)}, 10).size(), c.count)
            << c.percent << " " << c.resetIn.count() << " " << c.thresholdAlerts;
    }
}

// ---- predictive alerts ----

TEST_F(SnapshotPassTest, PredictiveAlertsProjectTheLatestRise) {
    prefs.enabledCategories = {Cat::predictiveBudget};
    struct Case {
        const char* name;
        double percent, delta;
        double writtenBefore;
        std::optional<std::string> kind;  // key's kind token, none: no alert
    };
    // In the first case 0.05 in 1800 s is 10 points an hour, so the limit is 30 minutes off,
    // inside the two-hour horizon. From 0.60 at that rate it would take four hours. 0.10 in 900 s
    // from 0.92 leaves 12 minutes and gives "near". A full window is "near" however slow the rise.
    // The age may run from 900 to 21600 s, both included; 899 and 21601 fail.
    const Case cases[] = {
        {"pace example", 0.95, 0.05, 1800, "pace_90"},
        {"too recent", 0.95, 0.05, 899, std::nullopt},
        {"too old", 0.95, 0.05, 21601, std::nullopt},
        {"rise 0.004", 0.95, 0.004, 1800, std::nullopt},
        {"full, no rate test", 1.0, 0.01, 21600, "near"},
        {"fills within 15 minutes", 0.92, 0.10, 900, "near"},
        {"fills soon below 90", 0.80, 0.50, 900, std::nullopt},
        {"above 120 points an hour", 0.60, 0.45, 1200, std::nullopt},
        {"beyond the horizon", 0.60, 0.05, 1800, std::nullopt},
        {"pace level 75", 0.80, 0.20, 3600, "pace_75"},
    };
    for (const auto& c : cases) {
        poster.posts.clear();
        for (const auto& key : defaults().keys()) defaults().remove(key);
        auto state = makeState();
        const auto snapshot = snapshotOf({.providers = {claude(c.percent, std::nullopt)},
                                          .change = changeOf(c.percent, c.delta),
                                          .writtenAt = noon() - seconds(std::llround(c.writtenBefore))});
        // Called directly instead of through pass(), so no other check can add a post or a key.
        D::checkPredictiveAlerts(state, snapshot, prefs, poster, noon());
        ASSERT_EQ(poster.posts.size(), c.kind ? 1u : 0u) << c.name;
        if (!c.kind) continue;
        EXPECT_TRUE(state.lastWindowCrossing.contains(D::predictiveKey(claudeSlug, "five_hour", std::nullopt, *c.kind)))
            << c.name;
        // Fixes the stored form of the key, with "rolling" in place of a reset time. A changed
        // form would no longer match keys already saved and would repeat their alerts.
        EXPECT_TRUE(state.lastWindowCrossing.contains("predictive|claude-subscription|five_hour|rolling|" + *c.kind));
    }

    // The example in full, then its cool-down.
    poster.posts.clear();
    for (const auto& key : defaults().keys()) defaults().remove(key);
    auto state = makeState();
    const auto snapshot = snapshotOf({.providers = {claude(0.95, std::nullopt)},
                                      .change = changeOf(0.95, 0.05),
                                      .writtenAt = noon() - seconds(1800)});
    D::checkPredictiveAlerts(state, snapshot, prefs, poster, noon());
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(poster.posts[0].category, Cat::predictiveBudget);
    EXPECT_EQ(poster.posts[0].title, "Claude five_hour: 95% used");
    // The missing 0.05 takes as long as the last 0.05 did, 1800 s, so the time named is half an
    // hour after noon.
    EXPECT_EQ(poster.posts[0].body, "At this pace you'll hit the limit around " +
                                        D::timeOfDayText(noon() + seconds(1800)) + ".");
    EXPECT_EQ(poster.posts[0].windowPercent, std::nullopt);
    // Written 1800 s before the later pass, so the pace is the same as before and only the
    // cool-down of 30 minutes can stop the alert.
    const auto later = snapshotOf({.providers = {claude(0.95, std::nullopt)},
                                   .change = changeOf(0.95, 0.05),
                                   .writtenAt = noon() + minutes(29) - seconds(1800)});
    D::checkPredictiveAlerts(state, later, prefs, poster, noon() + minutes(29));
    EXPECT_EQ(poster.posts.size(), 1u);
    prefs.rateOfConsumptionCooldownMinutes = 0;  // acts as one minute
    // 29 minutes have gone by since the first alert, far more than the one minute that now
    // applies.
    D::checkPredictiveAlerts(state, later, prefs, poster, noon() + minutes(29));
    EXPECT_EQ(poster.posts.size(), 2u);

    // Only the changed window of a subscription takes part.
    poster.posts.clear();
    auto other = makeState();
    // The first call has a matching window but the kind "api"; the second has a subscription whose
    // change names a window it does not list.
    D::checkPredictiveAlerts(other,
                             snapshotOf({.providers = {snapProvider(claudeSlug, "Claude", {snapWindow("five_hour", 0.95)},
                                                                    true, "api")},
                                         .change = changeOf(0.95, 0.05),
                                         .writtenAt = noon() - seconds(1800)}),
                             prefs, poster, noon());
    D::checkPredictiveAlerts(other,
                             snapshotOf({.providers = {claude(0.95, std::nullopt)},
                                         .change = changeOf(0.95, 0.05, "seven_day"),
                                         .writtenAt = noon() - seconds(1800)}),
                             prefs, poster, noon());
    EXPECT_TRUE(poster.posts.empty());
}

// ---- the whole pass ----

TEST_F(SnapshotPassTest, ThePassRunsEveryCheckOverTheSnapshotAndPutsItsContextBack) {
    auto state = makeState();
    // Taken before the pass, which works with the preferences of its own context and has to
    // restore these at the end.
    const auto keptPreferences = state.v2Preferences;
    const Date reset = noon() + hours(3);
    std::vector<D::WindowResetReminder> reminders;
    // Budget monitoring off: the budget check sees no budget. An inactive
    // subscription still takes part in the window thresholds.
    QuotaWalletState wallet;
    wallet.bankedResetCount = 2;
    // Active, with a wallet and a weekly window far from any threshold: it should be planned and
    // observed without raising a notice.
    auto active = SProvider({.slug = "codex-subscription",
                             .displayName = "Codex",
                             .kind = "subscription",
                             .quotaWallet = wallet,
                             .windows = {snapWindow("weekly", 0.2, noon() + hours(30), "weekly", 604800)}});
    pass(state,
         snapshotOf({.providers = {claude(0.85, reset, false), active},
                     .spend = 90,
                     .budget = 100,
                     .budgetMonitoring = false}),
         noon(), &reminders);
    // Spending 90 of 100 would cross a budget threshold, so its absence here shows that the
    // monitoring switch reached the budget check.
    ASSERT_EQ(categories(), std::vector<Cat>{Cat::windowThreshold});
    EXPECT_EQ(poster.posts[0].title,
              "Claude · " + WindowLabelTaxonomy::descriptiveWindowLabel("five_hour", "five_hour", 18000) + " · 85%");
    EXPECT_EQ(poster.posts[0].windowPercent, 0.85);
    // The last part of the key is the threshold in percent, 80 for 0.8.
    EXPECT_TRUE(state.lastWindowCrossing.contains(D::windowThresholdKey(claudeSlug, "five_hour", reset, noon(), 80)));
    // Only the active subscription is planned and observed.
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_EQ(reminders[0].slug, "codex-subscription");
    // The first count seen is only stored. Two banked resets with nothing to compare them to give
    // no notice, although the category is on.
    EXPECT_EQ(state.loadBankedResetCounts(), (std::map<std::string, std::int64_t>{{"codex-subscription", 2}}));
    // The window identities are set up for the pass alone and must not remain in the state.
    EXPECT_TRUE(state.windowIdentities.empty());
    EXPECT_EQ(state.v2Preferences.windowNotificationOverrides, keptPreferences.windowNotificationOverrides);

    // Within the lead time a crossing is worded as a reset-soon warning; a
    // switched-off window records its crossing and posts nothing.
    poster.posts.clear();
    // Here the monitoring switch is left unset, which does not hide the budget, so the budget
    // notice comes, ahead of the window's.
    pass(state, snapshotOf({.providers = {claude(0.96, noon() + seconds(130))}, .spend = 90, .budget = 100}));
    ASSERT_EQ(categories(), (std::vector<Cat>{Cat::budgetThreshold, Cat::windowResetReminder}));
    // 130 s is a little over two minutes and is rounded up to 3.
    EXPECT_EQ(poster.posts[1].title, "Claude 5h: 96% — reset in 3 min");
    v2->windowNotificationOverrides[*CanonicalWindowIdentity::stableWindowID(claudeSlug, "five_hour", 18000)] = false;
    poster.posts.clear();
    // A reset time not used before gives a new key, so finding it below proves that this pass
    // recorded it.
    const Date next = noon() + hours(8);
    pass(state, snapshotOf({.providers = {claude(0.9, next)}}));
    EXPECT_TRUE(poster.posts.empty());
    // Since the crossing is recorded, switching the window on again later in the same period does
    // not bring a late notice.
    EXPECT_TRUE(state.lastWindowCrossing.contains(D::windowThresholdKey(claudeSlug, "five_hour", next, noon(), 80)));

    // No providers: nothing is found, nothing breaks.
    pass(state, snapshotOf({}));
    EXPECT_TRUE(poster.posts.empty());
}

// A subscription the user switched off keeps its last windows in the
// snapshot, written active by earlier builds and inactive now: it takes part
// in no check, as the store's pass leaves it out. Switched on, the same
// facts raise a notice from each check.
TEST_F(SnapshotPassTest, ASwitchedOffSubscriptionTakesPartInNoCheck) {
    struct Case {
        const char* name;
        bool enabled, active;
        std::vector<Cat> posted;
    };
    // The two switched-off cases differ only in the active flag, so isEnabled has to be enough to
    // keep the provider out.
    const Case cases[] = {
        {"switched on", true, true,
         {Cat::windowThreshold, Cat::limitForecast, Cat::limitRenewed, Cat::bankedResetGranted, Cat::predictiveBudget}},
        {"switched off, written active", false, true, {}},
        {"switched off, written inactive", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        poster.posts.clear();
        for (const auto& key : defaults().keys()) defaults().remove(key);
        auto state = makeState();
        state.ensureLoaded();
        // Gives the wallet something to grow from: 1 stored against 2 in the snapshot counts as a
        // granted reset.
        state.saveBankedResetCounts({{claudeSlug, 1}});
        QuotaWalletState wallet;
        wallet.bankedResetCount = 2;
        // The five-hour window rose to 95 % in twenty minutes and fills before
        // its reset; the weekly one just renewed.
        const Date reset = noon() + hours(2);
        // One provider that sets off five checks. The five-hour window is over 0.8, and at 0.1 in
        // 20 minutes its missing 0.05 takes ten more, which serves both the forecast and the
        // predictive alert. The weekly window fell from 0.9 to 0.02, and the wallet grew by one.
        auto provider = SProvider({.slug = claudeSlug,
                                   .displayName = "Claude Subscription",
                                   .kind = "subscription",
                                   .quotaWallet = wallet,
                                   .isActive = c.active,
                                   .isEnabled = c.enabled,
                                   .windows = {snapWindow("five_hour", 0.95, reset, "five_hour", 18000),
                                               snapWindow("seven_day", 0.02, noon() + hours(160), "seven_day", 604800)}});
        std::vector<D::WindowResetReminder> reminders;
        pass(state,
             snapshotOf({.providers = {provider},
                         .change = changeOf(0.95, 0.1),
                         .writtenAt = noon() - minutes(20),
                         .previous = {{claudeSlug + "|seven_day", 0.9}}}),
             noon(), &reminders);
        std::vector<Cat> posted = categories();
        // Both lists are sorted, as only the set of notices matters here and not the order in
        // which the checks run.
        std::sort(posted.begin(), posted.end());
        std::vector<Cat> expected = c.posted;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(posted, expected);
        // Both windows have a reset ahead, so each gives a reminder candidate and an expected
        // reset.
        EXPECT_EQ(reminders.size(), c.enabled ? 2u : 0u);
        EXPECT_EQ(state.expectedResets.size(), c.enabled ? 2u : 0u);
        // No key may stay behind either, or the first notice after switching the subscription on
        // could be held back. The braces keep the macro's own if and else apart from this one.
        if (!c.enabled) { EXPECT_TRUE(state.lastWindowCrossing.empty()); }
    }
}

}  // namespace
}  // namespace corvane
