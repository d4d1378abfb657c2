/*
 * Converts the notification settings record to JSON text and back, and holds the tables that give
 * categories and groupings their stored names and display text. Writing goes from encoded()
 * through toJSON() to a check that refuses non-finite numbers. Reading goes from tryDecode() or
 * decode() through fromJSON(), which starts from a default record, replaces what the document
 * contains and adds newer categories to old documents. Failures travel as DecodingError until
 * tryDecode() turns them into an empty result. The same raw-name functions serve both directions,
 * so stored names have one source.
 */
#include "shared/notifications/NotificationPrefs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace jc = json_coding;
using nlohmann::json;
using Cat = NotificationCategory;

namespace {

// Everything fixed about one category. The raw text is a storage format: it is written into saved
// documents and matched when they are read, so changing it cuts off documents that hold the old
// text. Title and detail are never stored and can change freely.
struct CategoryRow {
    Cat category;
    const char* raw;
    const char* title;
    const char* detail;
    bool onByDefault;
};

// Rows must stand in the order of the enumerators' integer values, because rowOf() uses that value
// as the index. A row out of place would give a category another one's stored name, and saved
// choices would change meaning.
constexpr CategoryRow categoryRows[] = {
    {Cat::budgetThreshold, "budget_threshold", "Budget thresholds",
     "Alert when monthly spend crosses 50% / 80% / 95% / 100% of your budget.", true},
    {Cat::windowThreshold, "window_threshold", "Window thresholds",
     "Alert when any subscription window (Claude 5h, OpenAI weekly, ...) crosses a threshold.", true},
    {Cat::connectionExpired, "connection_expired", "Session expired",
     "Alert when a Claude.ai cookie or OpenAI token expires.", true},
    {Cat::dailySummary, "daily_summary", "Daily summary",
     "Quiet morning digest with yesterday's spend and end-of-month forecast. Default 9am Mon-Fri.", false},
    {Cat::windowResetReminder, "window_reset_reminder", "Window reset reminders",
     "Notify N minutes before a Claude / OpenAI subscription window resets so you can finish what you were doing.",
     false},
    {Cat::predictiveBudget, "predictive_budget", "Predictive consumption alerts",
     "Project current consumption rate forward and alert if you'd hit your budget cap sooner than expected.", false},
    {Cat::limitForecast, "limit_forecast", "Limit forecasts",
     "Alert when a subscription window is likely to fill up soon, before the fixed threshold is crossed.", true},
    {Cat::limitRenewed, "limit_renewed", "Window resets", "Alert when a limit renews at its scheduled reset time.", true},
    {Cat::unexpectedReset, "unexpected_reset", "Provider resets",
     "Alert when a provider resets a limit before its scheduled time, such as a banked or early reset.", true},
    {Cat::bankedResetGranted, "banked_reset_granted", "Banked resets",
     "Alert when a provider grants you a banked reset to use later.", true},
    {Cat::staleWarning, "stale_warning", "Stale data warnings",
     "Alert when mirrored provider data has not refreshed recently.", true},
    {Cat::refreshError, "refresh_error", "Refresh errors", "Alert when a provider or sync refresh fails.", false},
    {Cat::pairDisconnected, "pair_disconnected", "Desktop connection lost",
     "Alert when Corvane has not reached your paired desktop for several hours.", true},
    {Cat::pairNeedsRepair, "pair_needs_repair", "Pairing needs repair",
     "Alert when a saved desktop pairing exists but credentials need repair.", true},
};

// The table has static lifetime, so the reference and the text pointers taken from it stay valid
// for the whole run.
const CategoryRow& rowOf(Cat category) { return categoryRows[static_cast<int>(category)]; }

constexpr double referenceDateOffset = 978307200.0;  // 2001-01-01 in seconds since 1970

// Reads 64 bits first so that a number too large for int is reported under its key instead of
// being cut down. With a 32-bit int, 3000000000 passes the first read and then throws here.
int asInt(const json& value, const char* key) {
    const auto wide = jc::asInt64(value, key);
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, key, "Number does not fit");
    }
    return static_cast<int>(wide);
}

