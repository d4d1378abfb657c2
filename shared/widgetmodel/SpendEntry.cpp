/*
 * Turns a widget entry's plain data into what can be read off it: window chips, sorted custom
 * rows, budget share, staleness, reset dates, rotation slot and the compact accessory form. The
 * calculations measure time against the entry's own date or a moment passed in, not the system
 * clock, so the same input gives the same answer for future timeline entries. The accessory form
 * is built last in that chain, drawing on the entry's rows, its reset times and its staleness.
 */
#include "shared/widgetmodel/SpendEntry.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "shared/analytics/WindowPace.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/CurrencyFX.h"
#include "shared/naming/MicroLabels.h"
#include "shared/surfaces/UsageWindowSelection.h"

namespace corvane {

namespace {

double seconds(Date date) { return secondsSince1970(date); }

// One formatter serves both custom rows and accessory rows, so equal fractions read the same in
// both.
std::string percentText(double fraction) { return shownPercentText(fraction).toStdString(); }

// Decides which resets matter to upcomingResetDates: the listed modes follow the budget cycle,
// while a mode not listed here falls to the default and follows its custom rows.
bool isBudgetMode(WidgetDisplayMode mode) {
    switch (mode) {
        case WidgetDisplayMode::budgetTotal:
        case WidgetDisplayMode::apiSpendOnly:
        case WidgetDisplayMode::subscriptionsOnly:
        case WidgetDisplayMode::budgetRemaining:
        case WidgetDisplayMode::daysLeftInCycle:
        case WidgetDisplayMode::topProvider:
            return true;
        default:
            return false;
    }
}

// A window whose reset lies more than a minute back has reset since its reading.
bool hasResetSince(const std::optional<Date>& resetAt, Date moment) {
    // The comparison is strict: at exactly 60 s past the reset the reading still counts, at 61 s
    // it is dropped. Without a reset time the window never counts as reset.
    return resetAt && seconds(moment) - seconds(*resetAt) > 60;
}

}  // namespace

WindowChip WindowChip::make(std::string providerSlug, std::string providerName, std::string windowLabel,
                            std::optional<std::string> id, std::optional<std::string> shortLabel, double percent,
                            std::optional<Date> resetAt, std::optional<std::int64_t> forecastEtaSeconds,
                            WindowLabelTaxonomy::OptionalText windowKey,
                            WindowLabelTaxonomy::OptionalSeconds limitWindowSeconds, std::optional<Date> lastReadAt) {
    WindowChip chip;
    // The key and the label are worked out from the strings first; the moves into the chip further
    // down leave those parameters unspecified, so these steps must stay above them.
    chip.id = id ? std::move(*id)
                 : WidgetWindowLabelFormatter::stableKey(providerSlug, windowLabel, windowKey, limitWindowSeconds);
    if (!shortLabel) {
        const auto labels = WidgetWindowLabelFormatter::shortLabels(
            {{providerSlug, providerName, windowLabel, windowKey, limitWindowSeconds}});
        shortLabel = labels.empty() ? providerName : labels.front();
    }
    // A label passed in by the caller goes through the same presentation step as a computed one.
    chip.shortLabel = WindowLabelTaxonomy::presentationLabel(*shortLabel);
    chip.providerSlug = std::move(providerSlug);
    chip.providerName = std::move(providerName);
    chip.windowLabel = std::move(windowLabel);
    chip.percent = percent;
    chip.resetAt = resetAt;
    chip.forecastEtaSeconds = forecastEtaSeconds;
    chip.windowKey = std::move(windowKey);
    chip.limitWindowSeconds = limitWindowSeconds;
    chip.lastReadAt = lastReadAt;
    return chip;
}

// ---- custom rows ----

namespace custom_window_row {

std::optional<double> paceDelta(const CustomWindowRow& row, Date now) {
    // A missing, zero or negative window length ends here, before it can serve as the span for the
    // elapsed share.
    if (!row.limitWindowSeconds || *row.limitWindowSeconds < 1) return std::nullopt;
    const auto pace = WindowPace::evaluate(row.percent, row.resetAt, now, double(*row.limitWindowSeconds));
    if (pace.kind == WindowPace::Result::Kind::unavailable) return std::nullopt;
    return pace.deltaPercent;  // 0 on pace
}

// The result carries the row's id, which sorted() uses to find the row again. An empty provider
// name is replaced by the short label, so sorting by name has text to work with.
ProviderSortSignal providerSortSignal(const CustomWindowRow& row, std::int64_t manualIndex, Date now) {
    return {row.id,           row.providerName.empty() ? row.shortLabel : row.providerName,
            row.percent,      paceDelta(row, now),
            row.lastReadAt,   row.resetAt,
            manualIndex};
}

std::string metricText(const CustomWindowRow& row) {
    return row.percent ? percentText(*row.percent) : std::string("\u2014");
}

}  // namespace custom_window_row

namespace WidgetWindowSelection {

bool isHigherUsage(const CustomWindowRow& a, const CustomWindowRow& b) {
    return UsageWindowSelection::isHigherUsage(UsageWindowSelection::item(a), UsageWindowSelection::item(b));
}

std::vector<CustomWindowRow> sortedByHighestUsage(std::vector<CustomWindowRow> rows) {
    return UsageWindowSelection::sortedByHigherUsage(std::move(rows));
}

std::vector<CustomWindowRow> sorted(const std::vector<CustomWindowRow>& rows, ProviderSortOrder order, Date now) {
    // Returns before any signal is built, so the default order costs only a copy.
    if (order == ProviderSortOrder::defaultOrder) return rows;
    std::vector<ProviderSortSignal> bySignal;
    // The pointers refer to the caller's vector, which stays unchanged for the whole call; rows
    // are copied only once the order is known.
    std::unordered_map<std::string, const CustomWindowRow*> byID;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The row's position in the input is passed as its manual index.
        bySignal.push_back(custom_window_row::providerSortSignal(rows[i], std::int64_t(i), now));
        byID[rows[i].id] = &rows[i];  // the later row of a repeated id wins
    }
    std::vector<CustomWindowRow> out;
    for (const auto& signal : ProviderSort::sort(bySignal, order)) out.push_back(*byID.at(signal.id));
    return out;
}

}  // namespace WidgetWindowSelection

