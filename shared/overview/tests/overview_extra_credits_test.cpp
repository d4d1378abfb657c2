// The credits and reset-wallet row.
#include "shared/overview/OverviewExtraCredits.h"

#include <gtest/gtest.h>

#include "testing/english_locale.h"

namespace corvane {
namespace {

// Leaving out the wallet gives a provider without one; an empty extra stands for a provider that
// reports no extra usage.
Provider withExtra(std::optional<ExtraUsageState> extra, std::optional<QuotaWalletState> wallet = std::nullopt) {
    ProviderInit init;
    init.slug = "claude-subscription";
    init.displayName = "Claude";
    init.extraUsage = std::move(extra);
    init.quotaWallet = std::move(wallet);
    return Provider(init);
}

// Takes spent before cap, while the constructor takes the cap first; both are numbers, so a swap
// would still compile. No cap means uncapped. The fixed distant date keeps the clock out of the
// tests.
ExtraUsageState capped(double spent, std::optional<double> cap, bool enabled = true) {
    return ExtraUsageState(enabled, cap, spent, distantPast());
}

TEST(OverviewExtraCreditsTest, CapBarAndAmounts) {
    const testing::ScopedEnglishLocale english;
    struct Case {
        double spent;
        double bar;
        KitColor color;
    };
    // Against a cap of 50: 60 would be 1.2 and is held at 1.0 in red, 30 gives 0.6 and the warning
    // colour, 20 gives 0.4 and the accent.
    for (const auto& c : std::vector<Case>{{60, 1.0, KitColor::systemRed}, {30, 0.6, KitColor::warning},
                                           {20, 0.4, KitColor::accent}}) {
        const auto r = OverviewExtraCreditsRow::make(withExtra(capped(c.spent, 50)), false);
        ASSERT_TRUE(r.capBar);
        EXPECT_DOUBLE_EQ(*r.capBar, c.bar) << c.spent;
        EXPECT_EQ(r.capBarColor, c.color) << c.spent;
    }
    EXPECT_EQ(OverviewExtraCreditsRow::make(withExtra(capped(20, 50)), false).amountText, "$20 / $50");
    // The last argument hides money: both amounts give way to a neutral word.
    EXPECT_EQ(OverviewExtraCreditsRow::make(withExtra(capped(20, 50)), true).amountText, "extra");
    // Whole amounts drop the cents, others keep two digits.
    EXPECT_EQ(OverviewExtraCreditsRow::make(withExtra(capped(3.5, std::nullopt)), false).amountText, "$3.50 / uncapped");
    // Extra usage that is switched off and extra usage that is not reported read the same.
    EXPECT_EQ(OverviewExtraCreditsRow::make(withExtra(capped(0, std::nullopt, false)), false).amountText, "not enabled");
    EXPECT_EQ(OverviewExtraCreditsRow::make(withExtra(std::nullopt), false).amountText, "not enabled");
}

TEST(OverviewExtraCreditsTest, WalletLine) {
    const testing::ScopedEnglishLocale english;
    QuotaWalletState w;
    w.bankedResetCount = 2;
    w.creditsBalance = "12.50";
    // The third value is the origin that the pill later shows as "Referral".
    w.resets = {{"five_hour", "available", "referral", std::nullopt, std::nullopt, std::nullopt}};
    auto r = OverviewExtraCreditsRow::make(withExtra(std::nullopt, w), false);
    EXPECT_EQ(r.bankedText, "2 banked");
    EXPECT_EQ(r.bankedColor, KitColor::accent);
    EXPECT_EQ(r.creditBalanceText, QString("12.50 credits"));  // credits, not dollars
    // The origin is already in the wallet, but it stays unshown until resetDetailsKnown is set.
    EXPECT_EQ(r.originPill, std::nullopt);  // details unknown
    w.resetDetailsKnown = true;
    // The same wallet, now with details known and money hidden, so both effects are checked in one
    // row.
    r = OverviewExtraCreditsRow::make(withExtra(std::nullopt, w), true);
    EXPECT_EQ(r.originPill, QString("Referral"));
    EXPECT_EQ(r.creditBalanceText, std::nullopt);  // hidden with the money
    EXPECT_EQ(r.bankedText, "2 banked");           // counts stay
    // A missing count is not zero: the row says it is unknown even though one reset is listed.
    w.bankedResetCount.reset();
    EXPECT_EQ(OverviewExtraCreditsRow::make(withExtra(std::nullopt, w), false).bankedText, "Resets unknown");
}

// An account holding credits is not "not enabled" beside them (the ChatGPT
// refresh reports no extra usage of its own, only the wallet).
TEST(OverviewExtraCreditsTest, CreditsAreNotCalledNotEnabled) {
    const testing::ScopedEnglishLocale english;
    QuotaWalletState w;
    w.creditsBalance = "85.41";
    for (bool hideMoney : {false, true}) {
        // Runs four cases: money shown or hidden, each with extra usage absent or switched off.
        for (const auto& extra : {std::optional<ExtraUsageState>{}, std::optional(capped(0, std::nullopt, false))}) {
            const auto r = OverviewExtraCreditsRow::make(withExtra(extra, w), hideMoney);
            // Must hold with money hidden too; otherwise hiding the balance would bring "not
            // enabled" back for an account that has credits.
            EXPECT_TRUE(r.amountText.isEmpty()) << r.amountText.toStdString();
            EXPECT_EQ(r.creditBalanceText, hideMoney ? std::nullopt : std::optional<QString>("85.41 credits"));
        }
    }
    // Counter-check: once the balance is gone the words return, so the blank above came from the
    // credits and not from the wallet's mere presence.
    w.creditsBalance.reset();
    EXPECT_EQ(OverviewExtraCreditsRow::make(withExtra(std::nullopt, w), false).amountText, "not enabled");
}

}  // namespace
}  // namespace corvane
