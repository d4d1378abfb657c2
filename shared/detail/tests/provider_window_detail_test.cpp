/*
 * Checks the path from a provider's windows to the rows and summary of the window detail view.
 * Most tests feed window states to ProviderWindowDetailItem::items, which clamps, labels and sorts
 * them, and some hand the items to ProviderWindowDetailSummary together with a fixed `now`. The
 * rest call the text and status functions directly. Nothing here reads the clock, so each age or
 * countdown follows from the moments passed in.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "shared/detail/ProviderWindowDetail.h"
#include "shared/detail/tests/detail_test_support.h"

using namespace corvane;
using namespace corvane::detail_test;
using namespace std::chrono_literals;

TEST(ProviderWindowDetailTest, FractionsAreClampedAndNaNSafe) {
    // Out-of-range percents are pulled to the nearest end, and NaN becomes 0 so that it cannot
    // reach the sorting or the texts as a number that compares with nothing.
    const std::pair<double, double> direct[] = {{1.3, 1}, {-0.2, 0}, {std::nan(""), 0}, {0.42, 0.42}};
    for (auto [in, out] : direct) {
        auto items = ProviderWindowDetailItem::items(provider({{"w", window(in)}}));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_DOUBLE_EQ(items[0].percentUsed, out) << in;
    }
    // No direct percent: the single usage limit, capped at 1; no limit gives 0.
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = "openai-api";
    init.usageLimit = UsageLimit{UsageLimitKind::messages, 100, 5};
    // The window has a count of 150 but no percent, so the share comes from the limit: 150 / 100 =
    // 1.5, capped at 1.
    init.windowStates = {{"nomatch", window(std::nullopt, std::nullopt, at(2026, 3, 10), 150)}};
    Provider api(init);
    EXPECT_DOUBLE_EQ(ProviderWindowDetailItem::fractionUsed(api, "nomatch", api.windowStates.at("nomatch")), 1);
    // The window "5h" matches the cap made from a zero limit: 0, not the usage-limit share.
    init.usageLimit = UsageLimit{UsageLimitKind::messages, 0, 5};
    Provider zero(init);
    ASSERT_EQ(zero.multiWindowLimits().size(), 1u);
    EXPECT_DOUBLE_EQ(ProviderWindowDetailItem::fractionUsed(zero, "5h", window(std::nullopt, std::nullopt,
                                                                              at(2026, 3, 10), 150)),
                     0);
    init.usageLimit.reset();
    EXPECT_DOUBLE_EQ(ProviderWindowDetailItem::fractionUsed(Provider(init), "nomatch",
                                                            window(std::nullopt, std::nullopt, at(2026, 3, 10), 150)),
                     0);
}

TEST(ProviderWindowDetailTest, OrderIsResetThenFullnessThenLabel) {
    // Windows with a reset come first, the earlier reset leading even though the later one is
    // fuller. Those without a reset follow by fullness, 0.6 before 0.3, and the tie at 0.3 is
    // settled by label.
    auto p = provider({{"later-fuller", window(0.9, at(2026, 3, 10, 10))},
                       {"earlier", window(0.1, at(2026, 3, 10, 9))},
                       {"weekly", window(0.3)},
                       {"Daily", window(0.3)},
                       {"fullest-unreset", window(0.6)}});
    std::vector<std::string> labels;
    for (const auto& item : ProviderWindowDetailItem::items(p)) labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"earlier", "later-fuller", "fullest-unreset", "Daily", "weekly"}));
}

TEST(ProviderWindowDetailTest, StatusBoundsAreInclusive) {
    using S = ProviderWindowUsageStatus;
    // Each bound opens the higher status: 0.8 is attention and 0.95 is critical. NaN fails such
    // comparisons and must end as normal.
    const std::pair<double, S> cases[] = {{0.7999, S::normal}, {0.8, S::attention}, {0.9499, S::attention},
                                          {0.95, S::critical}, {std::nan(""), S::normal}};
    for (auto [p, s] : cases) EXPECT_EQ(provider_window_usage_status::fromPercentUsed(p), s) << p;
    EXPECT_EQ(provider_window_usage_status::color(S::attention), KitColor::accentSecondary);
    EXPECT_EQ(provider_window_usage_status::color(S::critical), KitColor::systemRed);
    EXPECT_EQ(provider_window_usage_status::word(S::normal), "Normal");
}

TEST(ProviderWindowDetailTest, SummaryCountsAndPicks) {
    Date now = at(2026, 3, 10, 12);
    auto items = ProviderWindowDetailItem::items(provider({{"a", window(0.8, now + 2h)},
                                                            {"b", window(0.95, now + 1h)},
                                                            {"c", window(0.95, now - 1h)},
                                                            {"d", window(0.2)}}));
    ProviderWindowDetailSummary s(items, now);
    // The count covers the windows passed in, including c, whose reset has passed.
    EXPECT_EQ(s.windowCount, 4);
    // c reset an hour ago: its 95 % is of the cycle that ended, so it needs
    // no attention and is not the most used; it waits for a new reading.
    EXPECT_EQ(s.attentionCount, 1);
    // The two counts do not overlap: a at 0.8 is the one needing attention, and b at 0.95 is
    // counted as critical only.
    EXPECT_EQ(s.criticalCount, 1);
    ASSERT_TRUE(s.mostCritical);
    EXPECT_EQ(s.mostCritical->label, "b");
    ASSERT_TRUE(s.soonestReset);
    // b resets an hour from now and a in two. c has the earliest reset of the three, but a past
    // one is no candidate.
    EXPECT_EQ(s.soonestReset->label, "b");

    // One second after the reset the old figure is still used for the most critical window, but no
    // reset lies ahead any more. The next case, 61 seconds after, is past that allowance and drops
    // the figure too.
    ProviderWindowDetailSummary past(ProviderWindowDetailItem::items(provider({{"x", window(0.5, now - 1s)}})), now);
    EXPECT_TRUE(past.mostCritical);  // within the minute a refresh takes
    EXPECT_FALSE(past.soonestReset);
    ProviderWindowDetailSummary awaiting(ProviderWindowDetailItem::items(provider({{"x", window(0.5, now - 61s)}})), now);
    EXPECT_FALSE(awaiting.mostCritical);
    ProviderWindowDetailSummary empty({}, now);
    EXPECT_EQ(empty.windowCount, 0);
    EXPECT_FALSE(empty.mostCritical);
}

TEST(ProviderWindowDetailTest, Texts) {
    // The remainder is rounded, not cut: 1 - 0.424 leaves 57.6, written 58, while the used text
    // below rounds 42.4 to 42. The two still add up to 100.
    EXPECT_EQ(remainingPercentText(0.424), "58% left");
    EXPECT_EQ(remainingPercentText(0), "100% left");
    EXPECT_EQ(remainingPercentText(1.2), "0% left");
    EXPECT_EQ(remainingPercentText(std::nan("")), "100% left");
    EXPECT_EQ(recentIncreaseText(0.057), "+6pp recently");
    EXPECT_EQ(usedPercentText(0.424), "42% used");
    EXPECT_EQ(usedPercentText(0.995), "100% used");

    Date now = at(2026, 3, 10, 12);
    // Time left is cut down to whole units, so 59 min 59 s is 59m. Below a day a zero minute part
    // is kept, as in "1h 0m"; from a day on minutes vanish and a zero hour part is left out, so 24
    // h 50 min is just "1d".
    const std::pair<std::optional<Date>, const char*> resets[] = {
        {std::nullopt, "reset unavailable"},
        {now, "reset due"},
        {now - 5s, "reset due"},
        {now + 30s, "resets in <1m"},
        {now + 59min + 59s, "resets in 59m"},
        {now + 1h, "resets in 1h 0m"},
        {now + 23h + 59min, "resets in 23h 59m"},
        {now + 24h, "resets in 1d"},
        {now + 24h + 50min, "resets in 1d"},
        {now + 27h, "resets in 1d 3h"},
    };
    for (const auto& [reset, text] : resets) EXPECT_EQ(relativeResetText(reset, now), text);
    // The reset moment as every surface writes it: a weekly window resetting in
    // 4 days names its day, not a clock time that reads as today; no seconds.
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(resetClockText(std::nullopt, now), "resets unavailable");
    // `now` is Tuesday 10 March 2026 at noon. The form widens with the distance: the clock on the
    // same day, the weekday added four days on, and the date added nine days on.
    EXPECT_EQ(resetClockText(now + 2h + 21min + 23s, now, british, utc), "resets 14:21");
    EXPECT_EQ(resetClockText(now + 4 * 24h + 2h + 21min + 23s, now, british, utc), "resets Sat 14:21");
    EXPECT_EQ(resetClockText(now + 9 * 24h, now, british, utc), "resets Thu 19 Mar 12:00");
    EXPECT_EQ(resetClockText(now + 2h, now, QLocale::c(), utc), "resets 14:00");  // C's short form has seconds
}

TEST(ProviderWindowDetailTest, RecentIncreaseBelongsOnlyToItsRow) {
    // The label is given with outer blanks and a capital, yet matches "weekly", so labels are
    // compared trimmed and without case. The slug gets no such leniency, as the capitalised one
    // below shows. A zero delta is no increase.
    auto change = [](std::string slug, double delta) {
        return std::optional(SpendSnapshot::SnapshotChange({std::move(slug), " Weekly ", std::nullopt, delta, 0.5}));
    };
    EXPECT_TRUE(recentIncreaseApplies(change("claude-subscription", 0.057), "claude-subscription", "weekly"));
    EXPECT_FALSE(recentIncreaseApplies(change("claude-subscription", 0), "claude-subscription", "weekly"));
    EXPECT_FALSE(recentIncreaseApplies(change("chatgpt-subscription", 0.057), "claude-subscription", "weekly"));
    EXPECT_FALSE(recentIncreaseApplies(change("Claude-Subscription", 0.057), "claude-subscription", "weekly"));
    EXPECT_FALSE(recentIncreaseApplies(std::nullopt, "claude-subscription", "weekly"));
    EXPECT_FALSE(recentIncreaseApplies(change("claude-subscription", 0.057), "claude-subscription", "daily"));
}

TEST(ProviderWindowDetailTest, SourceNoteAndLatestReading) {
    EXPECT_FALSE(visibleSourceNote(std::string(" \n  ")));
    EXPECT_EQ(visibleSourceNote(std::string(" \nfrom cache \n")), "from cache");
    EXPECT_FALSE(latestReadingDate(provider({})));
    ProviderInit init;
    init.slug = "x";
    init.windowStates = {{"a", window(0.1, std::nullopt, at(2026, 3, 1))}};
    // The spend was fetched four days after the window was read. The latest reading takes both
    // sources into account, so the fetch time wins.
    init.apiSpendFetchedAt = at(2026, 3, 5);
    EXPECT_EQ(latestReadingDate(Provider(init)), at(2026, 3, 5));
}