// ---- the entry ----

SpendEntry::SpendEntry(Init in)
    : date(in.date),
      usageTruthContentID(std::move(in.usageTruthContentID)),
      writtenAt(in.writtenAt.value_or(in.date)),
      refreshIntervalMin(in.refreshIntervalMin),
      spendUSD(in.spendUSD),
      budgetUSD(in.budgetUSD),
      budgetMonitoringEnabled(in.budgetMonitoringEnabled.value_or(in.budgetUSD > 0)),
      topProviders(std::move(in.topProviders)),
      confidenceMix(std::move(in.confidenceMix)),
      mode(in.mode),
      style(in.style),
      providerSlug(std::move(in.providerSlug)),
      windowLabel(std::move(in.windowLabel)),
      windowProviderName(std::move(in.windowProviderName)),
      windowPercent(in.windowPercent),
      windowResetAt(in.windowResetAt),
      windowForecastEtaSeconds(in.windowForecastEtaSeconds),
      changeDeltaPct(in.changeDeltaPct),
      apiSpendMTD(in.apiSpendMTD),
      subscriptionsMonthly(in.subscriptionsMonthly),
      hasUnknownSubscriptionPrice(in.hasUnknownSubscriptionPrice),
      budgetRemaining(in.budgetRemaining),
      daysLeftInCycle(in.daysLeftInCycle),
      topProviderName(std::move(in.topProviderName)),
      topProviderAmount(in.topProviderAmount),
      allWindows(std::move(in.allWindows)),
      multiProviderRows(std::move(in.multiProviderRows)),
      customWindowRows(std::move(in.customWindowRows)),
      windowSelection(std::move(in.windowSelection)),
      showsPickHint(in.showsPickHint),
      switchedOffChoice(std::move(in.switchedOffChoice)),
      cycleResetAt(in.cycleResetAt),
      colorTheme(in.colorTheme),
      amountStyle(in.amountStyle),
      density(in.density),
      showTopProviders(in.showTopProviders),
      showRefreshTime(in.showRefreshTime),
      hasData(in.hasData),
      sourceDeviceName(std::move(in.sourceDeviceName)),
      displayCurrency(CurrencyFX::normalizedCurrency(in.displayCurrency)),
      rotatesWindows(in.rotatesWindows),
      widgetTapURL(std::move(in.widgetTapURL)) {}

double SpendEntry::budgetRatio() const { return std::min(budgetShare(), 1.0); }

// The usesBudgetMonitoring check also guarantees a budget above 0, so the division is never by
// zero. Spending 150 of 100 gives 1.5 here and 1 from budgetRatio.
double SpendEntry::budgetShare() const {
    if (!usesBudgetMonitoring()) return 0;
    return spendUSD / budgetUSD;
}

// An interval of 30 minutes doubles to 60 and is raised to 90; an interval of 60 gives 120.
double SpendEntry::staleThresholdMinutes() const { return std::max(refreshIntervalMin * 2, 90.0); }

// Age is measured at the entry's date, so later entries of one timeline can be stale while earlier
// ones are not. With a 30 minute interval and data written at 12:00, the entry at 13:30 is still
// fresh and one at 13:31 is stale. An entry without data is never stale.
bool SpendEntry::isStale() const {
    return hasData && seconds(date) - seconds(writtenAt) > staleThresholdMinutes() * 60;
}

