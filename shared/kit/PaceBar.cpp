/*
 * Turns a usage share and a track width into bar geometry in pixels, and a pace value into a
 * colour role.
 */
#include "shared/kit/PaceBar.h"

#include <algorithm>
#include <cmath>

namespace corvane::pace_progress_bar {

double fillWidth(double value, double width) {
    if (!(std::isfinite(value) && value > 0 && width > 0)) return 0;
    // The width cap is applied last, so a 2-px track gets 2, not the 3-px minimum.
    return std::min(std::max(width * std::min(value, 1.0), minimumFill), width);
}

std::optional<double> markerX(std::optional<double> elapsedFraction, double width) {
    if (!elapsedFraction) return std::nullopt;
    return std::max(0.0, std::min(width * *elapsedFraction, width - markerWidth));
}

KitColor tint(double value, bool isNeutral) {
    if (isNeutral) return KitColor::secondary;
    if (value >= 0.4) return KitColor::systemRed;
    return KitColor::warning;
}

}  // namespace corvane::pace_progress_bar
