// What quiet hours hold: kept, offered once when they end, withdrawn when
// it no longer holds; the checks that work a notice out afresh remember
// nothing while it waits.
#include "shared/notifications/HeldNotices.h"
#include "shared/notifications/tests/dispatcher_test_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace testing;
namespace D = NotificationDispatcher;
using Cat = NotificationCategory;

// The category is a placeholder; tests that depend on it overwrite it.
HeldNotice notice(const std::string& key, bool rechecked, Date heldAt = noon(), const std::string& title = "t") {
    HeldNotice n;
    n.key = key;
    n.category = Cat::budgetThreshold;
    n.title = title;
    n.body = "b";
    n.rechecked = rechecked;
    n.heldAt = heldAt;
    return n;
}

// Keeps the list's order, so comparing the result checks the order as well.
std::vector<std::string> keys(const std::vector<HeldNotice>& notices) {
    std::vector<std::string> out;
    for (const auto& n : notices) out.push_back(n.key);
    return out;
}

TEST(HeldNoticesTest, ANewerHoldOfTheSameNoticeTakesItsPlaceAndKeepsWhenItWasFirstHeld) {
    HeldNotices held;
    held.hold(notice("budget_threshold", true, noon(), "Budget at 80%"));
    // The text comes from the newer hold, the time from the first: the title says 90% while heldAt
    // stays at noon and not 13:00.
    held.hold(notice("budget_threshold", true, noon() + std::chrono::hours(1), "Budget at 90%"));
    held.hold(notice("", false));  // nothing names it: nothing to offer later
    ASSERT_EQ(held.notices().size(), 1u);
    EXPECT_EQ(held.notices()[0].title, "Budget at 90%");
    EXPECT_EQ(held.notices()[0].heldAt, noon());
    // With budget_threshold already in the list this makes limit + 4 different keys, so four have
    // to go. The last one added must still be at the end.
    for (std::size_t i = 0; i < HeldNotices::limit + 3; ++i) held.hold(notice("k" + std::to_string(i), false));
    EXPECT_EQ(held.notices().size(), HeldNotices::limit);
    EXPECT_EQ(held.notices().back().key, "k" + std::to_string(HeldNotices::limit + 2));
}

TEST(HeldNoticesTest, TheCheckAfterTheHoldOffersWithdrawsOrKeepsEachOnce) {
    HeldNotices held;
    held.hold(notice("budget_threshold", true));          // posted again by its check
    held.hold(notice("connection_expired|claude", true));  // the sign-in came back
    held.hold(notice("limit_renewed|chatgpt", false));     // seen once: offered as held
    held.hold(notice("daily_summary", false));             // still inside its hold
    const auto over = [](const HeldNotice& n) { return n.key != "daily_summary"; };
    // The set names what the checks posted in this round. A rechecked notice in it is dropped
    // without being offered, since its check has just posted it afresh; one missing from it is
    // withdrawn. A notice that is not rechecked is offered whether or not it is in the set. The
    // posted window_threshold|x was not held, so it has no effect.
    const auto release = held.release({"budget_threshold", "window_threshold|x"}, over);
    EXPECT_EQ(keys(release.offered), std::vector<std::string>{"limit_renewed|chatgpt"});
    EXPECT_EQ(keys(release.withdrawn), std::vector<std::string>{"connection_expired|claude"});
    EXPECT_EQ(keys(held.notices()), std::vector<std::string>{"daily_summary"});
    // Once: the next check finds nothing more of them.
    const auto again = held.release({}, over);
    // The set is empty now, so a budget_threshold left behind by the first release would turn up
    // here as withdrawn.
    EXPECT_TRUE(again.offered.empty() && again.withdrawn.empty());
    EXPECT_EQ(held.notices().size(), 1u);
}