// An absent key leaves the field at the default it already has, which lets older documents load
// after a setting is added. The assignment happens only once read has returned, so a throwing read
// leaves the field untouched.
template <class T, class Read>
void readIfPresent(const json& document, const char* key, T& field, Read read) {
    if (jc::has(document, key)) field = read(document.at(key), key);
}

// A JSON object whose values are read one by one, the key in the error path.
template <class T, class Read>
std::map<std::string, T> readMap(const json& value, const char* key, Read read) {
    // An array is refused too, even an empty one; only an object has the keys the map needs.
    if (!value.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, key, "Expected an object");
    std::map<std::string, T> out;
    for (const auto& [k, v] : value.items()) {
        // For key "snoozedUntil" and entry "a", a failure is placed under "snoozedUntil.a". The
        // structured binding v gets its own named capture for use inside the lambda.
        out.emplace(k, jc::nested(std::string(key) + "." + k, [&, &v = v] { return read(v); }));
    }
    return out;
}

Cat decodeCategory(const json& value) {
    return jc::decodeRawValue(value, "NotificationCategory", NotificationCategories::fromRawValue);
}

// Each limit is optional by itself, so an override may set just one of them. The three key names
// must match those in encodeOverride(), or a saved limit would be lost on the next read.
ProviderThresholdOverride decodeOverride(const json& value) {
    jc::requireObject(value, "ProviderThresholdOverride");
    ProviderThresholdOverride out;
    out.greenUntil = jc::optDouble(value, "greenUntil");
    out.orangeUntil = jc::optDouble(value, "orangeUntil");
    out.alertAt = jc::optDouble(value, "alertAt");
    return out;
}

json encodeOverride(const ProviderThresholdOverride& value) {
    json out = json::object();
    jc::putOpt(out, "greenUntil", value.greenUntil);
    jc::putOpt(out, "orangeUntil", value.orangeUntil);
    jc::putOpt(out, "alertAt", value.alertAt);
    return out;
}

}  // namespace

// ---- categories ----

namespace NotificationCategories {

// The candidates for fromRawValue(). Writing takes its text from the row table and doesn't consult
// this list, so a category left out here could be saved but not recognised when read back.
const std::array<Cat, 14> allCases{Cat::budgetThreshold,  Cat::windowThreshold,    Cat::connectionExpired,
                                   Cat::dailySummary,     Cat::windowResetReminder, Cat::predictiveBudget,
                                   Cat::limitForecast,    Cat::limitRenewed,        Cat::unexpectedReset,
                                   Cat::bankedResetGranted, Cat::staleWarning,      Cat::refreshError,
                                   Cat::pairDisconnected, Cat::pairNeedsRepair};

const char* rawValue(Cat category) { return rowOf(category).raw; }
const char* title(Cat category) { return rowOf(category).title; }
const char* detail(Cat category) { return rowOf(category).detail; }

// Searches by calling rawValue() on the candidates, so the text accepted here is the text toJSON()
// writes. Unknown text gives an empty result.
std::optional<Cat> fromRawValue(const std::string& text) {
    return jc::caseForRawValue(allCases, rawValue, text);
}

}  // namespace NotificationCategories

// ---- grouping ----

