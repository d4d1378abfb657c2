/*
 * Settles the row capacity first, because both rotation and truncation depend on it. Rows then
 * come either from the stored window selection or from the snapshot sorted by usage, and whatever
 * exceeds the capacity is cut off and counted.
 */
#include "shared/surfaces/EffectiveSurfaceConfiguration.h"

#include <algorithm>

#include "shared/surfaces/UsageWindowSelection.h"

namespace corvane {

EffectiveSurfaceConfiguration EffectiveSurfaceConfiguration::resolveRows(const SurfacePreferences& preferences,
                                                                         const SurfaceKind& surface,
                                                                         const SurfaceSnapshotInput& snapshot,
                                                                         const SurfaceRenderEnvironment& environment) {
    EffectiveSurfaceConfiguration config;
    const int base = surface.rowCapacity(snapshot.isStale);
    // The override can lower the capacity but not raise it: base 4 with override 6 stays 4, with
    // override 2 becomes 2. The floor of 0 matters because a negative value would turn huge in the
    // size_t casts below.
    config.rowCapacity = std::max(environment.capacityOverride ? std::min(base, *environment.capacityOverride) : base, 0);

    std::vector<CustomWindowRow> rows;
    if (preferences.windowSelection) {
        rows = UsageWindowSelection::customWindowRows(snapshot.rows, *preferences.windowSelection);
        config.hasExplicitSelection = true;
    } else {
        config.hasExplicitSelection = snapshot.hasExplicitSelection || !preferences.selectedWindowKeys.empty();
        rows = UsageWindowSelection::sortedByHigherUsage(snapshot.rows);
        // Rotation comes before the cut, so successive slots bring the overflowing rows into view.
        // When the rows fit, they keep their usage order.
        if (environment.rotationSlot && rows.size() > std::size_t(config.rowCapacity))
            rows = rotated(rows, *environment.rotationSlot);
    }
    const std::size_t kept = std::min(rows.size(), std::size_t(config.rowCapacity));
    config.overflowCount = int(rows.size() - kept);
    rows.resize(kept);
    config.rows = std::move(rows);

    config.surface = surface;
    config.poolSortOrder = preferences.sortOrder;
    config.valueMode = preferences.valueMode;
    config.rotatesWindows = preferences.rotatesWindows();
    return config;
}

std::vector<CustomWindowRow> EffectiveSurfaceConfiguration::rotated(const std::vector<CustomWindowRow>& rows, int slot) {
    if (rows.size() < 2) return rows;
    const long long count = static_cast<long long>(rows.size());
    // In C++ the remainder keeps the sign of `slot`, hence the added count and second modulo: with
    // 3 rows, slot -1 gives 2 and slot 4 gives 1. The size check above also keeps `count` from
    // being zero here.
    const long long k = ((slot % count) + count) % count;
    if (k == 0) return rows;
    std::vector<CustomWindowRow> out(rows.begin() + k, rows.end());
    out.insert(out.end(), rows.begin(), rows.begin() + k);
    return out;
}

}  // namespace corvane
