/*
 * Feeds the notification checks made-up readings at chosen times and compares what reaches the
 * recording poster with what the State remembers. Window readings go through a whole pass, while
 * stale data and pairing are checked by direct calls. Calls on one State stand for successive
 * checks, so their order matters: what an earlier call recorded decides whether a later one posts.
 */
#include "dispatcher_test_support.h"

#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/WindowLabelTaxonomy.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace D = NotificationDispatcher;
using Cat = NotificationCategory;
using testing::noon;
using testing::subscription;
using testing::window;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

class DispatcherPassTest : public testing::DispatcherFixture {
protected:
    void SetUp() override {
        DispatcherFixture::SetUp();
        v2 = NotificationsV2Preferences{};
        prefs.enabledCategories = {Cat::windowThreshold, Cat::windowResetReminder, Cat::staleWarning,
                                   Cat::pairNeedsRepair};
        // With the start at 50%, a reading of 96% records the levels 50, 80 and 95. The
        // five-minute lead below keeps resets three hours away clear of the reminder.
        prefs.windowThreshold = 0.5;
        prefs.windowResetReminderMinutes = 5;
    }
    std::vector<Provider> claude(double percent, std::optional<Date> resetAt) {
        return {subscription("claude-subscription", "Claude Subscription",
                             {{"five_hour", window(percent, noon(), resetAt, "five_hour", 18000)}})};
    }
    void pass(D::State& state, const std::vector<Provider>& providers, Date now = noon()) {
        D::evaluateLegacyChecks(state, {.providers = providers}, prefs, now, poster, {});
    }
    // Each case starts from empty memories.
    void forget() {
        // This empties the storage but not the maps inside a State that already exists, so a new
        // makeState() has to follow.
        auto suite = defaults();
        for (const auto& key : suite.keys()) suite.remove(key);
    }
    NotificationPrefs prefs;
};

TEST_F(DispatcherPassTest, OneNoticePerCrossingAtTheWindowsOwnPercent) {
    auto state = makeState();
    const Date reset = noon() + hours(3);
    pass(state, claude(0.10, reset));
    EXPECT_TRUE(poster.posts.empty());
    // Going from 10% to 96% passes three levels in one check. They share one notice, and its title
    // carries the reading, 96%, not the level 95%.
    pass(state, claude(0.96, reset));
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(poster.posts[0].category, Cat::windowThreshold);
    EXPECT_EQ(poster.posts[0].title,
              "Claude · " + WindowLabelTaxonomy::descriptiveWindowLabel("five_hour", "five_hour", 18000) + " · 96%");
    EXPECT_EQ(poster.posts[0].body, D::approachingLimitBody("five_hour", reset, noon()));
    EXPECT_EQ(poster.posts[0].slug, "claude-subscription");
    EXPECT_EQ(poster.posts[0].windowPercent, 0.96);
    // The lower levels are recorded along with the highest; otherwise the next check would still
    // announce 50 or 80.
    for (const int level : {50, 80, 95})
        EXPECT_TRUE(state.lastWindowCrossing.contains(
            D::windowThresholdKey("claude-subscription", "five_hour", reset, noon(), level)))
            << level;
    // Stored for the next process too.
    EXPECT_EQ(state.loadLastWindowCrossings().size(), 3u);

    // 97% reaches no level beyond 95, so it stays silent, whereas 100% is a level of its own.
    pass(state, claude(0.97, reset));
    EXPECT_EQ(poster.posts.size(), 1u);
    pass(state, claude(1.0, reset));
    ASSERT_EQ(poster.posts.size(), 2u);
    EXPECT_NE(poster.posts[1].title.find("100%"), std::string::npos);
    // A new cycle announces again.
    pass(state, claude(0.6, reset + hours(5)));
    // The reset time is part of the crossing key. Moving it five hours on gives new keys, so 60%
    // counts as a first crossing of 50 again.
    EXPECT_EQ(poster.posts.size(), 3u);
}

TEST_F(DispatcherPassTest, SilencedWindowsAndSecondGenerationDeliveryPostNothing) {
    {
        // An alert level of zero turns the window off before anything is recorded, unlike the
        // override in the next block, which records the crossing and holds back just the notice.
        prefs.perProviderThresholds["claude-subscription"].alertAt = 0.0;
        auto state = makeState();
        pass(state, claude(0.99, noon() + hours(3)));
        EXPECT_TRUE(poster.posts.empty());
        EXPECT_TRUE(state.lastWindowCrossing.empty());
        prefs.perProviderThresholds.clear();
    }
    {
        v2->windowNotificationOverrides = {
            {*CanonicalWindowIdentity::stableWindowID("claude-subscription", "five_hour", 18000), false}};
        auto state = makeState();
        pass(state, claude(0.99, noon() + hours(3)));
        EXPECT_TRUE(poster.posts.empty());
        EXPECT_FALSE(state.lastWindowCrossing.empty());  // recorded, held back
        EXPECT_TRUE(state.windowIdentities.empty());     // the pass's context is put back
        v2->windowNotificationOverrides.clear();
    }
    {
        v2->deliveryEnabled = true;
        // The block before this one stored crossings, which would make the check for an empty
        // store below fail.
        forget();
        auto state = makeState();
        pass(state, claude(0.99, noon() + hours(3)));
        EXPECT_TRUE(poster.posts.empty());
        EXPECT_TRUE(state.loadLastWindowCrossings().empty());
    }
}

