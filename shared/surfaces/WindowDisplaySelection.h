#pragma once
// Which usage windows a surface shows and in which order: window ids as the
// window catalogue gives them, the ids the user hid, and older keys that no
// catalogue window has matched yet (kept so a later reconciliation can still
// place them). A plain value; ids are never interpreted here.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane {

// Alias key -> the catalogue ids it can mean; a key with several ids is
// ambiguous and resolves nothing.
using WindowAliasMap = std::map<std::string, std::set<std::string>>;

struct WindowDisplaySelection {
    std::vector<std::string> orderedIDs;
    std::set<std::string> hiddenIDs;
    std::vector<std::string> pendingOrderKeys;
    std::vector<std::string> pendingHiddenKeys;

    WindowDisplaySelection() = default;
    // Every collection sanitised.
    WindowDisplaySelection(const std::vector<std::string>& orderedIDs, const std::set<std::string>& hiddenIDs,
                           const std::vector<std::string>& pendingOrderKeys,
                           const std::vector<std::string>& pendingHiddenKeys);

    // Trimmed of white space and line breaks, blank and repeated strings
    // dropped, first-seen order.
    static std::vector<std::string> sanitizedIDs(const std::vector<std::string>& ids);

    // Catalogue ids the user ordered, in the user's order, then every other
    // catalogue id ascending. Stored ids the catalogue lacks are left out.
    std::vector<std::string> allIDs(const std::vector<std::string>& catalogIDs) const;
    // allIDs() without the hidden ones.
    std::vector<std::string> visibleIDs(const std::vector<std::string>& catalogIDs) const;

    // Within `universe`, exactly the chosen ids are visible and lead the
    // order in the given order; ids outside it are untouched.
    void select(const std::vector<std::string>& chosen, const std::vector<std::string>& universe);
    // Shows or hides one (trimmed) id; a blank id changes nothing.
    void setVisible(const std::string& id, bool visible);
    // Unhides everything; the order and the pending order keys stay.
    void showAll();

    // The items in selection order: hidden ones dropped, never-ordered ones
    // ascending by id, of several items with one id only the first, items
    // whose id is blank or padded dropped.
    template <typename Item, typename IdOf>
    std::vector<Item> applying(const std::vector<Item>& items, IdOf&& idOf) const {
        std::unordered_map<std::string, const Item*> byID;
        std::vector<std::string> ids;
        ids.reserve(items.size());
        for (const Item& item : items) {
            std::string id = std::invoke(idOf, item);
            byID.try_emplace(id, &item);
            ids.push_back(std::move(id));
        }
        std::vector<Item> out;
        for (const auto& id : visibleIDs(ids))
            if (auto it = byID.find(id); it != byID.end()) out.push_back(*it->second);
        return out;
    }

    // Pending keys that the map resolves to exactly one id join the ordered
    // or hidden ids; the rest stay pending.
    WindowDisplaySelection reconciled(const WindowAliasMap& aliases) const;
    // A selection made only of older keys, reconciled with the map.
    static WindowDisplaySelection migrating(const std::vector<std::string>& orderedLegacyKeys,
                                            const std::vector<std::string>& hiddenLegacyKeys,
                                            const WindowAliasMap& aliases);

    // {"orderedIDs","hiddenIDs","pendingOrderKeys","pendingHiddenKeys"},
    // each an array of strings. Reading needs all four and takes the values
    // as they stand; throws DecodingError otherwise.
    nlohmann::json toJson() const;
    static WindowDisplaySelection fromJson(const nlohmann::json& value);

    bool operator==(const WindowDisplaySelection&) const = default;
};

}  // namespace corvane
