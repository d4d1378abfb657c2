/*
 * Checks the small value types behind a provider: the raw strings and labels of its enums, the
 * privacy flags and the quota wallet. Values are mostly written with a type's own rawValue or
 * toJson, read back with its fromJson and compared with the original. Refused input is checked
 * through the DecodingError, by its kind, its message or the path it names. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "shared/model/ProviderTypes.h"

using namespace corvane;
using nlohmann::json;

TEST(ProviderValueTypesTest, RawValuesRoundTrip) {
    // Loops over allCases, so a new enumerator is covered as soon as it is listed there.
    for (auto k : provider_kind::allCases()) EXPECT_EQ(provider_kind::fromJson(provider_kind::rawValue(k)), k);
    for (auto s : monthly_price_source::allCases())
        EXPECT_EQ(monthly_price_source::fromJson(monthly_price_source::rawValue(s)), s);
    for (auto r : provider_beta_reason::allCases()) {
        EXPECT_EQ(provider_beta_reason::fromJson(provider_beta_reason::rawValue(r)), r);
        EXPECT_FALSE(provider_beta_reason::label(r).empty());
        EXPECT_FALSE(provider_beta_reason::helpText(r).empty());
    }
    // Spelled out as literals because a round trip alone would still pass if a raw string changed
    // in both directions, while JSON written earlier would no longer decode.
    EXPECT_EQ(provider_beta_reason::rawValue(ProviderBetaReason::unverifiedRecentAddition), "unverified_recent_addition");
    EXPECT_EQ(provider_beta_reason::label(ProviderBetaReason::noConnectorYet), "Connector coming soon");
    EXPECT_EQ(monthly_price_source::rawValue(MonthlyPriceSource::catalogEstimate), "catalogEstimate");

    // Raw values are matched with their letter case: api decodes, API does not.
    for (const char* bad : {"API", "Subscription", ""}) {
        try {
            provider_kind::fromJson(bad);
            ADD_FAILURE() << bad;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
            EXPECT_NE(std::string(e.what()).find("ProviderKind"), std::string::npos);
        }
    }
    EXPECT_THROW(provider_beta_reason::fromJson("beta"), DecodingError);
    EXPECT_THROW(monthly_price_source::fromJson(json(3)), DecodingError);
}

TEST(ProviderValueTypesTest, KindLabels) {
    // The abbreviation keeps its capitals even in the lowercased label.
    EXPECT_EQ(provider_kind::lowercasedLabel(ProviderKind::api), "API");
    EXPECT_EQ(provider_kind::lowercasedLabel(ProviderKind::subscription), "subscription");
    EXPECT_EQ(provider_kind::label(ProviderKind::subscription), "Subscription");
    EXPECT_EQ(provider_kind::icon(ProviderKind::api), "network");
}

TEST(PrivacyModeTest, LenientDecodingAndMigration) {
    EXPECT_EQ(PrivacyMode::fromJson(json::object()), PrivacyMode{});
    // A null flag reads as false, just like a missing one, but a number is refused and not taken
    // as a truth value.
    EXPECT_EQ(PrivacyMode::fromJson(json::parse(R"({"hideCosts":true,"hideBudget":null})")),
              (PrivacyMode{false, false, false, true, false}));
    EXPECT_THROW(PrivacyMode::fromJson(json::parse(R"({"hideCosts":1})")), DecodingError);
    // Migrating from a single flag turns on the first three fields only; hideCosts, the fourth,
    // stays off.
    EXPECT_EQ(PrivacyMode::migrated(true), (PrivacyMode{true, true, true, false, false}));
    EXPECT_EQ(PrivacyMode::migrated(false), PrivacyMode{});
    // Alternating values make a mix-up of neighbouring fields between writing and reading visible.
    // All five keys are written, including those that are false.
    PrivacyMode m{true, false, true, false, true};
    EXPECT_EQ(m.toJson().size(), 5u);
    EXPECT_EQ(PrivacyMode::fromJson(m.toJson()), m);
}

TEST(QuotaWalletTest, ResetIdsAndOptionalKeys) {
    QuotaWalletReset noGrant{"session", "available", "promo"};
    // The id joins the first two fields and the grant time, with unknown in place of a missing
    // time.
    EXPECT_EQ(noGrant.id(), "session:available:unknown");
    QuotaWalletReset granted{"session", "available", "promo", parseIsoDate("2026-01-05T12:00:00.400Z")};
    // Differs from the previous reset in its third field and by 0.4 seconds. Neither enters the
    // id, which is cut to whole seconds, so two unequal resets can share one id.
    QuotaWalletReset sameId{"session", "available", "other", parseIsoDate("2026-01-05T12:00:00Z")};
    EXPECT_EQ(granted.id(), "session:available:2026-01-05T12:00:00Z");
    EXPECT_EQ(granted.id(), sameId.id());

    QuotaWalletState wallet{std::nullopt, false, {}, std::nullopt, std::nullopt,
                            *parseIsoDate("2026-01-05T12:00:00Z"), "usage"};
    json written = wallet.toJson();
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    // Empty optionals are left out and not written as null. The keys come in alphabetical order
    // because the JSON object sorts them, not in the order of the fields.
    EXPECT_EQ(keys, (std::vector<std::string>{"refreshedAt", "resetDetailsKnown", "resets", "source"}));
    EXPECT_EQ(QuotaWalletState::fromJson(written), wallet);

    wallet.resets = {noGrant, sameId};
    wallet.creditsBalance = "3.10";
    wallet.creditsUnlimited = false;
    EXPECT_EQ(QuotaWalletState::fromJson(json::parse(wallet.toJson().dump())), wallet);
    // The balance counts credits: written under a name that says so; the name
    // earlier builds wrote it under is still read.
    EXPECT_EQ(wallet.toJson().at("creditsBalance"), "3.10");
    EXPECT_FALSE(wallet.toJson().contains("creditBalanceUSD"));
    json earlier = wallet.toJson();
    earlier.erase("creditsBalance");
    earlier["creditBalanceUSD"] = "7.25";
    EXPECT_EQ(QuotaWalletState::fromJson(earlier).creditsBalance, "7.25");
    // With both names present the current one wins, so 8 is read and the 7.25 ignored.
    earlier["creditsBalance"] = "8";
    EXPECT_EQ(QuotaWalletState::fromJson(earlier).creditsBalance, "8");

    for (const char* key : {"resetDetailsKnown", "resets", "refreshedAt", "source"}) {
        // Starts from a complete copy each time, so exactly one key is missing. An empty resets
        // list is valid, but its key is still required.
        json broken = written;
        broken.erase(key);
        try {
            QuotaWalletState::fromJson(broken);
            ADD_FAILURE() << key;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), DecodingError::Kind::keyNotFound);
            EXPECT_EQ(e.path(), key);
        }
    }
    json badReset = wallet.toJson();
    // Only the second entry is damaged, so the path has to carry the real array index, counted
    // from 0.
    badReset["resets"][1].erase("origin");
    try {
        QuotaWalletState::fromJson(badReset);
        ADD_FAILURE();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.path(), "resets.1.origin");
    }
}
