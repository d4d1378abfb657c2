/*
 * Keeps what the checks must remember between runs, and converts it to and from the user defaults.
 * Budget crossings, window crossings, expected resets and sign-in episodes are loaded together by
 * `ensureLoaded`, changed in memory by the checks and written back by the two save methods for
 * them. Banked reset counts have no copy in memory: they are read and written directly on each
 * call. Without defaults, loads give empty results and saves write nothing, so the in-memory part
 * lasts as long as the object.
 */
#include "shared/notifications/NotificationDispatcher.h"

#include "shared/notifications/dispatcher/DispatcherSupport.h"
#include "shared/rules/NotificationsV2Store.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

namespace corvane::NotificationDispatcher {

// The memories: read once per process, written after each change.

using namespace detail;

namespace {

using Json = nlohmann::json;

// `dump` throws on text that is not valid UTF-8, which a key could contain. Callers skip the write
// on an empty result, so the value stored before stays in place.
std::optional<QByteArray> encoded(const Json& document) {
    try {
        const auto text = document.dump();
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Json> decodedObject(const std::optional<platform::UserDefaults>& defaults, const char* key) {
    if (!defaults) return std::nullopt;
    const auto data = defaults->dataValue(QString::fromLatin1(key));
    if (!data) return std::nullopt;
    // With exceptions turned off, malformed text yields a discarded value. That is not an object,
    // so the next check covers it together with arrays and plain values.
    auto document = Json::parse(data->constData(), data->constData() + data->size(), nullptr, false);
    if (!document.is_object()) return std::nullopt;
    return document;
}

std::optional<Date> dateOf(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    const double seconds = value.get<double>();
    if (!std::isfinite(seconds)) return std::nullopt;
    return dateFromSecondsSinceReferenceDate(seconds);
}

}  // namespace

State::State(std::optional<platform::UserDefaults> defaults, PreferencesLoader loadPreferences)
    : defaults_(std::move(defaults)), loadPreferences_(std::move(loadPreferences)) {}

// Has to run before a check reads or saves the in-memory memories: saving an unloaded state would
// replace the stored data with empty maps. Later calls return at once, so changes made to the
// defaults from elsewhere are not picked up.
void State::ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    lastBudgetCrossing = loadLastBudgetCrossings();
    lastWindowCrossing = loadLastWindowCrossings();
    expectedResets = loadExpectedResets();
    authEpisodes = loadAuthEpisodes();
}

std::map<double, Date> State::loadLastBudgetCrossings() const {
    std::map<double, Date> out;
    const auto document = decodedObject(defaults_, Keys::lastBudgetCrossing);
    if (!document) return out;
    for (const auto& [key, value] : document->items()) {
        const auto date = dateOf(value);
        if (!date) return {};  // not a map of dates: nothing decodes
        // An unreadable key costs just its own entry, unlike an unreadable date, which empties the
        // whole result.
        if (const auto threshold = parseThresholdText(key)) out[*threshold] = *date;
    }
    return out;
}

std::map<std::string, Date> State::loadLastWindowCrossings() const {
    std::map<std::string, Date> out;
    const auto document = decodedObject(defaults_, Keys::lastWindowCrossing);
    if (!document) return out;
    for (const auto& [key, value] : document->items()) {
        const auto date = dateOf(value);
        if (!date) return {};
        out[key] = *date;
    }
    return out;
}

std::map<std::string, ExpectedResetObservation> State::loadExpectedResets() const {
    std::map<std::string, ExpectedResetObservation> out;
    const auto document = decodedObject(defaults_, Keys::expectedResets);
    if (!document) return out;
    for (const auto& [key, value] : document->items()) {
        // Both fields must be known to exist before they are read, because indexing a const JSON
        // object with a missing key is undefined behaviour. One damaged entry discards all of
        // them.
        if (!value.is_object() || !value.contains("resetAt") || !value.contains("observedAt")) return {};
        const auto resetAt = dateOf(value["resetAt"]);
        const auto observedAt = dateOf(value["observedAt"]);
        if (!resetAt || !observedAt) return {};
        out[key] = {*resetAt, *observedAt};
    }
    return out;
}

std::set<std::string> State::loadAuthEpisodes() const {
    std::set<std::string> out;
    if (!defaults_) return out;
    const auto list = defaults_->listValue(QString::fromLatin1(Keys::authEpisodes));
    if (!list) return out;
    for (const auto& item : *list) {
        if (item.typeId() != QMetaType::QString) return {};
        out.insert(item.toString().toStdString());
    }
    return out;
}

std::map<std::string, std::int64_t> State::loadBankedResetCounts() const {
    std::map<std::string, std::int64_t> out;
    if (!defaults_) return out;
    const auto dictionary = defaults_->dictionaryValue(QString::fromLatin1(Keys::bankedResetCounts));
    if (!dictionary) return out;
    for (auto it = dictionary->begin(); it != dictionary->end(); ++it) {
        // Only integer types are accepted; a double or a string is not converted but empties the
        // result. `checkBankedResets` then treats each wallet as seen for the first time and sets
        // baselines without a notice.
        const auto type = it.value().typeId();
        if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt &&
            type != QMetaType::ULongLong)
            return {};
        out[it.key().toStdString()] = it.value().toLongLong();
    }
    return out;
}

// Writes both crossing maps, whichever of them changed. Window entries older than the retention
// time are dropped first, even without defaults. Budget entries are not pruned, since the month
// comparison already makes old ones harmless.
void State::saveCrossings(Date now) {
    std::erase_if(lastWindowCrossing, [&](const auto& entry) {
        return secondsBetween(now, entry.second) > windowCrossingRetentionSeconds;
    });
    if (!defaults_) return;
    Json budget = Json::object();
    // JSON keys are strings, so the threshold goes through `thresholdText`, the counterpart of
    // `parseThresholdText` in the load.
    for (const auto& [threshold, date] : lastBudgetCrossing)
        budget[thresholdText(threshold)] = secondsSinceReferenceDate(date);
    if (const auto data = encoded(budget)) defaults_->setData(QString::fromLatin1(Keys::lastBudgetCrossing), *data);
    Json window = Json::object();
    for (const auto& [key, date] : lastWindowCrossing) window[key] = secondsSinceReferenceDate(date);
    if (const auto data = encoded(window)) defaults_->setData(QString::fromLatin1(Keys::lastWindowCrossing), *data);
}

// Saves expected resets and sign-in episodes together, so a check that touched just one of them
// rewrites the other from memory as well.
void State::saveResetTracking() {
    if (!defaults_) return;
    Json resets = Json::object();
    for (const auto& [key, observation] : expectedResets)
        resets[key] = {{"resetAt", secondsSinceReferenceDate(observation.resetAt)},
                       {"observedAt", secondsSinceReferenceDate(observation.observedAt)}};
    if (const auto data = encoded(resets)) defaults_->setData(QString::fromLatin1(Keys::expectedResets), *data);
    QStringList episodes;
    for (const auto& slug : authEpisodes) episodes << QString::fromStdString(slug);  // a std::set is sorted
    defaults_->setStringList(QString::fromLatin1(Keys::authEpisodes), episodes);
}

// Replaces the whole dictionary. A caller has to pass the complete map, normally a loaded one with
// its changes made, or the counts of the other providers are lost.
void State::saveBankedResetCounts(const std::map<std::string, std::int64_t>& counts) {
    if (!defaults_) return;
    QVariantMap dictionary;
    for (const auto& [slug, count] : counts) dictionary.insert(QString::fromStdString(slug), qint64(count));
    defaults_->setDictionary(QString::fromLatin1(Keys::bankedResetCounts), dictionary);
}

std::optional<NotificationsV2Preferences> State::loadV2Preferences() const {
    // A prepared value spares the read; without one, each call reads the preferences again.
    if (prepared_) return *prepared_;
    return readV2Preferences();
}

std::optional<NotificationsV2Preferences> State::readV2Preferences() const {
    // A loader given to the constructor replaces the store entirely: when it returns nothing, the
    // default files are not tried.
    if (loadPreferences_) return loadPreferences_();
    return NotificationsV2Store(NotificationsV2Store::defaultLedgerURL(), NotificationsV2Store::defaultPreferencesURL())
        .loadPreferences();
}

}  // namespace corvane::NotificationDispatcher
