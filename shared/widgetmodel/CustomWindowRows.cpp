/*
 * Chooses the windows a widget lists, according to the display mode of its intent, and turns them
 * into rows. customWindowRows is the entry: each mode gathers snapshot records, candidates,
 * hand-picked windows or ready chips, and the matching rows overload converts them to the common
 * row type. The flag returned beside the rows is true only when the pick mode had no usable pick
 * and fell back to the chips. Nothing is kept between calls, so the result follows from the
 * arguments.
 */
#include "shared/widgetmodel/CustomWindowRows.h"

#include <algorithm>
#include <set>

#include <QString>

#include "shared/naming/MicroLabels.h"
#include "shared/surfaces/SurfacePreferences.h"

namespace corvane::CustomWindowRows {

namespace {

using Provider = SpendSnapshot::SnapshotProvider;

// Callers index the result by descriptor, so it is brought to exactly that length; a label the
// formatter left out becomes an empty string instead of a read past the end.
std::vector<std::string> shortLabelsOf(const std::vector<WidgetWindowDescriptor>& descriptors) {
    auto labels = WidgetWindowLabelFormatter::shortLabels(descriptors);
    labels.resize(descriptors.size());
    return labels;
}

// Window records and picker candidates carry the same fields.
template <class Record>
std::vector<CustomWindowRow> recordRows(const std::vector<Record>& records) {
    // Labels are requested for the whole list in one call, and descriptors keep the order of the
    // records, so labels[i] belongs to records[i]. Skipping a record in this loop would shift
    // every later label.
    std::vector<WidgetWindowDescriptor> descriptors;
    for (const auto& r : records)
        descriptors.push_back({r.providerSlug, r.providerName, r.windowLabel, r.windowKey, r.limitWindowSeconds});
    const auto labels = shortLabelsOf(descriptors);
    std::vector<CustomWindowRow> out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        out.emplace_back(r.id, r.providerSlug, r.providerName, r.windowLabel, labels[i], r.percent, r.resetAt,
                         r.forecastEtaSeconds, r.limitWindowSeconds, r.lastReadAt);
    }
    return out;
}

// Reduces a label to what matters for matching: lower case, without parentheses, spaces or middle
// dots. "Weekly (Opus)" and "weekly · opus" both become "weeklyopus".
QString normalizedForMatch(const std::string& text) {
    QString out = QString::fromStdString(text).toLower();
    out.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char(' ')).remove(QChar(0x00B7));
    return out;
}

// Gives null when no active provider has the slug. The pointer leads into the snapshot's own list,
// so it must not outlive the snapshot.
const Provider* firstActive(const SpendSnapshot& snapshot, const std::string& slug) {
    for (const auto& p : snapshot.providers())
        if (p.isActive() && p.slug() == slug) return &p;
    return nullptr;
}

// An explicit sort order overrides highestUsageFirst. With neither, the rows keep the order they
// came in.
std::vector<CustomWindowRow> ordered(std::vector<CustomWindowRow> rows, bool highestUsageFirst,
                                     ProviderSortOrder sortOrder, Date now) {
    if (sortOrder != ProviderSortOrder::defaultOrder) return WidgetWindowSelection::sorted(rows, sortOrder, now);
    if (highestUsageFirst) return WidgetWindowSelection::sortedByHighestUsage(std::move(rows));
    return rows;
}

// Unlike ordered, this takes no highestUsageFirst flag: under the default order the chips are
// sorted by highest usage in any case.
Rows fallback(const std::vector<WindowChip>& chips, ProviderSortOrder sortOrder, Date now) {
    auto all = rows(chips);
    if (sortOrder != ProviderSortOrder::defaultOrder)
        all = WidgetWindowSelection::sorted(all, sortOrder, now);
    else
        all = WidgetWindowSelection::sortedByHighestUsage(std::move(all));
    return {std::move(all), true};
}

// The provider a pick belongs to: the slug in its key, else its own slug.
std::string pickProviderSlug(const WindowOptionEntity& pick) {
    if (auto parsed = WidgetWindowLabelFormatter::parseStableKey(pick.id)) return parsed->providerSlug;
    return pick.providerSlug;
}