TEST(HeldNoticesTest, TheListReadsBackAsWrittenAndBadRowsAreLeftOut) {
    HeldNotices held;
    // The two notices fill different optional fields, a slug here and a percentage below, and this
    // title adds letters outside ASCII, so the round trip covers both set and unset values.
    auto sign_in = notice("connection_expired|claude", true, noon());
    sign_in.category = Cat::connectionExpired;
    sign_in.slug = "claude";
    sign_in.title = "Claude — sesja wygasła \u2026";
    held.hold(sign_in);
    auto window = notice("window_threshold|chatgpt|weekly|r", true, noon() + std::chrono::minutes(3));
    window.category = Cat::windowThreshold;
    window.windowPercent = 0.92;
    window.criticalAlert = true;
    held.hold(window);
    EXPECT_EQ(HeldNotices::decode(held.encoded()), held);

    // A document that is not a list gives no result at all, while a list with bad rows still gives
    // the good ones.
    EXPECT_FALSE(HeldNotices::decode("{}"));
    EXPECT_FALSE(HeldNotices::decode("not json"));
    // An empty key, an unknown category and a bare number each cost their own row. Row b survives
    // with no body and a heldAt that is not a number.
    const auto kept = HeldNotices::decode(
        R"([{"key":"","category":"budget_threshold"},{"key":"a","category":"noSuchCategory"},7,)"
        R"({"key":"b","category":"daily_summary","title":"Today","heldAt":"soon"}])");
    ASSERT_TRUE(kept);
    ASSERT_EQ(keys(kept->notices()), std::vector<std::string>{"b"});
    EXPECT_EQ(kept->notices()[0].category, Cat::dailySummary);
    EXPECT_EQ(kept->notices()[0].title, "Today");
}

// The central post inside quiet hours: nothing is shown; what a check works
// out afresh is left unrecorded, the rest is recorded as it is held.
class QuietPoster : public LegacyNotificationPoster {
public:
    void post(NotificationCategory category, const std::string& title, const std::string& body,
              const std::optional<std::string>& slug, std::optional<double> windowPercent, bool critical,
              NoticeSettled settled) override {
        // Noted in quiet hours and outside them, because release() needs to know which notices
        // their checks still stand by.
        posted.insert(settled.key);
        if (quiet) {
            held.hold({settled.key, category, title, body, slug, windowPercent, critical, settled.rechecked, noon()});
            // Leaving a rechecked notice unrecorded makes its check post it again next time, with
            // current figures. A notice that is not rechecked has no such second chance, so it is
            // recorded now and the held copy is what gets offered.
            if (!settled.rechecked && settled.record) settled.record();
            return;
        }
        // The fresh notice replaces the held copy, so the user does not get both.
        held.take(settled.key);
        shown.push_back({category, title, body, slug, windowPercent, critical});
        if (settled.record) settled.record();
    }
    void flushDigest() override {}
    // Has to run after each round of checks. Taking the posted keys also empties the set; a key
    // left over from an earlier round would make a notice that no longer holds look current.
    HeldNotices::Release checkEnded() {
        auto release = held.release(std::exchange(posted, {}), [this](const HeldNotice&) { return !quiet; });
        for (const auto& n : release.offered)
            shown.push_back({n.category, n.title, n.body, n.slug, n.windowPercent, n.criticalAlert});
        return release;
    }
    bool quiet = true;
    HeldNotices held;
    std::set<std::string> posted;
    std::vector<RecordedNotice> shown;
};

class HeldChecksTest : public DispatcherFixture {
protected:
    // The fixture's quiet is the poster, so quiet.quiet below is its flag for quiet hours.
    QuietPoster quiet;
};

