/*
 * Pins what the window-reset reminder functions return: how a request is identified, what its text
 * says, which requests a plan adds and removes, and when a snooze or mute applies. Time is passed
 * in as an argument where it matters, so expectations are offsets from noon(). Identifiers tie the
 * tests together, because a plan matches pending requests by the same string that identifier()
 * gives, and a snooze is that string with a suffix.
 */
#include "dispatcher_test_support.h"

#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/notifications/WindowResetReminders.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace R = WindowResetReminders;
using testing::noon;
using std::chrono::minutes;
using std::chrono::seconds;

R::Reminder reminder(const std::string& slug, const std::string& window, Date resetAt, int lead = 5) {
    return {slug, "Claude Subscription", window, resetAt, lead, 0.5, std::nullopt, std::nullopt};
}

TEST(WindowResetRemindersTest, IdentifiersHashSlugAndWindowOnly) {
    EXPECT_EQ(R::fnv1a64Hex(""), "cbf29ce484222325");
    auto r = reminder("b", "a", noon());
    // The expected hash has 14 hex digits where 64 bits can fill 16, so leading zeros stay
    // dropped. Padding them would change the identifier and orphan requests already pending under
    // the short form.
    EXPECT_EQ(R::identifier(r), "corvane.window-reset.803f1913755b6e");
    r.resetAt = noon() + minutes(90);
    r.leadMinutes = 20;
    r.percent = 0.9;
    // Changing windowKey leaves the identifier alone, so the window that gets hashed is the third
    // initialiser in reminder(), not this field.
    r.windowKey = "five_hour";
    EXPECT_EQ(R::identifier(r), "corvane.window-reset.803f1913755b6e");
}

TEST(WindowResetRemindersTest, CopyRoundsMinutesUpAndPercentAsEverySurface) {
    const auto window = WindowLabelTaxonomy::windowLabel("five_hour", std::nullopt, std::nullopt);
    struct Case {
        double secondsLeft;
        std::optional<double> percent;
        std::string title;
        bool shortNotice;
    };
    // 121 s rounds up to 3 min, while 120 s stays at 2 and already counts as short notice. 0.125
    // and 0.135 fall on halves and go to the even neighbour, 12 and 14; rounding halves up would
    // give 13 for the first. The rows with -30, 1.3 and -0.2 pin the limits: at least 1 min, and a
    // percentage held within 0 to 100.
    const std::vector<Case> cases{
        {121, 0.125, "Claude " + window + ": 12% — reset in 3 min", false},
        {121, 0.135, "Claude " + window + ": 14% — reset in 3 min", false},
        {120, 0.824, "Claude " + window + ": 82% — reset in 2 min", true},
        {-30, 1.3, "Claude " + window + ": 100% — reset in 1 min", true},
        {600, -0.2, "Claude " + window + ": 0% — reset in 10 min", false},
        {600, std::nullopt, "Claude " + window + " — reset in 10 min", false},
    };
    for (const auto& c : cases) {
        const Date reset = noon() + std::chrono::milliseconds(std::llround(c.secondsLeft * 1000));
        const auto copy = R::makeCopy("Claude Subscription", "five_hour", c.percent, reset, noon(), std::nullopt,
                                      std::nullopt);
        EXPECT_EQ(copy.title, c.title) << c.secondsLeft;
        EXPECT_EQ(copy.body, c.shortNotice ? "Limit resets in moments — new window starts now."
                                           : "Finish anything you want counted in the current window.")
            << c.secondsLeft;
    }
}

