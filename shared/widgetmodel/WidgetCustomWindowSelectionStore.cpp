/*
 * Keeps a short list of picked window keys in a shared suite and works out which of them are still
 * offered. Reads pass through keysOf and normalizedKeys, so loadKeys gives a trimmed list without
 * repeats whatever was stored. Writes under the standard key go through the surface preferences,
 * under another key straight into the suite. reconcile reads the list and the missing dates, hands
 * them to the static work, and stores the outcome only while both values are still what it read.
 * The sort and rotate settings are single fields of those same preferences.
 */
#include "shared/widgetmodel/WidgetCustomWindowSelectionStore.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <unordered_set>

#include "shared/surfaces/SurfacePreferences.h"

namespace corvane {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QStringList toStringList(const std::vector<std::string>& keys) {
    QStringList list;
    for (const auto& key : keys) list << q(key);
    return list;
}

}  // namespace

WidgetCustomWindowSelectionStore::WidgetCustomWindowSelectionStore(std::optional<platform::UserDefaults> defaults,
                                                                   std::string key)
    : defaults_(std::move(defaults)), key_(std::move(key)) {}

// The cap is tested after a key is added, so a limit below 1 has to leave early or one key would
// still get in. With a limit of 2, {" a", "a ", "", "b", "c"} gives {"a", "b"}: the second "a"
// repeats once trimmed, the blank is skipped, and the loop ends before "c".
std::vector<std::string> WidgetCustomWindowSelectionStore::normalizedKeys(const std::vector<std::string>& keys,
                                                                          int maxSelection) {
    std::vector<std::string> out;
    if (maxSelection < 1) return out;
    std::unordered_set<std::string> seen;
    for (const auto& key : keys) {
        std::string trimmed = QString::fromUtf8(key.data(), qsizetype(key.size())).trimmed().toStdString();
        if (trimmed.empty() || !seen.insert(trimmed).second) continue;
        out.push_back(std::move(trimmed));
        if (int(out.size()) >= maxSelection) break;
    }
    return out;
}

std::vector<std::string> WidgetCustomWindowSelectionStore::storedKeys() const {
    if (!defaults_) return {};
    defaults_->sync();  // the other process may have written since
    return keysOf(defaults_->value(q(key_)));
}

std::vector<std::string> WidgetCustomWindowSelectionStore::keysOf(const QVariant& stored) {
    std::vector<std::string> out;
    // Either list type is accepted; another type, or no value, reads as no picks.
    if (stored.metaType().id() != QMetaType::QStringList && stored.metaType().id() != QMetaType::QVariantList)
        return out;
    for (const auto& item : stored.toList()) {
        // One item that is no string discards the whole list, including the keys already gathered.
        if (item.metaType().id() != QMetaType::QString) return {};
        out.push_back(item.toString().toStdString());
    }
    return out;
}

// Dates are kept as seconds since 1970 (the suite has no date type); one
// value of another type makes the whole map unreadable.
std::map<std::string, Date> WidgetCustomWindowSelectionStore::missingSinceOf(const QVariant& stored, bool* valid) {
    std::map<std::string, Date> out;
    *valid = true;
    // No stored value counts as a valid empty map, a value of another type does not. work treats
    // the invalid case as a change, so the unreadable value gets replaced once there are windows
    // to judge by.
    if (stored.metaType().id() != QMetaType::QVariantMap) {
        *valid = !stored.isValid();
        return out;
    }
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const int type = it.value().metaType().id();
        if (type != QMetaType::Double && type != QMetaType::LongLong && type != QMetaType::Int) {
            *valid = false;
            return {};
        }
        out[it.key().toStdString()] = dateFromSecondsSince1970(it.value().toDouble());
    }
    return out;
}

// Without a suite the write is dropped silently, so saveKeys still returns its normalised list
// though nothing was kept.
void WidgetCustomWindowSelectionStore::writeKeys(const std::vector<std::string>& keys) const {
    if (!defaults_) return;
    if (isStandardKey()) {
        // Read the preferences just before changing them, so the other
        // process's latest save is what we build on; their save syncs.
        SurfacePreferencesStore(defaults_).update([&](SurfacePreferences& p) { p.selectedWindowKeys = keys; });
        return;
    }
    defaults_->setStringList(q(key_), toStringList(keys));
    defaults_->sync();
}

