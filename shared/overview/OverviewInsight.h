#pragma once
// The Overview's one line of advice: a window at its limit, else the month's
// spend over its budget, else the subscription window that most needs
// attention, else a provider whose refresh failed, else how long until the
// next reset. The window lines are English only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QUuid>

#include "shared/analytics/WindowPace.h"
#include "shared/model/Provider.h"

namespace corvane {

namespace OverviewInsight {

struct Candidate {
    std::string label;
    double percent = 0;  // 0…1
    WindowPace::Result pace;
    std::optional<Date> resetAt;
    bool operator==(const Candidate&) const = default;
};

using WindowLimits = std::function<std::vector<PlanUsageCap>(const Provider&)>;

// Enabled subscriptions, in provider order and cap order. `onCompute` runs
// once per cap examined.
std::vector<Candidate> candidates(const std::vector<Provider>& providers, const WindowLimits& windowLimits, Date now,
                                  const std::function<void()>& onCompute = {});
// Never empty. The windows alone: a hot one, else the next reset.
std::string text(const std::vector<Candidate>& candidates, Date now);
// A window at its limit, else `overBudget` (the caller's line while the
// spend is over the budget), else a hot window, else the failing providers,
// else the next reset.
std::string text(const std::vector<Provider>& providers, const WindowLimits& windowLimits, Date now,
                 const std::function<void()>& onCompute = {},
                 const std::optional<std::string>& overBudget = std::nullopt);

}  // namespace OverviewInsight

struct OverviewInsightCacheKey {
    struct ProviderSignature {
        QUuid id;
        std::map<std::string, UsageState> windowStates;
        std::vector<PlanUsageCap> windowLimits;
        bool operator==(const ProviderSignature&) const = default;
    };
    std::vector<ProviderSignature> signatures;
    std::vector<std::string> failures;  // name and stored text of each failing provider
    std::optional<std::string> overBudget;
    Date now{};
    bool operator==(const OverviewInsightCacheKey&) const = default;

    static OverviewInsightCacheKey build(const std::vector<Provider>& providers,
                                         const OverviewInsight::WindowLimits& windowLimits, Date now,
                                         std::optional<std::string> overBudget = std::nullopt);
};

// One entry, keyed by its inputs.
class OverviewInsightCache {
public:
    std::string text(const std::vector<Provider>& providers, const OverviewInsight::WindowLimits& windowLimits, Date now,
                     const std::function<void()>& onCompute = {},
                     const std::optional<std::string>& overBudget = std::nullopt);

private:
    std::optional<OverviewInsightCacheKey> cachedKey_;
    std::string cachedText_;
};

}  // namespace corvane
