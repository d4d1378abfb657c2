#include "shared/menubar/MenuBarMoney.h"

#include <algorithm>
#include <cstring>

#include <QCoreApplication>
#include <QString>

#include "platform/base/number_text.h"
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
    out.budget = CurrencyFX::convert(monthlyBudgetUSD, "USD", displayCurrency);
    out.active = budgetMonitoringEnabled && monthlyBudgetUSD > 0;
    // A conversion that zeroes the budget must not divide by 0.
    if (out.active && out.budget > 0) out.fraction = std::min(out.spend / out.budget, 1.0);
    return out;
}

MenuBarBudgetFigures MenuBarBudgetFigures::of(const ProviderStore& store) {
    return of(store.providers(), store.monthlyBudgetUSD(), store.budgetMonitoringEnabled(),
              ProviderStore::displayCurrency());
}

namespace menubar_money {

std::string formatted(const char* format, double value) { return platform::fillFixed(format, value); }

std::string share(const char* format, double fraction) { return formatted(format, fraction * 100); }

std::string hiddenAmountText(const MenuBarBudgetFigures& figures, bool shareShown, const char* shareFormat) {
    if (shareShown && figures.active) return share(shareFormat, figures.fraction);
    return hiddenText;
}

std::string filledTranslation(const char* context, const char* english, const char* specifier,
                              const std::string& value) {
    QString text = QCoreApplication::translate(context, english);
    const qsizetype at = text.indexOf(QLatin1String(specifier));
    if (at >= 0) text.replace(at, qsizetype(std::strlen(specifier)), QString::fromStdString(value));
    return text.toStdString();
}

}  // namespace menubar_money

}  // namespace corvane
