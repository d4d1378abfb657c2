// The subscription header's feeds and price buttons, the stale rule and the
// API account texts.
#include "shared/overview/OverviewSpendTexts.h"
#include "shared/providers/ProviderRowModel.h"
#include "testing/english_locale.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
namespace T = OverviewSpendTexts;

Provider make(ProviderInit init) { return Provider(std::move(init)); }

// An empty price means that no price is known, and the source says how far a given price can be
// relied on. The kind is left at the default of ProviderInit.
Provider pricedSubscription(std::string slug, std::optional<double> price, MonthlyPriceSource source) {
    ProviderInit i;
    i.slug = std::move(slug);
    // Copied from i.slug and not from the parameter, which has just been moved from.
    i.displayName = i.slug;
    i.monthlyPriceUSD = price;
    i.monthlyPriceSource = source;
    return make(i);
}

// An empty vault means the provider has no keyring slot at all, which is a different case from a
// slot with no key stored in it.
Provider keyedApi(std::string slug, std::optional<std::string> vault) {
    ProviderInit i;
    i.kind = ProviderKind::api;
    i.slug = std::move(slug);
    i.displayName = i.slug;
    i.vaultKey = std::move(vault);
    return make(i);
}

TEST(OverviewSpendTextsTest, StatusFeedsAreUniqueAndSorted) {
    // Four providers give two feeds: the Anthropic and claude slugs share one, codex gives OpenAI
    // and gemini gives none. Codex is passed first but its feed comes second, so the result does
    // not follow the input, and the capital A shows that case doesn't matter.
    const auto codex = pricedSubscription("codex-subscription", 20, MonthlyPriceSource::fetched);
    const auto anthropic = pricedSubscription("Anthropic-max", 20, MonthlyPriceSource::fetched);
    const auto claude = pricedSubscription("claude-pro", 20, MonthlyPriceSource::fetched);
    const auto gemini = pricedSubscription("gemini-advanced", 20, MonthlyPriceSource::fetched);
    EXPECT_EQ(T::statusFeeds({&codex, &anthropic, &claude, &gemini}),
              (std::vector{ProviderStatusFeed::anthropic, ProviderStatusFeed::openAI}));
    EXPECT_TRUE(T::statusFeeds({&gemini}).empty());
}

TEST(OverviewSpendTextsTest, SpendSummaryAndPriceButtons) {
    // The totals below are compared as formatted text, so the locale is held at English for the
    // whole test.
    const testing::ScopedEnglishLocale english;
    const std::vector unknown{pricedSubscription("claude-pro", std::nullopt, MonthlyPriceSource::unknown)};
    // With no known price there is no total to show. The flag then decides between no summary at
    // all (true) and one that holds just the button for setting prices (false).
    EXPECT_FALSE(T::subscriptionSpendSummary(unknown, true, "USD"));
    const auto onlyButton = T::subscriptionSpendSummary(unknown, false, "USD");
    ASSERT_TRUE(onlyButton);
    EXPECT_TRUE(onlyButton->setPricesOnly);
    // The result points at the element inside the vector that was passed, not at a copy, so it is
    // valid only as long as that vector.
    EXPECT_EQ(T::firstProviderNeedingPrice(unknown), &unknown[0]);

    // One fetched and one estimated price add up to 40. The single estimate is enough to put the
    // approximation sign before the total and show the estimate button, and it is the second
    // provider that needs a price, as the first is already settled.
    const std::vector estimated{pricedSubscription("claude-pro", 20, MonthlyPriceSource::fetched),
                                pricedSubscription("codex-plus", 20, MonthlyPriceSource::catalogEstimate)};
    const auto est = T::subscriptionSpendSummary(estimated, false, "USD");
    ASSERT_TRUE(est);
    EXPECT_FALSE(est->setPricesOnly);
    EXPECT_EQ(est->total, QStringLiteral("\u2248 $40 / mo"));
    EXPECT_TRUE(est->showsEstimateButton);
    EXPECT_EQ(T::firstProviderNeedingPrice(estimated), &estimated[1]);

    // A zero price never counts as confirmed, so a zero total with nothing to confirm has no subscription.
    const std::vector<Provider> confirmed{keyedApi("openai-api", std::string("k"))};
    const auto zero = T::subscriptionSpendSummary(confirmed, false, "USD");
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->total, QStringLiteral("$0 / mo"));
    EXPECT_FALSE(zero->showsEstimateButton);
    // An API provider is not asked for a monthly price, so there is nobody to point at and the
    // result is null.
    EXPECT_EQ(T::firstProviderNeedingPrice(confirmed), nullptr);
}

