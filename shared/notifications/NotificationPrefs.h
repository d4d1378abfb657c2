#pragma once
// The first-generation notification vocabulary and the one preference record
// every legacy check reads, with its JSON document (stored under
// "halvorin.notifications.prefs"; dates as seconds since 1 January 2001).

#include "shared/model/JsonCoding.h"
#include "shared/rules/QuietHoursSetting.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

enum class NotificationCategory {
    budgetThreshold,
    windowThreshold,
    connectionExpired,
    dailySummary,
    windowResetReminder,
    predictiveBudget,
    limitForecast,
    limitRenewed,
    unexpectedReset,
    bankedResetGranted,
    staleWarning,
    refreshError,
    pairDisconnected,
    pairNeedsRepair,
};

namespace NotificationCategories {
// In declaration order, which is also the order of registration.
extern const std::array<NotificationCategory, 14> allCases;
const char* rawValue(NotificationCategory category);
// Exact, case-sensitive match.
std::optional<NotificationCategory> fromRawValue(const std::string& text);
// Settings title and explanation (English only).
const char* title(NotificationCategory category);
const char* detail(NotificationCategory category);
}  // namespace NotificationCategories

enum class NotificationInterruption { passive, active, timeSensitive };

struct NotificationPresentationPolicy {
    std::string threadIdentifier;
    NotificationInterruption interruption = NotificationInterruption::active;
    bool operator==(const NotificationPresentationPolicy&) const = default;
};

struct ProviderThresholdOverride {
    std::optional<double> greenUntil;
    std::optional<double> orangeUntil;
    // Replaces the window threshold for this provider's windows.
    std::optional<double> alertAt;
    bool operator==(const ProviderThresholdOverride&) const = default;
};

enum class NotificationGrouping { immediate, hourlyDigest, dailyDigest };

namespace NotificationGroupings {
extern const std::array<NotificationGrouping, 3> allCases;
const char* rawValue(NotificationGrouping grouping);
std::optional<NotificationGrouping> fromRawValue(const std::string& text);
const char* title(NotificationGrouping grouping);
}  // namespace NotificationGroupings

struct NotificationSoundOption {
    std::optional<std::string> name;

    std::string id() const { return name.value_or("__silent__"); }
    std::string title() const { return name.value_or("Silent"); }
    bool operator==(const NotificationSoundOption&) const = default;

    // No name first, then the nine system sound names.
    static const std::vector<NotificationSoundOption>& all();
    nlohmann::json toJSON() const;
    static NotificationSoundOption fromJSON(const nlohmann::json& value);  // throws DecodingError
};

struct NotificationPrefs {
    std::set<NotificationCategory> enabledCategories = defaultEnabledCategories();
    std::vector<double> budgetThresholds{0.5, 0.8, 0.95, 1.0};
    double windowThreshold = 0.8;
    bool quietHoursEnabled = true;
    int quietHoursStartHour = 22;
    int quietHoursEndHour = 7;  // exclusive
    // When the person last changed quiet hours; none in older documents.
    std::optional<Date> quietHoursChangedAt;
    int dailySummaryHour = 9;
    std::map<std::string, Date> snoozedUntil;  // by category raw value
    std::map<std::string, bool> perProviderEnabled;
    std::map<std::string, ProviderThresholdOverride> perProviderThresholds;
    // Absent: the default sound; empty: silent; else one of the sound names.
    std::optional<std::string> soundName;
    NotificationGrouping grouping = NotificationGrouping::immediate;
    int windowResetReminderMinutes = 30;
    double rateOfConsumptionHoursThreshold = 24.0;
    int rateOfConsumptionCooldownMinutes = 60;
    int categoryMigrationVersion = 1;

    bool operator==(const NotificationPrefs&) const = default;

    // The three quiet-hour fields and their change time, as one setting.
    QuietHoursSetting quietHours() const;
    void setQuietHours(const QuietHoursSetting& setting);

    // The ten categories on by default, in case order.
    static std::set<NotificationCategory> defaultEnabledCategories();
    // Added to documents written before the version existed.
    static const std::array<NotificationCategory, 7>& migratedCategories();

    // Keys in coding order; "soundName" only when there is a sound name,
    // "quietHoursChangedAt" only when known.
    nlohmann::ordered_json toJSON() const;
    // None when a number is not finite: JSON has no form for it.
    std::optional<std::string> encoded() const;
    // Throws DecodingError for a value of the wrong type, an unknown
    // category or grouping, or a document that is no JSON object.
    static NotificationPrefs fromJSON(const nlohmann::json& document);
    static NotificationPrefs decode(const std::string& bytes);
    // The record, or none when the document is rejected.
    static std::optional<NotificationPrefs> tryDecode(const std::string& bytes);
};

// Dates of the document: seconds since 2001-01-01 00:00:00 UTC.
double secondsSinceReferenceDate(Date date);
Date dateFromSecondsSinceReferenceDate(double seconds);

}  // namespace corvane
