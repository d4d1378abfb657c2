// The notifications v2 operations of the bridge: conversions between the
// bridge records and the rules engine, and the eleven operations. Every
// refusal is a code inside the result; nothing is stored by the bridge.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ffi/ffi_notifications_records.h"
#include "core/models/notifications/evaluator.h"
#include "core/models/notifications/shadow.h"

namespace corvane_ffi {

// ----- conversions -----
corvane_notifications::NotificationEventV2 to_engine(NotificationsV2Event event);
// Overloads are picked by argument type alone. Events and settings convert in both directions
// because they also arrive as input; the remaining types have just a to_bridge here, since the
// engine produces them and the caller reads them.
NotificationsV2Event to_bridge(corvane_notifications::NotificationEventV2 event);
corvane_notifications::NotificationSettingsV2 to_engine(const NotificationsV2Settings& settings);
NotificationsV2Settings to_bridge(const corvane_notifications::NotificationSettingsV2& settings);
NotificationsV2Outcome to_bridge(const corvane_notifications::NotificationDecisionOutcomeV2& outcome);
NotificationsV2Decision to_bridge(const corvane_notifications::NotificationDecisionV2& decision);
NotificationsV2CatalogEntry to_bridge(const corvane_notifications::NotificationCatalogEntryV2& entry);
NotificationsV2ShadowComparison to_bridge(const corvane_notifications::ShadowComparisonV2& comparison);
NotificationsV2ErrorCode to_bridge(corvane_notifications::NotificationsV2Error error);

// ----- operations -----
NotificationsV2EvaluationResult evaluate_notifications_v2(const NotificationsV2EvaluationInput& input);
std::vector<NotificationsV2CatalogEntry> notifications_v2_catalog();
std::string notifications_v2_catalog_json();
std::string notifications_v2_catalog_digest();
NotificationsV2Settings notifications_v2_default_settings();
// Basis points are hundredths of a percent, so a base of 80 percent is passed as 8000. The return
// type has no arm for a refusal, unlike the event-key and ledger operations.
std::vector<std::uint16_t> notifications_v2_usage_threshold_ladder(std::uint16_t baseBasisPoints);
// Reads the engine's own constant, so a new rule version needs no second edit here.
inline constexpr std::uint16_t notifications_v2_rule_version() { return corvane_notifications::kRuleVersion; }
std::string notifications_v2_account_scope(std::string_view rawAccountIdentifier);
std::string notifications_v2_device_digest(std::string_view rawDeviceIdentifier);
NotificationsV2EventKeyResult notifications_v2_event_key_digest(const NotificationsV2EventKeyInput& input);
// Takes the digest and not the raw identifier; a digest that is refused comes back as Rejected
// with a code, not as an exception.
NotificationsV2LedgerResult notifications_v2_empty_ledger_json(std::string_view deviceDigest);

}  // namespace corvane_ffi
