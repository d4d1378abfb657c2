#include <gtest/gtest.h>

#include <set>

#include "shared/model/ProviderCatalog.h"

using namespace corvane;

TEST(ProviderCatalogTest, RowsKindsAndIds) {
    auto first = ProviderCatalog::seedV2();
    auto second = ProviderCatalog::seedV2();
    ASSERT_EQ(first.size(), 29u);
    ASSERT_EQ(second.size(), 29u);
    std::set<std::string> slugs;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].kind, i < 15 ? ProviderKind::subscription : ProviderKind::api) << first[i].slug;
        EXPECT_NE(first[i].id(), second[i].id());
        auto a = first[i].toJson(), b = second[i].toJson();
        a.erase("id");
        b.erase("id");
        EXPECT_EQ(a, b);
        slugs.insert(first[i].slug);
        EXPECT_EQ(first[i].priceCurrency, "USD");
        EXPECT_TRUE(first[i].windowStates.empty());
        ASSERT_TRUE(first[i].brandHex);
        EXPECT_EQ(first[i].brandHex->size(), 6u);
        ASSERT_TRUE(first[i].marketingUrl);
        EXPECT_EQ(first[i].marketingUrl->rfind("https://", 0), 0u);
        // Rows survive the state file unchanged.
        EXPECT_EQ(Provider::fromJson(first[i].toJson()), first[i]) << first[i].slug;
    }
    EXPECT_EQ(slugs.size(), 29u);
}

TEST(ProviderCatalogTest, EveryRowIsAnOfferAndTheConnectorSets) {
    // Nothing the person has not taken up is switched on: the rows with a
    // connector wait for their connection, the others are simply off.
    std::set<std::string> awaiting, notBeta, connectors;
    for (const auto& p : ProviderCatalog::seedV2()) {
        EXPECT_FALSE(p.enabled) << p.slug;
        EXPECT_TRUE(p.catalogueOffer) << p.slug;
        if (p.awaitsConnection()) awaiting.insert(p.slug);
        if (!p.isBeta) notBeta.insert(p.slug);
        if (p.hasUsageConnector()) connectors.insert(p.slug);
        EXPECT_EQ(p.isBeta, p.betaReason.has_value()) << p.slug;
    }
    EXPECT_EQ(awaiting, connectors);
    EXPECT_EQ(notBeta, connectors);
    EXPECT_EQ(connectors.size(), 5u);
    EXPECT_TRUE(connectors.count("openrouter-api"));
}

TEST(ProviderCatalogTest, PricesTiersAndLimits) {
    auto rows = ProviderCatalog::seedV2();
    const auto& chatgpt = rows[1];
    EXPECT_EQ(chatgpt.slug, "chatgpt-subscription");
    EXPECT_EQ(chatgpt.displayName, "OpenAI");
    EXPECT_EQ(chatgpt.monthlyPriceUSD, 0.0);
    EXPECT_EQ(chatgpt.monthlyPriceSource, MonthlyPriceSource::unknown);
    EXPECT_EQ(chatgpt.planTier, SubscriptionPlanTier::chatgptProLite);
    for (size_t i = 0; i < 15; ++i) {
        if (i == 1) continue;
        EXPECT_GT(rows[i].monthlyPriceUSD.value_or(0), 0) << rows[i].slug;
        EXPECT_EQ(rows[i].monthlyPriceSource, MonthlyPriceSource::catalogEstimate) << rows[i].slug;
        EXPECT_EQ(rows[i].planTier.has_value(), i < 10) << rows[i].slug;
        EXPECT_EQ(rows[i].usageLimit.has_value(), i < 10) << rows[i].slug;
    }
    EXPECT_EQ(rows[0].usageLimit, (UsageLimit{UsageLimitKind::messages, 900, 5,
                                              "20× Pro estimate; covers claude.ai + Claude Code + Desktop."}));
    EXPECT_EQ(rows[3].usageLimit->windowHours, 720);
    EXPECT_FALSE(rows[5].usageLimit->note);
    EXPECT_DOUBLE_EQ(*rows[5].monthlyPriceUSD, 14.99);
    for (size_t i = 15; i < 29; ++i) {
        EXPECT_FALSE(rows[i].monthlyPriceUSD) << rows[i].slug;
        EXPECT_TRUE(rows[i].vaultKey) << rows[i].slug;
        EXPECT_EQ(rows[i].costPerMillionInputUSD.has_value(), i < 18) << rows[i].slug;
    }
    EXPECT_EQ(rows[17].costPerMillionInputUSD, 0.075);
    EXPECT_EQ(rows[16].vaultKey, "anthropic_admin_api_key");
}

TEST(ProviderCatalogTest, UsageConnectorLooksOnlyAtTheExactSlug) {
    auto p = ProviderCatalog::seedV2()[0];
    EXPECT_TRUE(p.hasUsageConnector());
    p.enabled = false;
    p.isBeta = true;
    EXPECT_TRUE(p.hasUsageConnector());
    for (const char* slug : {"Claude-subscription", " claude-subscription", "openai-api ", "openai"}) {
        p.slug = slug;
        EXPECT_FALSE(p.hasUsageConnector()) << slug;
    }
}
