/*
 * Holds the rules for reading, changing and saving the notification choices. Setters keep the
 * override maps sparse by erasing an entry that matches the default, and the getters treat a
 * missing entry as that default. decode() parses text and hands it to fromJson(), which checks
 * types but not ranges; numbers are brought into range when they are used, here for the threshold
 * and in the settings builder for the hours and the cap. encoded() goes the other way through
 * toJson().
 */
#include "shared/rules/NotificationsV2Preferences.h"

#include <algorithm>
#include <set>

#include "shared/bindings/NotificationsFunctions.h"
#include "shared/model/JsonCoding.h"
#include "shared/rules/NotificationsV2Document.h"

namespace corvane {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using namespace json_coding;

// An absent map reads as empty, meaning no overrides. One member that is not a boolean throws, so
// a damaged map is never loaded in part.
std::map<std::string, bool> flagMap(const json& o, const char* key) {
    std::map<std::string, bool> out;
    if (!has(o, key)) return out;
    const json& value = o.at(key);
    if (!value.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, key, "Expected an object");
    for (const auto& [member, flag] : value.items())
        out[member] = nested(key, [&, &member = member, &flag = flag] { return asBool(flag, member.c_str()); });
    return out;
}

ordered_json flagMapJson(const std::map<std::string, bool>& map) {
    ordered_json o = ordered_json::object();
    for (const auto& [key, flag] : map) o[key] = flag;
    return o;
}

}  // namespace

bool NotificationsV2Preferences::isEnabled(const NotificationsV2CatalogEntry& entry) const {
    const auto found = eventOverrides.find(entry.id);
    return found == eventOverrides.end() ? entry.defaultEnabled : found->second;
}

// Going back to the default erases the entry instead of storing it. For an event that is on by
// default, switching off stores false and switching on again leaves nothing, so the event follows
// the catalogue if its default changes later.
void NotificationsV2Preferences::setEnabled(bool enabled, const NotificationsV2CatalogEntry& entry) {
    if (enabled == entry.defaultEnabled)
        eventOverrides.erase(entry.id);
    else
        eventOverrides[entry.id] = enabled;
}

bool NotificationsV2Preferences::isWindowNotificationEnabled(std::string_view stableWindowID) const {
    const auto found = windowNotificationOverrides.find(std::string(stableWindowID));
    // A stored true counts as enabled too: the setter never writes one, but a loaded document may
    // contain it.
    return found == windowNotificationOverrides.end() || found->second;
}

void NotificationsV2Preferences::setWindowNotification(bool enabled, const std::string& stableWindowID) {
    if (stableWindowID.empty()) return;
    if (enabled)
        windowNotificationOverrides.erase(stableWindowID);
    else
        windowNotificationOverrides[stableWindowID] = false;
}

// The catalogue must be the full one: an empty list would remove every event override. Window
// overrides are not touched.
void NotificationsV2Preferences::pruneEventOverrides(const std::vector<NotificationsV2CatalogEntry>& catalog) {
    std::set<std::string> ids;
    for (const auto& entry : catalog) ids.insert(entry.id);
    std::erase_if(eventOverrides, [&](const auto& item) { return !ids.contains(item.first); });
}

// An out-of-range value is replaced, not clamped: 8000 is returned as it is, while 0 and 10001
// both give the fallback. The fallback itself is not checked.
std::int64_t NotificationsV2Preferences::effectiveUsageBaseThresholdBasisPoints(std::int64_t fallback) const {
    if (usageBaseThresholdBasisPoints && *usageBaseThresholdBasisPoints >= minimumThresholdBasisPoints &&
        *usageBaseThresholdBasisPoints <= maximumThresholdBasisPoints)
        return *usageBaseThresholdBasisPoints;
    return fallback;
}

std::vector<std::uint16_t> NotificationsV2Preferences::usageThresholdLadder() const {
    // A stored base is at most 10000 once it has passed the range check, so the cast to 16 bits
    // below cannot cut it.
    const auto base = effectiveUsageBaseThresholdBasisPoints(notificationsV2DefaultSettings().usageBaseThresholdBasisPoints);
    return notificationsV2UsageThresholdLadder(static_cast<std::uint16_t>(base));
}

// The ordered object keeps the fields in the order written here and the maps are sorted by key, so
// equal preferences give the same text each time.
ordered_json NotificationsV2Preferences::toJson() const {
    ordered_json o = ordered_json::object();
    o["schemaVersion"] = schemaVersion;
    o["eventOverrides"] = flagMapJson(eventOverrides);
    o["windowNotificationOverrides"] = flagMapJson(windowNotificationOverrides);
    o["quietHoursEnabled"] = quietHoursEnabled;
    o["quietHoursStartHour"] = quietHoursStartHour;
    o["quietHoursEndHour"] = quietHoursEndHour;
    if (quietHoursChangedAt) o["quietHoursChangedAt"] = notifications_v2_coding::dateString(*quietHoursChangedAt);
    // No cap is written as 0, so that it does not read back as the default.
    o["dailyCap"] = dailyCap.value_or(0);
    o["deliveryEnabled"] = deliveryEnabled;
    // Left out when unset, so that it reads back as none and the core's default keeps applying.
    if (usageBaseThresholdBasisPoints) o["usageBaseThresholdBasisPoints"] = *usageBaseThresholdBasisPoints;
    return o;
}

NotificationsV2Preferences NotificationsV2Preferences::fromJson(const json& value) {
    requireObject(value, "NotificationsV2Preferences");
    NotificationsV2Preferences p;
    // The version found in the document is kept and written back by toJson(), not raised to the
    // current one.
    p.schemaVersion = optInt64(value, "schemaVersion").value_or(currentSchemaVersion);
    p.eventOverrides = flagMap(value, "eventOverrides");
    p.windowNotificationOverrides = flagMap(value, "windowNotificationOverrides");
    p.quietHoursEnabled = optBool(value, "quietHoursEnabled").value_or(true);
    // Hours are stored as read, even outside 0 to 23; the settings builder clamps them for the
    // core.
    p.quietHoursStartHour = optInt64(value, "quietHoursStartHour").value_or(22);
    p.quietHoursEndHour = optInt64(value, "quietHoursEndHour").value_or(7);
    if (const auto changed = optString(value, "quietHoursChangedAt"))
        p.quietHoursChangedAt = notifications_v2_coding::parseDate(*changed);
    // A plain value_or could not tell a missing key from a stored "no cap". Skipping this block
    // leaves the member's initial 8, a stored 0 gives none, and 20 gives 20.
    if (has(value, "dailyCap")) {
        const std::int64_t cap = asInt64(value.at("dailyCap"), "dailyCap");
        p.dailyCap = cap > 0 ? std::optional<std::int64_t>(cap) : std::nullopt;
    }
    p.deliveryEnabled = optBool(value, "deliveryEnabled").value_or(false);
    // Not range-checked here: 20000 survives loading and saving, but the effective threshold then
    // uses the fallback.
    p.usageBaseThresholdBasisPoints = optInt64(value, "usageBaseThresholdBasisPoints");
    return p;
}

std::string NotificationsV2Preferences::encoded() const { return toJson().dump(); }

NotificationsV2Preferences NotificationsV2Preferences::decode(std::string_view bytes) {
    return fromJson(json::parse(bytes.begin(), bytes.end()));
}

}  // namespace corvane
