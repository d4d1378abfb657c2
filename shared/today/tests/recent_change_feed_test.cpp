/*
 * Checks how the feed reduces a list of changes to the newest entry of each window, how snapshot
 * changes become entries, and how an entry's id, delta, hash and equality relate. change() fixes
 * the readings, so tests vary only window, kind, time and provider. windowsOf() flattens a result
 * to "window/kind" strings, so one comparison covers both content and order.
 */
#include <gtest/gtest.h>

#include "shared/today/RecentChangeFeed.h"
#include "today_test_support.h"

using namespace corvane;
using namespace corvane::today_testing;
using ChangeKind = CorvaneChangeEntry::Kind;

namespace {

// The readings 4200 and 4650 give the delta of 450 that IdDeltaAndEquality expects; the reset time
// is left empty.
CorvaneChangeEntry change(std::string window, ChangeKind kind, double observed, std::string provider = "claude-subscription") {
    return {std::move(provider), std::move(window), kind, 4200, 4650, at(observed), std::nullopt};
}

std::vector<std::string> windowsOf(const std::vector<CorvaneChangeEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.stableWindowID + "/" + CorvaneChangeEntry::rawValue(e.kind));
    return out;
}

}  // namespace

// Window a is observed at 100, 300 and 250, so its newest entry is neither first nor last in the
// input. The winners are c at 400, a at 300 and b at 200.
TEST(RecentChangeFeedTest, KeepsEachWindowsNewestEntryNewestFirst) {
    const std::vector<CorvaneChangeEntry> all = {
        change("a", ChangeKind::usageChanged, 100), change("a", ChangeKind::usageChanged, 300), change("b", ChangeKind::usageChanged, 200),
        change("a", ChangeKind::usageChanged, 250),
        // Same instant: the reset wins whichever comes first.
        change("c", ChangeKind::usageChanged, 400), change("c", ChangeKind::reset, 400),
    };
    EXPECT_EQ(windowsOf(RecentlyChangedFeed::entries(all, RecentlyChangedFeed::defaultLimit)),
              (std::vector<std::string>{"c/reset", "a/usageChanged", "b/usageChanged"}));
    // Zero or a negative limit means no entries, not an unlimited list.
    EXPECT_TRUE(RecentlyChangedFeed::entries(all, 0).empty());
    EXPECT_TRUE(RecentlyChangedFeed::entries(all, -1).empty());

    // The same window of two providers is two windows.
    EXPECT_EQ(RecentlyChangedFeed::entries({change("a", ChangeKind::reset, 1, "p"), change("a", ChangeKind::reset, 1, "q")}, 6).size(), 2u);
}

TEST(RecentChangeFeedTest, SevenWindowsWithLimitSixGiveTheSixNewest) {
    std::vector<CorvaneChangeEntry> all;
    // Oldest first, at 100 to 106. Cutting the input to six before sorting would lose w6, the
    // newest; the right result loses w0.
    for (int i = 0; i < 7; ++i) all.push_back(change("w" + std::to_string(i), ChangeKind::usageChanged, 100 + i));
    EXPECT_EQ(windowsOf(RecentlyChangedFeed::entries(all, 6)),
              (std::vector<std::string>{"w6/usageChanged", "w5/usageChanged", "w4/usageChanged", "w3/usageChanged",
                                        "w2/usageChanged", "w1/usageChanged"}));
}

// A kind in other capitals or with an underscore is dropped, not mapped to a default: four changes
// go in, two come out in input order.
TEST(RecentChangeFeedTest, ConversionKeepsOnlyTheTwoKindsExactly) {
    auto snapshotChange = [](std::string kind) {
        return MobilePresentationSnapshot::Change{"p", "p:five_hour:18000", std::move(kind), std::nullopt, 5000,
                                                  at(10), at(20)};
    };
    const auto entries = RecentlyChangedFeed::changeEntries(
        {snapshotChange("usageChanged"), snapshotChange("UsageChanged"), snapshotChange("usage_changed"),
         snapshotChange("reset")});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (CorvaneChangeEntry{"p", "p:five_hour:18000", ChangeKind::usageChanged, std::nullopt, 5000, at(10), at(20)}));
    EXPECT_EQ(entries[1].kind, ChangeKind::reset);
}

TEST(RecentChangeFeedTest, IdDeltaAndEquality) {
    auto e = change("p:five_hour:18000", ChangeKind::usageChanged, 1'775'036'400);
    EXPECT_EQ(e.deltaBasisPoints(), 450);
    // The id joins provider, window, kind and observation time with bars; a whole second still
    // ends in ".0".
    EXPECT_EQ(e.id(), "claude-subscription|p:five_hour:18000|usageChanged|1775036400.0");
    e.observedAt = at(1'775'036'400.25);
    EXPECT_EQ(e.id(), "claude-subscription|p:five_hour:18000|usageChanged|1775036400.25");
    // Large and tiny times stay in fixed notation.
    e.observedAt = at(1e11);
    EXPECT_EQ(e.id(), "claude-subscription|p:five_hour:18000|usageChanged|100000000000.0");
    e.observedAt = at(0.001);
    EXPECT_EQ(e.id(), "claude-subscription|p:five_hour:18000|usageChanged|0.001");

    auto previousUnknown = e;
    previousUnknown.previousBasisPoints.reset();
    // The delta needs both readings; an unknown previous one is not counted as zero.
    EXPECT_EQ(previousUnknown.deltaBasisPoints(), std::nullopt);

    auto otherReset = e;
    otherReset.resetAt = at(5);
    // The reset time counts for equality and hash but not for the id, so two entries with one id
    // can still differ in content.
    EXPECT_NE(otherReset, e);
    EXPECT_NE(otherReset.hash(), e.hash());
    EXPECT_EQ(otherReset.id(), e.id());
}