namespace NotificationGroupings {

const std::array<NotificationGrouping, 3> allCases{NotificationGrouping::immediate, NotificationGrouping::hourlyDigest,
                                                   NotificationGrouping::dailyDigest};

// The names used in saved documents. The preferences store has its own shorter words, "hourly" and
// "daily", and the two sets must not be mixed.
const char* rawValue(NotificationGrouping grouping) {
    switch (grouping) {
    case NotificationGrouping::immediate: return "immediate";
    case NotificationGrouping::hourlyDigest: return "hourly_digest";
    case NotificationGrouping::dailyDigest: return "daily_digest";
    }
    // Reached only if the value is none of the three enumerators, such as one cast from an
    // integer.
    return "immediate";
}

const char* title(NotificationGrouping grouping) {
    switch (grouping) {
    case NotificationGrouping::immediate: return "Immediate";
    case NotificationGrouping::hourlyDigest: return "Hourly digest";
    case NotificationGrouping::dailyDigest: return "Daily digest";
    }
    return "Immediate";
}

std::optional<NotificationGrouping> fromRawValue(const std::string& text) {
    return jc::caseForRawValue(allCases, rawValue, text);
}

}  // namespace NotificationGroupings

// ---- sounds ----

const std::vector<NotificationSoundOption>& NotificationSoundOption::all() {
    // Built once, on the first call, and shared by later callers. The first option carries no name
    // at all, which is different from an empty name.
    static const std::vector<NotificationSoundOption> options{
        {std::nullopt}, {"Tink"}, {"Ping"}, {"Glass"}, {"Pop"}, {"Hero"}, {"Submarine"}, {"Funk"}, {"Blow"}, {"Purr"}};
    return options;
}

nlohmann::json NotificationSoundOption::toJSON() const {
    json out = json::object();
    jc::putOpt(out, "name", name);
    return out;
}

// The name is not compared with all(), so a sound outside that list is kept as it was stored.
NotificationSoundOption NotificationSoundOption::fromJSON(const nlohmann::json& value) {
    jc::requireObject(value, "NotificationSoundOption");
    return {jc::optString(value, "name")};
}

// ---- dates ----

double secondsSinceReferenceDate(Date date) { return secondsSince1970(date) - referenceDateOffset; }

// The inverse of secondsSinceReferenceDate(): 0 becomes 978307200 seconds since 1970, and 60
// becomes one minute after that. Stored dates must pass through this pair, or they would be off by
// 31 years.
Date dateFromSecondsSinceReferenceDate(double seconds) {
    return dateFromSecondsSince1970(seconds + referenceDateOffset);
}

// ---- the record ----

std::set<Cat> NotificationPrefs::defaultEnabledCategories() {
    std::set<Cat> out;
    // The defaults come from the same rows as the texts, so a new category needs only its flag
    // there. As the table stands, ten of the fourteen are on.
    for (const auto& row : categoryRows) {
        if (row.onByDefault) out.insert(row.category);
    }
    return out;
}

// The categories that fromJSON() switches on in documents without a positive migration version.
// Adding one here does not reach documents already saved with version 1, because they skip that
// step.
const std::array<Cat, 7>& NotificationPrefs::migratedCategories() {
    static const std::array<Cat, 7> categories{Cat::windowThreshold,    Cat::limitForecast,    Cat::limitRenewed,
                                               Cat::unexpectedReset,    Cat::bankedResetGranted, Cat::pairDisconnected,
                                               Cat::pairNeedsRepair};
    return categories;
}