TEST_F(HeldChecksTest, ABudgetCrossingHeldAtNightComesOnceWithTheSpendOfThenOrNotAtAll) {
    struct Case {
        const char* name;
        double nightSpend, morningSpend;
        std::vector<std::string> shown;  // titles after the night
    };
    // Thresholds are 50% and 80% of a budget of 100. A night at 55 crosses the first. In the
    // morning 84 crosses both but gives one notice for the higher, 55 gives the notice that was
    // held, and 30 is below both, so nothing is posted.
    const Case cases[] = {
        {"spend went on", 55, 84, {"Budget at 80%"}},
        {"spend stayed", 55, 55, {"Budget at 50%"}},
        {"spend fell below", 55, 30, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one storage, and a crossing recorded by one would silence the next.
        defaults().remove(QString::fromLatin1(D::Keys::lastBudgetCrossing));
        auto state = makeState();
        quiet = QuietPoster{};
        const std::vector<double> thresholds{0.5, 0.8};
        // Nothing is recorded while quiet, so each of the three checks posts the crossing again,
        // and the list must still hold it once.
        for (int check = 0; check < 3; ++check) {
            D::checkBudgetCrossing(state, thresholds, noon(), quiet, c.nightSpend, 100);
            quiet.checkEnded();
        }
        EXPECT_TRUE(quiet.shown.empty());
        EXPECT_EQ(keys(quiet.held.notices()), std::vector<std::string>{"budget_threshold"});
        EXPECT_TRUE(makeState().loadLastBudgetCrossings().empty());  // a restart finds it not yet told

        quiet.quiet = false;
        auto restarted = makeState();
        // The first check shows and records the notice; the second proves that it is not repeated.
        for (int check = 0; check < 2; ++check) {
            D::checkBudgetCrossing(restarted, thresholds, noon(), quiet, c.morningSpend, 100);
            quiet.checkEnded();
        }
        std::vector<std::string> titles;
        for (const auto& n : quiet.shown) titles.push_back(n.title);
        EXPECT_EQ(titles, c.shown);
        if (!c.shown.empty()) {
            // The body must carry the morning's spend, 84 and not the 55 it was held with, which
            // shows that the notice was worked out afresh.
            EXPECT_NE(quiet.shown[0].body.find(std::to_string(int(c.morningSpend))), std::string::npos)
                << quiet.shown[0].body;
        }
        EXPECT_TRUE(quiet.held.empty());
    }
}

TEST_F(HeldChecksTest, AnExpiredSignInEpisodeClosesOnlyOnItsShownNotice) {
    v2 = NotificationsV2Preferences{};
    const auto providers = [](bool expired) {
        auto p = subscription("claude", "Claude");
        // This error text is what makes the sign-in count as expired.
        if (expired) p.claudeAiUsageError = "401 unauthorized — reconnect";
        return std::vector<Provider>{p};
    };
    auto state = makeState();
    for (int check = 0; check < 4; ++check) {
        D::checkExpiredSignIns(state, providers(true), quiet);
        quiet.checkEnded();
    }
    EXPECT_TRUE(quiet.shown.empty());
    // An episode stored during the night would keep the morning check silent, and the user would
    // not hear of it.
    EXPECT_TRUE(makeState().loadAuthEpisodes().empty());

    // Quiet hours over while it still fails: it comes, once.
    quiet.quiet = false;
    for (int check = 0; check < 3; ++check) {
        D::checkExpiredSignIns(state, providers(true), quiet);
        quiet.checkEnded();
    }
    ASSERT_EQ(quiet.shown.size(), 1u);
    EXPECT_EQ(quiet.shown[0].title, "Claude sign-in expired");
    // Showing the notice stored the episode, which is why the second and third checks stayed
    // silent.
    EXPECT_EQ(makeState().loadAuthEpisodes(), std::set<std::string>{"claude"});

    // Held at night, back by the morning: withdrawn, nothing shown.
    D::checkExpiredSignIns(state, providers(false), quiet);
    // The healthy check just above ended the first episode. Without it the failure at night would
    // belong to an episode already told, and nothing would be held.
    quiet.quiet = true;
    D::checkExpiredSignIns(state, providers(true), quiet);
    quiet.checkEnded();
    quiet.quiet = false;
    // A healthy sign-in posts nothing, so the held key is missing from this round's set and
    // release() withdraws it.
    D::checkExpiredSignIns(state, providers(false), quiet);
    const auto release = quiet.checkEnded();
    EXPECT_EQ(keys(release.withdrawn), std::vector<std::string>{"connection_expired|claude"});
    EXPECT_EQ(quiet.shown.size(), 1u);
}

}  // namespace
}  // namespace corvane
