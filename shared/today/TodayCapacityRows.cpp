/*
 * Makes one row per window of every provider, orders them, and cuts the list to the limit. The
 * order comes either from the user's selection or from fuller, not from both.
 */
#include "shared/today/TodayCapacityRows.h"

#include <algorithm>

#include "shared/model/UsageTypes.h"
#include "shared/surfaces/UsageWindowSelection.h"

namespace corvane {

std::size_t TodayCapacityRow::hash() const {
    std::size_t h = hashOf(providerKey);
    hashCombine(h, hashOf(displayName));
    hashCombine(h, window.hash());
    return h;
}

namespace TodayCapacityPolicy {

std::int64_t rowLimit(bool /*isStale*/) {
    // The Today surface carries the largest count and keeps it when stale.
    return defaultRowLimit;
}

namespace {

// Windows with a used figure come first, the highest first; at equal use, the one that resets
// sooner leads and a missing reset time goes last. The state of the reading is not looked at, so a
// stale figure ranks like a known one.
bool fuller(const TodayCapacityRow& a, const TodayCapacityRow& b) {
    const auto& ua = a.usedBasisPoints();
    const auto& ub = b.usedBasisPoints();
    if (ua.has_value() != ub.has_value()) return ua.has_value();
    if (ua && *ua != *ub) return *ua > *ub;
    const auto& ra = a.resetsAt();
    const auto& rb = b.resetsAt();
    if (ra.has_value() != rb.has_value()) return ra.has_value();
    if (ra && *ra != *rb) return *ra < *rb;
    if (a.providerKey != b.providerKey) return a.providerKey < b.providerKey;
    return a.window.stableWindowID < b.window.stableWindowID;
}

}  // namespace

std::vector<TodayCapacityRow> rows(const TodayInput& input, Date /*now*/, std::int64_t limit,
                                   const std::optional<WindowDisplaySelection>& selection) {
    if (limit < 1) return {};
    std::vector<TodayCapacityRow> candidates;
    for (const auto& p : input.providers)
        for (const auto& w : p.windows) candidates.push_back({p.providerKey, p.displayName, w});

    if (selection)
        candidates = UsageWindowSelection::rows(candidates, *selection, [](const TodayCapacityRow& r) { return r.id(); });
    else
        std::stable_sort(candidates.begin(), candidates.end(), fuller);

    // The limit is at least 1 here, so the cast to unsigned keeps its value. The default limit is
    // the largest 64-bit number and cuts nothing.
    if (std::uint64_t(limit) < candidates.size()) candidates.resize(std::size_t(limit));
    return candidates;
}

}  // namespace TodayCapacityPolicy

}  // namespace corvane
