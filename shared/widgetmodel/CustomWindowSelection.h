#pragma once
// The widget's custom windows resolved against one snapshot: picks in the
// configuration win as they are; otherwise the stored picks, with keys that
// now have exactly one current window rewritten to it (a composed key of a
// window that gained a stable id, a retired local identity), reconciled by
// the store (missing windows kept 48 hours as placeholders). Also the look-up
// tables the custom rows are built from.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared/model/JsonCoding.h"
#include "shared/widgetmodel/WidgetCustomWindowSelectionStore.h"
#include "shared/widgetmodel/WidgetDisplayIntent.h"

namespace corvane {

class SpendSnapshot;

// A window as the row builder needs it.
struct CustomWindowCandidate {
    std::string id;
    std::string providerSlug;
    std::string providerName;
    std::string windowLabel;
    std::optional<double> percent;
    std::optional<Date> resetAt;
    std::optional<std::int64_t> forecastEtaSeconds;
    WindowLabelTaxonomy::OptionalText windowKey;
    WindowLabelTaxonomy::OptionalSeconds limitWindowSeconds;
    std::optional<Date> lastReadAt;
    bool operator==(const CustomWindowCandidate&) const = default;
};

namespace CustomWindowSelection {

inline constexpr int maxPicks = 6;
inline constexpr double missingRetention = WidgetCustomWindowSelectionStore::missingRetention;

// In pick order, at most six; reconciles (and so may write) the store only
// when the configuration picks nothing and the store holds keys.
std::vector<WindowOptionEntity> customWindowEntities(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent,
                                                     const WidgetCustomWindowSelectionStore& store, Date now);
// Stored key -> the one current window it stands for.
std::map<std::string, std::string> customWindowSelectionAliases(const SpendSnapshot& snapshot,
                                                                const std::vector<std::string>& storedKeys);
// The part of the aliases that comes from retired local identities.
std::map<std::string, std::string> retiredWindowAliases(const SpendSnapshot& snapshot,
                                                        const std::vector<std::string>& storedKeys);
// Composed key -> the windows sharing it, for composed keys no window uses as id.
std::map<std::string, std::set<std::string>> customWindowAliasGroups(const SpendSnapshot& snapshot);
// Every window under its id, and under its composed key when it alone has it.
std::map<std::string, CustomWindowCandidate> customWindowCandidates(const SpendSnapshot& snapshot);

}  // namespace CustomWindowSelection

}  // namespace corvane
