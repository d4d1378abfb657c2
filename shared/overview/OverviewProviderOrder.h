#pragma once
// The one order in which every part of the Overview lists, counts and sums
// providers, computed once per distinct set of inputs.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared/model/Provider.h"
#include "shared/surfaces/ProviderSort.h"

namespace corvane {

class OverviewLayoutStore;

class OverviewProviderOrderMemo {
public:
    struct Inputs {
        std::vector<Provider> providers;
        std::set<std::string> hiddenSlugs;  // keys the memo only
        std::vector<std::string> savedOrder;
        ProviderSortOrder sortOrder = ProviderSortOrder::defaultOrder;
        std::string sortMode;  // keys the memo only
        std::map<std::string, Date> usageChangedAt;
        Date now{};
        bool operator==(const Inputs&) const = default;
    };
    using Compute = std::function<std::vector<Provider>(const Inputs&)>;

    const std::vector<Provider>& providers(const Inputs& inputs, const Compute& compute);
    std::int64_t computeCount() const { return computeCount_; }

private:
    std::optional<Inputs> cachedInputs_;
    std::vector<Provider> cachedProviders_;
    std::int64_t computeCount_ = 0;
};

// The order rule: the layout store's resolved order for `default`, else the
// provider-list sort with that order as its manual order.
std::vector<Provider> overviewProviderOrder(const OverviewProviderOrderMemo::Inputs& inputs,
                                            const std::vector<std::string>& resolvedOrder,
                                            const std::map<std::string, Date>& recentUsageChangeDates);

}  // namespace corvane
