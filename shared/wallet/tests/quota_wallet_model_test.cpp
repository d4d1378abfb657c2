/*
 * Tests the wallet state and its grants as plain data: how provider wording maps to the known
 * statuses and origins, and what the state derives from its grants and balances. The derived
 * answers stay cautious, so an unclear word, several balances or missing details give "unknown" or
 * nothing instead of a guess. Expiry tests use small second counts from the epoch, since only
 * their order matters.
 */
#include <gtest/gtest.h>

#include "shared/wallet/QuotaWalletModel.h"

using namespace corvane;
using Status = CorvaneWalletGrant::Status;

namespace {

Date walletAt(double seconds) { return dateFromSecondsSince1970(seconds); }

// Leaves the grant date empty, as the questions asked of the state here turn on status, expiry and
// origin.
CorvaneWalletGrant grant(std::string id, Status status, std::optional<Date> expiresAt,
                         std::optional<CorvaneWalletOrigin> origin = std::nullopt) {
    return {std::move(id), status, origin, std::nullopt, expiresAt, std::nullopt};
}

CorvaneWalletState wallet(std::vector<CorvaneWalletGrant> grants, bool detailsKnown = true) {
    return CorvaneWalletState::make("claude-subscription", std::int64_t(grants.size()), detailsKnown,
                                    std::move(grants), std::nullopt, {}, walletAt(0));
}

}  // namespace

TEST(QuotaWalletModelTest, ProviderWordsNormaliseToOurVocabulary) {
    // Case and surrounding whitespace are ignored, but the whole text has to match a known word: "
    // Used\n" is redeemed, while "used up" is unknown. An empty or absent word is unknown too.
    const std::vector<std::pair<std::optional<std::string>, Status>> statuses = {
        {" Used\n", Status::redeemed}, {"GRANTED", Status::active}, {"Lapsed", Status::expired},
        {"available", Status::active}, {"consumed", Status::redeemed}, {"used up", Status::unknown},
        {"", Status::unknown},         {std::nullopt, Status::unknown},
    };
    for (const auto& [word, expected] : statuses)
        EXPECT_EQ(CorvaneWalletGrant::statusFromProviderReported(word), expected) << word.value_or("<none>");

    // Origins have no unknown value to fall back on, so an unfamiliar word such as "gift" gives no
    // origin at all.
    const std::vector<std::pair<std::optional<std::string>, std::optional<CorvaneWalletOrigin>>> origins = {
        {"Promo", CorvaneWalletOrigin::promotional}, {"PAID ", CorvaneWalletOrigin::purchased},
        {"invite", CorvaneWalletOrigin::referral},   {"gift", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [word, expected] : origins)
        EXPECT_EQ(corvane_wallet_origin::fromProviderReported(word), expected) << word.value_or("<none>");

    // Raw values are exact.
    EXPECT_EQ(CorvaneWalletGrant::statusFromRawValue("redeemed"), Status::redeemed);
    // Raw values get none of the leniency shown to provider words: another case or a synonym is
    // refused.
    EXPECT_EQ(CorvaneWalletGrant::statusFromRawValue("Redeemed"), std::nullopt);
    EXPECT_EQ(corvane_wallet_origin::fromRawValue("promo"), std::nullopt);
    EXPECT_EQ(corvane_wallet_origin::label(CorvaneWalletOrigin::promotional), QStringLiteral("Promotion"));
}

TEST(QuotaWalletModelTest, CreditBalanceIsTheOnlyOne) {
    const CorvaneMoneyAmount a{1250, "USD", CorvaneMoneyPeriod::oneTime};
    const CorvaneMoneyAmount b{300, "EUR", CorvaneMoneyPeriod::oneTime};
    // Builds a state from the two ways a balance can arrive, a single amount and a list, to show
    // how make merges them.
    auto make = [&](std::optional<CorvaneMoneyAmount> single, std::vector<CorvaneMoneyAmount> list) {
        return CorvaneWalletState::make("p", std::nullopt, false, {}, single, list, walletAt(0));
    };
    // With two balances there is no single one to name, so the answer is nothing, not the first of
    // the list.
    EXPECT_EQ(make(std::nullopt, {a, b}).creditBalance(), std::nullopt);
    EXPECT_EQ(make(std::nullopt, {a}).creditBalance(), a);
    EXPECT_EQ(make(std::nullopt, {}).creditBalance(), std::nullopt);
    EXPECT_EQ(make(b, {}).creditBalances, std::vector<CorvaneMoneyAmount>{b});
    EXPECT_EQ(make(b, {a}).creditBalances, std::vector<CorvaneMoneyAmount>{a});  // the list wins
}

TEST(QuotaWalletModelTest, EarliestActiveExpiryCountsOnlyActiveAndUnknownGrants) {
    // The two earliest dates, 10 and 20, belong to redeemed and expired grants and must be passed
    // over. Of the rest 100 comes before 300, and the grant without an expiry takes no part.
    const auto w = wallet({grant("r", Status::redeemed, walletAt(10)), grant("e", Status::expired, walletAt(20)),
                           grant("u", Status::unknown, walletAt(300)), grant("a", Status::active, walletAt(100)),
                           grant("n", Status::active, std::nullopt)});
    EXPECT_EQ(w.earliestActiveExpiry(), walletAt(100));
    EXPECT_EQ(w.earliestActiveExpiry(walletAt(99)), walletAt(100));
    EXPECT_EQ(w.earliestActiveExpiry(walletAt(100)), walletAt(300));  // equal to the date: excluded
    EXPECT_EQ(w.earliestActiveExpiry(walletAt(300)), std::nullopt);
}

TEST(QuotaWalletModelTest, NoExpiryIsClaimedOnlyWhenDetailsAreKnown) {
    // The claim needs known details, at least one active or unknown grant, and no expiry on any of
    // those. A redeemed grant alone does not support it, and a single dated grant defeats it.
    EXPECT_TRUE(wallet({grant("a", Status::active, std::nullopt)}).providerReportedNoExpiry());
    EXPECT_FALSE(wallet({grant("a", Status::active, std::nullopt)}, false).providerReportedNoExpiry());
    EXPECT_FALSE(wallet({grant("r", Status::redeemed, std::nullopt)}).providerReportedNoExpiry());
    EXPECT_FALSE(wallet({grant("a", Status::active, std::nullopt), grant("b", Status::unknown, walletAt(5))})
                     .providerReportedNoExpiry());

    // Unlike the expiry questions, this one takes any status: the origin of an expired grant still
    // counts.
    EXPECT_TRUE(wallet({grant("x", Status::expired, std::nullopt, CorvaneWalletOrigin::referral),
                        grant("a", Status::active, std::nullopt)})
                    .hasReportedOrigin());
    EXPECT_FALSE(wallet({grant("a", Status::active, std::nullopt)}).hasReportedOrigin());
}
