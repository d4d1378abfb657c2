#pragma once
// What the user chose about second-generation notifications: the content of
// "notifications-v2-settings.json". Only departures from the core's shipped
// defaults live here; the settings builder starts from the core every time.
//
// File form: one JSON object, each field under its own name. Every key is
// optional on reading (missing or null: the default below); a value of the
// wrong type makes the whole document unreadable. A daily cap of none is
// written as "dailyCap": 0 and a cap of 0 or less reads back as none; a
// document without the key has the default cap of 8.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/model/JsonCoding.h"

namespace corvane {

struct NotificationsV2Preferences {
    static constexpr std::int64_t currentSchemaVersion = 1;
    static constexpr std::int64_t minimumThresholdBasisPoints = 1;
    static constexpr std::int64_t maximumThresholdBasisPoints = 10000;
    static constexpr std::int64_t minimumUsageBasePercent = 50;
    static constexpr std::int64_t maximumUsageBasePercent = 100;
    static constexpr std::int64_t defaultDailyCap = 8;

    std::int64_t schemaVersion = currentSchemaVersion;
    // Catalogue event id -> switch state that differs from its default.
    std::map<std::string, bool> eventOverrides;
    // Stable window id -> false for a muted window.
    std::map<std::string, bool> windowNotificationOverrides;
    bool quietHoursEnabled = true;
    std::int64_t quietHoursStartHour = 22;
    std::int64_t quietHoursEndHour = 7;
    // When the person last changed quiet hours ("quietHoursChangedAt", written
    // only when known; text that is no date reads as unknown).
    std::optional<Date> quietHoursChangedAt;
    std::optional<std::int64_t> dailyCap = defaultDailyCap;  // none, 0 or less: no cap
    bool deliveryEnabled = false;
    std::optional<std::int64_t> usageBaseThresholdBasisPoints;  // none: the core's default

    bool isEnabled(const NotificationsV2CatalogEntry& entry) const;
    // Stores only departures from the entry's default.
    void setEnabled(bool enabled, const NotificationsV2CatalogEntry& entry);
    bool isWindowNotificationEnabled(std::string_view stableWindowID) const;
    // An empty id changes nothing; only false is ever stored.
    void setWindowNotification(bool enabled, const std::string& stableWindowID);
    // Drops event overrides whose id the catalogue does not have.
    void pruneEventOverrides(const std::vector<NotificationsV2CatalogEntry>& catalog);
    // The stored base when it lies in 1…10000, else `fallback`.
    std::int64_t effectiveUsageBaseThresholdBasisPoints(std::int64_t fallback) const;
    // The core's rungs for the effective base (its own default as fallback).
    std::vector<std::uint16_t> usageThresholdLadder() const;

    nlohmann::ordered_json toJson() const;
    // Throws DecodingError.
    static NotificationsV2Preferences fromJson(const nlohmann::json& value);
    // Throws nlohmann::json::exception for keys that are not UTF-8.
    std::string encoded() const;
    // Throws DecodingError or nlohmann::json::exception.
    static NotificationsV2Preferences decode(std::string_view bytes);

    bool operator==(const NotificationsV2Preferences&) const = default;
};

}  // namespace corvane
