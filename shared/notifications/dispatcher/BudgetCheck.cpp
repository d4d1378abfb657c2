/*
 * Decides whether the month's spend has reached a budget threshold that has not been announced
 * yet, and writes the notice for it. `checkBudgetCrossing` reduces the thresholds to those
 * reached, picks the highest one not remembered for the current UTC month and posts it. The
 * callback given to the post then marks every reached threshold in the state and saves it, which
 * is what keeps the next check quiet.
 */
#include "shared/notifications/NotificationDispatcher.h"

#include "shared/kit/Money.h"
#include "shared/model/CurrencyFX.h"
#include "shared/model/Localization.h"
#include "shared/notifications/dispatcher/DispatcherSupport.h"

namespace corvane::NotificationDispatcher {

// The monthly budget check: one notice per threshold and month.

using namespace detail;

// Both dates are cut to UTC days, so the local zone has no say: 31 January 23:30 UTC and 1
// February 00:30 UTC are different months everywhere. The year is compared too, or a crossing from
// last March would silence this one.
bool isSameUTCMonth(Date a, Date b) {
    const auto da = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(a));
    const auto db = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(b));
    return da.year() == db.year() && da.month() == db.month();
}

void checkBudgetCrossing(State& state, const std::vector<double>& thresholds, Date now,
                         LegacyNotificationPoster& notifications, double spend, double budget,
                         const std::string& currency) {
    // Written as a negation so that a NaN budget is turned away along with zero and negative ones.
    if (!(budget > 0)) return;
    state.ensureLoaded();
    const double ratio = std::min(spend / budget, 1.0);
    std::vector<double> kept;
    for (double threshold : thresholds) {
        // A NaN has no place in an ordering and would break the sort below. Clamping turns 1.5
        // into 1, which can create a duplicate; `unique` removes it, and needs the sorted order to
        // do so.
        if (std::isnan(threshold)) continue;
        threshold = clamp01(threshold);
        if (threshold > 0 && threshold <= ratio) kept.push_back(threshold);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::optional<double> announced;
    // Goes from the highest reached threshold down. With 0.5 and 0.8 set and 85 of 100 spent, 0.8
    // is announced first; one already remembered this month is passed over for the next lower.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        const auto last = state.lastBudgetCrossing.find(*it);
        if (last != state.lastBudgetCrossing.end() && isSameUTCMonth(last->second, now)) continue;
        announced = *it;
        break;
    }
    if (!announced) return;
    // Remembered once the notice is out: one no server took, or quiet hours
    // held, comes again with the spend of then, or not at all below the line.
    notifications.post(NotificationCategory::budgetThreshold, budgetTitle(wholePercent(*announced)),
                       budgetBody(spend, budget, currency), std::nullopt, std::nullopt, *announced >= 1,
                       onceSettled(state, "budget_threshold", [kept, now](State& s) {
                           // Marks all the reached thresholds, not just the announced one;
                           // otherwise 0.5 would follow 0.8 at the next check. The date is that of
                           // the check, so a notice settled after the month's end still counts for
                           // the month it was about.
                           for (double threshold : kept) s.lastBudgetCrossing[threshold] = now;
                           s.saveCrossings(now);
                       }, true));
}

std::string budgetTitle(long long percent) {
    return localized("Budget at " + std::to_string(percent) + "%", "Budżet na " + std::to_string(percent) + "%");
}

std::string budgetBody(double spend, double budget, const std::string& currency) {
    // The figures the Overview, the tray and the widget show for the same month.
    const auto standing = BudgetStanding::of(spend, budget);
    const QLocale locale = currentLocale();
    const auto money = [&](std::int64_t minor) {
        return CurrencyFX::moneyTextOfMinorUnits(minor, currency, CurrencyFX::MoneyDigits::centsWhenFractional, locale)
            .toStdString();
    };
    const std::string spendText = money(standing.spendMinor), budgetText = money(standing.budgetMinor);
    const std::string share = standing.percentText().toStdString();
    if (standing.isOver()) {
        const std::string over = money(standing.overMinor());
        return localized("Monthly spend " + spendText + " of " + budgetText + " (" + share + "), " + over + " over.",
                         "Wydatki miesięczne " + spendText + " z " + budgetText + " (" + share + "), " + over +
                             " ponad budżet.");
    }
    return localized("Monthly spend " + spendText + " of " + budgetText + " (" + share + ").",
                     "Wydatki miesięczne " + spendText + " z " + budgetText + " (" + share + ").");
}

}  // namespace corvane::NotificationDispatcher
