#pragma once
// What the menu-bar popover says, as values: the providers it shows, the
// filter chips, the burn-rate line of the label's first window, the usage
// form chosen by style and window selection, the budget summary, the
// provider rows, the bento tiles, the gauge's risk windows and the quota
// rail's tiles. Pure apart from the hourly usage store, which is only read
// for burn rates; the moment is always passed in. The widgets in
// app/menubar draw these values and decide nothing themselves.

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/analytics/WindowBurnRate.h"
#include "shared/analytics/WindowPace.h"
#include "shared/kit/Bento.h"
#include "shared/kit/VisualKit.h"
#include "shared/menubar/MenuBarProviderSelection.h"
#include "shared/menubar/StatusLabelModel.h"
#include "shared/today/TodayCapacityRows.h"
#include "shared/today/TodayInputModel.h"

namespace corvane {

class HourlyUsageStore;

// The label's input plus the popover's own filter.
struct PopoverInput {
    StatusLabelInput store;
    MenuBarProviderSelection selection = MenuBarProviderSelection::all();
};

// A kit colour, or a provider's own brand colour when it has one.
struct PopoverColor {
    KitColor role = KitColor::accent;
    std::optional<QColor> custom;
    bool operator==(const PopoverColor&) const = default;
};

struct PopoverFilterChip {
    std::string symbol;
    std::string title;  // shown verbatim
    std::optional<std::string> slug;  // none for "All"
    bool selected = false;
    double fraction = 0;  // 0…1
    KitColor tint = KitColor::accent;
    std::string usageText;  // the bar in words: "42% used", "31% of budget"; empty without a figure
    bool operator==(const PopoverFilterChip&) const = default;
};

// A provider whose sign-in is no longer accepted: its name, what happened,
// and the button that leads to signing in again.
struct PopoverSignInLine {
    std::string slug;
    std::string title;       // the provider's short name
    std::string text;        // "Sign-in expired"
    std::string action;      // "Sign in again"
    std::string actionName;  // "Sign in to Claude again", for a screen reader
    bool operator==(const PopoverSignInLine&) const = default;
};

struct PopoverBurnRateLine {
    std::string title;  // short provider name and short window
    std::string text;   // the burn-rate line
    KitColor tint = KitColor::secondary;
    bool operator==(const PopoverBurnRateLine&) const = default;
};

enum class PopoverForm { capacityCard, compact, bento, gauge };

struct PopoverBudgetSummary {
    std::string caption;
    std::string headline;
    std::optional<std::string> warning;  // "(price not set)": a subscription without a price
    std::optional<std::string> note;     // "(estimated price)": one priced by the catalogue's estimate
    std::optional<double> bar;           // the budget's share, when shown
    KitColor barTint = KitColor::accent;
    std::string subtitle;
    bool operator==(const PopoverBudgetSummary&) const = default;
};

// The right-hand side of a provider's header line.
struct PopoverTrailingLabel {
    enum class Kind { none, apiKey, noKey, setPrice, price };
    Kind kind = Kind::none;
    std::string text;                     // "api", "no key", "Set price", "$20/mo", "$12.34" (API spend) or "sub"
    std::optional<std::string> estimate;  // "≈ estimate"
    bool operator==(const PopoverTrailingLabel&) const = default;
};

struct PopoverWindowLine {
    std::string label;  // the plan cap's label, the key of the window
    std::string title;
    std::string percentText;
    KitColor percentTint = KitColor::accent;
    std::string resetText;
    double percent = 0;
    std::optional<double> elapsed;
    bool showsBar = true;
    std::optional<std::string> paceText;
    KitColor paceTint = KitColor::secondary;
    bool pinned = false;
    bool pinEnabled = true;
    std::string pinAccessibleText;
    bool operator==(const PopoverWindowLine&) const = default;
};

struct PopoverProviderRow {
    std::string slug;
    std::string name;
    std::string symbol;
    PopoverColor accent;
    PopoverTrailingLabel trailing;
    std::vector<PopoverWindowLine> windows;  // at most 3
    bool operator==(const PopoverProviderRow&) const = default;
};

struct PopoverProviderList {
    std::string header;  // "Enabled providers (N)"
    std::optional<std::string> legend;
    std::vector<PopoverProviderRow> rows;  // at most 6
    std::optional<std::string> more;       // "+ N more in Providers tab"
    bool operator==(const PopoverProviderList&) const = default;
};

struct PopoverBentoWindow {
    std::string label;
    std::string shortLabel;
    std::optional<std::string> paceText;  // without "Pace: "
    KitColor paceTint = KitColor::secondary;
    std::string percentText;
    KitColor percentTint = KitColor::accent;
    double percent = 0;
    std::optional<double> elapsed;
    std::string resetText;
    bool operator==(const PopoverBentoWindow&) const = default;
};

struct PopoverBentoTile {
    PopoverProviderRow header;                 // no window lines
    std::optional<std::string> monthToDate;    // API accounts: the amount
    std::vector<PopoverBentoWindow> windows;   // subscriptions: at most 2
    bool operator==(const PopoverBentoTile&) const = default;
};

struct PopoverRiskRow {
    std::string providerName;
    std::string shortLabel;
    std::string percentText;
    KitColor tint = KitColor::accent;
    std::string resetText;
    std::string accessibleName;  // "Claude, 5-hour session limit."
    bool operator==(const PopoverRiskRow&) const = default;
};

struct PopoverGauge {
    std::optional<CorvaneBento::RiskWindow> hero;  // none: the empty card
    KitColor heroTint = KitColor::accent;
    std::string heroPercentText;
    std::string heroShortLabel;
    std::string heroAccessibleName;  // the hero window's, as a row's
    std::optional<std::string> paceText;
    KitColor paceTint = KitColor::secondary;
    std::vector<PopoverRiskRow> rows;  // the first three, the hero included
    bool operator==(const PopoverGauge&) const = default;
};

struct PopoverRailTile {
    std::string slug;
    std::string symbol;
    std::string shortName;
    std::optional<std::int64_t> bankedResets;
    KitColor bankedTint = KitColor::secondary;
    std::string percentText;  // "--" without a window
    KitColor percentTint = KitColor::secondary;
    std::string windowName;   // "wallet" without a window
    std::optional<std::string> credit;  // "12.40 credits": a count, not money
    bool operator==(const PopoverRailTile&) const = default;
};

namespace MenuBarPopover {

inline constexpr int columnWidth = 340;
inline constexpr int columnPadding = 14;
inline constexpr std::size_t maximumProviderRows = 6;
inline constexpr std::size_t maximumRowWindows = 3;
inline constexpr std::size_t maximumBentoTiles = 6;
inline constexpr std::size_t maximumBentoWindows = 2;
inline constexpr std::size_t maximumRiskRows = 3;
inline constexpr std::int64_t compactCapacityRows = 5;
inline constexpr std::int64_t bentoCapacityRows = 4;

// Enabled, not hidden from the menu bar, and with figures: an API account
// with its month's spend, a subscription with at least one window.
std::vector<Provider> visibleProviders(const std::vector<Provider>& providers, const MenuBarPreferences& prefs);
// The visible providers narrowed by the filter.
std::vector<Provider> filteredProviders(const PopoverInput& input, const MenuBarPreferences& prefs);
// The visible providers with a window or a quota wallet (the filter does not apply).
std::vector<Provider> quotaRailProviders(const std::vector<Provider>& visible);
std::string coreVersionText(const std::string& libraryVersion);
// "Some providers need attention" or "All providers up to date".
std::string attentionText(bool needsAttention);

// ---- filter strip ----
std::string shortName(const Provider& provider);
// Fixed bands: accent below 0.5, warning below 0.8, red otherwise.
KitColor usageTint(double fraction);
// The largest figure of the list (or of the one provider), clamped to 0…1.
double usageFraction(const std::vector<Provider>& providers, bool budgetMonitoringEnabled, double monthlyBudgetUSD);
std::vector<PopoverFilterChip> filterChips(const PopoverInput& input, const MenuBarPreferences& prefs);

// ---- expired sign-ins ----
// The enabled, unhidden providers (read figures or not) whose sign-in has
// expired, narrowed by the filter, in store order.
std::vector<PopoverSignInLine> expiredSignIns(const PopoverInput& input, const MenuBarPreferences& prefs);

// ---- burn-rate line ----
// Only the label's first window is tried (under a provider's chip, the
// first of that provider's); none when it has no current figure.
std::optional<PopoverBurnRateLine> burnRateLine(const PopoverInput& input, const MenuBarPreferences& prefs,
                                                HourlyUsageStore& history);

// ---- usage layouts ----
PopoverForm form(MenuBarContentStyle style, bool hasWindowSelection);
// The month's spend and budget head the compact and bento styles, whatever
// the window selection; the gauge is about windows alone.
bool showsBudgetSummary(MenuBarContentStyle style);
// The API accounts among the providers, in order: where the windows are
// shown as the capacity card or the gauge, they have none there, and keep
// their own rows with the month's spend.
std::vector<Provider> apiAccounts(const std::vector<Provider>& providers);
// The filtered providers as the Today cards see them; a reading is stale
// after two refresh intervals, as there (the window catalogue does not
// depend on it).
TodayInput todayInput(const std::vector<Provider>& filtered, Date now, double refreshIntervalMin = 0);
std::string capacityRowLabel(const TodayCapacityRow& row);
// The capacity card's rows; a stale provider's figures read as the last known good.
std::vector<TodayCapacityRow> capacityRows(const PopoverInput& input, const MenuBarPreferences& prefs);

// ---- budget and spend ----
PopoverBudgetSummary budgetSummary(const StatusLabelInput& input);

// ---- provider list and bento tiles ----
PopoverColor providerAccentColor(const Provider& provider);
PopoverTrailingLabel providerTrailingLabel(const Provider& provider, const PrivacyMode& privacy);
PopoverWindowLine windowLine(const Provider& provider, const PlanUsageCap& cap, const MenuBarPreferences& prefs,
                             const PrivacyMode& privacy, Date now);
PopoverProviderList providerList(const std::vector<Provider>& providers, const MenuBarPreferences& prefs,
                                 const PrivacyMode& privacy, Date now);
PopoverBentoTile bentoTile(const Provider& provider, const MenuBarPreferences& prefs, const PrivacyMode& privacy,
                           Date now);
std::vector<PopoverBentoTile> bentoTiles(const std::vector<Provider>& filtered, const MenuBarPreferences& prefs,
                                         const PrivacyMode& privacy, Date now);

// ---- gauge ----
// The catalogue id of a risk window: its canonical provider key (legacy
// slugs mapped) and label in the catalogue, else "slug:label".
std::string riskWindowCatalogID(const CorvaneBento::RiskWindow& window,
                                const std::vector<WindowDisplayCatalogEntry>& catalog);
// The first window of each catalogue id, in the selection's visible order.
std::vector<CorvaneBento::RiskWindow> orderRiskWindows(const std::vector<CorvaneBento::RiskWindow>& windows,
                                                       const WindowDisplaySelection& selection,
                                                       const std::vector<WindowDisplayCatalogEntry>& catalog);
// The windows a surface calls at risk, most at risk first: a window
// selection decides which take part (those it shows), their use decides the
// order (CorvaneBento::byRisk). The popup's gauge and the Overview's take
// their windows through it alike.
std::vector<CorvaneBento::RiskWindow> rankedRiskWindows(const std::vector<CorvaneBento::RiskWindow>& windows,
                                                        const std::optional<WindowDisplaySelection>& selection,
                                                        const std::vector<WindowDisplayCatalogEntry>& catalog);
// Every plan cap with a figure, ranked as above.
std::vector<CorvaneBento::RiskWindow> riskWindows(const std::vector<Provider>& filtered,
                                                  const std::optional<WindowDisplaySelection>& selection, Date now);
// `providers` are those the windows were taken from: a row's short label
// keeps it apart from its provider's other windows.
PopoverGauge gauge(const std::vector<CorvaneBento::RiskWindow>& windows, const std::vector<Provider>& providers,
                   const MenuBarPreferences& prefs, Date now);

// ---- quota rail ----
std::string railSymbolName(const std::string& slug);
std::string railShortName(const std::string& displayName);
PopoverRailTile railTile(const Provider& provider, bool hideMoney, Date now, HourlyUsageStore& history);

}  // namespace MenuBarPopover

}  // namespace corvane