TEST(WindowResetRemindersTest, PlanClampsTheLeadAndSchedulesOnlyFutureMoments) {
    const Date reset = noon() + minutes(90);
    const auto fireOf = [&](int lead) {
        const auto p = R::plan({reminder("claude", "five_hour", reset, lead)}, {}, true, noon());
        return p.scheduled.at(0).fireAt;
    };
    // The lead is held within 1 to 60 minutes, so 0 fires one minute before the reset and 61 fires
    // sixty before it.
    EXPECT_EQ(fireOf(0), reset - minutes(1));
    EXPECT_EQ(fireOf(61), reset - minutes(60));
    EXPECT_EQ(fireOf(30), reset - minutes(30));

    // fireAt equal to now is not scheduled; one second later is.
    EXPECT_TRUE(R::plan({reminder("c", "w", noon() + minutes(5))}, {}, true, noon()).scheduled.empty());
    EXPECT_EQ(R::plan({reminder("c", "w", noon() + minutes(5) + seconds(1))}, {}, true, noon()).scheduled.size(), 1u);

    // Same slug and window twice: both, in input order.
    auto first = reminder("c", "w", reset);
    // Both reminders share one identifier, since the reset time is not part of it, yet the plan
    // does not merge them.
    auto second = reminder("c", "w", reset + minutes(1));
    const auto both = R::plan({first, second}, {}, true, noon());
    ASSERT_EQ(both.scheduled.size(), 2u);
    EXPECT_EQ(both.scheduled[0].resetAt, reset);
    EXPECT_EQ(both.scheduled[1].resetAt, reset + minutes(1));
}

TEST(WindowResetRemindersTest, PlanRemovesOnlyItsOwnRequestsAndKeepsSnoozesWhileEnabled) {
    const auto kept = R::identifier(reminder("claude", "five_hour", noon()));
    const auto gone = R::identifier(reminder("claude", "seven_day", noon()));
    // One foreign request, one still wanted, one stale request listed twice, and a snooze of the
    // stale one.
    const std::vector<std::string> pending{"other.request", gone, kept, gone + ".snooze", gone};
    const auto on = R::plan({reminder("claude", "five_hour", noon() + minutes(60))}, pending, true, noon());
    // The stale identifier is reported once despite its two entries.
    EXPECT_EQ(on.removedIdentifiers, std::vector<std::string>{gone});
    ASSERT_EQ(on.scheduled.size(), 1u);
    EXPECT_EQ(on.scheduled[0].identifier, kept);

    const auto off = R::plan({reminder("claude", "five_hour", noon() + minutes(60))}, pending, false, noon());
    // Disabling also takes the snooze and the wanted request, but never the foreign one. The
    // result is expected in sorted order without duplicates, hence the sort here.
    std::vector<std::string> all{kept, gone, gone + ".snooze"};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(off.removedIdentifiers, all);
    EXPECT_TRUE(off.scheduled.empty());
}

TEST(WindowResetRemindersTest, SnoozeOnceAndMutedWindows) {
    const auto plan = R::makeSnoozePlan("corvane.window-reset.1", false, noon());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->identifier, "corvane.window-reset.1.snooze");
    EXPECT_EQ(plan->fireAt, noon() + seconds(1800));
    EXPECT_FALSE(R::makeSnoozePlan("corvane.window-reset.1.snooze", true, noon()));
    // The central post's reset-soon notice: its follow-up is one of this module's requests.
    EXPECT_EQ(R::makeSnoozePlan("window_reset_reminder_0A1B", false, noon())->identifier,
              "corvane.window-reset.window_reset_reminder_0A1B.snooze");

    const std::map<std::string, std::string> withId{{"corvane_provider_slug", "claude"},
                                                    {"corvane.stableWindowID", "claude:five_hour:18000"}};
    const std::map<std::string, std::string> slugOnly{{"corvane_provider_slug", "claude"}};
    EXPECT_TRUE(R::isMuted(withId, {"claude:five_hour:18000"}));
    EXPECT_FALSE(R::isMuted(withId, {"claude:seven_day:604800"}));
    // Without a window id, one muted window of the provider is enough to mute the notice.
    EXPECT_TRUE(R::isMuted(slugOnly, {"claude:seven_day:604800"}));
    // The slug must match up to the colon: "claude" is a prefix of "claudex:seven_day" but a
    // different provider.
    EXPECT_FALSE(R::isMuted(slugOnly, {"claudex:seven_day"}));
    EXPECT_FALSE(R::isMuted({}, {"claude:five_hour"}));
}

}  // namespace
}  // namespace corvane