Rows pickedRows(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent,
                const WidgetCustomWindowSelectionStore& store, const std::vector<WindowChip>& chips,
                bool highestUsageFirst, ProviderSortOrder sortOrder, Date now) {
    // With windowSelection set and no picks in the intent itself, the snapshot's window records
    // are returned as they come: no sorting, no limit, and no fallback even when there are none.
    const auto preferences = store.surfacePreferences();
    if (preferences.windowSelection && WindowOptionEntity::clampedSelection(intent.customWindows).empty())
        return {rows(SnapshotWindowRecords::windowRecords(snapshot)), false};

    auto picks = CustomWindowSelection::customWindowEntities(snapshot, intent, store, now);
    if (picks.empty()) return fallback(chips, sortOrder, now);
    // Drops picks of providers that are in the snapshot but inactive. This can empty the list,
    // hence the second check for an empty list after it.
    std::erase_if(picks, [&](const WindowOptionEntity& pick) {
        const std::string slug = pickProviderSlug(pick);
        for (const auto& p : snapshot.providers())
            if (p.slug() == slug) return !p.isActive();
        return false;  // a provider absent from the snapshot keeps its pick
    });
    if (picks.empty()) return fallback(chips, sortOrder, now);

    const auto candidates = CustomWindowSelection::customWindowCandidates(snapshot);
    // Alias keys shared by two or more windows. A pick stored under such a key does not say which
    // window it means, so it reserves no place below.
    std::set<std::string> ambiguous;
    for (const auto& [key, members] : CustomWindowSelection::customWindowAliasGroups(snapshot))
        if (members.size() >= 2) ambiguous.insert(key);

    std::vector<CustomWindowCandidate> resolved;
    std::set<std::string> resolvedIDs;
    int capacity = 0;
    // Capacity counts the places the picks reserve, resolved the windows actually found. With
    // three picks, one ambiguous and one whose window is gone, capacity is 2 and one window is
    // found, which leaves one place to fill.
    for (const auto& pick : picks) {
        if (!ambiguous.count(pick.id)) ++capacity;
        if (auto found = candidates.find(pick.id); found != candidates.end()) {
            resolved.push_back(found->second);
            // Remembers the candidate's own id and not the key it was found under, because the
            // chips below are compared by id.
            resolvedIDs.insert(found->second.id);
        }
    }
    capacity = std::min(capacity, maxPickedRows);
    // A pick of a window gone missing keeps its place for the next window not shown.
    int fill = capacity - int(resolved.size());
    // Chips are taken in their given order, skipping windows already picked. When the places are
    // used up, or fill starts at zero or below, the loop ends without adding more.
    for (const auto& chip : chips) {
        if (fill <= 0) break;
        if (resolvedIDs.count(chip.id)) continue;
        resolved.push_back({chip.id, chip.providerSlug, chip.providerName, chip.windowLabel, chip.percent,
                            chip.resetAt, chip.forecastEtaSeconds, chip.windowKey, chip.limitWindowSeconds,
                            chip.lastReadAt});
        --fill;
    }
    return {ordered(rows(resolved), highestUsageFirst, sortOrder, now), false};
}

}  // namespace

std::optional<std::string> windowLabel(const std::optional<WidgetWindowOption>& option) {
    if (!option) return std::nullopt;
    return widget_option::rawValue(*option);
}

std::optional<std::string> providerSlug(const std::optional<WidgetProviderOption>& option) {
    if (!option) return std::nullopt;
    return widget_provider_option::widgetSlug(*option);
}

// Chosen providers are returned even if inactive or missing from the snapshot; only the default
// list is restricted to active ones, taken in snapshot order up to maxProviders.
std::vector<std::string> multiProviderSlugs(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent) {
    std::vector<std::string> slugs;
    for (auto option : widget_provider_option::clampedSelection(intent.multiProviders))
        slugs.push_back(widget_provider_option::widgetSlug(option));
    if (!slugs.empty()) return slugs;
    for (const auto& p : snapshot.providers()) {
        if (int(slugs.size()) >= maxProviders) break;
        if (p.isActive()) slugs.push_back(p.slug());
    }
    return slugs;
}

Rows customWindowRows(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent,
                      const WidgetCustomWindowSelectionStore& store, const std::vector<WindowChip>& chips,
                      bool highestUsageFirst, ProviderSortOrder sortOrder, Date now) {
    switch (intent.mode) {
        case WidgetDisplayMode::specificWindow:
            return {specificWindowRows(snapshot, intent), false};
        case WidgetDisplayMode::mostRecentChange: {
            // Without a usable change the mode shows the chips instead, but this does not count as
            // a fallback in the returned flag.
            auto changed = mostRecentChangeRows(snapshot);
            if (!changed.empty()) return {std::move(changed), false};
            return {ordered(rows(chips), highestUsageFirst, sortOrder, now), false};
        }
        case WidgetDisplayMode::allWindowsCompact:
            return {ordered(rows(chips), highestUsageFirst, sortOrder, now), false};
        case WidgetDisplayMode::multiProvider:
            return {ordered(providerWindowRows(snapshot, multiProviderSlugs(snapshot, intent)), highestUsageFirst,
                            sortOrder, now),
                    false};
        // Any mode not named above is handled as a selection of picked windows.
        default:
            return pickedRows(snapshot, intent, store, chips, highestUsageFirst, sortOrder, now);
    }
}

