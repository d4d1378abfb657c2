#include "shared/notifications/NotificationDispatcher.h"

#include "platform/base/number_text.h"
#include "shared/model/CurrencyFX.h"
#include "shared/model/Localization.h"
#include "shared/notifications/dispatcher/DispatcherSupport.h"

namespace corvane::NotificationDispatcher {

// The monthly budget check: one notice per threshold and month.

using namespace detail;

bool isSameUTCMonth(Date a, Date b) {
    const auto da = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(a));
    const auto db = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(b));
    return da.year() == db.year() && da.month() == db.month();
}

void checkBudgetCrossing(State& state, const std::vector<double>& thresholds, Date now,
                         LegacyNotificationPoster& notifications, double spend, double budget,
                         const std::string& currency) {
    if (!(budget > 0)) return;
    state.ensureLoaded();
    const double ratio = std::min(spend / budget, 1.0);
    std::vector<double> kept;
    for (double threshold : thresholds) {
        if (std::isnan(threshold)) continue;
        threshold = clamp01(threshold);
        if (threshold > 0 && threshold <= ratio) kept.push_back(threshold);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::optional<double> announced;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        const auto last = state.lastBudgetCrossing.find(*it);
        if (last != state.lastBudgetCrossing.end() && isSameUTCMonth(last->second, now)) continue;
        announced = *it;
        break;
    }
    if (!announced) return;
    for (double threshold : kept) state.lastBudgetCrossing[threshold] = now;
    state.saveCrossings(now);
    notifications.post(NotificationCategory::budgetThreshold, budgetTitle(wholePercent(*announced)),
                       budgetBody(spend, budget, currency), std::nullopt, std::nullopt, *announced >= 1);
}

std::string budgetTitle(long long percent) {
    return localized("Budget at " + std::to_string(percent) + "%", "Budżet na " + std::to_string(percent) + "%");
}

std::string budgetBody(double spend, double budget, const std::string& currency) {
    double value = std::isfinite(spend) ? spend : 0;
    std::string spendText = CurrencyFX::decimalString(value, 2, false, currentLocale()).value_or("0");
    // Beyond a 64-bit whole number the budget is printed without a fraction.
    const double whole = std::trunc(budget);
    std::string budgetText;
    if (std::isfinite(whole) && std::fabs(whole) < 9.2e18) {
        budgetText = std::to_string(static_cast<long long>(whole));
    } else {
        budgetText = platform::fixedText(std::isfinite(whole) ? whole : 0.0, 0);
    }
    // Both figures are in the display currency: its sign, not always "$".
    const auto code = CurrencyFX::normalizedCurrency(currency);
    const auto money = [&code](const std::string& number) {
        return code == "PLN" ? number + " zł" : CurrencyFX::symbol(code) + number;
    };
    return localized("Monthly spend " + money(spendText) + " of " + money(budgetText) + ".",
                     "Wydatki miesięczne " + money(spendText) + " z " + money(budgetText) + ".");
}

}  // namespace corvane::NotificationDispatcher
