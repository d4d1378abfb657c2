#pragma once
// What the widget card of "Glance surfaces" shows, without a display: the
// window catalogue handed to the sort store, the chosen windows (with
// placeholders for ids no option lists), their row titles, the five-row
// preview with its "+N more" and rotation lines, the summary of the
// "Visible windows and order" row, and the widget order choices.

#include "shared/surfaces/EffectiveSurfaceConfiguration.h"
#include "shared/surfaces/ProviderSort.h"
#include "shared/surfaces/SurfacePreferences.h"
#include "shared/surfaces/WindowDisplayCatalog.h"
#include "shared/widgetmodel/WidgetOptions.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvane::WidgetGlanceSettings {

// App-group keys of the card (the suite the widget reads).
inline constexpr const char* privacyModeKey = "corvane.widget.privacyMode";
inline constexpr const char* refreshIntervalKey = "corvane.widget.refreshIntervalMin";
inline constexpr const char* lockScreenCompactKey = "corvane.widget.lockScreenCompact";
inline constexpr const char* standByModeKey = "corvane.widget.standByMode";
inline constexpr const char* rotateLimitsKey = "corvane.widget.rotateLimits";

struct RefreshSlider {
    double minimum = 10;
    double maximum = 120;
    double step = 5;
    double defaultValue = 30;
};
inline constexpr RefreshSlider refreshSlider{};
// "30 min".
QString refreshIntervalText(double minutes);

// "None selected", "1 window selected", "3 windows selected".
QString selectionSummary(std::size_t selectedCount);

// One entry per option, in option order.
std::vector<WindowDisplayCatalogEntry> windowCatalog(const std::vector<WindowOptionEntity>& options);
// The stored selection's visible ids among the options; without a stored
// selection every option, ascending by id.
std::vector<std::string> selectedWindowKeys(const SurfacePreferences& preferences,
                                            const std::vector<WindowOptionEntity>& options);
// One option per key, in key order (of options sharing an id the later one);
// a key no option lists gets a placeholder.
std::vector<WindowOptionEntity> selectedWindowOptions(const std::vector<WindowOptionEntity>& options,
                                                      const std::vector<std::string>& keys);
// Provider label and window label, the provider named once.
std::string rowTitle(const WindowOptionEntity& option);

// The rows of a medium widget over the chosen windows.
EffectiveSurfaceConfiguration previewConfiguration(const SurfacePreferences& preferences,
                                                   const std::vector<WindowOptionEntity>& selected, Date now);
struct PreviewLines {
    std::vector<QString> rows;     // the numbered rows' titles
    std::optional<QString> more;   // "+2 more"
    std::optional<QString> rotation;
};
PreviewLines previewLines(const EffectiveSurfaceConfiguration& configuration);

struct SortChoice {
    ProviderSortOrder order;
    QString title;
};
// "My order", "Highest usage first", "Fastest pace", "Recently changed usage
// first", "Next reset".
std::vector<SortChoice> sortChoices();
QString sortOrderTitle(ProviderSortOrder order);

}  // namespace corvane::WidgetGlanceSettings