// The ordered type keeps keys in the order of the statements below, so moving a statement changes
// the saved text.
nlohmann::ordered_json NotificationPrefs::toJSON() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    auto categories = nlohmann::ordered_json::array();
    // The set iterates in enumerator order, so the array doesn't depend on the order in which
    // categories were switched on.
    for (auto c : enabledCategories) categories.push_back(NotificationCategories::rawValue(c));
    out["enabledCategories"] = std::move(categories);
    out["budgetThresholds"] = budgetThresholds;
    out["windowThreshold"] = windowThreshold;
    out["quietHoursEnabled"] = quietHoursEnabled;
    out["quietHoursStartHour"] = quietHoursStartHour;
    out["quietHoursEndHour"] = quietHoursEndHour;
    // Left out when there is no change time, and fromJSON() then leaves the field empty as well.
    // Dates are written as seconds since 2001, here and in the snoozes.
    if (quietHoursChangedAt) out["quietHoursChangedAt"] = secondsSinceReferenceDate(*quietHoursChangedAt);
    out["dailySummaryHour"] = dailySummaryHour;
    auto snoozes = nlohmann::ordered_json::object();
    for (const auto& [key, until] : snoozedUntil) snoozes[key] = secondsSinceReferenceDate(until);
    out["snoozedUntil"] = std::move(snoozes);
    auto perProvider = nlohmann::ordered_json::object();
    for (const auto& [slug, on] : perProviderEnabled) perProvider[slug] = on;
    out["perProviderEnabled"] = std::move(perProvider);
    auto thresholds = nlohmann::ordered_json::object();
    // The override is built as plain json, whose keys are sorted, so alertAt comes before
    // greenUntil and orangeUntil inside each entry.
    for (const auto& [slug, value] : perProviderThresholds) thresholds[slug] = encodeOverride(value);
    out["perProviderThresholds"] = std::move(thresholds);
    if (soundName) out["soundName"] = *soundName;
    out["grouping"] = NotificationGroupings::rawValue(grouping);
    out["windowResetReminderMinutes"] = windowResetReminderMinutes;
    out["rateOfConsumptionHoursThreshold"] = rateOfConsumptionHoursThreshold;
    out["rateOfConsumptionCooldownMinutes"] = rateOfConsumptionCooldownMinutes;
    out["categoryMigrationVersion"] = categoryMigrationVersion;
    return out;
}

namespace {
// JSON has no NaN or infinity, and dump() would write null in their place, losing the value
// silently. The walk goes down through arrays and objects, so an infinite alertAt inside one
// provider's override is found too. Integers, strings and booleans pass.
bool allFinite(const nlohmann::ordered_json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (!allFinite(element)) return false;
        }
    }
    return true;
}
}  // namespace

QuietHoursSetting NotificationPrefs::quietHours() const {
    return {quietHoursEnabled, quietHoursStartHour, quietHoursEndHour, quietHoursChangedAt};
}

// Replaces all four quiet-hours fields together. The change time is taken from the setting and not
// from the clock, so the caller decides how recent the change counts as.
void NotificationPrefs::setQuietHours(const QuietHoursSetting& setting) {
    quietHoursEnabled = setting.enabled;
    // Held to the hours of a day, as the rules' settings take them.
    quietHoursStartHour = static_cast<int>(std::clamp<std::int64_t>(setting.startHour, 0, 23));
    // The clamp works on 64 bits before the cast, so a huge value ends at 23 instead of wrapping.
    // 25 also gives 23, and -1 gives 0.
    quietHoursEndHour = static_cast<int>(std::clamp<std::int64_t>(setting.endHour, 0, 23));
    quietHoursChangedAt = setting.changedAt;
}

// One non-finite number anywhere refuses the whole record. Callers must check for the empty result
// before they store anything.
std::optional<std::string> NotificationPrefs::encoded() const {
    auto document = toJSON();
    if (!allFinite(document)) return std::nullopt;
    return document.dump();
}

