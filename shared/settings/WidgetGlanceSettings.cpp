/*
 * Turns stored widget preferences and the offered windows into the texts and rows of a settings
 * card, keeping no state between calls. The data passes through in steps: the preferences give
 * ids, the ids are matched back to options, the options become rows of a render input, and the
 * resolved configuration is read out as plain lines. Skipping the matching step is possible when
 * the caller already holds the options in order.
 */
#include "shared/settings/WidgetGlanceSettings.h"

#include "shared/naming/WidgetWindowLabelFormatter.h"
#include "shared/naming/WindowLabelTaxonomy.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <map>

namespace corvane::WidgetGlanceSettings {
namespace {
// The English text is also the lookup key: with no translation loaded it comes back unchanged, so
// rewording it here loses its translation.
QString t(const char* english) { return QCoreApplication::translate("WidgetGlanceSettings", english); }
}  // namespace

QString refreshIntervalText(double minutes) {
    // Rounds to the nearest whole minute, halves away from zero: 32.5 gives "33 min".
    return QString::number(static_cast<long long>(std::lround(minutes))) + QStringLiteral(" min");
}

QString selectionSummary(std::size_t selectedCount) {
    if (selectedCount == 0) return t("None selected");
    if (selectedCount == 1) return t("1 window selected");
    // The cast settles on one arg overload whatever integer type size_t is on the platform.
    return t("%1 windows selected").arg(static_cast<qulonglong>(selectedCount));
}

std::vector<WindowDisplayCatalogEntry> windowCatalog(const std::vector<WindowOptionEntity>& options) {
    std::vector<WindowDisplayCatalogEntry> catalog;
    catalog.reserve(options.size());
    for (const auto& o : options)
        catalog.push_back({o.id, o.providerSlug, o.windowLabel, o.windowKey, o.limitWindowSeconds});
    return catalog;
}

std::vector<std::string> selectedWindowKeys(const SurfacePreferences& preferences,
                                            const std::vector<WindowOptionEntity>& options) {
    std::vector<std::string> ids;
    ids.reserve(options.size());
    for (const auto& o : options) ids.push_back(o.id);
    // A missing selection is replaced by a default one, so both cases take the same path through
    // visibleIDs.
    return preferences.windowSelection.value_or(WindowDisplaySelection()).visibleIDs(ids);
}

std::vector<WindowOptionEntity> selectedWindowOptions(const std::vector<WindowOptionEntity>& options,
                                                      const std::vector<std::string>& keys) {
    std::map<std::string, WindowOptionEntity> byID;
    for (const auto& o : options) byID.insert_or_assign(o.id, o);  // the later one wins
    std::vector<WindowOptionEntity> out;
    out.reserve(keys.size());
    for (const auto& key : keys) {
        const auto found = byID.find(key);
        // Output follows the keys, not the map's order: a key given twice gives two entries, and
        // none is dropped.
        out.push_back(found != byID.end() ? found->second : WindowOptionEntity::fallback(key));
    }
    return out;
}

std::string rowTitle(const WindowOptionEntity& option) {
    return WindowLabelTaxonomy::joinedLabel(
        WindowLabelTaxonomy::providerLabel(option.providerName, option.providerSlug),
        WindowLabelTaxonomy::windowLabel(option.windowLabel, option.windowKey, option.limitWindowSeconds));
}

EffectiveSurfaceConfiguration previewConfiguration(const SurfacePreferences& preferences,
                                                   const std::vector<WindowOptionEntity>& selected, Date now) {
    SurfaceSnapshotInput input;
    for (const auto& option : selected) {
        const std::string title = rowTitle(option);
        // The joined title fills both text arguments after the provider name; previewLines later
        // reads it back as windowLabel.
        input.rows.emplace_back(option.id, option.providerSlug, option.providerName, title, title, std::nullopt,
                                std::nullopt, std::nullopt, option.limitWindowSeconds);
    }
    // True for any non-empty list, even when the ids came from the default and not from a stored
    // selection.
    input.hasExplicitSelection = !input.rows.empty();
    SurfaceRenderEnvironment environment;
    environment.now = now;
    return EffectiveSurfaceConfiguration::resolveRows(
        preferences, SurfaceKind::settingsPreview(SurfaceKind::widgetMedium()), input, environment);
}

PreviewLines previewLines(const EffectiveSurfaceConfiguration& configuration) {
    PreviewLines lines;
    for (const auto& row : configuration.rows) lines.rows.push_back(QString::fromStdString(row.windowLabel));
    // Rotation is looked at only inside the overflow case: seven windows over five rows give "+2
    // more", while five windows give neither line, even with rotation on.
    if (configuration.overflowCount >= 1) {
        lines.more = t("+%1 more").arg(configuration.overflowCount);
        if (configuration.rotatesWindows)
            lines.rotation = t("Rotating: every refresh shows a different slice of the list.");
    }
    return lines;
}

std::vector<SortChoice> sortChoices() {
    std::vector<SortChoice> out;
    for (auto order : provider_sort_order::allCases()) out.push_back({order, sortOrderTitle(order)});
    return out;
}

QString sortOrderTitle(ProviderSortOrder order) {
    switch (order) {
        case ProviderSortOrder::defaultOrder: return t("My order");
        case ProviderSortOrder::mostAtRisk: return t("Highest usage first");
        case ProviderSortOrder::fastestPace: return t("Fastest pace");
        case ProviderSortOrder::newestChange: return t("Recently changed usage first");
        case ProviderSortOrder::nextReset: return t("Next reset");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new order lacks a title.
    return {};
}

}  // namespace corvane::WidgetGlanceSettings
