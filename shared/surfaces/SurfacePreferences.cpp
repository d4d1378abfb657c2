/*
 * Turns the display settings into a JSON document and back, and keeps that document and five older
 * keys in step inside one shared suite. Reading tries the document first and falls back to the
 * older keys; writing always goes through one routine that normalizes the values and then sets
 * both forms. Changes run inside the suite's update, so reading, changing and writing happen as
 * one step between processes. The window selection is worked out from a loaded snapshot outside
 * that step, and is therefore stored only if the snapshot still matches, with a limited number of
 * new tries.
 */
#include "shared/surfaces/SurfacePreferences.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "shared/model/JsonCoding.h"
#include "shared/widgetmodel/WidgetCustomWindowSelectionStore.h"

namespace corvane {

namespace surface_value_mode {

std::string rawValue(SurfaceValueMode mode) { return mode == SurfaceValueMode::remaining ? "Remaining" : "Used"; }

// The strict reading: "remaining" in lower case gives nothing here, while fromRawStoredValue()
// takes the same text as used.
std::optional<SurfaceValueMode> fromRawValue(const std::string& raw) {
    if (raw == "Used") return SurfaceValueMode::used;
    if (raw == "Remaining") return SurfaceValueMode::remaining;
    return std::nullopt;
}

SurfaceValueMode fromRawStoredValue(const std::optional<std::string>& stored) {
    return stored && *stored == "Remaining" ? SurfaceValueMode::remaining : SurfaceValueMode::used;
}

std::optional<double> displayedFraction(SurfaceValueMode mode, std::optional<double> usedFraction) {
    // Must come before the clamp, which would turn an infinite input into a full or empty share
    // and let NaN through.
    if (!usedFraction || !std::isfinite(*usedFraction)) return std::nullopt;
    const double used = std::clamp(*usedFraction, 0.0, 1.0);
    // A used fraction of 0.25 shows as 0.75 remaining; 1.3 is clamped to 1 first and shows as 0
    // remaining, never as a negative share.
    return mode == SurfaceValueMode::remaining ? 1 - used : used;
}

}  // namespace surface_value_mode

namespace {

using Keys = SurfacePreferencesStore::LegacyKeys;
using json = nlohmann::json;

QString qs(const char* key) { return QString::fromUtf8(key); }

std::vector<std::string> fromQt(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const auto& s : list) out.push_back(s.toStdString());
    return out;
}

QStringList toQt(const std::vector<std::string>& list) {
    QStringList out;
    out.reserve(qsizetype(list.size()));
    for (const auto& s : list) out.push_back(QString::fromStdString(s));
    return out;
}

// Shared by the older-key reading and the write path, so both apply the same limit of 6 keys.
std::vector<std::string> normalizedSelection(const std::vector<std::string>& keys) {
    return WidgetCustomWindowSelectionStore::normalizedKeys(keys, SurfacePreferencesStore::maxSelectedKeys);
}

// The usual Boolean reading of a stored value: numbers are true when not 0,
// texts when they start (after blanks, a sign and zeros) with Y, T or a
// digit from 1 to 9.
bool booleanReading(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong() != 0 || value.toULongLong() != 0;
    case QMetaType::Double: {
        const double d = value.toDouble();
        // NaN compares unequal to 0 and would count as true without its own test.
        return !std::isnan(d) && d != 0;
    }
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        qsizetype i = 0;
        // Skips one sign at most. "+01" then passes the zero and stops at "1", which is true;
        // "0.5" stops at the point, which is false.
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
        while (i < text.size() && text[i] == u'0') ++i;
        // Empty text, "0" and "-00" run out of characters here and read as false.
        if (i >= text.size()) return false;
        const QChar c = text[i];
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    default:
        return false;
    }
}

