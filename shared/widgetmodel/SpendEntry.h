#pragma once
// One widget timeline entry and the rows it carries: everything a widget
// draws at one moment, copied out of the snapshot and the configuration by
// the entry builders. Plain values. Also the values read off an entry
// (budget share, staleness, the reset dates that call for extra reloads,
// the rotation slot), the orders of custom rows, and the accessory form.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QUrl>

#include "shared/model/JsonCoding.h"
#include "shared/model/UsageTypes.h"
#include "shared/surfaces/ProviderSort.h"
#include "shared/surfaces/SurfaceKind.h"
#include "shared/surfaces/WindowDisplaySelection.h"
#include "shared/widgetmodel/CustomWindowRow.h"
#include "shared/widgetmodel/WidgetOptions.h"

namespace corvane {

// One usage window of an active provider of the snapshot.
struct WindowChip {
    std::string id;
    std::string providerSlug;
    std::string providerName;
    std::string windowLabel;
    std::string shortLabel;  // unique among an entry's chips
    double percent = 0;
    std::optional<Date> resetAt;
    std::optional<std::int64_t> forecastEtaSeconds;
    WindowLabelTaxonomy::OptionalText windowKey;
    WindowLabelTaxonomy::OptionalSeconds limitWindowSeconds;
    std::optional<Date> lastReadAt;

    // Without an id the stable key; without a short label the formatter's
    // label of this one window (the provider name when it gives none).
    static WindowChip make(std::string providerSlug, std::string providerName, std::string windowLabel,
                           std::optional<std::string> id, std::optional<std::string> shortLabel, double percent,
                           std::optional<Date> resetAt = std::nullopt,
                           std::optional<std::int64_t> forecastEtaSeconds = std::nullopt,
                           WindowLabelTaxonomy::OptionalText windowKey = std::nullopt,
                           WindowLabelTaxonomy::OptionalSeconds limitWindowSeconds = std::nullopt,
                           std::optional<Date> lastReadAt = std::nullopt);
    bool operator==(const WindowChip&) const = default;
};

// One row of the provider-list display.
struct MultiProviderRow {
    std::string providerSlug;
    std::string providerName;
    std::optional<std::string> brandHex;
    std::string metricText;
    std::optional<double> progress;
    std::optional<std::string> subtitle;
    bool isStale = false;
    std::optional<Date> resetAt;
    std::optional<std::int64_t> forecastEtaSeconds;
    bool operator==(const MultiProviderRow&) const = default;
};

namespace custom_window_row {
// Used share minus elapsed share, 0 inside ±0.1, else rounded to 0.001;
// none without a finite percent, a reset time or a window length.
std::optional<double> paceDelta(const CustomWindowRow& row, Date now);
ProviderSortSignal providerSortSignal(const CustomWindowRow& row, std::int64_t manualIndex, Date now);
// "—" without a reading, else "%.0f%%" of the percent, not clamped.
std::string metricText(const CustomWindowRow& row);
inline bool isMissing(const CustomWindowRow& row) { return !row.percent; }
}  // namespace custom_window_row

namespace WidgetWindowSelection {
bool isHigherUsage(const CustomWindowRow& a, const CustomWindowRow& b);
std::vector<CustomWindowRow> sortedByHighestUsage(std::vector<CustomWindowRow> rows);
// In the provider order's sequence; the default order leaves them as they are.
std::vector<CustomWindowRow> sorted(const std::vector<CustomWindowRow>& rows, ProviderSortOrder order, Date now);
}  // namespace WidgetWindowSelection

struct SpendEntry {
    struct Init {
        Date date;
        std::optional<std::string> sourceDeviceName;
        std::optional<std::string> usageTruthContentID;
        std::optional<Date> writtenAt;  // absent: the entry's date
        double refreshIntervalMin = 30;
        double spendUSD = 0;
        double budgetUSD = 0;
        std::optional<bool> budgetMonitoringEnabled;  // absent: budgetUSD > 0
        std::vector<UsageRecord> topProviders;
        std::map<Confidence, int> confidenceMix;
        WidgetDisplayMode mode = WidgetDisplayMode::customWindows;
        WidgetStyle style = WidgetStyle::rows;
        std::optional<std::string> providerSlug;
        std::optional<std::string> windowLabel;
        std::optional<std::string> windowProviderName;
        std::optional<double> windowPercent;
        std::optional<Date> windowResetAt;
        std::optional<std::int64_t> windowForecastEtaSeconds;
        std::optional<double> changeDeltaPct;
        double apiSpendMTD = 0;
        double subscriptionsMonthly = 0;
        bool hasUnknownSubscriptionPrice = false;
        double budgetRemaining = 0;
        int daysLeftInCycle = 0;
        std::optional<std::string> topProviderName;
        std::optional<double> topProviderAmount;
        std::vector<WindowChip> allWindows;
        std::vector<MultiProviderRow> multiProviderRows;
        std::vector<CustomWindowRow> customWindowRows;
        bool showsPickHint = false;
        std::vector<std::string> switchedOffChoice;
        std::optional<Date> cycleResetAt;
        WidgetColorTheme colorTheme = WidgetColorTheme::automatic;
        WidgetAmountStyle amountStyle = WidgetAmountStyle::dollarAndPercent;
        WidgetDensity density = WidgetDensity::relaxed;
        bool showTopProviders = true;
        bool showRefreshTime = false;
        bool hasData = false;
        std::string displayCurrency = "USD";
        bool rotatesWindows = false;
        std::optional<QUrl> widgetTapURL;
        std::optional<WindowDisplaySelection> windowSelection;
    };
    explicit SpendEntry(Init init);

