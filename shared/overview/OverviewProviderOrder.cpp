/*
 * Orders the Overview's providers and remembers the last result. The memo calls the supplied
 * compute function only when the inputs differ, while the free function holds the ordering rule
 * itself.
 */
#include "shared/overview/OverviewProviderOrder.h"

#include <algorithm>
#include <limits>

namespace corvane {

// The reference points to the memo's own list: the next miss overwrites it, so copy it to keep it
// longer.
const std::vector<Provider>& OverviewProviderOrderMemo::providers(const Inputs& inputs, const Compute& compute) {
    if (cachedInputs_ && *cachedInputs_ == inputs) return cachedProviders_;
    cachedProviders_ = compute(inputs);
    cachedInputs_ = inputs;
    ++computeCount_;
    return cachedProviders_;
}

std::vector<Provider> overviewProviderOrder(const OverviewProviderOrderMemo::Inputs& inputs,
                                            const std::vector<std::string>& resolvedOrder,
                                            const std::map<std::string, Date>& recentUsageChangeDates) {
    if (inputs.sortOrder != ProviderSortOrder::defaultOrder)
        return ProviderListSort::sort(inputs.providers, resolvedOrder, inputs.sortOrder, recentUsageChangeDates,
                                      inputs.now);
    // A slug named twice ranks by its first position.
    std::map<std::string, std::int64_t> rank;
    for (std::size_t i = 0; i < resolvedOrder.size(); ++i) rank.emplace(resolvedOrder[i], static_cast<std::int64_t>(i));
    auto rankOf = [&](const Provider& p) {
        const auto it = rank.find(p.slug);
        // Unlisted slugs rank last, and the stable sort keeps their input order: resolved b, a
        // turns a, x, b into b, a, x.
        return it == rank.end() ? std::numeric_limits<std::int64_t>::max() : it->second;
    };
    std::vector<Provider> out = inputs.providers;
    std::stable_sort(out.begin(), out.end(), [&](const Provider& a, const Provider& b) { return rankOf(a) < rankOf(b); });
    return out;
}

}  // namespace corvane
