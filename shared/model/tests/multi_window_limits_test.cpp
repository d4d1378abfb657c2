#include <gtest/gtest.h>

#include "shared/model/Provider.h"

using namespace corvane;

namespace {
UsageState reading(std::optional<double> direct = std::nullopt, Confidence c = Confidence::official) {
    return UsageState(10, *parseIsoDate("2026-01-01T00:00:00Z"), c, std::string("src"), std::nullopt, direct);
}
Provider limitedSubscription(std::optional<SubscriptionPlanTier> tier, std::optional<UsageLimit> limit = std::nullopt) {
    ProviderInit in;
    in.slug = "claude-subscription";
    in.planTier = tier;
    in.usageLimit = limit;
    in.note = "n";
    Provider p(in);
    p.usageLimit = limit;  // no limit taken from the tier
    return p;
}
}  // namespace

TEST(WindowHoursTest, FirstFragmentDecides) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"weekly", 168}, {"session", 5}, {"five_hour", 0}, {"seven_day", 24}, {"limit_15h", 5},
        {"7D", 168},     {"24h", 24},    {"3h_instant", 3}, {"monthly", 0},
    };
    for (const auto& [key, hours] : cases) EXPECT_EQ(windowHoursForKey(key), hours) << key;
}

TEST(MultiWindowLimitsTest, ApiAccountUsesItsFixedLimit) {
    ProviderInit in;
    in.kind = ProviderKind::api;
    in.slug = "openai-api";
    Provider api(in);
    EXPECT_TRUE(api.multiWindowLimits().empty());
    api.usageLimit = UsageLimit{UsageLimitKind::messages, 1000, 5, std::string("n")};
    auto list = api.multiWindowLimits();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (PlanUsageCap{"5h", UsageLimitKind::messages, 1000, 5, Confidence::estimated, "n"}));
}

TEST(MultiWindowLimitsTest, SubscriptionWindowsSortedWithTierCaps) {
    auto p = limitedSubscription(SubscriptionPlanTier::claudePro);
    p.windowStates.emplace("weekly", reading());
    p.windowStates.emplace("five_hour", reading(std::nullopt, Confidence::imported));
    p.windowStates.emplace("session", reading(0.3));
    auto list = p.multiWindowLimits();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].label, "five_hour");
    EXPECT_EQ(list[0].windowHours, 0);
    EXPECT_EQ(list[0].limit, 100);  // no cap for 0 hours
    EXPECT_EQ(list[0].confidence, Confidence::imported);
    EXPECT_EQ(list[1].label, "session");
    EXPECT_EQ(list[1].limit, 100);  // direct percent wins over the 45-message cap
    EXPECT_EQ(list[2].label, "weekly");
    EXPECT_EQ(list[2].limit, 200);
    EXPECT_EQ(list[2].windowHours, 168);
    EXPECT_EQ(list[2].note, "src");

    auto bare = limitedSubscription(std::nullopt);
    bare.windowStates.emplace("weekly", reading());
    EXPECT_EQ(bare.multiWindowLimits()[0].limit, 100);
    EXPECT_EQ(bare.multiWindowLimits()[0].kind, UsageLimitKind::messages);

    auto fixed = limitedSubscription(std::nullopt, UsageLimit{UsageLimitKind::tokens, 777, 168, std::nullopt});
    fixed.windowStates.emplace("weekly", reading());
    EXPECT_EQ(fixed.multiWindowLimits()[0].limit, 777);
    EXPECT_EQ(fixed.multiWindowLimits()[0].kind, UsageLimitKind::tokens);
}

TEST(MultiWindowLimitsTest, CacheRecomputesOnlyWhenTheRecordChanges) {
    auto& cache = ProviderMultiWindowLimitsCache::shared();
    auto p = limitedSubscription(SubscriptionPlanTier::claudePro);
    p.windowStates.emplace("weekly", reading());
    auto start = cache.computations();
    p.multiWindowLimits();
    p.multiWindowLimits();
    EXPECT_EQ(cache.computations(), start + 1);
    p.note = "changed";
    p.multiWindowLimits();
    EXPECT_EQ(cache.computations(), start + 2);

    auto twin = p;  // same id, different record
    twin.windowStates.clear();
    EXPECT_TRUE(twin.multiWindowLimits().empty());
    EXPECT_EQ(p.multiWindowLimits().size(), 1u);
    EXPECT_EQ(cache.computations(), start + 4);
}