// `Suite`: the suite itself, or its values inside an update.
template <class Suite>
SurfacePreferences fromOlderKeys(const Suite& suite) {
    // Starts from the defaults and replaces a field only when its key can be read, so a suite with
    // none of these keys gives exactly the defaults.
    auto preferences = SurfacePreferences::defaults();
    bool hasSortOrder = false;
    if (auto raw = suite.stringValue(qs(Keys::providerSort)))
        if (auto order = provider_sort_order::fromRawValue(raw->toStdString())) {
            // An order text that is not recognised leaves the flag false, so the widget sort below
            // may still supply the order.
            preferences.sortOrder = *order;
            hasSortOrder = true;
        }
    if (auto raw = suite.stringValue(qs(Keys::widgetWindowSort))) {
        const auto mode = widget_window_sort_mode::fromRawDefaultsValue(raw->toStdString());
        preferences.widgetSortModeRawValue = widget_window_sort_mode::rawValue(mode);
        // Derives the order from the widget's sort mode only when no readable order was stored; an
        // order the user already has must win over the derived one.
        if (!hasSortOrder) preferences.sortOrder = provider_sort_order::migratedDefault(mode);
    }
    if (auto keys = suite.stringListValue(qs(Keys::customWindows)))
        preferences.selectedWindowKeys = normalizedSelection(fromQt(*keys));
    // The presence test keeps the default when the key is absent; a stored value of an unsupported
    // type reads as false.
    if (suite.contains(qs(Keys::rotateLimits))) preferences.rotateLimits = booleanReading(suite.value(qs(Keys::rotateLimits)));
    if (auto raw = suite.stringValue(qs(Keys::valueMode)))
        preferences.valueMode = surface_value_mode::fromRawStoredValue(raw->toStdString());
    return preferences;
}

// Takes pointers because an initializer list of vectors would copy every list before joining.
// Order and duplicates are kept.
std::vector<std::string> joined(std::initializer_list<const std::vector<std::string>*> lists) {
    std::vector<std::string> out;
    for (const auto* list : lists) out.insert(out.end(), list->begin(), list->end());
    return out;
}

// Gives one key for each input key, in the same order, so the position of a key still expresses
// the user's order.
std::vector<std::string> normalizedLegacyKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    out.reserve(keys.size());
    for (const auto& key : keys) out.push_back(WindowDisplayCatalogEntry::normalizedLegacyKey(key));
    return out;
}

}  // namespace

// The raw text stays untouched in the struct and is interpreted on each call, so an unknown text
// survives a load and save of the document.
WidgetWindowSortMode SurfacePreferences::widgetSortMode() const {
    return widget_window_sort_mode::fromRawDefaultsValue(widgetSortModeRawValue);
}

bool SurfacePreferences::rotatesWindows() const {
    return !windowSelection && rotateLimits && widgetSortMode() == WidgetWindowSortMode::manual;
}

// A window selection counts as explicit even when it holds no ids; for the older key list, being
// empty means no choice was made.
bool SurfacePreferences::hasExplicitWindowSelection() const {
    return windowSelection.has_value() || !selectedWindowKeys.empty();
}

json SurfacePreferences::toJson() const {
    json object = {
        {"schemaVersion", schemaVersion},
        {"sortOrder", provider_sort_order::rawValue(sortOrder)},
        {"widgetSortModeRawValue", widgetSortModeRawValue},
        {"selectedWindowKeys", selectedWindowKeys},
        {"rotateLimits", rotateLimits},
        {"valueMode", surface_value_mode::rawValue(valueMode)},
    };
    // Left out when there is none, so that decoding gives no selection again and windowSelection()
    // still knows it has to migrate.
    if (windowSelection) object["windowSelection"] = windowSelection->toJson();
    return object;
}

