#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/snapshot/SpendSnapshot.h"

namespace corvane {
namespace {

using nlohmann::json;
using Provider = SpendSnapshot::SnapshotProvider;
using Window = SpendSnapshot::SnapshotWindow;
using Change = SpendSnapshot::SnapshotChange;

Date at(const char* iso) { return *parseIsoDate(iso); }

SpendSnapshot fullSnapshot() {
    QuotaWalletState wallet;
    wallet.bankedResetCount = 2;
    wallet.resetDetailsKnown = true;
    wallet.resets.push_back(QuotaWalletReset{"weekly", "available", "grant", at("2025-01-02T03:04:05Z"),
                                             at("2025-02-02T03:04:05Z"), std::string("Banked"), std::nullopt});
    wallet.creditsBalance = "12.50";
    wallet.creditsUnlimited = false;
    wallet.refreshedAt = at("2025-01-31T09:00:00Z");
    wallet.source = "usage-endpoint";

    Provider claude(Provider::Init{
        .slug = "claude-subscription",
        .displayName = "Claude",
        .kind = "subscription",
        .monthlyPriceUSD = 20,
        .monthlyPriceSource = MonthlyPriceSource::fetched,
        .apiSpendMTD = std::nullopt,
        .contentReadAt = at("2025-01-31T08:59:00Z"),
        .extraUsageSpentMTD = 3.25,
        .extraUsageCapUSD = 50,
        .quotaWallet = wallet,
        .isActive = true,
        .isStale = true,
        .windows = {Window(Window::Init{"Current session (5h)", 0.42, at("2025-01-31T12:00:00Z"), "cookie", 3600,
                                        "five_hour", 18000, "claude|session-5h", at("2025-01-31T08:59:30Z")}),
                    Window(Window::Init{.label = "Weekly · All models", .percent = 0.1})},
    });
    Provider openai(Provider::Init{.slug = "openai-api", .displayName = "OpenAI API", .kind = "api",
                                   .apiSpendMTD = 7.5, .isActive = false, .isEnabled = false});
    return SpendSnapshot(SpendSnapshot::Init{
        .writtenAt = at("2025-01-31T09:05:00Z"),
        .monthlySpend = 30.75,
        .monthlyBudgetUSD = 100,
        .displayCurrency = "eur",
        .fxApplied = true,
        .budgetMonitoringEnabled = false,
        .providers = {claude, openai},
        .mostRecentChange = Change(Change::Init{"claude-subscription", "Current session (5h)", "claude|session-5h",
                                                -0.3, 0.42}),
        .menuBarPreviousPercents = {{"claude-subscription|Current session (5h)", 0.72},
                                    {"openai-api|__api_spend_mtd", 7.5}},
        .usageChangedAt = {{"claude|session-5h", at("2025-01-31T09:00:00Z")}},
        .recentLimitRenewals = {CorvaneLimitRenewalEvent{"claude-subscription", "Claude", "Weekly", 0.9, 0.0,
                                                         at("2025-01-30T00:00:00Z"), at("2025-01-30T00:00:00Z")}},
        .sourceDeviceName = " Studio ",
        .sourceFingerprintHex = " ABCDEF01 ",
        .usageTruthContentID = "SHA256:AA\n",
        .usageTruthSnapshotContentAt = at("2025-01-31T09:04:00Z"),
    });
}

TEST(SpendSnapshotRecord, EmptyObjectReadsAsTheDefaults) {
    auto s = SpendSnapshot::decode("{}");
    EXPECT_EQ(s.writtenAt(), distantPast());
    EXPECT_FALSE(s.hasData());
    EXPECT_EQ(s.monthlySpend(), 0);
    EXPECT_EQ(s.monthlyBudgetUSD(), 0);
    EXPECT_EQ(s.displayCurrency(), "USD");
    EXPECT_FALSE(s.fxApplied());
    EXPECT_FALSE(s.budgetMonitoringEnabled());
    EXPECT_TRUE(s.providers().empty());
    EXPECT_FALSE(s.mostRecentChange());
    EXPECT_TRUE(s.menuBarPreviousPercents().empty());
    EXPECT_TRUE(s.usageChangedAt().empty());
    EXPECT_TRUE(s.recentLimitRenewals().empty());
    EXPECT_FALSE(s.sourceDeviceName());
    EXPECT_FALSE(s.sourceFingerprintHex());
    EXPECT_FALSE(s.usageTruthContentID());
    EXPECT_FALSE(s.usageTruthSnapshotContentAt());
    // JSON null stands for a missing key.
    auto nulls = SpendSnapshot::decode(R"({"monthlySpend":null,"providers":null,"displayCurrency":null})");
    EXPECT_EQ(nulls.displayCurrency(), "USD");
    EXPECT_TRUE(nulls.providers().empty());
}

TEST(SpendSnapshotRecord, FullSnapshotRoundTripsFieldByField) {
    const auto original = fullSnapshot();
    const std::string bytes = original.encoded();
    const auto back = SpendSnapshot::decode(bytes);
    EXPECT_EQ(back.encoded(), bytes);

    EXPECT_EQ(back.writtenAt(), at("2025-01-31T09:05:00Z"));
    EXPECT_EQ(back.monthlySpend(), 30.75);
    EXPECT_EQ(back.displayCurrency(), "EUR");
    EXPECT_TRUE(back.fxApplied());
    EXPECT_FALSE(back.budgetMonitoringEnabled());
    ASSERT_EQ(back.providers().size(), 2u);
    const auto& p = back.providers()[0];
    EXPECT_EQ(p.slug(), "claude-subscription");
    EXPECT_EQ(p.monthlyPriceSource(), MonthlyPriceSource::fetched);
    EXPECT_EQ(p.contentReadAt(), at("2025-01-31T08:59:00Z"));
    EXPECT_EQ(p.extraUsageCapUSD(), 50);
    ASSERT_TRUE(p.quotaWallet());
    EXPECT_EQ(*p.quotaWallet(), *original.providers()[0].quotaWallet());
    EXPECT_TRUE(p.isStale());
    ASSERT_EQ(p.windows().size(), 2u);
    const auto& w = p.windows()[0];
    EXPECT_EQ(w.label(), "Current session (5h)");
    EXPECT_EQ(w.percent(), 0.42);
    EXPECT_EQ(w.resetAt(), at("2025-01-31T12:00:00Z"));
    EXPECT_EQ(w.sourceNote(), "cookie");
    EXPECT_EQ(w.forecastEtaSeconds(), 3600);
    EXPECT_EQ(w.windowKey(), "five_hour");
    EXPECT_EQ(w.limitWindowSeconds(), 18000);
    EXPECT_EQ(w.usageTruthStableWindowID(), "claude|session-5h");
    EXPECT_EQ(w.lastReadAt(), at("2025-01-31T08:59:30Z"));
    EXPECT_FALSE(back.providers()[1].isActive());
    EXPECT_TRUE(back.providers()[0].isEnabled());
    EXPECT_FALSE(back.providers()[1].isEnabled());
    ASSERT_TRUE(back.mostRecentChange());
    EXPECT_EQ(back.mostRecentChange()->deltaPct(), -0.3);
    EXPECT_EQ(back.mostRecentChange()->usageTruthStableWindowID(), "claude|session-5h");
    EXPECT_EQ(back.menuBarPreviousPercents(), original.menuBarPreviousPercents());
    EXPECT_EQ(back.usageChangedAt(), original.usageChangedAt());
    ASSERT_EQ(back.recentLimitRenewals().size(), 1u);
    EXPECT_EQ(back.recentLimitRenewals()[0].resetAt, at("2025-01-30T00:00:00Z"));
    EXPECT_EQ(back.sourceDeviceName(), " Studio ");
    EXPECT_EQ(back.sourceFingerprintHex(), "abcdef01");
    EXPECT_EQ(back.usageTruthContentID(), "sha256:aa");
    EXPECT_EQ(back.usageTruthSnapshotContentAt(), at("2025-01-31T09:04:00Z"));
}

TEST(SpendSnapshotRecord, WritesDatesAsWholeSecondIsoTextAndOptionalsOnlyWhenPresent) {
    auto j = json::parse(fullSnapshot().encoded());
    EXPECT_EQ(j["writtenAt"], "2025-01-31T09:05:00Z");
    EXPECT_EQ(j["providers"][0]["quotaWallet"]["refreshedAt"], "2025-01-31T09:00:00Z");
    EXPECT_EQ(j["providers"][0]["monthlyPriceSource"], "fetched");
    const auto& bare = j["providers"][1];
    for (const char* key : {"monthlyPriceUSD", "contentReadAt", "extraUsageSpentMTD", "extraUsageCapUSD",
                            "quotaWallet"})
        EXPECT_FALSE(bare.contains(key)) << key;
    EXPECT_EQ(bare["isStale"], false);  // made with a plain Boolean: always stored
    EXPECT_EQ(bare["isActive"], false);
    // Only a switched-off provider says so; earlier files and readers mean on.
    EXPECT_EQ(bare["isEnabled"], false);
    EXPECT_FALSE(j["providers"][0].contains("isEnabled"));
    const auto& window = j["providers"][0]["windows"][1];
    EXPECT_EQ(window.size(), 2u);  // label and percent only

    auto empty = json::parse(SpendSnapshot::fallback().encoded());
    for (const char* key : {"mostRecentChange", "sourceDeviceName", "sourceFingerprintHex", "usageTruthContentID",
                            "usageTruthSnapshotContentAt"})
        EXPECT_FALSE(empty.contains(key)) << key;
    for (const char* key : {"writtenAt", "monthlySpend", "monthlyBudgetUSD", "displayCurrency", "fxApplied",
                            "budgetMonitoringEnabled", "providers", "menuBarPreviousPercents", "usageChangedAt",
                            "recentLimitRenewals"})
        EXPECT_TRUE(empty.contains(key)) << key;
    EXPECT_EQ(empty["writtenAt"], "0001-01-01T00:00:00Z");
    EXPECT_EQ(SpendSnapshot::decode(empty.dump()).writtenAt(), distantPast());
}

TEST(SpendSnapshotRecord, NormalisesAndDerivesOnReading) {
    struct Case {
        const char* json;
        bool budgetMonitoring;
        std::string currency;
        std::optional<std::string> fingerprint;
    };
    const Case cases[] = {
        {R"({"monthlyBudgetUSD":50})", true, "USD", std::nullopt},
        {R"({"monthlyBudgetUSD":50,"budgetMonitoringEnabled":false})", false, "USD", std::nullopt},
        {R"({"budgetMonitoringEnabled":true})", true, "USD", std::nullopt},
        {R"({"displayCurrency":"  eur \n"})", false, "EUR", std::nullopt},
        {R"({"displayCurrency":""})", false, "USD", std::nullopt},
        {R"({"sourceFingerprintHex":" AbC123\t"})", false, "USD", "abc123"},
        {R"({"sourceFingerprintHex":"   "})", false, "USD", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto s = SpendSnapshot::decode(c.json);
        EXPECT_EQ(s.budgetMonitoringEnabled(), c.budgetMonitoring);
        EXPECT_EQ(s.displayCurrency(), c.currency);
        EXPECT_EQ(s.sourceFingerprintHex(), c.fingerprint);
    }
    EXPECT_EQ(SpendSnapshot::decode(R"({"usageTruthContentID":" \n"})").usageTruthContentID(), std::nullopt);
    EXPECT_EQ(SpendSnapshot::decode(R"({"sourceDeviceName":"  Mac  "})").sourceDeviceName(), "  Mac  ");

    // The same normalisations apply when a record is made from values.
    SpendSnapshot made(SpendSnapshot::Init{.monthlyBudgetUSD = 10, .displayCurrency = " pln ",
                                           .sourceFingerprintHex = "  ", .usageTruthContentID = " ID "});
    EXPECT_TRUE(made.budgetMonitoringEnabled());
    EXPECT_EQ(made.displayCurrency(), "PLN");
    EXPECT_FALSE(made.sourceFingerprintHex());
    EXPECT_EQ(made.usageTruthContentID(), "id");
}

TEST(SpendSnapshotRecord, ProviderPriceSourceStaleFlagAndTotals) {
    struct Case {
        const char* provider;
        MonthlyPriceSource source;
        double totals;
        bool unknownPrice;
    };
    const Case cases[] = {
        {R"({"slug":"s","displayName":"S","kind":"subscription","monthlyPriceUSD":20})",
         MonthlyPriceSource::catalogEstimate, 20, false},
        {R"({"slug":"s","displayName":"S","kind":"subscription","monthlyPriceUSD":0})", MonthlyPriceSource::unknown,
         0, true},
        {R"({"slug":"s","displayName":"S","kind":"subscription"})", MonthlyPriceSource::unknown, 0, true},
        {R"({"slug":"a","displayName":"A","kind":"api","monthlyPriceUSD":20})", MonthlyPriceSource::unknown, 0,
         false},
        {R"({"slug":"s","displayName":"S","kind":"subscription","monthlyPriceUSD":20,"monthlyPriceSource":"unknown"})",
         MonthlyPriceSource::unknown, 0, true},
        {R"({"slug":"s","displayName":"S","kind":"subscription","monthlyPriceUSD":20,"monthlyPriceSource":"fetched"})",
         MonthlyPriceSource::fetched, 20, false},
        {R"({"slug":"a","displayName":"A","kind":"api","monthlyPriceUSD":20,"monthlyPriceSource":"userConfirmed"})",
         MonthlyPriceSource::userConfirmed, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider);
        auto s = SpendSnapshot::decode(std::string(R"({"providers":[)") + c.provider + "]}");
        ASSERT_EQ(s.providers().size(), 1u);
        const auto& p = s.providers()[0];
        EXPECT_EQ(p.monthlyPriceSource(), c.source);
        EXPECT_EQ(p.monthlySubscriptionPriceForTotalsUSD(), c.totals);
        EXPECT_EQ(p.hasUnknownSubscriptionPrice(), c.unknownPrice);
        EXPECT_TRUE(p.isActive());
        EXPECT_TRUE(p.isEnabled());
        EXPECT_FALSE(p.isStale());
        EXPECT_TRUE(p.windows().empty());
        // An absent stale flag stays absent when written back.
        EXPECT_FALSE(json::parse(s.encoded())["providers"][0].contains("isStale"));
    }
    Provider made(Provider::Init{.slug = "s", .displayName = "S", .kind = "subscription", .monthlyPriceUSD = 9});
    EXPECT_EQ(made.monthlyPriceSource(), MonthlyPriceSource::catalogEstimate);
}

TEST(SpendSnapshotRecord, RejectsBadDocumentsWhole) {
    const char* bad[] = {
        R"([])",
        R"("text")",
        R"({"monthlySpend":"12"})",
        R"({"fxApplied":1})",
        R"({"providers":{}})",
        R"({"providers":[{"displayName":"S","kind":"api"}]})",
        R"({"providers":[{"slug":"s","kind":"api"}]})",
        R"({"providers":[{"slug":"s","displayName":"S"}]})",
        R"({"providers":[{"slug":"s","displayName":"S","kind":"api","monthlyPriceSource":"guess"}]})",
        R"({"providers":[{"slug":"s","displayName":"S","kind":"api","windows":[{"label":"W"}]}]})",
        R"({"providers":[{"slug":"s","displayName":"S","kind":"api","windows":[{"percent":0.5}]}]})",
        R"({"providers":[{"slug":"s","displayName":"S","kind":"api","windows":[{"label":"W","percent":0.5,"limitWindowSeconds":1.5}]}]})",
        R"({"mostRecentChange":{"slug":"s","window":"w","currentPct":0.5}})",
        R"({"mostRecentChange":{"slug":"s","deltaPct":0.1,"currentPct":0.5}})",
        R"({"menuBarPreviousPercents":{"a|b":"x"}})",
        R"({"usageChangedAt":{"a":12}})",
        R"({"recentLimitRenewals":[{"slug":"s"}]})",
        R"({"recentLimitRenewals":[{"slug":"s","providerName":"S","window":"W","previousPercent":0.9,"currentPercent":0,"observedAt":"2025-01-30T00:00:00.5Z"}]})",
        R"({"writtenAt":"yesterday"})",
        R"({"writtenAt":"2025-01-31T09:05:00.250Z"})",
        R"({"usageChangedAt":{"a":"2025-01-31T09:05:00.5Z"}})",
        R"({"providers":[{"slug":"s","displayName":"S","kind":"api","quotaWallet":{"resetDetailsKnown":true,"resets":[],"refreshedAt":"2025-01-31T09:05:00.1Z","source":"x"}}]})",
        R"({"providers":[{"slug":"s","displayName":"S","kind":"api","quotaWallet":{"resets":[],"refreshedAt":"2025-01-31T09:05:00Z","source":"x"}}]})",
        R"({"monthlySpend":1,)",
        "",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(SpendSnapshot::decode(text), DecodingError);
    }
    // Unknown keys are ignored; an offset date is still a valid internet date-time.
    auto ok = SpendSnapshot::decode(R"({"future":{"x":[1,2]},"writtenAt":"2025-01-31T10:05:00+01:00"})");
    EXPECT_EQ(ok.writtenAt(), at("2025-01-31T09:05:00Z"));
}

TEST(SpendSnapshotRecord, DeepNestingIsADecodingErrorNotACrash) {
    std::string deep = R"({"future":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_THROW(SpendSnapshot::decode(deep), DecodingError);
}

// What the encoding error of `snapshot` says; empty when it encodes.
std::string encodingError(const SpendSnapshot& snapshot) {
    try {
        snapshot.encoded();
    } catch (const SnapshotEncodingError& error) {
        return error.what();
    }
    return {};
}

TEST(SpendSnapshotRecord, NonFiniteAmountsFailToEncodeInsteadOfWritingNull) {
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    const Window fine(Window::Init{.label = "F", .percent = 0.5});
    for (double v : values) {
        SpendSnapshot spend(SpendSnapshot::Init{.monthlySpend = v});
        EXPECT_THAT(encodingError(spend), ::testing::EndsWith("non-finite number at monthlySpend"));
        SpendSnapshot window(SpendSnapshot::Init{
            .providers = {Provider(Provider::Init{.slug = "s", .displayName = "S", .kind = "subscription",
                                                  .windows = {fine}}),
                          Provider(Provider::Init{.slug = "t", .displayName = "T", .kind = "subscription",
                                                  .windows = {fine, Window(Window::Init{.label = "W", .percent = v})}})}});
        EXPECT_THAT(encodingError(window), ::testing::EndsWith("non-finite number at providers.1.windows.1.percent"));
    }
    SpendSnapshot badText(SpendSnapshot::Init{.sourceDeviceName = std::string("\xff\xfe")});
    EXPECT_THROW(badText.encoded(), SnapshotEncodingError);
}

}  // namespace
}  // namespace corvane