std::vector<Date> SpendEntry::upcomingResetDates() const {
    std::vector<Date> dates;
    if (isBudgetMode(mode)) {
        if (cycleResetAt) dates.push_back(*cycleResetAt);
    } else {
        for (const auto& row : customWindowRows)
            if (row.resetAt) dates.push_back(*row.resetAt);
    }
    // A reset exactly at the entry's date is dropped too, leaving only later ones.
    std::erase_if(dates, [&](Date d) { return !(d > date); });
    std::stable_sort(dates.begin(), dates.end());
    std::vector<Date> out;
    // Seconds are rounded to the nearest whole one to find duplicates. Since the dates are already
    // sorted, the earliest of a group stays: of 100.2 and 100.4 only 100.2 is kept.
    std::set<long long> seen;
    for (Date d : dates)
        if (seen.insert(std::llround(seconds(d))).second) out.push_back(d);
    return out;
}

std::optional<std::int64_t> SpendEntry::windowRotationSlot() const {
    if (!rotatesWindows) return std::nullopt;
    // Whole intervals since 1970, with the fraction cut off. At 30 minutes a slot lasts 1800 s, so
    // seconds 3600 to 5399 are all slot 2 and 5400 starts slot 3. An interval of 5 minutes counts
    // as 10.
    return std::int64_t(seconds(date) / (std::max(refreshIntervalMin, 10.0) * 60));
}

// ---- the accessory form ----

WidgetAccessoryPresentation WidgetAccessoryPresentation::make(const SpendEntry& entry, bool privacyMode,
                                                              const SurfaceKind& surface) {
    WidgetAccessoryPresentation out;
    // Privacy is tested before anything is read from the entry, so no label or figure can reach
    // the result, and it wins over the no-data text.
    if (privacyMode) {
        out.inlineText = "Corvane \u00B7 Private";
        out.isPrivate = true;
        out.isAvailable = true;
        return out;
    }
    if (!entry.hasData) {
        out.inlineText = "Corvane \u00B7 Open app";
        return out;
    }
    auto row = [](std::string id, std::string label, double percent) {
        // A non-finite percent becomes 0 first, because clamp would let NaN through and NaN would
        // break the ordering used by the sort below. The text is made from the clamped value, so
        // text and gauge agree: 1.2 is shown as 1.
        const double clamped = std::clamp(std::isfinite(percent) ? percent : 0.0, 0.0, 1.0);
        return Row{std::move(id), std::move(label), clamped, percentText(clamped)};
    };
    // Sources are tried in turn: custom rows with a reading, then the chips, then the entry's
    // single window. A later source is used only while no row has been found.
    std::vector<Row> rows;
    for (const auto& custom : entry.customWindowRows)
        if (custom.percent) rows.push_back(row(custom.id, custom.shortLabel, *custom.percent));
    // With a window selection set, neither fallback runs, so windows outside the custom rows
    // cannot slip in.
    if (rows.empty() && !entry.windowSelection)
        for (const auto& chip : entry.allWindows)
            if (!hasResetSince(chip.resetAt, entry.date)) rows.push_back(row(chip.id, chip.shortLabel, chip.percent));
    // The label falls back from window label to provider name to a fixed word.
    if (rows.empty() && !entry.windowSelection && entry.windowPercent && !hasResetSince(entry.windowResetAt, entry.date))
        rows.push_back(row("primary", entry.windowLabel.value_or(entry.windowProviderName.value_or("Usage")),
                           *entry.windowPercent));
    if (entry.windowSelection) {
        rows = UsageWindowSelection::rows(rows, *entry.windowSelection, &Row::id);
    } else {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Highest percent first, equal percents by label regardless of case, and full ties in
        // their earlier order. For example b at 0.8, A at 0.8 and c at 0.9 come out as c, A, b.
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            if (a.percent != b.percent) return a.percent > b.percent;
            return collator.compare(QString::fromStdString(a.label), QString::fromStdString(b.label)) < 0;
        });
    }
    // A negative capacity is raised to 0, since converting it to an unsigned size for resize would
    // ask for an enormous vector.
    const int capacity = std::max(0, surface.rowCapacity(entry.isStale()));
    if (int(rows.size()) > capacity) rows.resize(std::size_t(capacity));
    // Reached when no source gave a row and also when the capacity is 0; the result then stays
    // marked unavailable.
    if (rows.empty()) {
        out.inlineText = "Corvane \u00B7 No limits";
        return out;
    }
    // The first row after selection or sorting supplies both the inline text and the gauge. It
    // must be read before the rows are moved into the result.
    out.inlineText = WidgetWindowLabelFormatter::compactAccessoryLabel(rows.front().label) + " " + rows.front().percentText;
    out.gaugeValue = rows.front().percent;
    out.isAvailable = true;
    out.rows = std::move(rows);
    return out;
}

}  // namespace corvane
