/*
 * Checks how a Provider settles its tier, price, price source and currency, first when built from
 * JSON or a ProviderInit and then as later calls change them. Decoding tests usually start from
 * minimal(), patch some keys and compare the result or the error path; the others build an object
 * through subscription() or a ProviderInit and call its methods in turn. No state is shared
 * between tests. Within a test the order of calls matters, because the price source left by one
 * call decides whether the next may replace the price. Window readings, equality, hashing and a
 * full JSON round trip are covered at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "shared/model/Provider.h"

using namespace corvane;
using nlohmann::json;
using T = SubscriptionPlanTier;
using S = MonthlyPriceSource;

namespace {

// Dereferences the parsed result without a check, so pass only literals that are known to parse.
Date isoDate(const char* iso) { return *parseIsoDate(iso); }

// Holds just the identity, kind and names, so any other value seen after decoding is a default or
// comes from the test's own patch. The id is in upper case, the form toJson writes, which lets a
// test compare the two directly.
json minimal(const char* kind = "subscription") {
    return json{{"id", "5B1F3E0C-7A4D-4E2B-9C61-0D8E2F4A6B13"}, {"kind", kind}, {"displayName", "X"}, {"slug", "x"}};
}

// Passes the tier as planTier and not as a manual override. The price therefore starts as a
// catalogue estimate, and a detected tier may still replace it. The kind is left at the
// ProviderInit default, which the price tests rely on being a subscription.
Provider subscription(std::optional<T> tier = std::nullopt) {
    ProviderInit in;
    in.displayName = "Claude";
    in.slug = "claude-subscription";
    in.planTier = tier;
    return Provider(std::move(in));
}

}  // namespace

TEST(ProviderDecodingTest, MinimalObjectTakesEveryDefaultAndRoundTrips) {
    auto p = Provider::fromJson(minimal());
    EXPECT_EQ(p.priceCurrency, "USD");
    EXPECT_TRUE(p.enabled);
    EXPECT_TRUE(p.windowStates.empty());
    EXPECT_FALSE(p.isBeta);
    // A subscription without a price decodes to the number 0 with source unknown, not to an absent
    // price; an api provider keeps the absence.
    EXPECT_EQ(p.monthlyPriceUSD, 0.0);
    EXPECT_EQ(p.monthlyPriceSource, S::unknown);
    // The loop runs over pointers to optionals, so the check below asks whether a value is absent,
    // not whether a string is empty.
    for (auto* field : {&p.vaultKey, &p.note, &p.brandHex, &p.marketingUrl, &p.apiSpendError, &p.claudeAiUsageError,
                        &p.chatgptUsageError})
        EXPECT_FALSE(*field);
    EXPECT_FALSE(p.usageLimit || p.usageState || p.planTier || p.manualPlanTierOverride || p.extraUsage ||
                 p.quotaWallet || p.apiSpendMTD || p.apiSpendFetchedAt || p.betaReason || p.costPerMillionInputUSD);

    json written = p.toJson();
    EXPECT_EQ(written["id"], "5B1F3E0C-7A4D-4E2B-9C61-0D8E2F4A6B13");
    EXPECT_EQ(written["windowStates"], json::object());
    // Goes through text and not just the value tree, so a value that changes its JSON form when
    // dumped and parsed would break the equality.
    EXPECT_EQ(Provider::fromJson(json::parse(written.dump())), p);
    EXPECT_EQ(Provider::fromJson(written).hash(), p.hash());

    auto lower = minimal();
    // Letter case in the id carries no meaning: both spellings must decode to the same id.
    lower["id"] = "5b1f3e0c-7a4d-4e2b-9c61-0d8e2f4a6b13";
    EXPECT_EQ(Provider::fromJson(lower).id(), p.id());
}

TEST(ProviderDecodingTest, PriceSourceInference) {
    struct Case {
        json patch;
        double price;
        S source;
    };
    // Without a source, a price of 20 counts as a catalogue estimate and a price of 0 as unknown;
    // an explicit unknown source discards the 20. With an override, the tier's price wins over a
    // given 7 unless the source says userConfirmed. A free tier turns that 7 into 0 and unknown.
    const Case cases[] = {
        {{{"monthlyPriceUSD", 20}}, 20, S::catalogEstimate},
        {{{"monthlyPriceUSD", 0}}, 0, S::unknown},
        {{{"monthlyPriceUSD", 20}, {"monthlyPriceSource", "unknown"}}, 0, S::unknown},
        {{{"manualPlanTierOverride", "claudePro"}}, 20, S::userConfirmed},
        {{{"manualPlanTierOverride", "claudePro"}, {"monthlyPriceUSD", 7}, {"monthlyPriceSource", "catalogEstimate"}},
         20,
         S::catalogEstimate},
        {{{"manualPlanTierOverride", "claudePro"}, {"monthlyPriceUSD", 7}, {"monthlyPriceSource", "userConfirmed"}},
         7,
         S::userConfirmed},
        {{{"manualPlanTierOverride", "claudeFree"}, {"monthlyPriceUSD", 7}}, 0, S::unknown},
    };
    for (const auto& c : cases) {
        // Built afresh for each case, because update() changes the object in place and keys from
        // one case would otherwise leak into the next.
        json body = minimal();
        body.update(c.patch);
        auto p = Provider::fromJson(body);
        EXPECT_EQ(p.monthlyPriceUSD, c.price) << c.patch.dump();
        EXPECT_EQ(p.monthlyPriceSource, c.source) << c.patch.dump();
        // None of these patches has a planTier key, so the tier must have been filled in from the
        // override.
        if (c.patch.contains("manualPlanTierOverride")) {
            EXPECT_EQ(p.planTier, p.manualPlanTierOverride);
        }
    }
    auto api = Provider::fromJson(minimal("api"));
    EXPECT_FALSE(api.monthlyPriceUSD);
    EXPECT_EQ(api.monthlyPriceSource, S::unknown);
    // Normalising must leave an api provider's missing price missing and not turn it into the 0
    // that a subscription gets.
    api.normalizeSubscriptionPrice();
    EXPECT_FALSE(api.monthlyPriceUSD);
}

TEST(ProviderDecodingTest, FailuresNameTheKey) {
    struct Case {
        json patch;
        std::vector<std::string> remove;
        const char* path;
    };
    // Each row puts a single defect into an otherwise valid object, so the reported path can only
    // come from that defect. Nested keys are joined with dots, and map keys count as path parts,
    // as in windowStates.weekly.lastReadAt. Tier names are matched with their letter case, so
    // ClaudePro is refused.
    const Case cases[] = {
        {json::object(), {"slug"}, "slug"},
        {{{"kind", "team"}}, {}, "kind"},
        {{{"betaReason", "beta"}}, {}, "betaReason"},
        {{{"planTier", "ClaudePro"}}, {}, "planTier"},
        {{{"monthlyPriceSource", "guess"}}, {}, "monthlyPriceSource"},
        {{{"enabled", "yes"}}, {}, "enabled"},
        {{{"id", "nope"}}, {}, "id"},
        {{{"usageLimit", {{"kind", "x"}, {"limit", 1}, {"windowHours", 1}}}}, {}, "usageLimit.kind"},
        {{{"windowStates", {{"weekly", {{"current", 1}}}}}}, {}, "windowStates.weekly.lastReadAt"},
        {{{"quotaWallet", {{"resets", json::array()}}}}, {}, "quotaWallet.resetDetailsKnown"},
    };
    for (const auto& c : cases) {
        json body = minimal();
        body.update(c.patch);
        for (const auto& k : c.remove) body.erase(k);
        try {
            Provider::fromJson(body);
            // Reached only if decoding succeeded. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << body.dump();
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.path(), c.path) << body.dump() << " -> " << e.what();
        }
    }
    // A missing betaReason is accepted and stays empty, whereas an unknown one in the table above
    // is an error.
    auto noReason = Provider::fromJson(minimal());
    EXPECT_FALSE(noReason.betaReason);
    EXPECT_THROW(Provider::fromJson(json::array()), DecodingError);
}

TEST(ProviderDecodingTest, NonFiniteAmountsAreRefusedOnRead) {
    // An api provider is used because a subscription would replace a refused price with 0 and hide
    // that it was read as absent.
    json body = minimal("api");
    body["apiSpendMTD"] = INFINITY;  // only a value tree built in memory can hold one
    body["costPerMillionInputUSD"] = 3;
    body["monthlyPriceUSD"] = NAN;
    auto p = Provider::fromJson(body);
    EXPECT_FALSE(p.monthlyPriceUSD);
    EXPECT_FALSE(p.apiSpendMTD);
    // One bad amount does not affect its neighbours: the finite 3 is still read, and decoding as a
    // whole does not throw.
    EXPECT_EQ(p.costPerMillionInputUSD, 3.0);
}

TEST(ProviderInitTest, NormalisesNameCurrencyAndPrice) {
    ProviderInit in;
    in.slug = "chatgpt-subscription";
    in.displayName = "ChatGPT Subscription";
    in.priceCurrency = " eur\n";
    // Copies the init instead of moving it, since the same object is altered and reused below.
    Provider p(in);
    EXPECT_EQ(p.displayName, "OpenAI");
    EXPECT_EQ(p.priceCurrency, "EUR");
    EXPECT_EQ(p.monthlyPriceUSD, 0.0);
    EXPECT_EQ(p.monthlyPriceSource, S::unknown);

    // The display name is replaced only in combination with its slug; under another slug the same
    // name is kept.
    in.slug = "other";
    EXPECT_EQ(Provider(in).displayName, "ChatGPT Subscription");
    in.priceCurrency = "";
    EXPECT_EQ(Provider(in).priceCurrency, "USD");

    // Decoding has to apply the same renaming as the constructor, or a stored record would show a
    // different name from a new one.
    json body = minimal();
    body["slug"] = "chatgpt-subscription";
    body["displayName"] = "ChatGPT Subscription";
    EXPECT_EQ(Provider::fromJson(body).displayName, "OpenAI");
}

TEST(ProviderInitTest, TakesPriceNoteAndLimitFromTier) {
    auto p = subscription(T::claudePro);
    EXPECT_EQ(p.monthlyPriceUSD, 20.0);
    EXPECT_EQ(p.monthlyPriceSource, S::catalogEstimate);
    EXPECT_EQ(p.note, plan_tier::planNote(T::claudePro));
    // Stops the test here if the limit is missing, as the next lines dereference it.
    ASSERT_TRUE(p.usageLimit);
    EXPECT_EQ(p.usageLimit->limit, 45);
    EXPECT_EQ(p.usageLimit->windowHours, 5);

    ProviderInit in;
    in.slug = "c";
    in.planTier = T::claudeFree;
    // When both tiers are given the override wins, so the price is 100 and not the free tier's 0.
    // Here the constructor marks the price userConfirmed, while applyManualPlanTierOverride on an
    // existing provider leaves it a catalogue estimate.
    in.manualPlanTierOverride = T::claudeMax5x;
    Provider overridden(in);
    EXPECT_EQ(overridden.planTier, T::claudeMax5x);
    EXPECT_EQ(overridden.monthlyPriceSource, S::userConfirmed);
    EXPECT_EQ(overridden.monthlyPriceUSD, 100.0);

    ProviderInit nonFinite;
    nonFinite.slug = "c";
    nonFinite.monthlyPriceUSD = NAN;
    nonFinite.planTier = T::claudePro;
    EXPECT_EQ(Provider(nonFinite).monthlyPriceUSD, 20.0);  // as if no price was given
}

TEST(ProviderPlanTierTest, DetectedTierNeverOverridesManualChoice) {
    auto p = subscription(T::claudePro);
    p.applyManualPlanTierOverride(T::claudeMax20x);
    EXPECT_EQ(p.planTier, T::claudeMax20x);
    EXPECT_EQ(p.monthlyPriceUSD, 200.0);
    // The tier's price is still the catalogue's: a later pick or a new
    // catalogue price replaces it.
    EXPECT_EQ(p.monthlyPriceSource, S::catalogEstimate);
    // Leaves the amount at 200 but changes its source to userConfirmed. That is what keeps the 200
    // at the end of this test, when detection moves the tier to one with a list price of 20.
    p.setUserConfirmedMonthlyPriceUSD(200);

    // Ignored entirely while a manual choice is set: neither tier nor price moves.
    p.applyDetectedPlanTier(T::claudeFree);
    EXPECT_EQ(p.planTier, T::claudeMax20x);
    EXPECT_EQ(p.monthlyPriceUSD, 200.0);

    // Clearing the choice keeps tier and price; detection then applies again.
    p.applyManualPlanTierOverride(std::nullopt);
    EXPECT_EQ(p.planTier, T::claudeMax20x);
    EXPECT_EQ(p.monthlyPriceUSD, 200.0);
    p.applyDetectedPlanTier(T::claudePro);
    EXPECT_EQ(p.planTier, T::claudePro);
    EXPECT_EQ(p.monthlyPriceUSD, 200.0);  // the user-confirmed price stays
}

// A chosen tier is applied again at every refresh: a price the person typed
// is never replaced by it, whatever the tier; a catalogue or unknown price
// follows each tier chosen.
TEST(ProviderPlanTierTest, ChosenTierNeverReplacesATypedPrice) {
    // An empty tierFirst means that no tier was chosen by hand before the price was typed;
    // tierThen is the one chosen afterwards.
    struct Case {
        const char* name;
        std::optional<T> tierFirst;
        T tierThen;
    };
    for (const Case& c : {Case{"typed before any tier", std::nullopt, T::claudeMax5x},
                          Case{"typed after a tier", T::claudePro, T::claudeMax20x},
                          Case{"a tier without a price", T::claudePro, T::chatgptProLite}}) {
        SCOPED_TRACE(c.name);
        auto p = subscription(T::claudePro);
        if (c.tierFirst) p.applyManualPlanTierOverride(c.tierFirst);
        p.setUserConfirmedMonthlyPriceUSD(89, std::string("PLN"));
        // Hands the stored choice back to the provider, as a refresh would. In the first case
        // nothing is stored yet, so this passes nullopt and also checks that clearing an absent
        // choice leaves the typed price alone.
        for (int refresh = 0; refresh < 2; ++refresh) p.applyManualPlanTierOverride(p.manualPlanTierOverride);
        p.applyManualPlanTierOverride(c.tierThen);
        p.applyManualPlanTierOverride(p.manualPlanTierOverride);
        EXPECT_EQ(p.planTier, c.tierThen);
        EXPECT_EQ(p.monthlyPriceUSD, 89.0);
        EXPECT_EQ(p.priceCurrency, "PLN");
        EXPECT_EQ(p.monthlyPriceSource, S::userConfirmed);
    }

    auto estimated = subscription(T::claudePro);
    ASSERT_EQ(estimated.monthlyPriceSource, S::catalogEstimate);
    // Set by hand so that the next call visibly restores USD: catalogue prices are in dollars, and
    // the old currency must not stay beside a new amount.
    estimated.priceCurrency = "EUR";
    estimated.applyManualPlanTierOverride(T::claudeMax5x);
    EXPECT_EQ(estimated.monthlyPriceUSD, 100.0);
    EXPECT_EQ(estimated.priceCurrency, "USD");
    estimated.applyManualPlanTierOverride(T::claudeMax20x);
    EXPECT_EQ(estimated.monthlyPriceUSD, 200.0);
    EXPECT_EQ(estimated.monthlyPriceSource, S::catalogEstimate);
    estimated.applyManualPlanTierOverride(T::chatgptProLite);  // no list price
    EXPECT_EQ(estimated.monthlyPriceUSD, 0.0);
    EXPECT_EQ(estimated.monthlyPriceSource, S::unknown);
    // An unknown price does not block later picks: the next tier with a list price fills it in
    // again.
    estimated.applyManualPlanTierOverride(T::claudePro);
    EXPECT_EQ(estimated.monthlyPriceUSD, 20.0);
    EXPECT_EQ(estimated.monthlyPriceSource, S::catalogEstimate);
}

TEST(ProviderPlanTierTest, DetectedTierSetsCatalogPrice) {
    auto p = subscription();
    p.priceCurrency = "EUR";
    p.applyDetectedPlanTier(T::chatgptPlus);
    EXPECT_EQ(p.monthlyPriceUSD, 20.0);
    EXPECT_EQ(p.priceCurrency, "USD");
    EXPECT_EQ(p.monthlyPriceSource, S::catalogEstimate);
    // Set again because the previous call reset it to USD. A tier without a list price clears the
    // amount but leaves the currency as it was.
    p.priceCurrency = "EUR";
    p.applyDetectedPlanTier(T::chatgptProLite);
    EXPECT_EQ(p.monthlyPriceUSD, 0.0);
    EXPECT_EQ(p.monthlyPriceSource, S::unknown);
    EXPECT_EQ(p.priceCurrency, "EUR");
}

TEST(ProviderPriceTest, UserConfirmedPriceAndTotals) {
    auto p = subscription(T::claudePro);
    // A negative or infinite amount is not stored as confirmed; the price becomes 0 with source
    // unknown, which also makes it ask for attention.
    p.setUserConfirmedMonthlyPriceUSD(-5);
    EXPECT_EQ(p.monthlyPriceUSD, 0.0);
    EXPECT_EQ(p.monthlyPriceSource, S::unknown);
    EXPECT_TRUE(p.monthlyPriceNeedsAttention());
    p.setUserConfirmedMonthlyPriceUSD(INFINITY);
    EXPECT_EQ(p.monthlyPriceUSD, 0.0);
    p.setUserConfirmedMonthlyPriceUSD(49.99, std::string("pln"));
    EXPECT_EQ(p.priceCurrency, "PLN");
    EXPECT_EQ(p.monthlyPriceSource, S::userConfirmed);
    EXPECT_DOUBLE_EQ(p.monthlySubscriptionPriceForTotalsUSD(), 49.99);
    // The rate is 3.95 PLN to the dollar, so 49.99 PLN shows as about 12.66 USD. Conversion counts
    // as approximate only when the display currency differs from the price's own.
    EXPECT_DOUBLE_EQ(p.monthlyPriceInDisplayCurrency("USD"), 49.99 / 3.95);
    EXPECT_TRUE(p.monthlyPriceUsesApproximateFX("usd"));
    EXPECT_FALSE(p.monthlyPriceUsesApproximateFX("PLN"));

    auto estimate = subscription(T::claudePro);
    estimate.monthlyPriceUSD = 3;  // a catalogue estimate follows the tier's price
    EXPECT_DOUBLE_EQ(estimate.monthlySubscriptionPriceForTotalsUSD(), 20);
    EXPECT_TRUE(estimate.monthlyPriceIsEstimate());

    ProviderInit api;
    api.kind = ProviderKind::api;
    api.slug = "openai-api";
    api.monthlyPriceUSD = 10;
    Provider apiProvider(api);
    EXPECT_EQ(apiProvider.monthlyPriceUSD, 10.0);
    // The api price of 10 is kept on the object but adds nothing to subscription totals, and no
    // conversion is reported for it.
    EXPECT_EQ(apiProvider.monthlySubscriptionPriceForTotalsUSD(), 0);
    EXPECT_FALSE(apiProvider.monthlyPriceUsesApproximateFX("EUR"));
    EXPECT_EQ(apiProvider.accentTint(), "green");
}

TEST(ProviderWindowTest, PresentationAndSnapshotPercent) {
    auto p = subscription();
    Date now = isoDate("2026-03-01T12:00:00Z");
    UsageState reading(30, now, Confidence::official);
    // Without a reading the fallback confidence passed in is used; with one, the reading's own
    // confidence replaces it.
    EXPECT_EQ(p.windowPresentation("w", std::nullopt, 100, Confidence::imported, now),
              (ProviderWindowPresentation{std::nullopt, false, Confidence::imported}));
    // A limit of 0 yields no percentage instead of a division by zero.
    EXPECT_EQ(p.windowPresentation("w", reading, 0, Confidence::imported, now),
              (ProviderWindowPresentation{std::nullopt, false, Confidence::official}));
    // 30 used out of 60 gives 0.5: percentages here are fractions of 1.
    EXPECT_EQ(p.windowPresentation("w", reading, 60, Confidence::imported, now).percent, 0.5);
    // A reset time may lie up to 60 seconds in the past before the reading counts as expired. At
    // 61 seconds it is stale and its percentage is withheld; at exactly 60 it is still current.
    reading.resetAt = now - std::chrono::seconds(61);
    EXPECT_EQ(p.windowPresentation("w", reading, 60, Confidence::imported, now),
              (ProviderWindowPresentation{std::nullopt, true, Confidence::official}));
    reading.resetAt = now - std::chrono::seconds(60);
    EXPECT_FALSE(p.windowPresentation("w", reading, 60, Confidence::imported, now).isStale);
    EXPECT_FALSE(Provider::windowIsExpired(reading, now));
    EXPECT_TRUE(Provider::resetIsExpired(now - std::chrono::seconds(61), now));
    EXPECT_FALSE(Provider::windowIsExpired(std::nullopt, now));

    UsageState heavy(150, now, Confidence::estimated);
    // With neither a usage limit nor a direct percentage there is nothing to divide by, so the
    // snapshot gets 0. Once the limit is 100, 150 used would be 1.5 and is capped at 1, as is a
    // direct value of 1.4.
    EXPECT_EQ(p.windowPercentForSnapshot("none", heavy), 0);
    p.usageLimit = UsageLimit{UsageLimitKind::messages, 100, 5, std::nullopt};
    EXPECT_EQ(p.windowPercentForSnapshot("none", heavy), 1);
    heavy.directPercent = 1.4;
    EXPECT_EQ(p.windowPercentForSnapshot("none", heavy), 1);
}

TEST(ProviderEqualityTest, WindowMapOrderDoesNotMatter) {
    auto a = subscription();
    // A copy shares the id, so the last check also shows that equality compares contents and not
    // just ids.
    auto b = a;
    UsageState w1(1, isoDate("2026-01-01T00:00:00Z"), Confidence::official);
    UsageState w2(2, isoDate("2026-01-01T00:00:00Z"), Confidence::official);
    // The two maps are filled in opposite order. Equal providers must also hash alike, or hashed
    // containers would fail to find them.
    a.windowStates.emplace("weekly", w1);
    a.windowStates.emplace("five_hour", w2);
    b.windowStates.emplace("five_hour", w2);
    b.windowStates.emplace("weekly", w1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Provider>{}(a), std::hash<Provider>{}(b));
    b.note = "changed";
    EXPECT_NE(a, b);
}

TEST(ProviderCodingTest, FullRecordRoundTrips) {
    ProviderInit in;
    in.displayName = "Claude";
    in.slug = "claude-subscription";
    in.planTier = T::claudeMax5x;
    // Differs from planTier on purpose: the constructor settles both on the override before
    // anything is written, so the round trip compares the settled tier.
    in.manualPlanTierOverride = T::claudeMax20x;
    in.vaultKey = "k";
    in.windowStates.emplace("weekly", UsageState(5, isoDate("2026-01-01T00:00:00Z"), Confidence::official, "s",
                                                 isoDate("2026-01-08T00:00:00Z"), 0.4));
    in.extraUsage = ExtraUsageState(true, 50.0, 12.25, isoDate("2026-01-02T00:00:00Z"), "note", "EUR");
    in.quotaWallet = QuotaWalletState{2, true, {QuotaWalletReset{"t", "s", "o", isoDate("2026-01-05T12:00:00Z")}},
                                      "12.50", std::nullopt, isoDate("2026-01-03T00:00:00Z"), "api"};
    in.apiSpendFetchedAt = isoDate("2026-01-04T00:00:00Z");
    in.claudeAiUsageError = "HTTP 403";
    in.isBeta = true;
    in.betaReason = ProviderBetaReason::experimentalEndpoint;
    Provider p(in);
    // Every optional group set above has to survive being written as text and read back; a field
    // left out of either direction makes the comparison fail if equality covers it.
    auto back = Provider::fromJson(json::parse(p.toJson().dump()));
    EXPECT_EQ(back, p);
    EXPECT_TRUE(p.hasUsageConnector());
}
