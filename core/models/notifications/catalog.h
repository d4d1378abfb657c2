#pragma once
// The closed catalogue of the 18 second-generation notification events and
// the fixed rules of each. Built in code; published as one canonical JSON
// document (schema version 2, rule version 3) with a SHA-256 digest, so an
// application can pin the digest and notice any change.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/notifications/notifications_error.h"

namespace corvane_notifications {

// Rule version of the whole engine: catalogue document, event keys, ledgers.
inline constexpr std::uint16_t kRuleVersion = 3;
inline constexpr std::uint16_t kCatalogSchemaVersion = 2;

// Declaration order is the ordinal. Every enumeration below also has a JSON
// text (json_text) used wherever the engine writes it.
enum class NotificationEventV2 : std::uint8_t {
    UsageThreshold,
    UsageForecastRisk,
    UsageLimitReached,
    UsageLimitRenewed,
    UsageProviderReset,
    WalletResetGranted,
    WalletResetExpiring,
    WalletResetExpired,
    WalletCreditLow,
    WalletCreditDepleted,
    WalletPromoEnding,
    ConnectionAuthExpired,
    ConnectionPublisherStale,
    ConnectionPairingRepair,
    ConnectionSyncRecovered,
    SpendBudgetThreshold,
    DigestDaily,
    DigestWeekly,
};
inline constexpr std::size_t kEventCount = 18;

enum class NotificationCategoryV2 : std::uint8_t { Usage, Wallet, Connection, Spend, Digest };
enum class NotificationScopeV2 : std::uint8_t { Window, Provider, Account, Budget };
enum class NotificationSeverityV2 : std::uint8_t { Info, Warning, Critical };
enum class NotificationCooldownClassV2 : std::uint8_t { KeyOnce, Hourly, SixHourly, Daily, Weekly, Episode };
enum class NotificationEscalationPolicyV2 : std::uint8_t { None, OnLevelIncrease, OnEpisodeChange };
enum class NotificationRouteV2 : std::uint8_t {
    ProviderWindow,
    ProviderWallet,
    ProviderConnection,
    ConnectionHealth,
    SpendBudget,
    TodayDigest,
};
enum class NotificationPlaceholderV2 : std::uint8_t {
    WindowName,
    ProviderName,
    LevelPercent,
    ResetAt,
    ExpiresAt,
    Amount,
    Count,
    PeriodLabel,
};

// All 18 events in ordinal order.
std::span<const NotificationEventV2, kEventCount> all_events();
inline std::size_t ordinal(NotificationEventV2 event) { return static_cast<std::size_t>(event); }

// JSON texts ("usageThreshold", "wallet", "keyOnce", ...).
std::string_view json_text(NotificationEventV2 value);
std::string_view json_text(NotificationCategoryV2 value);
std::string_view json_text(NotificationScopeV2 value);
std::string_view json_text(NotificationSeverityV2 value);
std::string_view json_text(NotificationCooldownClassV2 value);
std::string_view json_text(NotificationEscalationPolicyV2 value);
std::string_view json_text(NotificationRouteV2 value);
std::string_view json_text(NotificationPlaceholderV2 value);
// The event whose JSON text equals text byte for byte (for ledger readers).
std::optional<NotificationEventV2> event_from_json_text(std::string_view text);

// Constant answers per event.
// The dotted id ("usage.threshold"): identity in text keys, event keys and the document's "id".
std::string_view event_id(NotificationEventV2 event);
// Exact byte match on the id; no trimming, no case folding.
std::optional<NotificationEventV2> event_from_id(std::string_view text);
std::string title_key(NotificationEventV2 event);  // "notifications.v2.<id>.title"
std::string body_key(NotificationEventV2 event);   // "notifications.v2.<id>.body"
NotificationCategoryV2 category(NotificationEventV2 event);
NotificationScopeV2 scope(NotificationEventV2 event);
NotificationSeverityV2 severity(NotificationEventV2 event);
NotificationCooldownClassV2 cooldown(NotificationEventV2 event);
NotificationEscalationPolicyV2 escalation(NotificationEventV2 event);
NotificationRouteV2 route(NotificationEventV2 event);
bool default_enabled(NotificationEventV2 event);
bool exempt_from_daily_cap(NotificationEventV2 event);
bool is_level_parameterized(NotificationEventV2 event);
bool may_fire_on_stale_or_unknown(NotificationEventV2 event);
std::span<const NotificationPlaceholderV2> title_placeholders(NotificationEventV2 event);
std::span<const NotificationPlaceholderV2> body_placeholders(NotificationEventV2 event);

// Seconds of a cooldown class; none for keyOnce and episode.
std::optional<std::int64_t> cooldown_seconds(NotificationCooldownClassV2 cooldown);

// One catalogue row; owns its texts and lists.
struct NotificationCatalogEntryV2 {
    std::string id;
    NotificationEventV2 event = NotificationEventV2::UsageThreshold;
    NotificationCategoryV2 category = NotificationCategoryV2::Usage;
    NotificationScopeV2 scope = NotificationScopeV2::Window;
    NotificationSeverityV2 severity = NotificationSeverityV2::Info;
    bool defaultEnabled = false;
    bool mayFireOnStaleOrUnknown = false;
    bool exemptFromDailyCap = false;
    NotificationCooldownClassV2 cooldown = NotificationCooldownClassV2::KeyOnce;
    NotificationEscalationPolicyV2 escalation = NotificationEscalationPolicyV2::None;
    NotificationRouteV2 route = NotificationRouteV2::ProviderWindow;
    bool levelParameterized = false;
    std::string titleKey;
    std::string bodyKey;
    std::vector<NotificationPlaceholderV2> titlePlaceholders;
    std::vector<NotificationPlaceholderV2> bodyPlaceholders;

    // The row built from the event's constant answers.
    static NotificationCatalogEntryV2 forEvent(NotificationEventV2 event);

    bool operator==(const NotificationCatalogEntryV2&) const = default;
};

// The catalogue document. Default construction is the built-in catalogue.
struct NotificationCatalogV2 {
    std::uint16_t schemaVersion = kCatalogSchemaVersion;
    std::uint16_t ruleVersion = kRuleVersion;
    // The 18 rows sorted by id (UTF-8 bytes, unsigned).
    std::vector<NotificationCatalogEntryV2> entries;

    NotificationCatalogV2();
    // A freshly built catalogue; the caller owns it.
    static NotificationCatalogV2 current();

    // The first row whose event is the argument, or null.
    const NotificationCatalogEntryV2* entry(NotificationEventV2 event) const;

    // RFC 8785 bytes of {"entries":[...],"ruleVersion":3,"schemaVersion":2}.
    NotificationsV2Result<std::string> canonicalJsonBytes() const;
    // SHA-256 of canonicalJsonBytes as 64 lower-case hex characters.
    NotificationsV2Result<std::string> digest() const;

    bool operator==(const NotificationCatalogV2&) const = default;
};

}  // namespace corvane_notifications
