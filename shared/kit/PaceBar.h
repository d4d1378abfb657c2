#pragma once
// Geometry of the pace progress bar and the two colour rules that turn a
// window's pace or burn-rate verdict into a colour. Pure.

#include <optional>
#include <type_traits>

#include "shared/kit/VisualKit.h"

namespace corvane::pace_progress_bar {

inline constexpr double markerWidth = 1.5;
inline constexpr double markerOverhang = 3;  // the marker is this much taller than the bar
inline constexpr double markerOpacity = 0.72;
inline constexpr double minimumFill = 3;

// Any positive usage shows at least a 3-px sliver; never wider than the track.
double fillWidth(double value, double width);
// Left edge of the elapsed-time marker, kept inside the track.
std::optional<double> markerX(std::optional<double> elapsedFraction, double width);
inline double markerHeight(double barHeight) { return barHeight + markerOverhang; }

// Pace colour: neutral paces are secondary; ahead by 0.4 or more red, else warning.
KitColor tint(double value, bool isNeutral);

// Burn-rate colour from a result's `verdict` (an optional enum with the cases
// tight and willExhaustEarly): warning, red, otherwise secondary.
template <typename BurnRateResult>
KitColor tintFor(const BurnRateResult& result) {
    if (!result.verdict) return KitColor::secondary;
    using Verdict = std::decay_t<decltype(*result.verdict)>;
    if (*result.verdict == Verdict::tight) return KitColor::warning;
    if (*result.verdict == Verdict::willExhaustEarly) return KitColor::systemRed;
    return KitColor::secondary;
}

}  // namespace corvane::pace_progress_bar
