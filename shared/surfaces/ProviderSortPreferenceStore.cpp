/*
 * Keeps the sort order and the window selection in memory beside their stored copies and signals
 * changes to observers. Edits that take a catalogue first run reconcileWindows(), which merges the
 * keys found by legacyWindowChoices(), and then go through changeAndPublish(), which applies the
 * edit to the stored selection and copies the result back to memory. The older settings are read
 * strictly, so a malformed value counts as no choice at all.
 */
#include "shared/surfaces/ProviderSortPreferenceStore.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {
namespace {

using LabelsByProvider = std::map<std::string, std::vector<std::string>>;

// Every value a list of strings, or nothing at all.
LabelsByProvider storedLabels(const platform::UserDefaults& suite) {
    const auto dictionary =
        suite.dictionaryValue(QString::fromUtf8(ProviderSortPreferenceStore::LegacyKeys::selectedWindowLabelsByProvider));
    if (!dictionary) return {};
    LabelsByProvider labels;
    for (auto it = dictionary->cbegin(); it != dictionary->cend(); ++it) {
        const int type = it.value().metaType().id();
        // One bad entry discards the labels of every provider, including those already collected,
        // so no windows are hidden on the strength of a partly read dictionary.
        if (type != QMetaType::QStringList && type != QMetaType::QVariantList) return {};
        std::vector<std::string> list;
        // A variant list may hold values of mixed types, so its items are checked one by one.
        // toList() brings a string list into the same form.
        for (const QVariant& item : it.value().toList()) {
            if (item.metaType().id() != QMetaType::QString) return {};
            list.push_back(item.toString().toStdString());
        }
        // Sorted labels, together with the map's sorted slugs, give the key lists a repeatable
        // order.
        std::sort(list.begin(), list.end());
        labels[it.key().toStdString()] = std::move(list);
    }
    return labels;
}

// Only an array of objects whose members are all strings counts; objects
// without both members give no key.
std::vector<std::string> storedPinnedKeys(const platform::UserDefaults& suite) {
    const auto data = suite.dataValue(QString::fromUtf8(ProviderSortPreferenceStore::LegacyKeys::pinnedWindows));
    if (!data) return {};
    // With exceptions off, a syntax error yields a discarded value, which the next line treats
    // like a missing setting.
    const auto document = nlohmann::json::parse(data->cbegin(), data->cend(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_array()) return {};
    std::vector<std::string> keys;
    for (const auto& pin : document) {
        if (!pin.is_object()) return {};
        // Iterating an object visits its member values. {"slug":"a"} alone is merely skipped, but
        // {"slug":"a","window":1} rejects the whole array.
        for (const auto& member : pin)
            if (!member.is_string()) return {};
        if (pin.contains("slug") && pin.contains("window"))
            keys.push_back(WindowDisplayCatalogEntry::legacyKey(pin["slug"].get<std::string>(),
                                                                pin["window"].get<std::string>()));
    }
    return keys;
}

std::string canonicalProviderSlug(const std::string& slug) {
    // A slug without a canonical key stands for itself, so such providers can still be matched by
    // equal spelling.
    return CanonicalWindowIdentity::providerKey(slug).value_or(slug);
}

}  // namespace

ProviderSortPreferenceStore::ProviderSortPreferenceStore(std::optional<platform::UserDefaults> defaults,
                                                         std::optional<platform::UserDefaults> standardDefaults,
                                                         QObject* parent)
    : QObject(parent), preferences_(std::move(defaults)), standardDefaults_(std::move(standardDefaults)) {
    // Fills the fields without emitting signals, since no observer can be connected during
    // construction.
    order_ = preferences_.load().sortOrder;
    windowSelection_ = preferences_.load().windowSelection;
}

std::unique_ptr<ProviderSortPreferenceStore> ProviderSortPreferenceStore::create(const CorvaneStorageContext& context,
                                                                                 QObject* parent) {
    return std::make_unique<ProviderSortPreferenceStore>(
        context.namedDefaults(std::string(CorvaneStorageContext::sharedGroupIdentifier)), context.standardDefaults(),
        parent);
}

void ProviderSortPreferenceStore::setOrder(ProviderSortOrder order) {
    // Setting the current order again neither signals nor writes, which stops a view that echoes
    // the signal back from looping.
    if (order == order_) return;
    order_ = order;
    // order() already returns the new value in connected slots, but the stored document is written
    // only after they return.
    emit orderChanged(order);
    preferences_.update([&](SurfacePreferences& preferences) { preferences.sortOrder = order; });
}

ProviderSortPreferenceStore::LegacyWindowChoices ProviderSortPreferenceStore::legacyWindowChoices(
    std::optional<platform::UserDefaults> standardDefaults, const std::vector<WindowDisplayCatalogEntry>& catalog) {
    LegacyWindowChoices choices;
    if (!standardDefaults) return choices;
    standardDefaults->sync();
    const auto labels = storedLabels(*standardDefaults);
    for (const auto& [slug, list] : labels)
        for (const auto& label : list) choices.labelKeys.push_back(WindowDisplayCatalogEntry::legacyKey(slug, label));
    choices.pinnedKeys = storedPinnedKeys(*standardDefaults);
    for (const auto& entry : catalog) {
        const std::string provider = canonicalProviderSlug(entry.providerSlug);
        // Both sides are compared in canonical form, so labels stored under another spelling of
        // the provider's slug still apply. If several stored slugs share one canonical form, the
        // first in map order is used.
        const auto stored = std::find_if(labels.begin(), labels.end(),
                                         [&](const auto& item) { return canonicalProviderSlug(item.first) == provider; });
        if (stored == labels.end() || stored->second.empty()) continue;
        // With "5h" stored for a provider whose catalogue windows are "5h" and "7d", the "7d"
        // entry is hidden. A provider with no stored labels, or an empty list, hides nothing.
        if (std::find(stored->second.begin(), stored->second.end(), entry.label) == stored->second.end())
            choices.hiddenKeys.push_back(entry.id);
    }
    return choices;
}

void ProviderSortPreferenceStore::reconcileWindows(const std::vector<WindowDisplayCatalogEntry>& catalog) {
    if (catalog.empty()) return;
    const auto legacy = legacyWindowChoices(standardDefaults_, catalog);
    // Pinned windows lead the older choices.
    std::vector<std::string> orderKeys = legacy.pinnedKeys;
    orderKeys.insert(orderKeys.end(), legacy.labelKeys.begin(), legacy.labelKeys.end());
    const auto selection =
        preferences_.windowSelection(catalog, orderKeys, legacy.hiddenKeys, {}, /*persistMigration=*/true);
    // An unchanged result emits nothing, so repeated calls with the same catalogue do not disturb
    // observers.
    if (windowSelection_ == selection) return;
    windowSelection_ = selection;
    emit windowSelectionChanged();
}

void ProviderSortPreferenceStore::selectWindows(const std::vector<std::string>& ids,
                                                const std::vector<WindowDisplayCatalogEntry>& catalog) {
    if (catalog.empty()) return;
    // Must come before the edit: it brings the older choices into the selection, so the change
    // builds on them instead of on an empty start.
    reconcileWindows(catalog);
    const auto universe = catalogIDs(catalog);
    changeAndPublish([&](WindowDisplaySelection& selection) { selection.select(ids, universe); });
}

void ProviderSortPreferenceStore::setWindowVisibility(const std::vector<std::string>& ids, bool visible,
                                                      const std::vector<WindowDisplayCatalogEntry>& catalog) {
    if (catalog.empty()) return;
    reconcileWindows(catalog);
    const auto inCatalog = catalogIDs(catalog);
    // Ids outside the catalogue are ignored, but the signal is sent even if none of them matched.
    changeAndPublish([&](WindowDisplaySelection& selection) {
        for (const auto& id : ids)
            if (std::find(inCatalog.begin(), inCatalog.end(), id) != inCatalog.end()) selection.setVisible(id, visible);
    });
}

void ProviderSortPreferenceStore::showAllWindows() {
    // Needs no window list, so it works without a catalogue and skips reconciliation.
    changeAndPublish([](WindowDisplaySelection& selection) { selection.showAll(); });
}

void ProviderSortPreferenceStore::changeAndPublish(const std::function<void(WindowDisplaySelection&)>& change) {
    // Made on the selection as stored now, under the suite's lock: what
    // another writer stored since this store last read it is built on, not
    // written over.
    auto changed = windowSelection_.value_or(WindowDisplaySelection());
    // Without a suite the change is made in memory alone and lasts as long as this object.
    if (preferences_.defaults())
        preferences_.update([&](SurfacePreferences& preferences) {
            // The stored selection comes first, then the one in memory, then a default one.
            // `changed` is declared outside the lambda so that the result can be carried back to
            // memory.
            changed = preferences.windowSelection.value_or(windowSelection_.value_or(WindowDisplaySelection()));
            change(changed);
            preferences.windowSelection = changed;
        });
    else
        change(changed);
    // Memory is updated before the signal, so observers calling windowSelection() see the new
    // value. The signal is sent even when the edit altered nothing.
    windowSelection_ = changed;
    emit windowSelectionChanged();
}

}  // namespace corvane

#include "moc_ProviderSortPreferenceStore.cpp"
