/*
 * Finds a surface's row count by first unwrapping settings previews down to the surface behind
 * them, then giving that case a fixed count or one taken from its payload. A preview holds a
 * shared, immutable copy of its target, so previews can nest and copies of a preview share one
 * target. Stale data is handled last, on top of the base count.
 */
#include "shared/surfaces/SurfaceKind.h"

#include <algorithm>
#include <limits>

namespace corvane {

SurfaceKind SurfaceKind::settingsPreview(const SurfaceKind& of) {
    SurfaceKind kind(Case::settingsPreview);
    kind.previewed_ = std::make_shared<const SurfaceKind>(of);
    return kind;
}

SurfaceKind SurfaceKind::runtimeSurface() const {
    const SurfaceKind* kind = this;
    while (kind->case_ == Case::settingsPreview) kind = kind->previewed_.get();
    return *kind;
}

int SurfaceKind::baseRowCapacity() const {
    const SurfaceKind runtime = runtimeSurface();
    switch (runtime.case_) {
    case Case::liveActivity: {
        const int extra = std::max(runtime.payload_, 0);
        // The largest int is returned as it is because adding 1 would overflow; an input of -2
        // becomes 0 extra rows and gives 1.
        return extra == std::numeric_limits<int>::max() ? extra : extra + 1;
    }
    case Case::today:
        return std::max(runtime.payload_, 0);
    case Case::menuBar:
        return 3;
    case Case::widgetSmall:
        return 4;
    case Case::widgetMedium:
        return 5;
    case Case::widgetLarge:
        return 7;
    case Case::widgetAccessory:
        return 1;
    case Case::widgetAccessoryRectangular:
        return 3;
    case Case::settingsPreview:
        break;
    }
    return 0;
}

int SurfaceKind::rowCapacity(bool isStale) const {
    const int base = baseRowCapacity();
    const Case runtime = runtimeSurface().case_;
    // Tests the unwrapped case, so a preview of a stale small widget also drops from 4 rows to 3.
    if (isStale && (runtime == Case::widgetSmall || runtime == Case::widgetMedium)) return std::max(base - 1, 1);
    return base;
}

bool SurfaceKind::operator==(const SurfaceKind& other) const {
    if (case_ != other.case_ || payload_ != other.payload_) return false;
    if (case_ != Case::settingsPreview) return true;
    return *previewed_ == *other.previewed_;
}

}  // namespace corvane
