#pragma once
// The catalogue of windows that currently exist, and the alias map from
// every key form window choices were ever stored under (provider and label,
// provider and stable kind, retired local identities, keys handed over by
// other preferences) to the catalogue ids they can mean.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/surfaces/WindowDisplaySelection.h"

namespace corvane {

struct WindowDisplayCatalogEntry {
    std::string id;  // the id selections store
    std::string providerSlug;
    std::string label;
    std::optional<std::string> windowKey;
    std::optional<std::int64_t> durationSeconds;

    bool operator==(const WindowDisplayCatalogEntry&) const = default;
    std::size_t hash() const;

    // The provider's canonical key (or the slug as given), "|", the label.
    static std::string legacyKey(const std::string& provider, const std::string& label);
    // "provider|rest" with the provider part canonicalised; a key without
    // "|" comes back unchanged.
    static std::string normalizedLegacyKey(const std::string& key);
    // Every catalogue id under its own id, its provider-and-label key and its
    // provider-and-kind key; retired identities among `legacyKeys` under
    // themselves; `extra` (alias key -> id) under the normalised alias key.
    static WindowAliasMap aliases(const std::vector<WindowDisplayCatalogEntry>& catalog,
                                  const std::map<std::string, std::string>& extra,
                                  const std::vector<std::string>& legacyKeys);
};

// The ids of the catalogue, in catalogue order.
std::vector<std::string> catalogIDs(const std::vector<WindowDisplayCatalogEntry>& catalog);

}  // namespace corvane

template <>
struct std::hash<corvane::WindowDisplayCatalogEntry> {
    std::size_t operator()(const corvane::WindowDisplayCatalogEntry& e) const { return e.hash(); }
};