TEST_F(DispatcherPassTest, ResetSoonReplacesTheThresholdNoticeWithinTheLead) {
    struct Case {
        double secondsLeft;
        double percent;
        std::string titleEnd;
        std::string body;
    };
    const std::string finish = "Finish anything you want counted in the current window.";
    const std::string moments = "Limit resets in moments — new window starts now.";
    // Minutes round up: 130 s gives 3 and 90 s gives 2. The body changes somewhere between those
    // two times. At 300 s the reset is exactly at the five-minute lead, which still counts as
    // inside, and 120% is shown as 100%.
    const std::vector<Case> cases{
        {130, 0.96, "96% — reset in 3 min", finish},
        {90, 0.96, "96% — reset in 2 min", moments},
        {300, 1.2, "100% — reset in 5 min", finish},
    };
    const auto windowName = WindowLabelTaxonomy::windowLabel("five_hour", "five_hour", 18000);
    for (const auto& c : cases) {
        poster.posts.clear();
        auto state = makeState();
        // std::chrono::seconds counts in integers and cannot be built from a double, hence the
        // rounding.
        pass(state, claude(c.percent, noon() + seconds(std::llround(c.secondsLeft))));
        ASSERT_EQ(poster.posts.size(), 1u) << c.secondsLeft;
        // 96% also crosses the threshold levels, yet the reminder is the one notice posted.
        EXPECT_EQ(poster.posts[0].category, Cat::windowResetReminder);
        EXPECT_EQ(poster.posts[0].title, "Claude " + windowName + ": " + c.titleEnd);
        EXPECT_EQ(poster.posts[0].body, c.body);
        forget();
    }
    poster.posts.clear();
    auto state = makeState();
    // One second past the reset there is nothing left to remind of, so the threshold notice
    // returns, and its title shows 120% without the cap.
    pass(state, claude(1.2, noon() - seconds(1)));  // reset already past
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(poster.posts[0].category, Cat::windowThreshold);
    EXPECT_NE(poster.posts[0].title.find("120%"), std::string::npos);
}

TEST_F(DispatcherPassTest, StaleDataWarnsAfterTwiceTheIntervalAndThenEverySixHours) {
    auto state = makeState();
    const Date last = noon();
    // An interval of 300 s gives a bound of 600 s: silent at 599, warning at 601.
    D::checkStaleData(state, prefs, last, false, last + seconds(599), 300, poster);
    EXPECT_TRUE(poster.posts.empty());
    D::checkStaleData(state, prefs, last, false, last + seconds(601), 300, poster);
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(poster.posts[0].category, Cat::staleWarning);
    EXPECT_EQ(poster.posts[0].title, "Usage data has stopped updating");
    EXPECT_FALSE(poster.posts[0].slug);
    // The six hours run from the warning at 601 s, not from the last reading. 21599 s later is too
    // early, 21600 s is enough.
    D::checkStaleData(state, prefs, last, false, last + seconds(601 + 21599), 300, poster);
    EXPECT_EQ(poster.posts.size(), 1u);
    D::checkStaleData(state, prefs, last, false, last + seconds(601 + 21600), 300, poster);
    EXPECT_EQ(poster.posts.size(), 2u);

    // Under a minute the bound is 120 s; no data, no warning.
    auto fresh = D::State(std::nullopt, [] { return NotificationsV2Preferences{}; });
    // Twice 30 s would be 60 s, but the floor of 120 s applies, and exactly 120 s is still silent.
    // This State has no storage, so the warnings above cannot hold its own back.
    D::checkStaleData(fresh, prefs, last, false, last + seconds(120), 30, poster);
    EXPECT_EQ(poster.posts.size(), 2u);
    D::checkStaleData(fresh, prefs, last, false, last + seconds(121), 30, poster);
    EXPECT_EQ(poster.posts.size(), 3u);
    D::checkStaleData(fresh, prefs, std::nullopt, false, last + hours(9), 30, poster);
    EXPECT_EQ(poster.posts.size(), 3u);
}

TEST_F(DispatcherPassTest, PairingRepairOncePerEpisodeWithAnHourFloor) {
    auto state = makeState();
    // Counts pairing notices alone, because the stale-data check further down posts to the same
    // poster.
    const auto count = [&] {
        return std::count_if(poster.posts.begin(), poster.posts.end(),
                             [](const auto& p) { return p.category == Cat::pairNeedsRepair; });
    };
    D::checkPairingRepair(state, prefs, true, true, noon(), poster);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(poster.posts[0].title, "Corvane: pairing needs repair");
    D::checkPairingRepair(state, prefs, true, true, noon() + minutes(1), poster);  // same episode
    EXPECT_EQ(count(), 1);
    D::checkPairingRepair(state, prefs, true, false, noon() + minutes(2), poster);  // healthy: new episode
    EXPECT_EQ(state.defaults()->boolValue(D::Keys::pairRepairEpisodeNotified), false);
    // The healthy check opened a new episode but left the time of the last notice, 12:00, in
    // force. This silent attempt must not use the episode up, or the check at 13:00 would post
    // nothing.
    D::checkPairingRepair(state, prefs, true, true, noon() + minutes(3), poster);  // within the hour
    EXPECT_EQ(count(), 1);
    D::checkPairingRepair(state, prefs, true, true, noon() + seconds(3600), poster);
    EXPECT_EQ(count(), 2);
    // The refresh passes no repair: each one opens a new episode.
    D::checkStaleData(state, prefs, noon(), false, noon() + seconds(3601), 300, poster);
    EXPECT_EQ(state.defaults()->boolValue(D::Keys::pairRepairEpisodeNotified), false);
    // By 17:00 the hour has passed and the episode is open, so the disabled category is all that
    // keeps this check quiet.
    prefs.enabledCategories.erase(Cat::pairNeedsRepair);
    D::checkPairingRepair(state, prefs, true, true, noon() + hours(5), poster);
    EXPECT_EQ(count(), 2);
}

}  // namespace
}  // namespace corvane