TEST(OverviewSpendTextsTest, StaleRuleNeedsClockAndOthersAhead) {
    // An arbitrary fixed moment; only the distances from it matter.
    const Date ten = Date{} + 1'000'000h;
    auto readAt = [](std::string slug, Date at) {
        ProviderInit i;
        i.slug = std::move(slug);
        i.displayName = i.slug;
        i.windowStates["5h"] = UsageState(1, at, Confidence::official);
        return Provider(i);
    };
    // At the time of the check the first reading is 2700 s old and the second is 2400 s ahead of
    // it. Both exceed 1800 s, so the first is stale at an interval of 5; at 15 the threshold is
    // 2700 s, which the 2400 s lead does not reach.
    const std::vector all{readAt("claude-pro", ten), readAt("codex-plus", ten + 40min)};
    const Date at = ten + 45min;
    EXPECT_TRUE(T::isSubscriptionStale(all[0], all, at, 5));    // T = 1800 s
    EXPECT_FALSE(T::isSubscriptionStale(all[0], all, at, 15));  // T = 2700 s
    EXPECT_FALSE(T::isSubscriptionStale(all[1], all, at, 5));   // the newest
    // A provider that was never read has no old reading to warn about, so it is not stale.
    const auto never = pricedSubscription("gemini", 20, MonthlyPriceSource::fetched);
    EXPECT_FALSE(T::isSubscriptionStale(never, all, at, 5));
    // A negative interval gives the same 1800 s as an interval of 5, so the threshold does not
    // fall along with it.
    EXPECT_DOUBLE_EQ(T::staleThreshold(-3), 1800);
}

TEST(OverviewSpendTextsTest, SampleDataNoteMatchesTrimmedAnyCase) {
    // Blanks and line ends around the note are ignored, but the rest must be the whole phrase:
    // further words make it a real note, and a missing note is no match.
    EXPECT_TRUE(T::isSampleDataNote(std::string("  Sample data \n")));
    EXPECT_FALSE(T::isSampleDataNote(std::string("Sample data from plan")));
    EXPECT_FALSE(T::isSampleDataNote(std::nullopt));
}

// The API card says of a stored error what the Providers row says of it.
TEST(OverviewSpendTextsTest, ErrorWordingIsTheProvidersRows) {
    // The expected text comes from the Providers row itself, so the two places can't drift apart.
    // The inputs mix bare codes, codes inside a sentence, two codes in one text and wording that
    // holds no code.
    for (const std::string in : {"HTTP 401 Unauthorized", "Auth Expired", "got 403 after 429", "429 too many",
                                 "provider unavailable", "provider error: HTTP 302 Found", "Something Odd",
                                 "OpenRouter account-lifetime usage: $1.00. Monthly spend is not exposed by this endpoint."})
        EXPECT_EQ(T::apiSpendErrorText(in), provider_row::errorText(QString::fromStdString(in))) << in;
}

TEST(OverviewSpendTextsTest, KeyStatusAndButtons) {
    // The provider's own slot is openai_admin_api_key, which the map lacks. The entry for
    // openai_api_key still counts as a stored key for this slug, so the key buttons stay away.
    const auto openai = keyedApi("openai-api", std::string("openai_admin_api_key"));
    const std::map<std::string, bool> fallback{{"openai_api_key", true}};
    EXPECT_EQ(T::apiKeyStatusText(openai, fallback), "API key in the keyring. Press Refresh to update.");
    EXPECT_FALSE(T::showsKeyButtons(openai, fallback));
    EXPECT_EQ(T::apiKeyStatusText(openai, {}),
              "No API key stored \u2014 open Providers, pick this row and choose Sign in or Paste key.");
    EXPECT_TRUE(T::showsKeyButtons(openai, {}));
    // The fallback account serves the one slug only.
    EXPECT_FALSE(T::hasStoredApiKey(keyedApi("mistral-api", std::string("mistral_api_key")), fallback));
    // Without a slot there is nowhere to store a key, so the text says that instead of asking for
    // one.
    EXPECT_EQ(T::apiKeyStatusText(keyedApi("x-api", std::nullopt), {}), "Provider has no keyring slot defined.");

    ProviderInit soon;
    soon.kind = ProviderKind::api;
    soon.slug = "soon-api";
    soon.vaultKey = "soon_api_key";
    // The slot is named and empty, yet the text speaks of the missing connector and no key buttons
    // appear: a key would be of no use here.
    soon.betaReason = ProviderBetaReason::noConnectorYet;
    const Provider comingSoon(soon);
    EXPECT_EQ(T::apiKeyStatusText(comingSoon, {}), "Connector coming soon \u2014 no usage data in this build.");
    EXPECT_FALSE(T::showsKeyButtons(comingSoon, {}));
}

TEST(OverviewSpendTextsTest, NoKeysNoticeGoneWithOneError) {
    // This provider has neither spend nor an error, which alone brings up the notice. Adding one
    // provider with a stored error is enough to take it away, since that error has something more
    // exact to say.
    const auto a = keyedApi("openai-api", std::string("k"));
    auto init = ProviderInit{};
    init.kind = ProviderKind::api;
    init.slug = "anthropic-api";
    init.apiSpendError = "401";
    const Provider failing(init);
    EXPECT_TRUE(T::showsNoKeysNotice({&a}));
    EXPECT_FALSE(T::showsNoKeysNotice({&a, &failing}));
}

}  // namespace
}  // namespace corvane
