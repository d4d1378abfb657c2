/*
 * Flattens the active providers' windows into records and derives the configuration options and
 * entry chips from that one list, which is why all three agree on order and ids. Ids are handed
 * out in a single pass that remembers how often each base occurred and which ids are taken. A
 * repeat's id therefore depends on the windows before it, and reordering providers or windows can
 * change which of them gets the bare id.
 */
#include "shared/widgetmodel/SnapshotWindowRecords.h"

#include <algorithm>
#include <map>
#include <set>

#include "shared/snapshot/SpendSnapshot.h"

namespace corvane::SnapshotWindowRecords {

namespace {

std::string labelSuffix(const std::string& label) {
    const auto words = WidgetWindowLabelFormatter::labelTokens(label);
    // A label without any words still needs a suffix, or the id would end in a bare "~".
    if (words.empty()) return "window";
    std::string out;
    for (const auto& word : words) out += (out.empty() ? "" : "-") + word;
    return out;
}

// Here n is the how-manieth window with this base. Three windows with base "b" and the label word
// "weekly" become "b", "b~weekly" and "b~weekly-3".
std::string uniqueID(const std::string& base, int n, const std::string& label, const std::set<std::string>& taken) {
    // Even a first occurrence can find its base taken, by an id composed for an earlier window.
    if (n == 1 && !taken.count(base)) return base;
    const std::string candidate = base + "~" + labelSuffix(label);
    if (!taken.count(candidate)) return candidate;
    // Counting starts at the occurrence number, but never below 2, and goes up until a free id
    // turns up; the set is finite, so one does.
    for (int l = std::max(n, 2);; ++l) {
        std::string numbered = candidate + "-" + std::to_string(l);
        if (!taken.count(numbered)) return numbered;
    }
}

std::optional<Date> changedAt(const SpendSnapshot& snapshot, const std::string& key) {
    const auto found = snapshot.usageChangedAt().find(key);
    if (found == snapshot.usageChangedAt().end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::vector<SnapshotWindowRecord> windowRecords(const SpendSnapshot& snapshot) {
    std::vector<SnapshotWindowRecord> out;
    std::map<std::string, int> counts;
    std::set<std::string> taken;
    for (const auto& provider : snapshot.providers()) {
        // Inactive providers are passed over before any counting, so they use up no ids.
        if (!provider.isActive()) continue;
        for (const auto& window : provider.windows()) {
            const auto& stable = window.usageTruthStableWindowID();
            const std::string base =
                stable ? *stable
                       : WidgetWindowLabelFormatter::stableKey(provider.slug(), window.label(), window.windowKey(),
                                                                window.limitWindowSeconds());
            // Stable ids are counted as well, so two windows reporting the same one still end up
            // with different ids.
            const int n = ++counts[base];
            std::string id = uniqueID(base, n, window.label(), taken);
            // Must come before the id is moved into the record below.
            taken.insert(id);
            // The change times are keyed by the raw label, not the composed id.
            const std::string changeKey = stable ? *stable : provider.slug() + "|" + window.label();
            out.push_back({
                .id = std::move(id),
                .providerSlug = provider.slug(),
                .providerName = provider.displayName(),
                .windowLabel = window.label(),
                .percent = window.percent(),
                .resetAt = window.resetAt(),
                .forecastEtaSeconds = window.forecastEtaSeconds(),
                .windowKey = window.windowKey(),
                .limitWindowSeconds = window.limitWindowSeconds(),
                .lastReadAt = changedAt(snapshot, changeKey),
            });
        }
    }
    return out;
}

std::vector<WindowOptionEntity> windowOptionEntities(const SpendSnapshot& snapshot) {
    std::vector<WindowOptionEntity> out;
    for (const auto& r : windowRecords(snapshot))
        out.push_back({r.id, r.providerSlug, r.providerName, r.windowLabel, r.windowKey, r.limitWindowSeconds});
    return out;
}

std::vector<WindowChip> windowChips(const SpendSnapshot& snapshot) {
    const auto records = windowRecords(snapshot);
    std::vector<WidgetWindowDescriptor> descriptors;
    for (const auto& r : records)
        descriptors.push_back({r.providerSlug, r.providerName, r.windowLabel, r.windowKey, r.limitWindowSeconds});
    // Labels are made for the whole list at once, because a label can only be unique with regard
    // to the others.
    const auto labels = WidgetWindowLabelFormatter::shortLabels(descriptors);
    std::vector<WindowChip> out;
    // Record and label are paired by index; the smaller size keeps the loop within both lists.
    for (std::size_t i = 0; i < std::min(records.size(), labels.size()); ++i) {
        const auto& r = records[i];
        out.push_back(WindowChip::make(r.providerSlug, r.providerName, r.windowLabel, r.id, labels[i], r.percent,
                                       r.resetAt, r.forecastEtaSeconds, r.windowKey, r.limitWindowSeconds,
                                       r.lastReadAt));
    }
    return out;
}

}  // namespace corvane::SnapshotWindowRecords
