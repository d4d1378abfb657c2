// The insight line: candidates, the text rule and its memo.
#include "shared/overview/OverviewInsight.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A fixed present keeps the results independent of the clock. Every other time in these tests is
// an offset from it in seconds, negative for the past.
const double kInsightNow = 1'775'000'000;
Date insightAt(double offset) { return dateFromSecondsSince1970(kInsightNow + offset); }

// The default length of 18000 seconds is five hours, and it is why expected lines say "Claude 5h"
// and not the window's own label. With the length set to nullopt the label is shown, as in "Claude
// a".
struct InsightWindow {
    std::string label;
    std::optional<double> percent;
    std::optional<double> resetIn;  // seconds from now
    std::optional<std::int64_t> length = 18000;
};

// Windows are stored under their label, so labels within one provider must differ or a later
// window replaces an earlier one.
Provider usageSubscription(const std::string& name, const std::string& slug, const std::vector<InsightWindow>& windows) {
    ProviderInit init;
    init.displayName = name;
    init.slug = slug;
    for (const auto& w : windows) {
        UsageState s(0, insightAt(0), Confidence::official, std::nullopt,
                     w.resetIn ? std::optional<Date>(insightAt(*w.resetIn)) : std::nullopt, w.percent);
        s.limitWindowSeconds = w.length;
        init.windowStates[w.label] = s;
    }
    return Provider(init);
}

// Gives one cap for each window, under the same label, so every window of a test provider can
// become a candidate. The number of windows is therefore also the number of caps worked through.
std::vector<PlanUsageCap> capsOf(const Provider& p) {
    std::vector<PlanUsageCap> caps;
    for (const auto& [label, state] : p.windowStates) caps.push_back({label, UsageLimitKind::messages, 100, 5});
    return caps;
}

std::string line(const std::vector<Provider>& providers) {
    return OverviewInsight::text(providers, capsOf, insightAt(0));
}

