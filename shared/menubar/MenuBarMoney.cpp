/*
 * Gathers the month's spend and budget in one currency and turns them into menu bar texts. The
 * figures are computed once from the providers or the store; the text functions then only read
 * them, choosing between an amount, a share of the budget and the hidden mark.
 */
#include "shared/menubar/MenuBarMoney.h"

#include <algorithm>
#include <cstring>

#include <QCoreApplication>
#include <QString>

#include "shared/model/CurrencyFX.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

MenuBarMoneyPrivacy MenuBarMoneyPrivacy::of(const PrivacyMode& privacy) {
    return {.moneyHidden = privacy.hideOnMenuBar || privacy.hideCosts,
            .budgetHidden = privacy.hideOnMenuBar || privacy.hideBudget};
}

MenuBarBudgetFigures MenuBarBudgetFigures::of(const std::vector<Provider>& providers, double monthlyBudgetUSD,
                                              bool budgetMonitoringEnabled, const std::string& displayCurrency) {
    MenuBarBudgetFigures out;
    out.spend = ProviderStore::monthlySpend(providers, displayCurrency);
    out.subscriptions = ProviderStore::subscriptionMonthlySpend(providers, displayCurrency);
    out.api = ProviderStore::apiMonthSoFarSpend(providers, displayCurrency) +
              ProviderStore::extraUsageMonthSoFar(providers, displayCurrency);
    // The budget arrives in US dollars and is converted here, so that it can be divided into a
    // spend already in the display currency.
    out.budget = CurrencyFX::convert(monthlyBudgetUSD, "USD", displayCurrency);
    // Judged by the dollar amount, so the budget stays active even if its conversion gives 0;
    // share and fraction then keep their 0.
    out.active = budgetMonitoringEnabled && monthlyBudgetUSD > 0;
    out.currency = CurrencyFX::normalizedCurrency(displayCurrency);
    // A conversion that zeroes the budget must not divide by 0.
    if (out.active && out.budget > 0) {
        // A spend of 103 against a budget of 100 gives a share of 1.03 and a fraction of 1.0.
        out.share = out.spend / out.budget;
        out.fraction = std::min(out.share, 1.0);
    }
    return out;
}

// Without an active budget this is a default standing, not one measured against 0.
BudgetStanding MenuBarBudgetFigures::standing(CurrencyFX::MoneyDigits digits) const {
    return active ? BudgetStanding::of(spend, budget, digits) : BudgetStanding{};
}

MenuBarBudgetFigures MenuBarBudgetFigures::of(const ProviderStore& store) {
    return of(store.providers(), store.monthlyBudgetUSD(), store.budgetMonitoringEnabled(),
              ProviderStore::displayCurrency());
}

namespace menubar_money {

// The value must already be in the figures' currency; it is written out here, not converted.
std::string amount(const MenuBarBudgetFigures& figures, double value, CurrencyFX::MoneyDigits digits) {
    return CurrencyFX::moneyText(value, figures.currency, digits).toStdString();
}

std::string hiddenAmountText(const MenuBarBudgetFigures& figures, bool shareShown, bool ofBudget) {
    // An inactive budget gives the hidden mark even when the caller allows the share, since there
    // is nothing to take a share of.
    if (!shareShown || !figures.active) return hiddenText;
    const auto standing = figures.standing(CurrencyFX::MoneyDigits::cents);
    return (ofBudget ? BudgetTexts::shareOfBudget(standing) : standing.percentText()).toStdString();
}

// Looks the text up with its specifier still inside, so the key is the same for every value. Only
// the first specifier is filled: "%@ left" with "$5" gives "$5 left". A translation without the
// specifier comes back unchanged, without the value.
std::string filledTranslation(const char* context, const char* english, const char* specifier,
                              const std::string& value) {
    QString text = QCoreApplication::translate(context, english);
    const qsizetype at = text.indexOf(QLatin1String(specifier));
    if (at >= 0) text.replace(at, qsizetype(std::strlen(specifier)), QString::fromStdString(value));
    return text.toStdString();
}

}  // namespace menubar_money

}  // namespace corvane
