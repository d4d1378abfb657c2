#pragma once
// Money in the menu bar (status label and popover): the month's figures in
// the display currency, written as every amount is (CurrencyFX::moneyText),
// and the one rule for hiding them. Money is hidden when `hideOnMenuBar` or `hideCosts` is on,
// the budget when `hideOnMenuBar` or `hideBudget` is on; wherever money is
// hidden, no amount is shown: the budget's share stands in for it when the
// caller may show the share, otherwise "--".

#include <string>
#include <vector>

#include "shared/kit/Money.h"
#include "shared/model/Provider.h"
#include "shared/model/ProviderTypes.h"

namespace corvane {

class ProviderStore;

struct MenuBarMoneyPrivacy {
    bool moneyHidden = false;   // hideOnMenuBar or hideCosts
    bool budgetHidden = false;  // hideOnMenuBar or hideBudget

    static MenuBarMoneyPrivacy of(const PrivacyMode& privacy);
    bool operator==(const MenuBarMoneyPrivacy&) const = default;
};

// This month against the budget, all in the display currency.
struct MenuBarBudgetFigures {
    double spend = 0;          // subscriptions + extra usage + API spend
    double subscriptions = 0;  // enabled subscriptions' monthly prices
    // Spend so far beyond the prices: enabled API accounts' and the enabled
    // subscriptions' extra usage, so that subscriptions + api = spend (the
    // Overview's "API" figure).
    double api = 0;
    double budget = 0;         // the monthly budget converted from US dollars
    bool active = false;       // monitoring on and a budget above 0
    double fraction = 0;       // spend / budget, capped at 1 for bars; 0 when not active
    double share = 0;          // spend / budget as it is, for texts ("103%")
    std::string currency = "USD";

    // The spend against the budget with the amounts written in `digits`.
    BudgetStanding standing(CurrencyFX::MoneyDigits digits) const;

    static MenuBarBudgetFigures of(const std::vector<Provider>& providers, double monthlyBudgetUSD,
                                   bool budgetMonitoringEnabled, const std::string& displayCurrency);
    static MenuBarBudgetFigures of(const ProviderStore& store);
    bool operator==(const MenuBarBudgetFigures&) const = default;
};

namespace menubar_money {

inline constexpr const char* hiddenText = "--";

// An amount in the figures' display currency.
std::string amount(const MenuBarBudgetFigures& figures, double value, CurrencyFX::MoneyDigits digits);

// What stands in for a hidden amount: the share ("103%", or with
// `ofBudget` "103% of budget") when `shareShown` (the caller's budget rule:
// the budget active and not hidden), otherwise "--".
std::string hiddenAmountText(const MenuBarBudgetFigures& figures, bool shareShown, bool ofBudget);

// The translation of `english` with its one `specifier` filled after the
// lookup, so a translation can move the figure but never change how it is
// read ("%@ left", "Pin %@ to menu bar").
std::string filledTranslation(const char* context, const char* english, const char* specifier,
                              const std::string& value);

}  // namespace menubar_money

}  // namespace corvane
