#pragma once
// The widget's timeline entries built from a spend snapshot and a widget
// configuration: one entry for a date, the timeline of the next two hours
// plus the moments around upcoming resets, the placeholder and gallery
// preview entries, the widget refresh interval, and the fixed sample
// snapshot. Pure but for the custom-window store (its reconciliation may
// rewrite the stored picks) and the sample writers.

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/qt/user_defaults.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/widgetmodel/SpendEntry.h"
#include "shared/widgetmodel/WidgetCustomWindowSelectionStore.h"
#include "shared/widgetmodel/WidgetDisplayIntent.h"

namespace corvane::SpendEntries {

inline constexpr double horizonSeconds = 7200;
inline constexpr double resetLookAheadSeconds = 604800;
inline constexpr double minimumTimelineIntervalMin = 10;
inline constexpr double defaultRefreshIntervalMin = 30;
inline constexpr const char* hasPairedMacDefaultsKey = "corvane.widget.hasPairedMac";

// The budget cycle is the local calendar month: it starts again at the next
// local midnight of the 1st, and the days left are those after `date`'s own
// (0 on the month's last day).
Date cycleReset(Date date);
int daysLeftInCycle(Date date);

// The budget modes go to the budget builder, the window modes to the window
// builder (which alone uses the store); `widgetTapURL` is the configuration's.
SpendEntry entry(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent, Date date,
                 double refreshIntervalMin, const WidgetCustomWindowSelectionStore& store);
// Ascending, never empty, one entry per rounded second: every
// max(interval, 10) minutes from `now` to the first step at or past two
// hours, and at r, r + 60 s and r + 61 s for each reset r of the entry at
// `now` within seven days.
std::vector<SpendEntry> timelineEntries(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent, Date now,
                                        double refreshIntervalMin, const WidgetCustomWindowSelectionStore& store);
std::vector<MultiProviderRow> multiProviderRows(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent,
                                                Date date);

// The stored minutes when above 0; else (no suite, no value, 0, negative,
// not a number) 30.
double resolvedWidgetRefreshIntervalMin(const std::optional<platform::UserDefaults>& defaults);
bool hasPairedMacForWidget(const std::optional<platform::UserDefaults>& defaults);

// The placeholder: the empty snapshot, the default configuration, no data.
// Built with a store without a suite, so asking for a placeholder never
// reconciles (or starts the removal clock of) the user's picks.
SpendEntry fallbackEntry(const std::optional<platform::UserDefaults>& shared, Date now);
SpendEntry fallbackEntry();
// The gallery preview: the configuration turned to the windows mode without
// picked windows (the given one changes too), over the stored snapshot;
// the placeholder when that holds no data.
SpendEntry galleryPreviewEntry(WidgetDisplayIntent& intent, const SpendSnapshot& stored,
                               const std::optional<platform::UserDefaults>& shared, Date now);
SpendEntry galleryPreviewEntry(WidgetDisplayIntent& intent);

// Four sample providers with their windows, written at `writtenAt`.
SpendSnapshot demoSnapshot(Date writtenAt, bool budgetMonitoringEnabled);
bool writeDemoSnapshot(Date writtenAt, bool budgetMonitoringEnabled);
bool writeDemoSnapshot(Date writtenAt, bool budgetMonitoringEnabled, const std::filesystem::path& file);

// The app-group suite of the current storage context, when it can be opened.
std::optional<platform::UserDefaults> sharedDefaults();

}  // namespace corvane::SpendEntries
