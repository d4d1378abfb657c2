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
    struct Case {
        const char* name;
        std::vector<Provider> providers;
        std::string currency;
        double subscriptions, extra, apiSpend;
        bool approximate;
    };
    auto lowerEur = subscription("s", 20, " eur ");
    auto unknownCode = subscription("s", 7, "XYZ");
    auto extra = subscription("x", std::nullopt);
    extra.extraUsage = ExtraUsageState(false, std::nullopt, 10, dateNow(), std::nullopt, "EUR");
    auto zeroExtra = subscription("z", std::nullopt);
    zeroExtra.extraUsage = ExtraUsageState(true, std::nullopt, 0, dateNow(), std::nullopt, "GBP");
    auto extraOnApi = api("e");
    extraOnApi.extraUsage = ExtraUsageState(true, std::nullopt, 5, dateNow(), std::nullopt, "EUR");
    Case cases[] = {
        {"eur price in usd", {subscription("s", 20, "EUR")}, "USD", 20 / 0.92, 0, 0, true},
        {"case-insensitive code", {lowerEur}, "EUR", 20, 0, 0, false},
        {"unknown code unconverted", {unknownCode}, "USD", 7, 0, 0, false},
        {"unknown price source", {subscription("u")}, "EUR", 0, 0, 0, false},
        {"extra usage switched off still counts", {extra}, "USD", 0, 10 / 0.92, 0, true},
        {"zero extra does not flag", {zeroExtra}, "USD", 0, 0, 0, false},
        {"extra on an api account", {extraOnApi}, "USD", 0, 0, 0, true},
        {"api spend to pln", {api("a", 12.5)}, "PLN", 0, 0, 12.5 * 3.95, true},
        {"api without spend", {api("a")}, "PLN", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(S::subscriptionMonthlySpend(c.providers, c.currency), c.subscriptions);
        EXPECT_DOUBLE_EQ(S::extraUsageMonthSoFar(c.providers, c.currency), c.extra);
        EXPECT_DOUBLE_EQ(S::apiMonthSoFarSpend(c.providers, c.currency), c.apiSpend);
        EXPECT_DOUBLE_EQ(S::monthlySpend(c.providers, c.currency), c.subscriptions + c.extra + c.apiSpend);
        EXPECT_EQ(S::monthlySpendUsesApproximateFX(c.providers, c.currency), c.approximate);
    }
}

TEST(SpendTotalsTest, EstimatesUseTheTierPrice) {
    auto estimate = subscription("c", 999);
    estimate.monthlyPriceSource = MonthlyPriceSource::catalogEstimate;
    estimate.planTier = SubscriptionPlanTier::claudePro;
    EXPECT_DOUBLE_EQ(S::subscriptionMonthlySpend({estimate}, "USD"), estimate.monthlySubscriptionPriceForTotalsUSD());
    EXPECT_NE(S::subscriptionMonthlySpend({estimate}, "USD"), 999);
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
    EXPECT_EQ(store->budgetRatio(), 0);
    EXPECT_EQ(store->monthlyBudgetInDisplayCurrency(), 0);
    EXPECT_EQ(store->budgetMonitoringModeTitle(), "Cost monitoring");

    store->setMonthlyBudgetUSD(60);
    EXPECT_TRUE(store->isBudgetMonitoringActive());
    EXPECT_EQ(store->budgetMonitoringModeTitle(), "Budget monitoring");
    EXPECT_DOUBLE_EQ(store->budgetRatio(), 0.5);
    store->setMonthlyBudgetUSD(10);
    EXPECT_EQ(store->budgetRatio(), 1);  // capped
    store->setBudgetMonitoringEnabled(false);
    EXPECT_EQ(store->effectiveBudgetInDisplayCurrency(), 0);
    EXPECT_EQ(store->monthlyBudgetInDisplayCurrency(), 10);
}

TEST_F(BudgetTest, DisplayCurrencyIsReadAfresh) {
    store->setProviders({api("a", 10)});
    store->setMonthlyBudgetUSD(20);
    store->setBudgetMonitoringEnabled(true);
    EXPECT_EQ(store->monthlySpend(), 10);
    CorvaneStorageContext::current().standardDefaults().setString(CurrencyFX::displayCurrencyDefaultsKey, "PLN");
    EXPECT_DOUBLE_EQ(store->monthlySpend(), 39.5);
    EXPECT_DOUBLE_EQ(store->monthlyBudgetInDisplayCurrency(), 79);
    EXPECT_DOUBLE_EQ(store->budgetRatio(), 0.5);
}

}  // namespace
}  // namespace corvane