TEST(OverviewInsightTest, TextRuleTable) {
    struct Case {
        const char* name;
        std::vector<InsightWindow> windows;
        std::string expected;
    };
    // The reset is announced only when it is under three hours away: 10770 seconds qualify and are
    // rounded up to 3h, while exactly 10800 do not. A window whose reset passed 30 seconds ago
    // still counts by its percentage, but one that passed 61 seconds ago is dropped, even at 95%.
    const std::vector<Case> cases = {
        {"nothing", {}, "You're on track \u2014 nothing resets in the next 3h"},
        // 0.69 with a reset far away (on pace) vs 0.70.
        {"0.70 beats 0.69", {{"a", 0.69, 3600}, {"b", 0.70, 1500}}, "Claude 5h at 70% \u2014 approaching the limit"},
        // 0.50 ahead by 0.25 (elapsed 0.25) scores 0.75 over 0.72 on pace.
        {"ahead beats 0.72", {{"a", 0.50, 13500}, {"b", 0.72, 5400}}, "Claude 5h at 50% \u2014 pace +25% ahead"},
        {"1.3 is 100", {{"a", 1.3, 60}}, "Claude 5h at 100% \u2014 approaching the limit"},
        {"reset 2h59m30s away", {{"a", 0.1, 10770, std::nullopt}}, "You're on track \u2014 next reset in 3h"},
        {"reset exactly 3h away", {{"a", 0.1, 10800, std::nullopt}},
         "You're on track \u2014 nothing resets in the next 3h"},
        {"passed 61 s ago is no candidate", {{"a", 0.95, -61}}, "You're on track \u2014 nothing resets in the next 3h"},
        {"passed 30 s ago counts, its reset not", {{"a", 0.95, -30, std::nullopt}},
         "Claude a at 95% \u2014 approaching the limit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(line({usageSubscription("Claude", "claude-subscription", c.windows)}), c.expected) << c.name;

    // Windows of an API account are not considered, even at 99%. The account is still a connected
    // provider, so the line is the on-track one and not the request to connect.
    ProviderInit api;
    api.kind = ProviderKind::api;
    api.slug = "openai-api";
    api.windowStates["a"] = UsageState(0, insightAt(0), Confidence::official, std::nullopt, std::nullopt, 0.99);
    EXPECT_EQ(line({Provider(api)}), "You're on track \u2014 nothing resets in the next 3h");
}

// Over the budget the header leads with the money: it outranks a window
// that is only getting close and the on-track line, not a window at its limit.
TEST(OverviewInsightTest, OverBudgetOutranksAllButAWindowAtItsLimit) {
    const std::string over = "Over budget by $4.25 \u2014 102% of $170";
    struct Case {
        const char* name;
        std::vector<InsightWindow> windows;
        std::string expected;
    };
    // 95% gives way to the budget line and 100% does not, so the exception is for a window that is
    // used up, not one that is close to it.
    const std::vector<Case> cases = {
        {"on track", {{"a", 0.1, 600}}, over},
        {"approaching", {{"a", 0.95, 600}}, over},
        {"ahead of pace", {{"a", 0.50, 13500}}, over},
        {"at its limit", {{"a", 1.0, 600}}, "Claude 5h at 100% \u2014 approaching the limit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverviewInsight::text({usageSubscription("Claude", "claude-subscription", c.windows)}, capsOf, insightAt(0),
                                        {}, over),
                  c.expected)
            << c.name;
    // The line is part of what the memo remembers.
    const std::vector<Provider> providers = {usageSubscription("Claude", "claude-subscription", {{"a", 0.2, 600}})};
    // Providers and time stay the same through the three calls and only the budget line changes. A
    // memo that left it out of its key would repeat the first answer in the second call, and could
    // keep the budget line in the third.
    OverviewInsightCache cache;
    EXPECT_EQ(cache.text(providers, capsOf, insightAt(0)), "You're on track \u2014 next reset in 10m");
    EXPECT_EQ(cache.text(providers, capsOf, insightAt(0), {}, over), over);
    EXPECT_EQ(cache.text(providers, capsOf, insightAt(0)), "You're on track \u2014 next reset in 10m");
}

// With nothing switched on there is nothing to be "on track" with.
TEST(OverviewInsightTest, NothingTrackedAsksForAConnection) {
    EXPECT_EQ(OverviewInsight::text({}, capsOf, insightAt(0)), "Connect a provider to see its limits and spend.");
    Provider off = usageSubscription("Claude", "claude-subscription", {{"a", 0.2, 600}});
    // A provider that is switched off counts as not connected, even though it still has a window
    // with a reset ten minutes away.
    off.enabled = false;
    EXPECT_EQ(OverviewInsight::text({off}, capsOf, insightAt(0)), "Connect a provider to see its limits and spend.");
}

TEST(OverviewInsightTest, CodexLabelsDoNotRepeatTheName) {
    // Neither window has a length, so the labels come from the window names, which already begin
    // with the provider's. Joined blindly they would read "Codex Codex". The candidates are not
    // sorted by use: Codex at 10% comes before Spark at 80%.
    const auto codex = usageSubscription("Codex", "chatgpt-subscription", {{"Codex Spark", 0.8, 600, std::nullopt}, {"Codex", 0.1, 600, std::nullopt}});
    const auto cs = OverviewInsight::candidates({codex}, capsOf, insightAt(0));
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(cs[0].label, "Codex");
    EXPECT_EQ(cs[1].label, "Codex Spark");
}

TEST(OverviewInsightTest, MemoComputesOnceForEqualInputs) {
    const std::vector<Provider> providers = {usageSubscription("Claude", "claude-subscription", {{"a", 0.2}, {"b", 0.3}})};
    OverviewInsightCache cache;
    int computed = 0;
    // The callback runs for each cap worked through, not for each call. Two windows make two caps,
    // so the first call counts 2 and the repeat adds nothing.
    const auto first = cache.text(providers, capsOf, insightAt(0), [&] { ++computed; });
    EXPECT_EQ(cache.text(providers, capsOf, insightAt(0), [&] { ++computed; }), first);
    EXPECT_EQ(computed, 2);  // once per cap, first call only
    // The time is part of the key, so a minute later both caps are worked through again and the
    // count goes from 2 to 4.
    cache.text(providers, capsOf, insightAt(60), [&] { ++computed; });
    EXPECT_EQ(computed, 4);
}

}  // namespace
}  // namespace corvane