std::optional<SurfacePreferences> SurfacePreferences::decodeDocument(const QByteArray& bytes) {
    // With exceptions off, malformed bytes come back as a discarded value, which is tested for
    // next instead of being caught.
    const json document = json::parse(bytes.cbegin(), bytes.cend(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    using namespace json_coding;
    // One DecodingError rejects the whole document, not just the field concerned; readFrom() then
    // uses the older keys.
    try {
        SurfacePreferences preferences;
        preferences.schemaVersion = optInt64(document, "schemaVersion").value_or(currentSchemaVersion);
        // An unknown order text falls back to the default order and does not reject the document,
        // so one new value doesn't cost the user the other settings.
        if (auto raw = optString(document, "sortOrder"))
            preferences.sortOrder = provider_sort_order::fromRawValue(*raw).value_or(ProviderSortOrder::defaultOrder);
        if (auto raw = optString(document, "widgetSortModeRawValue")) preferences.widgetSortModeRawValue = *raw;
        // The list is taken at its stored length; the limit of 6 is applied when the preferences
        // are written.
        if (has(document, "selectedWindowKeys"))
            preferences.selectedWindowKeys = decodeArray(document.at("selectedWindowKeys"), "selectedWindowKeys",
                                                         [](const json& item) { return asString(item, nullptr); });
        if (has(document, "windowSelection"))
            preferences.windowSelection = WindowDisplaySelection::fromJson(document.at("windowSelection"));
        preferences.rotateLimits = optBool(document, "rotateLimits").value_or(false);
        preferences.valueMode = surface_value_mode::fromRawStoredValue(optString(document, "valueMode"));
        return preferences;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

namespace {

template <class Suite>
SurfacePreferences readFrom(const Suite& suite) {
    // Missing and undecodable data both end at the older keys. Being a template, the same reading
    // serves load() on the suite and updateIn() on the values inside an update.
    if (auto data = suite.dataValue(qs(SurfacePreferencesStore::defaultsKey)))
        if (auto decoded = SurfacePreferences::decodeDocument(*data)) return *decoded;
    return fromOlderKeys(suite);
}

// The document, then the five older keys the older builds read.
void writeInto(platform::UserDefaults::Values& values, const SurfacePreferences& preferences) {
    auto copy = preferences;
    // Raises versions below 1 to 1 and keeps higher ones: 0 is written as 1, 3 stays 3.
    copy.schemaVersion = std::max<std::int64_t>(copy.schemaVersion, 1);
    // Done before anything is encoded, so the document and the older key list carry the same
    // shortened selection.
    copy.selectedWindowKeys = normalizedSelection(copy.selectedWindowKeys);
    try {
        const std::string text = copy.toJson().dump();
        values.setValue(qs(SurfacePreferencesStore::defaultsKey), QByteArray::fromStdString(text));
    } catch (const json::exception&) {
        // Text that is not UTF-8 cannot be encoded; the older keys still are.
    }
    values.setValue(qs(Keys::providerSort), QString::fromStdString(provider_sort_order::rawValue(copy.sortOrder)));
    // Writes the interpreted mode, not the raw text: an unknown text stays as it is in the
    // document but reaches this key as the manual mode.
    values.setValue(qs(Keys::widgetWindowSort),
                    QString::fromStdString(widget_window_sort_mode::rawValue(copy.widgetSortMode())));
    values.setValue(qs(Keys::customWindows), toQt(copy.selectedWindowKeys));
    values.setValue(qs(Keys::rotateLimits), copy.rotateLimits);
    values.setValue(qs(Keys::valueMode), QString::fromStdString(surface_value_mode::rawValue(copy.valueMode)));
}

}  // namespace

SurfacePreferences SurfacePreferencesStore::load() const {
    if (!defaults_) return SurfacePreferences::defaults();
    // Works on a local copy because the member is const inside a const method; the same pattern is
    // used by the writing methods.
    auto suite = *defaults_;
    // Pick up what the other process wrote since the last read.
    suite.sync();
    return readFrom(suite);
}

// Does not read first, so every field is replaced, including those another process changed since
// the caller loaded. To change single fields, use update() or updateWith().
void SurfacePreferencesStore::save(const SurfacePreferences& preferences) const {
    if (!defaults_) return;
    auto suite = *defaults_;
    suite.update([&](platform::UserDefaults::Values& values) { writeInto(values, preferences); });
}

void SurfacePreferencesStore::updateWith(const std::function<void(SurfacePreferences&)>& change) const {
    if (!defaults_) return;
    auto suite = *defaults_;
    // Read, changed and written under the suite's lock: the widget's picks
    // and the program's settings live in this one document, and each process
    // must build on what the other wrote last.
    suite.update([&](platform::UserDefaults::Values& values) { updateIn(values, change); });
}

// Takes no lock of its own and relies on the caller being inside an update of the suite. If there
// is no readable document yet, the change is applied to what the older keys give, and the first
// write creates the document from that.
void SurfacePreferencesStore::updateIn(platform::UserDefaults::Values& values,
                                       const std::function<void(SurfacePreferences&)>& change) {
    auto preferences = readFrom(values);
    change(preferences);
    writeInto(values, preferences);
}

// Also gives false without a suite. `read` should come from load(): a value built in memory may
// differ from its stored form, for instance with 8 selected keys where saving keeps at most 6, and
// would then never match.
bool SurfacePreferencesStore::updateIf(const SurfacePreferences& read,
                                       const std::function<void(SurfacePreferences&)>& change) const {
    if (!defaults_) return false;
    auto suite = *defaults_;
    bool written = false;
    suite.update([&](platform::UserDefaults::Values& values) {
        // Compares every field, so a change to an unrelated setting also counts as moved on. The
        // test and the write share one update, which leaves no gap for another writer.
        if (readFrom(values) != read) return;  // moved on: nothing changes, nothing is written
        updateIn(values, change);
        written = true;
    });
    return written;
}

namespace {

// Computes only from its arguments and touches no suite, so the caller can repeat it with a fresh
// reading.
WindowDisplaySelection resolvedSelection(const SurfacePreferences& preferences,
                                         const std::vector<WindowDisplayCatalogEntry>& catalog,
                                         const std::vector<std::string>& legacyOrderKeys,
                                         const std::vector<std::string>& legacyHiddenKeys,
                                         const std::map<std::string, std::string>& extraAliases) {
    const auto& stored = preferences.windowSelection;

    std::vector<std::string> mapKeys = joined({&legacyOrderKeys, &legacyHiddenKeys, &preferences.selectedWindowKeys});
    // Pending keys of a stored selection are added so that retired identities among them get
    // aliases too. Passing mapKeys to its own assignment works because joined() builds a new list
    // before the old one is replaced.
    if (stored) mapKeys = joined({&mapKeys, &stored->pendingOrderKeys, &stored->pendingHiddenKeys});
    const auto aliases = WindowDisplayCatalogEntry::aliases(catalog, extraAliases, mapKeys);

    // A stored selection wins outright, and the older lists are migrated only when there is none.
    // Their provider parts are normalized so they match the alias map's provider-and-label keys;
    // the explicit order comes before the selected window keys.
    const WindowDisplaySelection start =
        stored ? *stored
               : WindowDisplaySelection::migrating(
                     normalizedLegacyKeys(joined({&legacyOrderKeys, &preferences.selectedWindowKeys})),
                     normalizedLegacyKeys(legacyHiddenKeys), aliases);
    // Runs on migrated and stored selections alike, so keys left pending earlier get another
    // chance once their windows are in the catalogue.
    auto selection = start.reconciled(aliases);
    // The ids already ordered keep their places and the others go to the end: with b, a ordered
    // and a, b, c in all, only c is added, giving b, a, c.
    const std::set<std::string> held(selection.orderedIDs.begin(), selection.orderedIDs.end());
    for (auto& id : selection.allIDs(catalogIDs(catalog)))
        if (!held.contains(id)) selection.orderedIDs.push_back(std::move(id));
    return selection;
}

}  // namespace

WindowDisplaySelection SurfacePreferencesStore::windowSelection(const std::vector<WindowDisplayCatalogEntry>& catalog,
                                                                const std::vector<std::string>& legacyOrderKeys,
                                                                const std::vector<std::string>& legacyHiddenKeys,
                                                                const std::map<std::string, std::string>& extraAliases,
                                                                bool persistMigration) const {
    // Each turn loads again, because a failed compare means the previous result rests on outdated
    // preferences. After the third failure the latest result is returned without being stored, so
    // the caller always gets a selection and the loop ends.
    for (int attempt = 1;; ++attempt) {
        const auto preferences = load();
        auto selection = resolvedSelection(preferences, catalog, legacyOrderKeys, legacyHiddenKeys, extraAliases);
        // Stored once there is none, so the surfaces keep this order from now
        // on; afterwards only when it changed.
        const auto& stored = preferences.windowSelection;
        // Returning early when the stored selection is already equal avoids a write each time a
        // surface asks. When a write follows, it sets only the window selection and leaves the
        // other fields as the suite holds them.
        if (!persistMigration || !defaults_ || (stored && *stored == selection)) return selection;
        // Stored only over the reading it was worked out from: another
        // writer's selection or picks in between are worked from again.
        if (updateIf(preferences, [&](SurfacePreferences& latest) { latest.windowSelection = selection; }) ||
            attempt == maxAttempts)
            return selection;
    }
}

}  // namespace corvane