// Normalised on reading as well, because the stored list may hold blanks, repeats or more than six
// keys if something else wrote it.
std::vector<std::string> WidgetCustomWindowSelectionStore::loadKeys() const {
    return normalizedKeys(storedKeys(), maxSelection);
}

std::vector<std::string> WidgetCustomWindowSelectionStore::saveKeys(const std::vector<std::string>& keys) const {
    auto normalized = normalizedKeys(keys, maxSelection);
    writeKeys(normalized);
    return normalized;
}

// The order matters under the standard key: the preferences mirror the list there, so they are
// emptied first and the mirrored entry is removed afterwards. The missing dates go too, or a key
// picked again soon could inherit its old date.
void WidgetCustomWindowSelectionStore::clear() const {
    if (!defaults_) return;
    if (isStandardKey()) writeKeys({});
    defaults_->remove(q(key_));
    defaults_->remove(q(key_ + missingSinceSuffix));
    defaults_->sync();
}

// Leaves the stored dates alone, so asking does not start or end the retention of a key.
std::vector<std::string> WidgetCustomWindowSelectionStore::outdatedKeys(const std::set<std::string>& available) const {
    std::vector<std::string> out;
    for (auto& key : loadKeys())
        if (!available.count(key)) out.push_back(std::move(key));
    return out;
}

WidgetCustomWindowSelectionStore::Reconciliation WidgetCustomWindowSelectionStore::reconcile(
    const std::set<std::string>& availableKeys, const std::map<std::string, std::string>& legacyAliases, Date now,
    double retention) const {
    if (!defaults_) return {};
    const QString keysKey = q(key_);
    const QString missingKey = q(key_ + missingSinceSuffix);
    for (int attempt = 1;; ++attempt) {
        defaults_->sync();  // the other process may have written since
        const QVariant keysRead = defaults_->value(keysKey);
        const QVariant missingRead = defaults_->value(missingKey);
        const Worked worked = work(keysOf(keysRead), missingRead, availableKeys, legacyAliases, now, retention);
        // Write only what changed: the widget reconciles once per timeline
        // entry, and an unneeded rewrite could undo the other process's save.
        if (!worked.keysChanged && !worked.missingChanged) return worked.result;
        // And only over what it was worked out from: picks the program saved
        // meanwhile (or another reconcile's bookkeeping) stand, and are
        // worked from again.
        bool written = false;
        defaults_->update([&](platform::UserDefaults::Values& values) {
            // The test and the writes share one update call. If either value differs from the
            // reading, nothing is set, written stays false and the next round works from the new
            // values.
            if (values.value(keysKey) != keysRead || values.value(missingKey) != missingRead) return;
            if (worked.keysChanged) {
                if (isStandardKey())
                    SurfacePreferencesStore::updateIn(
                        values, [&](SurfacePreferences& p) { p.selectedWindowKeys = worked.result.keys; });
                else
                    values.setValue(keysKey, toStringList(worked.result.keys));
            }
            if (worked.missingChanged) {
                QVariantMap map;
                for (const auto& [key, since] : worked.missing) map.insert(q(key), secondsSince1970(since));
                values.setValue(missingKey, map);
            }
            written = true;
        });
        // After the last attempt the result is returned even if it was not stored; it then
        // describes the last reading only.
        if (written || attempt == SurfacePreferencesStore::maxAttempts) return worked.result;
    }
}

