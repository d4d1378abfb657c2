#pragma once
// What a placed widget shows for one entry, decided without drawing: the
// content for the family, its insets, colours, the gauge's window and pace,
// row titles, the row tries of the lists, footer candidates, money texts and
// the list transforms of the window picker.
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QUrl>

#include "shared/analytics/WindowPace.h"
#include "shared/kit/Bento.h"
#include "shared/kit/VisualKit.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/surfaces/EffectiveSurfaceConfiguration.h"
#include "shared/widgetmodel/SpendEntry.h"

namespace corvane {

enum class WidgetFamily { systemSmall, systemMedium, systemLarge, other };
enum class WidgetRowSize { small, medium, large };

namespace widget_view {

enum class Content {
    privacy,
    noData,
    gaugeCompact,
    gauge,
    budgetSmall,
    budgetMedium,
    budgetLarge,
    windowsSmall,
    windowsMedium,
    windowsLarge
};

struct Insets {
    int vertical = 0;
    int horizontal = 0;
    bool operator==(const Insets&) const = default;
};

Insets familyInsets(WidgetFamily family);
bool isBudgetMode(WidgetDisplayMode mode);
bool isCompactSmall(bool lockScreenCompact, WidgetFamily family);
// Privacy over no data over family, style and mode.
Content content(const SpendEntry& entry, WidgetFamily family, bool privacyMode);
QUrl tapURL(const SpendEntry& entry);

// Accent below 0.5, warning below 0.8, red from 0.8 and for NaN; the
// monochrome and accent themes ignore the fraction.
KitColor tint(WidgetColorTheme theme, double fraction);
KitColor gaugeTint(double fraction);

std::optional<CorvaneBento::RiskWindow> mostAtRiskWindow(const SpendEntry& entry);
QString gaugeProviderName(const std::string& name);
// "Claude · wk"; the window's short label among its provider's windows of
// the entry ("Claude · Sonnet wk" beside a weekly window of all models).
QString compactGaugeLine(const CorvaneBento::RiskWindow& window, const SpendEntry& entry);
WindowPace::Result gaugePace(const CorvaneBento::RiskWindow& window, Date now);
// "+25% ahead", "on track", "-20% behind"; none when unavailable.
std::optional<QString> paceBadgeText(const WindowPace::Result& pace);

std::string rowProviderName(const std::string& providerName, const std::string& providerSlug,
                            const std::optional<std::string>& windowLabel);
std::string rowShortWindowLabel(const std::string& label);
std::string customWindowRowTitle(const std::string& providerName, const std::string& providerSlug,
                                 const std::optional<std::string>& windowLabel);
int titleMaxLength(WidgetRowSize size);
// `windows`: the entry's windows; on the small widget a row whose micro
// label another window of its provider shares reads by its short label.
QString displayedRowTitle(const CustomWindowRow& row, WidgetRowSize size, const std::vector<WindowChip>& windows = {});
WidgetWindowUsagePresentation rowPresentation(const CustomWindowRow& row, Date now);
// A row as a screen reader reads it: "Claude, 5-hour session limit, 9% used,
// resets in 4 h 0 min at 19:59".
QString rowSentence(const CustomWindowRow& row, Date now);
// The gauge's window the same way, with its pace when known.
QString gaugeSentence(const CorvaneBento::RiskWindow& window, Date now);
// A drawn line in words: its separators read as pauses, its reset in words.
QString spokenLine(QString line);

SurfaceKind surfaceFor(WidgetRowSize size);
int smallListCapacity(bool accessibilityTextSize);
// The row counts tried, largest first.
std::vector<int> listTries(WidgetRowSize size, bool accessibilityTextSize);
struct ResolvedList {
    std::vector<CustomWindowRow> rows;
    int overflowCount = 0;
};
ResolvedList resolveList(const SpendEntry& entry, WidgetRowSize size, int rowCount, Date wallClock);
// The hint replaces the footer on medium and large lists.
bool showsPickHint(const SpendEntry& entry, WidgetRowSize size);

struct FooterLine {
    std::vector<QString> candidates;  // the last may shrink
    bool orange = false;
    bool trailing = false;
};
bool isStale(const SpendEntry& entry);
FooterLine footerLine(const SpendEntry& entry, Date now, WidgetRowSize size, bool desktopUpgradeRequired,
                      int hiddenCount);

// Amounts are already in the entry's display currency.
QString money(const SpendEntry& entry, double amount, int fractionDigits);
// "$174.25 · 103%": the real share, cents when there are some, so the amount
// reads as the sum of the API and subscription amounts under it.
QString amountAndPercentText(const SpendEntry& entry, double amount, double fraction);
QString monthToDateText(const SpendEntry& entry, double amount);
QString apiAndSubscriptionsText(const SpendEntry& entry);
QString summaryTitle(const SpendEntry& entry);
QString budgetAmountText(const SpendEntry& entry);
// "3 days left", "1 day left", "last day" (the cycle's last day).
QString daysLeftText(int days);
// The line under the budget bar: "of $170 budget" (small), "… · 5 days left"
// (medium), "of $170 monthly budget · 5 days left" (large), led by "$4.25
// over · " while the spend is over the budget.
QString budgetLineText(const SpendEntry& entry, WidgetRowSize size);
struct FreshnessLine {
    QString text;
    bool orange = false;
};
FreshnessLine budgetFreshnessLine(const SpendEntry& entry, Date now, bool desktopUpgradeRequired);
KitColor confidenceDotColor(Confidence confidence);

}  // namespace widget_view

// The list transforms of the window picker; each result is sanitised.
namespace window_picker {
std::vector<std::string> toggled(const std::vector<std::string>& keys, const std::string& id);
std::vector<std::string> moved(const std::vector<std::string>& keys, int index, int offset);
std::vector<std::string> showAll(const std::vector<std::string>& keys, const std::vector<std::string>& optionIDs);
}  // namespace window_picker

}  // namespace corvane
