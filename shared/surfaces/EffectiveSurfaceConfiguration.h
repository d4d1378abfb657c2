#pragma once
// What one surface actually shows at one moment: its row capacity, the rows
// (by the explicit window selection, or by higher usage and rotated), how
// many rows did not fit, and the preference flags the view needs. Pure.

#include <optional>
#include <vector>

#include "shared/model/JsonCoding.h"
#include "shared/surfaces/SurfaceKind.h"
#include "shared/surfaces/SurfacePreferences.h"
#include "shared/widgetmodel/CustomWindowRow.h"

namespace corvane {

struct SurfaceSnapshotInput {
    std::vector<CustomWindowRow> rows;  // the rows on offer
    bool hasExplicitSelection = false;  // the rows' source already carries a window choice
    bool isStale = false;

    bool operator==(const SurfaceSnapshotInput&) const = default;
};

struct SurfaceRenderEnvironment {
    Date now{};
    std::optional<int> rotationSlot;      // given only by callers that rotate
    std::optional<int> capacityOverride;  // an upper bound on rows

    bool operator==(const SurfaceRenderEnvironment&) const = default;
};

struct EffectiveSurfaceConfiguration {
    SurfaceKind surface;
    ProviderSortOrder poolSortOrder = ProviderSortOrder::defaultOrder;
    SurfaceValueMode valueMode = SurfaceValueMode::used;
    int rowCapacity = 0;
    std::vector<CustomWindowRow> rows;
    int overflowCount = 0;
    bool rotatesWindows = false;
    bool hasExplicitSelection = false;

    static EffectiveSurfaceConfiguration resolveRows(const SurfacePreferences& preferences, const SurfaceKind& surface,
                                                     const SurfaceSnapshotInput& snapshot,
                                                     const SurfaceRenderEnvironment& environment);
    // Left by `slot` (taken modulo the count; negative counts backwards):
    // slot 1 moves the first row to the end.
    static std::vector<CustomWindowRow> rotated(const std::vector<CustomWindowRow>& rows, int slot);

    bool operator==(const EffectiveSurfaceConfiguration&) const = default;
};

}  // namespace corvane
