#pragma once
// "Available now": one row per usage window with how much of its limit is
// left. A window selection decides order and visibility when given;
// otherwise the fullest windows come first. The menu bar and the overview
// call the same policy with limits of their own.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "shared/surfaces/WindowDisplaySelection.h"
#include "shared/today/TodayInputModel.h"

namespace corvane {

struct TodayCapacityRow {
    std::string providerKey;
    std::string displayName;
    TodayInputWindow window;

    const std::string& id() const { return window.stableWindowID; }
    const std::optional<std::int64_t>& usedBasisPoints() const { return window.usedBasisPoints; }
    std::optional<std::int64_t> remainingBasisPoints() const { return window.remainingBasisPoints(); }
    const std::optional<Date>& resetsAt() const { return window.resetsAt; }
    bool isKnown() const { return window.usedState == TodayValueState::known; }
    bool isStale() const { return window.usedState == TodayValueState::stale; }

    bool operator==(const TodayCapacityRow&) const = default;
    std::size_t hash() const;
};

namespace TodayCapacityPolicy {

// No limit.
inline constexpr std::int64_t defaultRowLimit = std::numeric_limits<std::int64_t>::max();

// The Today surface's row capacity: the count it carries, stale or not.
std::int64_t rowLimit(bool isStale);

// `now` does not influence the result. A limit below 1 gives nothing.
std::vector<TodayCapacityRow> rows(const TodayInput& input, Date now, std::int64_t limit,
                                   const std::optional<WindowDisplaySelection>& selection);

}  // namespace TodayCapacityPolicy

}  // namespace corvane
