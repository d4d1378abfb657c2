#pragma once
// How lists of providers are ordered: five sort orders the user picks from,
// one small record of sort keys per provider derived from its usage windows,
// and one comparison chain per order with fixed tie-breaks, applied with a
// stable sort. Pure; name order follows the current locale.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/model/JsonCoding.h"
#include "shared/model/Provider.h"
#include "shared/widgetmodel/WidgetWindowSortMode.h"

namespace corvane {

enum class ProviderSortOrder { defaultOrder, mostAtRisk, fastestPace, newestChange, nextReset };

namespace provider_sort_order {

// Where the surface preferences keep a plain copy of the chosen raw value.
inline constexpr const char* defaultsKey = "corvane.providerSort.v1";

const std::vector<ProviderSortOrder>& allCases();
// "default", "mostAtRisk", "fastestPace", "newestChange", "nextReset"; also
// the order's id.
std::string rawValue(ProviderSortOrder order);
// Exact, case-sensitive match.
std::optional<ProviderSortOrder> fromRawValue(const std::string& raw);
// "My order" / "Moja kolejność"...
std::string label(ProviderSortOrder order, bool isPolish);
// label() in the interface language.
std::string label(ProviderSortOrder order);
// A system symbol name ("line.3.horizontal"...).
std::string systemImage(ProviderSortOrder order);
// Highest usage for the widget's older highest-usage setting, else the
// user's order.
ProviderSortOrder migratedDefault(std::optional<WidgetWindowSortMode> mode);

}  // namespace provider_sort_order

struct ProviderSortSignal {
    static constexpr std::int64_t unlistedIndex = std::numeric_limits<std::int64_t>::max();

    std::string id;    // the provider's slug, the last tie-break
    std::string name;  // its display name
    std::optional<double> riskPercent;  // largest used fraction, 0…1
    std::optional<double> paceDelta;    // largest pace, rounded to 0.001
    std::optional<Date> lastChangedAt;
    std::optional<Date> nextResetAt;
    std::int64_t manualIndex = unlistedIndex;

    bool operator==(const ProviderSortSignal&) const = default;
};

// The provider's sort keys at `now`. Windows whose reset passed more than
// 60 seconds ago take no part.
ProviderSortSignal sortSignal(const Provider& provider, std::int64_t manualIndex, Date now,
                              std::optional<Date> usageChangedAt);

namespace ProviderSort {
// A sorted copy, stable.
std::vector<ProviderSortSignal> sort(const std::vector<ProviderSortSignal>& records, ProviderSortOrder order);
}  // namespace ProviderSort

namespace ProviderListSort {
// Providers in the order's sequence. A slug listed twice in `manualOrder`
// keeps its first place; providers sharing a slug keep their input order.
std::vector<Provider> sort(const std::vector<Provider>& providers, const std::vector<std::string>& manualOrder,
                           ProviderSortOrder order, const std::map<std::string, Date>& recentUsageChangeDates,
                           Date now);
}  // namespace ProviderListSort

}  // namespace corvane
