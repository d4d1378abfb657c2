#pragma once
// What the status item's label shows, as a value: the content chosen by the
// display mode, the pinned windows and the system chips (compact dots, one
// figure, a row of cells or the cycling item), each cell's texts, leading
// dot or symbol, tint and capsule, plus the reading whose age the badge
// tells. The tray draws a compact form of it and puts the full line in the
// tooltip. Pure: every input, the moment included, is passed in.

#include <QTimeZone>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "shared/kit/VisualKit.h"
#include "shared/menubar/MenuBarMoney.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/menubar/MenuBarTypes.h"
#include "shared/model/Provider.h"
#include "shared/surfaces/WindowDisplayCatalog.h"
#include "shared/surfaces/WindowDisplaySelection.h"

namespace corvane {

class ProviderStore;

// Everything the label reads besides the menu-bar preferences.
struct StatusLabelInput {
    std::vector<Provider> providers;  // the store's, in store order
    double monthlyBudgetUSD = 0;
    bool budgetMonitoringEnabled = false;
    PrivacyMode privacy;
    std::string displayCurrency = "USD";
    std::optional<WindowDisplaySelection> windowSelection;
    double refreshIntervalMin = 0;  // a reading is stale after two intervals (never under 15 minutes)
    Date now{};
    QTimeZone timeZone = QTimeZone::systemTimeZone();  // decides the day of the month

    static StatusLabelInput of(const ProviderStore& store, std::optional<WindowDisplaySelection> selection, Date now);
};

namespace MenuBarLabel {

inline constexpr std::size_t maximumWindows = 3;
inline constexpr std::size_t maximumDots = 5;
inline constexpr double hotCapsuleOpacity = 0.16;   // behind a cell at or over the orange limit
inline constexpr const char* accessibilityText = "Open Corvane";

// A used fraction as a whole percent ("%.0f%%"): 0.42 gives "42%".
std::string percentText(double fraction);

// Monochrome: secondary; accent: the accent colour; traffic light: accent
// below the green limit, the secondary accent below the orange limit, red
// otherwise and for NaN. The limits are read from `prefs` at each call.
KitColor menuBarTint(MenuBarColorTheme theme, double fraction, const MenuBarPreferences& prefs);
// The same with the limits of MenuBarPreferences::shared().
KitColor menuBarTint(MenuBarColorTheme theme, double fraction);

// An enabled provider whose last read failed (API spend, Claude, ChatGPT).
bool needsAttention(const std::vector<Provider>& providers);
// The slug's short name ("Claude", "OpenAI", "OpenAI API"), else the slug.
std::string labelProviderName(const std::string& slug, const std::optional<std::string>& window);
// The symbol of a provider slug; the popover's provider chips use it too.
std::string symbolName(const std::string& slug);
// The first provider with the slug, its window's reported fraction in 0…1;
// 0 when any of these is missing.
double pinnedWindowFraction(const std::string& slug, const std::string& window, const std::vector<Provider>& providers);
// The preferences' template over one window's figures (the plan cap as
// limit, 100 without one).
std::string customTemplateText(const std::string& slug, const std::string& window, const UsageState& state,
                               const Provider& provider, const MenuBarPreferences& prefs, Date now);
// Whole days until the date, rounded up; 0 once it passed; none without one.
std::optional<int> daysUntilReset(const std::optional<Date>& date, Date now);
// Days in this month minus today's day; 0 on the last day.
int remainingDaysInMonth(Date now, const QTimeZone& zone);

// Enabled, not hidden from the menu bar, in store order.
std::vector<Provider> menuBarProviders(const std::vector<Provider>& providers, const MenuBarPreferences& prefs);
// Every enabled provider's windows (hidden providers included); a change of
// it reconciles the window selection.
std::vector<WindowDisplayCatalogEntry> labelWindowCatalog(const std::vector<Provider>& providers, Date now);
// The windows the label shows: the visible pinned windows without a window
// selection, else the selection's capacity rows mapped back to provider
// windows; at most three.
std::vector<PinnedWindow> labelWindows(const StatusLabelInput& input, const MenuBarPreferences& prefs);

struct ChipValue {
    std::string text;
    double fraction = 0;
    std::string shortText;  // the figure alone, for the compact drawing
    bool operator==(const ChipValue&) const = default;
};
ChipValue chipValue(MenuBarSystemChip chip, const StatusLabelInput& input, const MenuBarPreferences& prefs);

}  // namespace MenuBarLabel

enum class StatusLabelContentKind {
    compactDots,
    budgetTotal,
    specificWindow,
    mostRecentChange,
    cyclingItem,
    pinnedWindows,
    systemChips,
};

struct StatusLabelDot {
    double diameter = 0;  // points
    KitColor color = KitColor::accent;
    bool operator==(const StatusLabelDot&) const = default;
};

struct StatusLabelCell {
    enum class Kind { window, chip, budgetTotal, specificWindow, mostRecentChange, dot };
    Kind kind = Kind::window;
    std::optional<StatusLabelDot> dot;  // leading circle
    std::optional<std::string> symbol;  // leading symbol, in the tint
    std::string text;                   // empty for a dot alone
    bool textTinted = false;            // the percent-only format
    KitColor tint = KitColor::accent;
    double fraction = 0;
    bool hot = false;         // on a capsule of the tint at hotCapsuleOpacity, 4 pt / 2 pt insets
    std::string shortText;    // the figure alone ("42%", "$123", "--"); empty for a dot alone
    std::string toolTipText;  // never empty: the text, or the window written out
    std::optional<PinnedWindow> window;
    std::optional<MenuBarSystemChip> chip;
    bool operator==(const StatusLabelCell&) const = default;
};

struct StatusLabelModel {
    StatusLabelContentKind kind = StatusLabelContentKind::budgetTotal;
    std::vector<StatusLabelCell> cells;
    // The cycling item: its position among the windows, then the chips.
    std::optional<std::size_t> cyclingPosition;
    std::vector<PinnedWindow> labelWindows;
    std::optional<Date> dataReadAt;  // what the badge measures
    // "OpenAI API: key rejected", one per enabled provider whose refresh
    // failed, whatever the format: the tray marks the icon and lists them.
    std::vector<std::string> problems;

    static StatusLabelModel make(const StatusLabelInput& input, const MenuBarPreferences& prefs);

    // The cells' full texts, two spaces apart.
    std::string line() const;
    bool operator==(const StatusLabelModel&) const = default;
};

}  // namespace corvane
