/*
 * Checks the store's money figures: the static totals over a list of providers, then the budget
 * values a store derives from them. The totals split into subscriptions, extra usage and API
 * spend, each converted to the asked currency and rounded to cents before being added. Flags
 * beside them tell whether an exchange rate was used and whether prices are unknown or estimated.
 * The budget tests use a store whose writer does nothing, so only its state in memory and the
 * display currency preference matter.
 */
#include <gtest/gtest.h>

#include "shared/model/CurrencyFX.h"
#include "shared/model/PlanCatalog.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "shared/store/tests/test_support.h"

namespace corvane {
namespace {

using S = ProviderStore;
using store_test::api;
using store_test::subscription;

// Switched-off providers must behave like an empty list: they add no amount and raise no flag,
// although one of these has a foreign price that would otherwise count as approximate.
TEST(SpendTotalsTest, EmptyOrDisabledGiveZeroAndNoFlags) {
    auto off = subscription("a", 20, "EUR");
    off.enabled = false;
    auto offApi = api("b", 50);
    offApi.enabled = false;
    for (const std::vector<Provider>& list : {std::vector<Provider>{}, std::vector<Provider>{off, offApi}}) {
        EXPECT_EQ(S::monthlySpend(list, "PLN"), 0);
        EXPECT_FALSE(S::monthlySpendUsesApproximateFX(list, "PLN"));
        EXPECT_FALSE(S::hasUnknownSubscriptionPrice(list));
        EXPECT_FALSE(S::subscriptionSpendIsEstimated(list));
    }
}

TEST(SpendTotalsTest, ConversionAndFlags) {
    // One row of the table: the providers, the currency asked for, the three expected parts and
    // whether the total rests on an exchange rate. The full total is not listed, as it must equal
    // the sum of the parts.
    struct Case {
        const char* name;
        std::vector<Provider> providers;
        std::string currency;
        double subscriptions, extra, apiSpend;
        bool approximate;
    };
    // Spaces and letter case in the code are ignored, so this is plain EUR; asked for in EUR it
    // needs no conversion and raises no flag.
    auto lowerEur = subscription("s", 20, " eur ");
    // A code without a known rate is taken at face value: 7 XYZ counts as 7, and no flag is raised
    // since no rate was applied.
    auto unknownCode = subscription("s", 7, "XYZ");
    auto extra = subscription("x", std::nullopt);
    // 10 EUR at 0.92 is 10.869…, shown as $10.87, and it counts even though extra usage is off.
    extra.extraUsage = ExtraUsageState(false, std::nullopt, 10, dateNow(), std::nullopt, "EUR");
    // A foreign currency with nothing spent converts nothing, so the flag stays down.
    auto zeroExtra = subscription("z", std::nullopt);
    zeroExtra.extraUsage = ExtraUsageState(true, std::nullopt, 0, dateNow(), std::nullopt, "GBP");
    // Extra usage on an API account is left out of all three amounts, yet its foreign currency
    // still raises the flag.
    auto extraOnApi = api("e");
    extraOnApi.extraUsage = ExtraUsageState(true, std::nullopt, 5, dateNow(), std::nullopt, "EUR");
    // Each part is counted as it is shown, to the cent (20 / 0.92 = 21.739… is
    // $21.74), so a total reads as the sum of the amounts beside it.
    Case cases[] = {
        {"eur price in usd", {subscription("s", 20, "EUR")}, "USD", 21.74, 0, 0, true},
        {"case-insensitive code", {lowerEur}, "EUR", 20, 0, 0, false},
        {"unknown code unconverted", {unknownCode}, "USD", 7, 0, 0, false},
        {"unknown price source", {subscription("u")}, "EUR", 0, 0, 0, false},
        {"extra usage switched off still counts", {extra}, "USD", 0, 10.87, 0, true},
        {"zero extra does not flag", {zeroExtra}, "USD", 0, 0, 0, false},
        {"extra on an api account", {extraOnApi}, "USD", 0, 0, 0, true},
        {"api spend to pln", {api("a", 12.5)}, "PLN", 0, 0, 49.38, true},
        {"api without spend", {api("a")}, "PLN", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(S::subscriptionMonthlySpend(c.providers, c.currency), c.subscriptions);
        EXPECT_DOUBLE_EQ(S::extraUsageMonthSoFar(c.providers, c.currency), c.extra);
        // For the PLN row, 12.5 at a rate of 3.95 is 49.375, which rounds up to 49.38.
        EXPECT_DOUBLE_EQ(S::apiMonthSoFarSpend(c.providers, c.currency), c.apiSpend);
        EXPECT_DOUBLE_EQ(S::monthlySpend(c.providers, c.currency), c.subscriptions + c.extra + c.apiSpend);
        EXPECT_EQ(S::monthlySpendUsesApproximateFX(c.providers, c.currency), c.approximate);
    }
}

TEST(SpendTotalsTest, TheTotalIsTheSumOfThePartsAsShown) {
    // $100 + $20 + $12.50 + $41.75 + $14.875: the last part reads $14.88, so
    // the month reads $189.13, not the $189.12 of the unrounded sum.
    const std::vector<Provider> providers{subscription("a", 100), subscription("b", 20), api("c", 12.5),
                                          api("d", 41.75), api("e", 14.875)};
    EXPECT_DOUBLE_EQ(S::subscriptionMonthlySpend(providers, "USD"), 120);
    // 12.50 + 41.75 + 14.88. Each account is rounded on its own, not just the sum of 69.125.
    EXPECT_DOUBLE_EQ(S::apiMonthSoFarSpend(providers, "USD"), 69.13);
    EXPECT_DOUBLE_EQ(S::monthlySpend(providers, "USD"), 189.13);
    // The locale is fixed so that the expected text does not depend on the machine's settings.
    EXPECT_EQ(CurrencyFX::moneyText(S::monthlySpend(providers, "USD"), "USD", CurrencyFX::MoneyDigits::cents,
                                    QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("$189.13"));
}

TEST(SpendTotalsTest, EstimatesUseTheTierPrice) {
    // The stored price of 999 must be ignored, because for a catalogue estimate the plan tier
    // decides the amount.
    auto estimate = subscription("c", 999);
    estimate.monthlyPriceSource = MonthlyPriceSource::catalogEstimate;
    estimate.planTier = SubscriptionPlanTier::claudePro;
    EXPECT_DOUBLE_EQ(S::subscriptionMonthlySpend({estimate}, "USD"), estimate.monthlySubscriptionPriceForTotalsUSD());
    EXPECT_NE(S::subscriptionMonthlySpend({estimate}, "USD"), 999);
    // An estimate raises both flags, while a price of unknown source raises only this one.
    EXPECT_TRUE(S::hasUnknownSubscriptionPrice({estimate}));
    EXPECT_TRUE(S::subscriptionSpendIsEstimated({estimate}));
    auto unknown = subscription("u");
    EXPECT_TRUE(S::hasUnknownSubscriptionPrice({unknown}));
    EXPECT_FALSE(S::subscriptionSpendIsEstimated({unknown}));
}

class BudgetTest : public ::testing::Test {
protected:
    std::unique_ptr<ProviderStore> store = [] {
        ProviderStore::Options options;
        // Reports success without writing anything, so saves triggered by the setters leave no
        // state file behind.
        options.writer = [](const CorvanePersistedState&) { return true; };
        return std::make_unique<ProviderStore>(std::move(options));
    }();
};

TEST_F(BudgetTest, MonitoringNeedsAPositiveBudget) {
    store->setProviders({api("a", 30)});
    store->setBudgetMonitoringEnabled(true);
    store->setMonthlyBudgetUSD(0);
    EXPECT_FALSE(store->isBudgetMonitoringActive());
    EXPECT_EQ(store->effectiveBudgetUSD(), 0);
    // A budget of zero gives a ratio of 0 rather than a division by zero, even with 30 already
    // spent.
    EXPECT_EQ(store->budgetRatio(), 0);
    EXPECT_EQ(store->monthlyBudgetInDisplayCurrency(), 0);
    EXPECT_EQ(store->budgetMonitoringModeTitle(), "Cost monitoring");

    store->setMonthlyBudgetUSD(60);
    EXPECT_TRUE(store->isBudgetMonitoringActive());
    EXPECT_EQ(store->budgetMonitoringModeTitle(), "Budget monitoring");
    // 30 spent of 60. With the budget of 10 below the plain ratio would be 3.
    EXPECT_DOUBLE_EQ(store->budgetRatio(), 0.5);
    store->setMonthlyBudgetUSD(10);
    EXPECT_EQ(store->budgetRatio(), 1);  // capped
    store->setBudgetMonitoringEnabled(false);
    // Switching monitoring off zeroes the effective budget but leaves the entered amount of 10 in
    // place.
    EXPECT_EQ(store->effectiveBudgetInDisplayCurrency(), 0);
    EXPECT_EQ(store->monthlyBudgetInDisplayCurrency(), 10);
}

TEST_F(BudgetTest, DisplayCurrencyIsReadAfresh) {
    store->setProviders({api("a", 10)});
    store->setMonthlyBudgetUSD(20);
    store->setBudgetMonitoringEnabled(true);
    EXPECT_EQ(store->monthlySpend(), 10);
    // The preference is changed behind the store's back, with no setter call; the next getter must
    // still pick it up.
    CorvaneStorageContext::current().standardDefaults().setString(CurrencyFX::displayCurrencyDefaultsKey, "PLN");
    EXPECT_DOUBLE_EQ(store->monthlySpend(), 39.5);
    EXPECT_DOUBLE_EQ(store->monthlyBudgetInDisplayCurrency(), 79);
    // Spend and budget are converted at the same rate, 39.5 of 79, so the ratio is the same as 10
    // of 20.
    EXPECT_DOUBLE_EQ(store->budgetRatio(), 0.5);
}

}  // namespace
}  // namespace corvane