WidgetCustomWindowSelectionStore::Worked WidgetCustomWindowSelectionStore::work(
    const std::vector<std::string>& stored, const QVariant& storedMissingValue,
    const std::set<std::string>& availableKeys, const std::map<std::string, std::string>& legacyAliases, Date now,
    double retention) {
    // Nothing offered means no snapshot to judge by (unreadable, empty, the
    // program not running): counting every pick as missing would drop them
    // all after two days.
    if (availableKeys.empty()) {
        // Both flags stay false, so reconcile returns without writing, even when normalising
        // shortened the list.
        const auto keys = normalizedKeys(stored, maxSelection);
        return {{keys, keys, {}}, {}, false, false};
    }
    bool bookkeepingValid = true;
    const std::map<std::string, Date> storedMissing = missingSinceOf(storedMissingValue, &bookkeepingValid);
    // This copy changes below, while storedMissing stays as read for the comparison at the end.
    std::map<std::string, Date> missing = storedMissing;

    std::vector<std::string> mapped;
    for (const auto& key : normalizedKeys(stored, maxSelection)) {
        const auto alias = legacyAliases.find(key);
        if (alias == legacyAliases.end()) {
            mapped.push_back(key);
            continue;
        }
        const std::string current = QString::fromStdString(alias->second).trimmed().toStdString();
        // A blank alias, or one that names the key itself, is no move.
        if (current.empty() || current == key) {
            mapped.push_back(key);
            continue;
        }
        // The date moves with the key, or a rename would start its retention again. If the old key
        // was missed at 100 and its current form at 300, the current form ends with 100. The date
        // is copied first because erase invalidates the iterator.
        if (const auto since = missing.find(key); since != missing.end()) {
            const Date moved = since->second;
            missing.erase(since);
            auto [slot, inserted] = missing.try_emplace(current, moved);
            if (!inserted) slot->second = std::min(slot->second, moved);  // the earlier date
        }
        mapped.push_back(current);
    }
    // Two picks can land on one current key: {old, new} with old pointing to new becomes {new,
    // new}, and this second pass leaves {new}.
    mapped = normalizedKeys(mapped, maxSelection);

    Reconciliation result;
    for (const auto& key : mapped) {
        // Being offered again wipes the date, so a later absence gets the full retention.
        if (availableKeys.count(key)) {
            missing.erase(key);
            result.keys.push_back(key);
            continue;
        }
        // try_emplace keeps an earlier date and stores now only on the first miss, when the
        // elapsed time is 0. With a retention of 172800 seconds, a key missed for exactly that
        // long stays, and one second more removes it.
        const Date since = missing.try_emplace(key, now).first->second;
        if (std::chrono::duration<double>(now - since).count() > retention) {
            result.removedKeys.push_back(key);
            missing.erase(key);
        } else {
            result.keys.push_back(key);
            result.outdatedKeys.push_back(key);
        }
    }
    // Drops the dates of keys that are not kept, such as picks deselected since. erase returns the
    // next iterator, so the loop header has no step of its own.
    for (auto it = missing.begin(); it != missing.end();)
        it = std::find(result.keys.begin(), result.keys.end(), it->first) == result.keys.end() ? missing.erase(it)
                                                                                               : std::next(it);

    // Compared with the list as stored, not its normalised form, so blanks or repeats in the suite
    // count as a change and get written out. Both flags are worked out before result and missing
    // are moved away.
    const bool keysChanged = result.keys != stored;
    const bool missingChanged = missing != storedMissing || !bookkeepingValid;
    return {std::move(result), std::move(missing), keysChanged, missingChanged};
}

SurfacePreferences WidgetCustomWindowSelectionStore::surfacePreferences() const {
    return SurfacePreferencesStore(defaults_).load();
}

bool WidgetCustomWindowSelectionStore::loadRotateLimits() const { return surfacePreferences().rotateLimits; }

WidgetWindowSortMode WidgetCustomWindowSelectionStore::loadSortMode() const {
    return widget_window_sort_mode::fromRawDefaultsValue(surfacePreferences().widgetSortModeRawValue);
}

// Sets one field inside update, so the other preferences keep the values update works on, not ones
// read earlier.
void WidgetCustomWindowSelectionStore::saveSortMode(WidgetWindowSortMode mode) const {
    SurfacePreferencesStore(defaults_).update(
        [&](SurfacePreferences& p) { p.widgetSortModeRawValue = widget_window_sort_mode::rawValue(mode); });
}

ProviderSortOrder WidgetCustomWindowSelectionStore::loadProviderSortOrder() const {
    return surfacePreferences().sortOrder;
}

void WidgetCustomWindowSelectionStore::saveProviderSortOrder(ProviderSortOrder order) const {
    SurfacePreferencesStore(defaults_).update([&](SurfacePreferences& p) { p.sortOrder = order; });
}

double WidgetCustomWindowSelectionStore::loadRefreshIntervalMin(double fallback) const {
    if (!defaults_) return fallback;
    const double stored = defaults_->doubleValue(q(refreshIntervalDefaultsKey), 0);
    return stored == 0 ? fallback : stored;
}

}  // namespace corvane
