/*
 * Works out which windows show, and in what order, by joining id lists in order of priority and
 * letting the clean-up in sanitizedIDs() keep the first of each repeated id. The stored order and
 * hidden set are applied to a catalogue at query time, so ids it lacks stay stored and count again
 * once it lists them. Older keys wait in the pending lists until reconciled() gets an alias map
 * that names a single id for them; migrating() starts from such keys alone. The selecting and
 * hiding methods change the value in place, while reconciled() returns a new one.
 */
#include "shared/surfaces/WindowDisplaySelection.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "shared/model/JsonCoding.h"
#include "shared/widgetmodel/WidgetCustomWindowSelectionStore.h"

namespace corvane {
namespace {

// Goes through the list clean-up and back, so ids that differ just in padding, such as "a" and "
// a", end as one.
std::set<std::string> sanitizedSet(const std::set<std::string>& ids) {
    const auto list = WindowDisplaySelection::sanitizedIDs({ids.begin(), ids.end()});
    return {list.begin(), list.end()};
}

// Keeps repeats. Callers clean the result afterwards, and since the first occurrence wins there,
// an earlier list outranks a later one. The pointers avoid copying the vectors into the
// initializer list.
std::vector<std::string> concatenated(std::initializer_list<const std::vector<std::string>*> lists) {
    std::vector<std::string> out;
    for (const auto* list : lists) out.insert(out.end(), list->begin(), list->end());
    return out;
}

// Pending keys resolved through the map go to `resolved`; the others are
// returned, still pending.
template <typename Resolved>
std::vector<std::string> resolvePending(const std::vector<std::string>& keys, const WindowAliasMap& aliases,
                                        Resolved&& resolved) {
    std::vector<std::string> pending;
    for (const auto& key : keys) {
        const auto it = aliases.find(key);
        // A key mapped to an empty set stays pending too, which also keeps the dereference of
        // begin() valid.
        if (it != aliases.end() && it->second.size() == 1)
            resolved(*it->second.begin());
        else
            pending.push_back(key);
    }
    return pending;
}

std::vector<std::string> stringArray(const nlohmann::json& object, const char* key) {
    const auto& list = json_coding::require(object, key);
    return json_coding::decodeArray(list, key, [](const nlohmann::json& item) {
        return json_coding::asString(item, nullptr);
    });
}

}  // namespace

// Inside the initialisers the names mean the parameters, which hide the fields of the same name.
WindowDisplaySelection::WindowDisplaySelection(const std::vector<std::string>& orderedIDs,
                                               const std::set<std::string>& hiddenIDs,
                                               const std::vector<std::string>& pendingOrderKeys,
                                               const std::vector<std::string>& pendingHiddenKeys)
    : orderedIDs(sanitizedIDs(orderedIDs)),
      hiddenIDs(sanitizedSet(hiddenIDs)),
      pendingOrderKeys(sanitizedIDs(pendingOrderKeys)),
      pendingHiddenKeys(sanitizedIDs(pendingHiddenKeys)) {}

std::vector<std::string> WindowDisplaySelection::sanitizedIDs(const std::vector<std::string>& ids) {
    return WidgetCustomWindowSelectionStore::normalizedKeys(ids, std::numeric_limits<int>::max());
}

std::vector<std::string> WindowDisplaySelection::allIDs(const std::vector<std::string>& catalogIDs) const {
    const std::unordered_set<std::string> inCatalog(catalogIDs.begin(), catalogIDs.end());
    std::vector<std::string> ordered;
    for (const auto& id : orderedIDs)
        if (inCatalog.contains(id)) ordered.push_back(id);
    // The whole catalogue is appended, ordered ids included; the clean-up drops their second
    // occurrence. With orderedIDs {c, a} and catalogue {b, a, c}, the joined {c, a, a, b, c}
    // becomes {c, a, b}.
    std::vector<std::string> ascending = catalogIDs;
    std::stable_sort(ascending.begin(), ascending.end());
    return sanitizedIDs(concatenated({&ordered, &ascending}));
}

std::vector<std::string> WindowDisplaySelection::visibleIDs(const std::vector<std::string>& catalogIDs) const {
    auto ids = allIDs(catalogIDs);
    std::erase_if(ids, [&](const std::string& id) { return hiddenIDs.contains(id); });
    return ids;
}

void WindowDisplaySelection::select(const std::vector<std::string>& chosenIDs,
                                    const std::vector<std::string>& universe) {
    const std::set<std::string> inUniverse(universe.begin(), universe.end());
    std::vector<std::string> chosen;
    for (auto& id : sanitizedIDs(chosenIDs))
        if (inUniverse.contains(id)) chosen.push_back(std::move(id));
    const std::set<std::string> chosenSet(chosen.begin(), chosen.end());

    // Hidden marks inside the universe are rebuilt from nothing, so a chosen id that was hidden
    // before shows again.
    std::erase_if(hiddenIDs, [&](const std::string& id) { return inUniverse.contains(id); });
    for (const auto& id : inUniverse)
        if (!chosenSet.contains(id)) hiddenIDs.insert(id);
    // The earlier order follows the chosen ids, then universe ids not yet ordered. Choosing {b}
    // with order {a, b, x} and universe {a, b, c} gives {b, a, x, c}.
    orderedIDs = sanitizedIDs(concatenated({&chosen, &orderedIDs, &universe}));
}

void WindowDisplaySelection::setVisible(const std::string& id, bool visible) {
    const auto trimmed = sanitizedIDs({id});
    if (trimmed.empty()) return;
    if (visible)
        hiddenIDs.erase(trimmed.front());
    else
        hiddenIDs.insert(trimmed.front());
}

void WindowDisplaySelection::showAll() {
    hiddenIDs.clear();
    // A pending hidden key left here would hide its window again at the next reconciliation that
    // resolves it.
    pendingHiddenKeys.clear();
}

WindowDisplaySelection WindowDisplaySelection::reconciled(const WindowAliasMap& aliases) const {
    WindowDisplaySelection result;
    std::vector<std::string> ordered = orderedIDs;
    result.hiddenIDs = hiddenIDs;
    // Resolved keys are appended behind the ids already ordered, in pending order; one that names
    // an id already there loses to the earlier place in the clean-up below.
    result.pendingOrderKeys = resolvePending(pendingOrderKeys, aliases, [&](const std::string& id) {
        ordered.push_back(id);
    });
    result.pendingHiddenKeys = resolvePending(pendingHiddenKeys, aliases, [&](const std::string& id) {
        result.hiddenIDs.insert(id);
    });
    result.orderedIDs = sanitizedIDs(ordered);
    return result;
}

WindowDisplaySelection WindowDisplaySelection::migrating(const std::vector<std::string>& orderedLegacyKeys,
                                                         const std::vector<std::string>& hiddenLegacyKeys,
                                                         const WindowAliasMap& aliases) {
    WindowDisplaySelection start;
    start.pendingOrderKeys = sanitizedIDs(orderedLegacyKeys);
    start.pendingHiddenKeys = sanitizedIDs(hiddenLegacyKeys);
    return start.reconciled(aliases);
}

nlohmann::json WindowDisplaySelection::toJson() const {
    return {
        {"orderedIDs", orderedIDs},
        {"hiddenIDs", std::vector<std::string>(hiddenIDs.begin(), hiddenIDs.end())},
        {"pendingOrderKeys", pendingOrderKeys},
        {"pendingHiddenKeys", pendingHiddenKeys},
    };
}

WindowDisplaySelection WindowDisplaySelection::fromJson(const nlohmann::json& value) {
    json_coding::requireObject(value, "WindowDisplaySelection");
    WindowDisplaySelection result;
    // Fields are assigned one by one, since the four-argument constructor would clean the lists
    // and change what was stored.
    result.orderedIDs = stringArray(value, "orderedIDs");
    const auto hidden = stringArray(value, "hiddenIDs");
    result.hiddenIDs = {hidden.begin(), hidden.end()};
    result.pendingOrderKeys = stringArray(value, "pendingOrderKeys");
    result.pendingHiddenKeys = stringArray(value, "pendingHiddenKeys");
    return result;
}

}  // namespace corvane