std::vector<CustomWindowRow> specificWindowRows(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent) {
    // A wanted provider that is not active gives way to the first active one, and the wanted
    // window label is then looked up there. The result is empty only when no provider is active or
    // the chosen one has no windows.
    const auto wantedSlug = providerSlug(intent.providerSlug);
    const Provider* provider = wantedSlug ? firstActive(snapshot, *wantedSlug) : nullptr;
    if (!provider)
        for (const auto& p : snapshot.providers())
            if (p.isActive()) {
                provider = &p;
                break;
            }
    if (!provider) return {};
    const auto* found = window(*provider, windowLabel(intent.windowLabel));
    if (!found) return {};
    return rows(std::vector<PickedWindow>{{provider->slug(), provider->displayName(), found->label(),
                                           found->percent(), found->resetAt(), found->forecastEtaSeconds()}});
}

std::vector<CustomWindowRow> mostRecentChangeRows(const SpendSnapshot& snapshot) {
    const auto& change = snapshot.mostRecentChange();
    if (!change) return {};
    const Provider* provider = firstActive(snapshot, change->slug());
    if (!provider) return {};
    // A stable id names the window exactly, so its record is preferred and brings the window key
    // and limit along. If no record has that id, the search goes on by name.
    if (const auto& stable = change->usageTruthStableWindowID()) {
        for (const auto& record : SnapshotWindowRecords::windowRecords(snapshot))
            if (record.id == *stable) return rows(std::vector<SnapshotWindowRecord>{record});
    }
    // The percentage comes from the change itself, while label, reset time and forecast come from
    // the window. For a provider without windows the row keeps the name given in the change and
    // has no reset time.
    const auto* found = window(*provider, change->window());
    PickedWindow picked{provider->slug(), provider->displayName(), found ? found->label() : change->window(),
                        change->currentPct()};
    if (found) {
        picked.resetAt = found->resetAt();
        picked.forecastEtaSeconds = found->forecastEtaSeconds();
    }
    return rows(std::vector<PickedWindow>{picked});
}

std::vector<CustomWindowRow> providerWindowRows(const SpendSnapshot& snapshot, const std::vector<std::string>& slugs) {
    // Used only for membership: rows follow the order of the records, not of the slugs, and a
    // repeated slug adds nothing.
    const std::set<std::string> wanted(slugs.begin(), slugs.end());
    std::vector<SnapshotWindowRecord> kept;
    for (auto& record : SnapshotWindowRecords::windowRecords(snapshot))
        if (wanted.count(record.providerSlug)) kept.push_back(std::move(record));
    return rows(kept);
}

// Returns null only when the provider has no windows. A missing, empty or unmatched label gives
// the first window, so a result does not prove that the label matched.
const SpendSnapshot::SnapshotWindow* window(const Provider& provider, const std::optional<std::string>& label) {
    const auto& windows = provider.windows();
    if (windows.empty()) return nullptr;
    if (!label || label->empty()) return &windows.front();
    const QString wanted = normalizedForMatch(*label);
    // A window named exactly as asked wins over an earlier one whose name
    // merely holds it ("Weekly" is not "Codex Spark weekly").
    for (const auto& w : windows)
        if (normalizedForMatch(w.label()) == wanted) return &w;
    // Containment is tried both ways, so "week" finds "Weekly", and "Claude weekly" finds it too.
    // The first window that fits wins.
    for (const auto& w : windows) {
        const QString have = normalizedForMatch(w.label());
        if (have.contains(wanted) || wanted.contains(have)) return &w;
    }
    return &windows.front();
}

std::vector<CustomWindowRow> rows(const std::vector<SnapshotWindowRecord>& records) { return recordRows(records); }

std::vector<CustomWindowRow> rows(const std::vector<CustomWindowCandidate>& candidates) {
    return recordRows(candidates);
}

// Picked windows carry no stable key, so the row id is made from the provider slug and the kind
// derived from the label. Two picks of one provider with the same kind therefore share an id.
// Window limit and last reading stay empty.
std::vector<CustomWindowRow> rows(const std::vector<PickedWindow>& picked) {
    std::vector<WidgetWindowDescriptor> descriptors;
    for (const auto& p : picked) descriptors.push_back({p.providerSlug, p.providerName, p.windowLabel, {}, {}});
    const auto labels = shortLabelsOf(descriptors);
    std::vector<CustomWindowRow> out;
    for (std::size_t i = 0; i < picked.size(); ++i) {
        const auto& p = picked[i];
        out.emplace_back(p.providerSlug + "|" + WidgetWindowLabelFormatter::stableKind(p.windowLabel), p.providerSlug,
                         p.providerName, p.windowLabel, labels[i], p.percent, p.resetAt, p.forecastEtaSeconds);
    }
    return out;
}

// Chips bring their own short label, so the formatter is not asked again; the row's constructor
// still converts it to the presentation form.
std::vector<CustomWindowRow> rows(const std::vector<WindowChip>& chips) {
    std::vector<CustomWindowRow> out;
    for (const auto& c : chips)
        out.emplace_back(c.id, c.providerSlug, c.providerName, c.windowLabel, c.shortLabel, c.percent, c.resetAt,
                         c.forecastEtaSeconds, c.limitWindowSeconds, c.lastReadAt);
    return out;
}

}  // namespace corvane::CustomWindowRows