// Builds a new record and returns it only when every read has succeeded, so a failure throws and
// never yields a half-filled one.
NotificationPrefs NotificationPrefs::fromJSON(const nlohmann::json& d) {
    jc::requireObject(d, "NotificationPrefs");
    NotificationPrefs p;
    if (jc::has(d, "enabledCategories")) {
        const auto list = jc::decodeArray(d.at("enabledCategories"), "enabledCategories", decodeCategory);
        // Replaces the default set instead of adding to it: an empty array switches everything
        // off, while a missing key keeps the defaults. Duplicates fold into one.
        p.enabledCategories = std::set<Cat>(list.begin(), list.end());
    }
    // Documents from before the version get the categories added since.
    const auto version = jc::has(d, "categoryMigrationVersion")
                             ? std::optional<std::int64_t>(jc::asInt64(d.at("categoryMigrationVersion"),
                                                                       "categoryMigrationVersion"))
                             : std::nullopt;
    // Must follow the list above, whose assignment would discard these inserts. A document with
    // only "daily_summary" and no version ends with eight categories; with version 1 it keeps just
    // that one.
    if (!version || *version <= 0) {
        for (auto c : migratedCategories()) p.enabledCategories.insert(c);
    }
    // Saved by toJSON(), so the next read skips the step above. Without it, a migrated category
    // that the user has switched off would come back on at each load.
    p.categoryMigrationVersion = 1;

    // Thresholds are fractions of the budget: 0.8 here is the 80 that the preferences store shows.
    readIfPresent(d, "budgetThresholds", p.budgetThresholds, [](const json& v, const char* key) {
        return jc::decodeArray(v, key, [](const json& e) { return jc::asDouble(e, nullptr); });
    });
    readIfPresent(d, "windowThreshold", p.windowThreshold, jc::asDouble);
    readIfPresent(d, "quietHoursEnabled", p.quietHoursEnabled, jc::asBool);
    readIfPresent(d, "quietHoursStartHour", p.quietHoursStartHour, asInt);
    readIfPresent(d, "quietHoursEndHour", p.quietHoursEndHour, asInt);
    if (jc::has(d, "quietHoursChangedAt"))
        p.quietHoursChangedAt =
            dateFromSecondsSinceReferenceDate(jc::asDouble(d.at("quietHoursChangedAt"), "quietHoursChangedAt"));
    readIfPresent(d, "dailySummaryHour", p.dailySummaryHour, asInt);
    // The map's values are seconds since 2001 and become dates one by one, so a single bad entry
    // fails the whole read.
    readIfPresent(d, "snoozedUntil", p.snoozedUntil, [](const json& v, const char* key) {
        return readMap<Date>(v, key,
                             [](const json& e) { return dateFromSecondsSinceReferenceDate(jc::asDouble(e, nullptr)); });
    });
    readIfPresent(d, "perProviderEnabled", p.perProviderEnabled, [](const json& v, const char* key) {
        return readMap<bool>(v, key, [](const json& e) { return jc::asBool(e, nullptr); });
    });
    readIfPresent(d, "perProviderThresholds", p.perProviderThresholds, [](const json& v, const char* key) {
        return readMap<ProviderThresholdOverride>(v, key, decodeOverride);
    });
    if (jc::has(d, "soundName")) p.soundName = jc::asString(d.at("soundName"), "soundName");
    readIfPresent(d, "grouping", p.grouping, [](const json& v, const char* key) {
        // The raw-value reader is given the type's name and not the key, so the key is added to
        // the error path here.
        return jc::nested(key, [&] {
            return jc::decodeRawValue(v, "NotificationGrouping", NotificationGroupings::fromRawValue);
        });
    });
    readIfPresent(d, "windowResetReminderMinutes", p.windowResetReminderMinutes, asInt);
    readIfPresent(d, "rateOfConsumptionHoursThreshold", p.rateOfConsumptionHoursThreshold, jc::asDouble);
    readIfPresent(d, "rateOfConsumptionCooldownMinutes", p.rateOfConsumptionCooldownMinutes, asInt);
    return p;
}

// Callers need to handle only DecodingError for bad input, whether the text is malformed or a
// value has the wrong type.
NotificationPrefs NotificationPrefs::decode(const std::string& bytes) {
    json document;
    try {
        document = json::parse(bytes);
    } catch (const json::parse_error& error) {
        // The path is empty because the text failed before there was any key to name; the parser's
        // message tells where. Empty input ends here as well.
        throw DecodingError(DecodingError::Kind::dataCorrupted, "", error.what());
    }
    return fromJSON(document);
}

// Catches DecodingError alone, so it relies on decode() having converted parse errors; other
// exceptions, such as running out of memory, still reach the caller. The empty result doesn't tell
// why decoding failed, so use decode() where the reason matters.
std::optional<NotificationPrefs> NotificationPrefs::tryDecode(const std::string& bytes) {
    try {
        return decode(bytes);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace corvane
