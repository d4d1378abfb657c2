#pragma once
// Which windows a window-mode widget entry lists, in which order, and whether
// it invites the user to pick windows: one configured window, the window of
// the latest usage change, every window, the windows of chosen providers, or
// the user's own picks, each falling back to the snapshot's other windows
// when the configured choice finds nothing. Builds values only; the one
// write on the way is the selection store's reconciliation of stored picks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/snapshot/SpendSnapshot.h"
#include "shared/widgetmodel/CustomWindowSelection.h"
#include "shared/widgetmodel/SnapshotWindowRecords.h"
#include "shared/widgetmodel/SpendEntry.h"

namespace corvane::CustomWindowRows {

inline constexpr int maxPickedRows = 6;
inline constexpr int maxProviders = 5;

// A window chosen outside the window records (a configured or changed window).
struct PickedWindow {
    std::string providerSlug;
    std::string providerName;
    std::string windowLabel;
    std::optional<double> percent;
    std::optional<Date> resetAt;
    std::optional<std::int64_t> forecastEtaSeconds;
};

struct Rows {
    std::vector<CustomWindowRow> rows;
    bool showsPickHint = false;
    // The names of the switched-off providers of the only windows chosen:
    // the widget shows none of them, and no window nobody chose either.
    std::vector<std::string> switchedOffChoice;
};

// The switched-off providers whose windows the selection shows and nothing
// else it shows is on offer: the widget's list is empty because of them.
std::vector<std::string> switchedOffSelection(const SpendSnapshot& snapshot, const WindowDisplaySelection& selection);

// The configured window's label ("5h session", "Weekly · All models"...).
std::optional<std::string> windowLabel(const std::optional<WidgetWindowOption>& option);
// The slug of a provider choice; the three older one-word choices name API accounts.
std::optional<std::string> providerSlug(const std::optional<WidgetProviderOption>& option);
// The configured providers' slugs, else those of the first five active providers.
std::vector<std::string> multiProviderSlugs(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent);

Rows customWindowRows(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent,
                      const WidgetCustomWindowSelectionStore& store, const std::vector<WindowChip>& chips,
                      bool highestUsageFirst, ProviderSortOrder sortOrder, Date now);

std::vector<CustomWindowRow> specificWindowRows(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent);
std::vector<CustomWindowRow> mostRecentChangeRows(const SpendSnapshot& snapshot);
// Records of the given providers, in record order.
std::vector<CustomWindowRow> providerWindowRows(const SpendSnapshot& snapshot, const std::vector<std::string>& slugs);
// The first window whose label (lower-cased, without "(", ")", spaces and
// "·") equals, contains or is contained in the wanted one; else the first
// window; none when the provider has none.
const SpendSnapshot::SnapshotWindow* window(const SpendSnapshot::SnapshotProvider& provider,
                                            const std::optional<std::string>& label);

// One row per element, same order, short labels unique within the list.
std::vector<CustomWindowRow> rows(const std::vector<SnapshotWindowRecord>& records);
std::vector<CustomWindowRow> rows(const std::vector<CustomWindowCandidate>& candidates);
std::vector<CustomWindowRow> rows(const std::vector<PickedWindow>& picked);
std::vector<CustomWindowRow> rows(const std::vector<WindowChip>& chips);

}  // namespace corvane::CustomWindowRows
