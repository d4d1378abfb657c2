/*
 * Ties picks stored earlier to the windows of the current snapshot. The lookups start from
 * SnapshotWindowRecords::windowRecords, so the ids here agree with those of the options and chips.
 * Stored keys pass through two alias sources, composed keys and retired identities, into the
 * store's reconciliation and come back as option entities. An alias exists only where exactly one
 * window fits, so an ambiguous key is never pointed at a guess.
 */
#include "shared/widgetmodel/CustomWindowSelection.h"

#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/widgetmodel/SnapshotWindowRecords.h"

namespace corvane::CustomWindowSelection {

namespace {

// The id a window would have without stable id and without a repeat suffix.
std::string composedKey(const SnapshotWindowRecord& r) {
    // Takes the same four inputs as windowRecords does for a window without stable id, so the two
    // must change together. If they drift apart, a pick stored under a composed key no longer
    // finds its window.
    return WidgetWindowLabelFormatter::stableKey(r.providerSlug, r.windowLabel, r.windowKey, r.limitWindowSeconds);
}

std::set<std::string> idsOf(const std::vector<SnapshotWindowRecord>& records) {
    std::set<std::string> ids;
    for (const auto& r : records) ids.insert(r.id);
    return ids;
}

CustomWindowCandidate candidateOf(const SnapshotWindowRecord& r) {
    return {r.id,        r.providerSlug,       r.providerName, r.windowLabel,         r.percent,
            r.resetAt,   r.forecastEtaSeconds, r.windowKey,    r.limitWindowSeconds, r.lastReadAt};
}

std::map<std::string, std::set<std::string>> aliasGroups(const std::vector<SnapshotWindowRecord>& records) {
    const auto ids = idsOf(records);
    std::map<std::string, std::set<std::string>> groups;
    for (const auto& r : records) {
        const std::string key = composedKey(r);
        // A key equal to the window's own id needs no alias, and a key another window has as id
        // must go on meaning that window. Ids "a" and "b" with the composed key "k" give k -> {a,
        // b}, but no group at all once a third window has the id "k".
        if (key == r.id || ids.count(key)) continue;
        groups[key].insert(r.id);
    }
    return groups;
}

}  // namespace

std::map<std::string, std::set<std::string>> customWindowAliasGroups(const SpendSnapshot& snapshot) {
    return aliasGroups(SnapshotWindowRecords::windowRecords(snapshot));
}

std::map<std::string, std::string> retiredWindowAliases(const SpendSnapshot& snapshot,
                                                        const std::vector<std::string>& storedKeys) {
    std::map<std::string, std::string> retired;  // stored key -> identity
    // Keys that are no retired local identity yield no parts and drop out here.
    for (const auto& key : storedKeys)
        if (auto parts = CanonicalWindowIdentity::retiredLocalIdentityComponents(key))
            retired[key] = parts->windowKey + ":" + parts->durationToken;
    // Spares building the records when there is nothing to match.
    if (retired.empty()) return {};
    const auto records = SnapshotWindowRecords::windowRecords(snapshot);
    const auto ids = idsOf(records);
    std::map<std::string, std::vector<std::string>> byIdentity;
    // Collects the ids per identity instead of keeping the last one, so that a window kind found
    // at two providers shows up as two candidates.
    for (const auto& r : records)
        if (auto key = CanonicalWindowIdentity::windowKey(r.windowKey))
            byIdentity[*key + ":" + CanonicalWindowIdentity::durationToken(r.limitWindowSeconds)].push_back(r.id);
    std::map<std::string, std::string> out;
    // The provider part of a retired identity is not compared.
    for (const auto& [key, identity] : retired) {
        // A key that is still a current id stands for itself.
        if (ids.count(key)) continue;
        const auto found = byIdentity.find(identity);
        // Two or more windows with the same key and duration leave the stored key without alias.
        if (found != byIdentity.end() && found->second.size() == 1) out[key] = found->second.front();
    }
    return out;
}

std::map<std::string, std::string> customWindowSelectionAliases(const SpendSnapshot& snapshot,
                                                                const std::vector<std::string>& storedKeys) {
    std::map<std::string, std::string> out;
    for (const auto& [key, members] : customWindowAliasGroups(snapshot))
        if (members.size() == 1) out[key] = *members.begin();
    // The composed-key aliases are already in the map, and try_emplace lets them win over a
    // retired identity for the same key.
    for (const auto& [key, target] : retiredWindowAliases(snapshot, storedKeys)) out.try_emplace(key, target);
    return out;
}

std::map<std::string, CustomWindowCandidate> customWindowCandidates(const SpendSnapshot& snapshot) {
    const auto records = SnapshotWindowRecords::windowRecords(snapshot);
    const auto groups = aliasGroups(records);
    std::map<std::string, CustomWindowCandidate> out;
    std::vector<std::pair<std::string, CustomWindowCandidate>> byComposedKey;
    for (const auto& r : records) {
        auto candidate = candidateOf(r);
        out[r.id] = candidate;
        const auto group = groups.find(composedKey(r));
        // A composed key shared by several windows gets no entry, since it could not tell them
        // apart.
        if (group != groups.end() && group->second == std::set<std::string>{r.id})
            byComposedKey.emplace_back(group->first, std::move(candidate));
    }
    // Runs after every id is in the map, so a composed key cannot displace a window listed under
    // its own id.
    for (auto& [key, candidate] : byComposedKey) out.try_emplace(key, std::move(candidate));
    return out;
}

std::vector<WindowOptionEntity> customWindowEntities(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent,
                                                     const WidgetCustomWindowSelectionStore& store, Date now) {
    // Picks in the configuration win and are taken as they are.
    if (auto picked = intent.effectiveCustomWindows(); !picked.empty()) return picked;
    const auto stored = store.loadKeys();
    if (stored.empty()) return {};
    std::map<std::string, WindowOptionEntity> available;
    for (auto& entity : SnapshotWindowRecords::windowOptionEntities(snapshot)) available.emplace(entity.id, entity);
    std::set<std::string> availableKeys;
    for (const auto& [id, entity] : available) availableKeys.insert(id);
    // The aliases go in with the current ids, so that a pick stored under a former key counts as
    // its present window and not as missing.
    const auto kept =
        store.reconcile(availableKeys, customWindowSelectionAliases(snapshot, stored), now, missingRetention).keys;
    std::vector<WindowOptionEntity> out;
    for (const auto& key : kept) {
        const auto found = available.find(key);
        // A kept key without current window holds its place in the order through an entity made
        // from the key alone.
        out.push_back(found != available.end() ? found->second : WindowOptionEntity::fallback(key));
    }
    return out;
}

}  // namespace corvane::CustomWindowSelection
