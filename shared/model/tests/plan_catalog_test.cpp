#include <gtest/gtest.h>

#include "shared/model/PlanCatalog.h"
#include "shared/model/PriceCatalogService.h"
#include "shared/storage/CorvaneStorageContext.h"

using namespace corvane;
using T = SubscriptionPlanTier;
using nlohmann::json;

TEST(PlanTierTest, TwentyFourTiersWithPricesInOrder) {
    const std::pair<const char*, double> expected[] = {
        {"claudeFree", 0},        {"claudePro", 20},         {"claudeMax5x", 100},        {"claudeMax20x", 200},
        {"chatgptFree", 0},       {"chatgptGo", 8},          {"chatgptPlus", 20},         {"chatgptProLite", 0},
        {"chatgptPro100", 100},   {"chatgptPro200", 200},    {"geminiFree", 0},           {"geminiAdvanced", 20},
        {"grokPremium", 8},       {"grokPremiumPlus", 40},   {"grokSuperGrok", 30},       {"deepseekPlus", 10},
        {"copilotIndividual", 10}, {"copilotPro", 39},       {"copilotBusiness", 19},     {"cursorPro", 20},
        {"perplexityPro", 20},    {"mistralLeChatPro", 14.99}, {"microsoftCopilotPro", 20}, {"other", 0},
    };
    const auto& all = plan_tier::allCases();
    ASSERT_EQ(all.size(), 24u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(plan_tier::rawValue(all[i]), expected[i].first);
        EXPECT_EQ(plan_tier::id(all[i]), expected[i].first);
        EXPECT_DOUBLE_EQ(plan_tier::monthlyPriceUSD(all[i]), expected[i].second) << expected[i].first;
        EXPECT_EQ(plan_tier::fromRawValue(expected[i].first), all[i]);
        EXPECT_EQ(plan_tier::fromJson(json(expected[i].first)), all[i]);
    }
    EXPECT_FALSE(plan_tier::fromRawValue("ClaudePro"));
    EXPECT_THROW(plan_tier::fromJson(json("ClaudePro")), DecodingError);
    EXPECT_EQ(plan_tier::displayName(T::chatgptPro100), "ChatGPT Pro $100");
    EXPECT_EQ(plan_tier::vendor(T::microsoftCopilotPro), PlanVendor::google);
    EXPECT_EQ(plan_tier::vendor(T::other), PlanVendor::other);
    EXPECT_EQ(plan_tier::planNote(T::claudeMax5x), "5× Pro pula; limity dynamiczne.");
    EXPECT_FALSE(plan_tier::planNote(T::claudeFree));
}

TEST(PlanTierTest, ParsersFollowTheirTables) {
    struct Case {
        std::optional<T> (*parse)(const std::string&);
        const char* input;
        std::optional<T> expected;
    };
    const Case cases[] = {
        {plan_tier::fromChatGPTWHAM, "PRO", T::chatgptPro200},
        {plan_tier::fromChatGPTWHAM, "PRO_LITE", T::chatgptProLite},
        {plan_tier::fromChatGPTWHAM, "pro_lite", T::chatgptProLite},
        {plan_tier::fromChatGPTWHAM, "ProLite", T::chatgptProLite},
        {plan_tier::fromChatGPTWHAM, "go", T::chatgptGo},
        {plan_tier::fromChatGPTWHAM, "team", std::nullopt},
        {plan_tier::fromClaudeAi, "MAX20X", T::claudeMax20x},
        {plan_tier::fromClaudeAi, "pro", T::claudePro},
        {plan_tier::fromClaudeAi, " pro", std::nullopt},
        {plan_tier::fromGrok, "Premium+", T::grokPremiumPlus},
        {plan_tier::fromGrok, "super_grok", T::grokSuperGrok},
        {plan_tier::fromGrok, "x_premium", T::grokPremium},
        {plan_tier::fromDeepSeek, "DeepSeek_Plus", T::deepseekPlus},
        {plan_tier::fromDeepSeek, "pro", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.parse(c.input), c.expected) << c.input;
}

TEST(PlanTierTest, CapsFollowTheTable) {
    EXPECT_TRUE(plan_tier::limits(T::claudeFree).empty());
    EXPECT_TRUE(plan_tier::limits(T::other).empty());
    EXPECT_EQ(plan_tier::limits(T::chatgptProLite), plan_tier::limits(T::chatgptPlus));
    EXPECT_EQ(plan_tier::limits(T::copilotBusiness), plan_tier::limits(T::copilotIndividual));
    const auto& max20 = plan_tier::limits(T::claudeMax20x);
    ASSERT_EQ(max20.size(), 2u);
    EXPECT_EQ(max20[0], (PlanUsageCap{"5h session", UsageLimitKind::messages, 900, 5, Confidence::estimated,
                                       "20× Pro estimate; covers claude.ai + Claude Code + Desktop."}));
    EXPECT_EQ(max20[1], (PlanUsageCap{"Weekly", UsageLimitKind::messages, 4000, 168, Confidence::estimated,
                                       std::nullopt}));
    EXPECT_EQ(plan_tier::limits(T::perplexityPro).front().confidence, Confidence::official);
    size_t withCaps = 0;
    for (auto t : plan_tier::allCases()) withCaps += !plan_tier::limits(t).empty();
    EXPECT_EQ(withCaps, 20u);
}

TEST(PlanUsageCapTest, RoundTripsWithoutNoteKey) {
    PlanUsageCap cap{"Daily", UsageLimitKind::messages, 200, 24, Confidence::estimated, std::nullopt};
    EXPECT_FALSE(cap.toJson().contains("note"));
    EXPECT_EQ(PlanUsageCap::fromJson(cap.toJson()), cap);
    EXPECT_EQ(plan_vendor::fromRawValue("xai"), PlanVendor::xai);
    EXPECT_FALSE(plan_vendor::fromRawValue("XAI"));
}

TEST(PlanTierTest, ResolvedPriceFallsBackToListPrice) {
    EXPECT_DOUBLE_EQ(plan_tier::resolvedMonthlyPriceUSD(T::claudePro), 20);
}

TEST(PlanTierTest, ResolvedPriceTakesRemotePriceEvenZero) {
    PriceCatalogService::CachedCatalog cached{3, dateNow(), {{"claudePro", 0.0}, {"chatgptPlus", 22.5}}};
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    ASSERT_EQ(defaults.setData(PriceCatalogService::userDefaultsKey, QByteArray::fromStdString(cached.toJson().dump())),
              platform::DefaultsStatus::ok);
    EXPECT_DOUBLE_EQ(plan_tier::resolvedMonthlyPriceUSD(T::claudePro), 0);
    EXPECT_DOUBLE_EQ(plan_tier::resolvedMonthlyPriceUSD(T::chatgptPlus), 22.5);
    EXPECT_DOUBLE_EQ(plan_tier::resolvedMonthlyPriceUSD(T::claudeMax5x), 100);
}