    Date date;
    std::optional<std::string> usageTruthContentID;
    Date writtenAt;
    double refreshIntervalMin;
    double spendUSD;
    double budgetUSD;
    bool budgetMonitoringEnabled;
    std::vector<UsageRecord> topProviders;
    std::map<Confidence, int> confidenceMix;
    WidgetDisplayMode mode;
    WidgetStyle style;
    std::optional<std::string> providerSlug;
    std::optional<std::string> windowLabel;
    std::optional<std::string> windowProviderName;
    std::optional<double> windowPercent;
    std::optional<Date> windowResetAt;
    std::optional<std::int64_t> windowForecastEtaSeconds;
    std::optional<double> changeDeltaPct;
    double apiSpendMTD;
    double subscriptionsMonthly;
    bool hasUnknownSubscriptionPrice;
    double budgetRemaining;
    int daysLeftInCycle;
    std::optional<std::string> topProviderName;
    std::optional<double> topProviderAmount;
    std::vector<WindowChip> allWindows;
    std::vector<MultiProviderRow> multiProviderRows;
    std::vector<CustomWindowRow> customWindowRows;
    std::optional<WindowDisplaySelection> windowSelection;
    bool showsPickHint;
    // The names of the switched-off providers whose windows were chosen for
    // this widget and so show no row; empty otherwise.
    std::vector<std::string> switchedOffChoice;
    std::optional<Date> cycleResetAt;
    WidgetColorTheme colorTheme;
    WidgetAmountStyle amountStyle;
    WidgetDensity density;
    bool showTopProviders;
    bool showRefreshTime;
    bool hasData;
    std::optional<std::string> sourceDeviceName;
    std::string displayCurrency;
    bool rotatesWindows;
    std::optional<QUrl> widgetTapURL;

    bool usesBudgetMonitoring() const { return budgetMonitoringEnabled && budgetUSD > 0; }
    // Spend over budget, at most 1; 0 without a budget.
    double budgetRatio() const;  // capped at 1, for the bar
    double budgetShare() const;  // spend ÷ budget as it is, for texts
    // Twice the refresh interval, at least 90.
    double staleThresholdMinutes() const;
    bool isStale() const;
    // When the entry's figures are due to change, after its date, ascending,
    // one per whole second.
    std::vector<Date> upcomingResetDates() const;
    // Which window a rotating widget shows: one slot per refresh interval
    // (at least 10 minutes).
    std::optional<std::int64_t> windowRotationSlot() const;

    bool operator==(const SpendEntry&) const = default;
};

// The compact form for an accessory surface; nothing draws it yet.
struct WidgetAccessoryPresentation {
    struct Row {
        std::string id;
        std::string label;
        double percent = 0;  // 0…1
        std::string percentText;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    std::string inlineText;
    double gaugeValue = 0;
    bool isPrivate = false;
    bool isAvailable = false;

    static WidgetAccessoryPresentation make(const SpendEntry& entry, bool privacyMode, const SurfaceKind& surface);
    bool operator==(const WidgetAccessoryPresentation&) const = default;
};

}  // namespace corvane
