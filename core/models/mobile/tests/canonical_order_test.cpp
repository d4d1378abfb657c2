// Canonical orders the mobile snapshot depends on: the usage-truth providers and
// windows it is projected from, and the snapshot's own windows and providers.
#include <gtest/gtest.h>

#include "core/models/truth/truth_ordering.h"
#include "mobile_test_support.h"

namespace corvane_models::mobile_snapshot_v3 {
namespace {

using namespace testing;

std::vector<std::string> provider_ids(const std::vector<tv::ProviderTruth>& providers) {
    std::vector<std::string> out;
    for (const auto& p : providers) out.push_back(p.stableProviderId());
    return out;
}

// Identifiers compare byte by byte, so uppercase "B" (0x42) sorts ahead of "a" (0x61), and a
// prefix such as "abc" comes before the longer "abcd". A locale-aware or case-blind sort would
// give another order and fail here.
TEST(CanonicalOrder, UsageTruthProvidersAndWindowsByBytes) {
    const std::vector<tv::ProviderTruth> input = {truth_provider("b"), truth_provider("abcd"), truth_provider("B"),
                                                  truth_provider("a"), truth_provider("abc")};
    const auto sorted = tv::canonicalize_providers(input);
    EXPECT_EQ(provider_ids(sorted), (std::vector<std::string>{"B", "a", "abc", "abcd", "b"}));
    EXPECT_EQ(provider_ids(input), (std::vector<std::string>{"b", "abcd", "B", "a", "abc"}));  // untouched

    // Identifiers are texts, not numbers: ...:18000 before ...:3600.
    const auto windows = tv::canonicalize_providers(
        {truth_provider("p", truth_window("p:five_hour:3600", "five_hour", "3600") + "," +
                                 truth_window("p:five_hour:18000", "five_hour", "18000"))});
    // Both identifiers agree up to the second colon, so the next byte decides: '1' is below '3'.
    // The input lists 3600 first, which means an unsorted result would fail as well.
    ASSERT_EQ(windows[0].quotaWindows().size(), 2u);
    EXPECT_EQ(windows[0].quotaWindows()[0].stableWindowID, "p:five_hour:18000");
    EXPECT_EQ(windows[0].quotaWindows()[1].stableWindowID, "p:five_hour:3600");
}

// The sort has to be stable: two providers named "same" tie, and their windows w1 and w2 are the
// sole way to tell them apart. Since "a" moves to index 0, the tied pair lands at 1 and 2 in its
// input order.
TEST(CanonicalOrder, EqualProviderIdentifiersKeepTheirOrder) {
    const auto first = truth_provider("same", truth_window("w1", "daily", "86400"));
    const auto second = truth_provider("same", truth_window("w2", "weekly", "604800"));
    const auto sorted = tv::canonicalize_providers({first, truth_provider("a"), second});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[1].quotaWindows()[0].stableWindowID, "w1");
    EXPECT_EQ(sorted[2].quotaWindows()[0].stableWindowID, "w2");
}

TEST(CanonicalOrder, ProjectionOrdersWindowsAndProvidersWhateverTheProducerOrder) {
    auto env = envelope({truth_provider("z", truth_window("1", "weekly", "604800") + "," +
                                                 truth_window("2", "five_hour", "18000") + "," +
                                                 truth_window("3", "five_hour", "3600")),
                         truth_provider("y")});
    // Each binding ties a usage-truth provider to a catalogue key, here "y" to anthropic-api and
    // "z" to claude-subscription.
    auto s = MobileSnapshotV3::project(env, {{"y", "anthropic-api", {}}, {"z", "claude-subscription", {}}},
                                       ledger_for(env.contentID()), share_all());
    ASSERT_TRUE(s.ok()) << s.error().message();
    ASSERT_EQ(s->providers().size(), 2u);
    EXPECT_EQ(s->providers()[0].providerKey.text(), "anthropic-api");
    std::vector<std::string> ids;
    for (const auto& w : s->providers()[1].windows) ids.push_back(w.stableWindowID);
    // The producer's own names "1", "2" and "3" do not survive; identifiers are rebuilt from
    // provider key, window key and duration, then sorted as text. The weekly window, given first,
    // therefore ends up last.
    EXPECT_EQ(ids, (std::vector<std::string>{"claude-subscription:five_hour:18000", "claude-subscription:five_hour:3600",
                                             "claude-subscription:weekly:604800"}));
}

}  // namespace
}  // namespace corvane_models::mobile_snapshot_v3
