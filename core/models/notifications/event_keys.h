#pragma once
// Event keys: one occurrence of one catalogue event for one hashed account.
//
// A key is never stored as such; the engine keeps only SHA-256 digests of its
// three text forms: the canonical form (every part), the level-group form
// (without the level) and the episode-group form (without the level and the
// occurrence instance). A raw account identifier enters only as its hash.

#include <array>
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/models/json/json_dates.h"
#include "core/models/notifications/catalog.h"
#include "core/models/notifications/engine_digest.h"
#include "core/models/notifications/notifications_error.h"

namespace corvane_notifications {

using Instant = corvane_json::Instant;

// The hashed account: 64 lower-case hex characters, used verbatim in key forms.
class NotificationAccountScopeV2 {
public:
    // SHA-256 hex of the identifier's bytes exactly as given (no trimming or folding).
    static NotificationAccountScopeV2 fromAccountIdentifier(std::string_view accountIdentifier);
    // An already computed digest; InvalidAccountScope unless it is a digest text.
    static NotificationsV2Result<NotificationAccountScopeV2> fromDigest(std::string_view digest);
    static NotificationsV2Result<NotificationAccountScopeV2> fromDigest(std::string&& digest);

    const std::string& text() const { return text_; }

    auto operator<=>(const NotificationAccountScopeV2&) const = default;

private:
    explicit NotificationAccountScopeV2(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// Which occurrence within the occasion.
struct NotificationInstanceV2 {
    // Declaration order is the plan order of the forms.
    enum class Form : std::uint8_t { None, At, Date, Ordinal };

    Form form = Form::None;
    std::int64_t atSeconds = 0;  // At: whole seconds since 1970 (UTC)
    std::chrono::year_month_day date{std::chrono::year{1970}, std::chrono::month{1}, std::chrono::day{1}};  // Date
    std::uint32_t ordinalValue = 0;  // Ordinal

    static NotificationInstanceV2 none() { return {}; }
    // The instant's whole seconds; the fraction is dropped (floored, so a
    // fraction never moves the instance past the second it lies in).
    static NotificationInstanceV2 at(Instant instant);
    static NotificationInstanceV2 atSecondsSinceEpoch(std::int64_t seconds);
    static NotificationInstanceV2 fromOptionalInstant(const std::optional<Instant>& instant);
    static NotificationInstanceV2 onDate(std::chrono::year_month_day date);
    static NotificationInstanceV2 ordinal(std::uint32_t value);

    // "none", "t<seconds>", "d<yyyy-mm-dd>", "n<number>".
    std::string text() const;

    // Only the payload of the form counts.
    bool operator==(const NotificationInstanceV2& other) const;
    // Forms none < at < date < ordinal, then the payload.
    std::strong_ordering operator<=>(const NotificationInstanceV2& other) const;
};

// A UTC calendar month.
struct NotificationUtcMonthV2 {
    std::int32_t year = 1970;
    std::uint32_t month = 1;  // 1-12 in a valid key

    static NotificationUtcMonthV2 containing(Instant instant);
    // "2026-03": year padded to four digits (sign when negative), month to two.
    std::string text() const;

    auto operator<=>(const NotificationUtcMonthV2&) const = default;
};

// The occasion an event key is about.
struct NotificationEventKeyScopeV2 {
    struct Window {
        std::string providerKey;
        std::string stableWindowID;
        NotificationInstanceV2 reset;
        auto operator<=>(const Window&) const = default;
    };
    struct Provider {
        std::string providerKey;
        NotificationInstanceV2 instance;
        auto operator<=>(const Provider&) const = default;
    };
    struct Budget {
        NotificationUtcMonthV2 month;
        auto operator<=>(const Budget&) const = default;
    };
    struct Account {
        NotificationInstanceV2 instance;
        auto operator<=>(const Account&) const = default;
    };

    // Variant order is the plan order of the kinds: window, provider, budget, account.
    std::variant<Window, Provider, Budget, Account> value;

    // The catalogue scope this occasion satisfies.
    NotificationScopeV2 kind() const;

    // Kind first, then the fields in declaration order (texts as unsigned bytes).
    auto operator<=>(const NotificationEventKeyScopeV2&) const = default;
};

// A key as received from outside; it becomes a key only through validation.
struct NotificationEventKeyV2Wire {
    std::uint16_t ruleVersion = kRuleVersion;
    NotificationEventV2 event = NotificationEventV2::UsageThreshold;
    NotificationAccountScopeV2 accountScope;
    NotificationEventKeyScopeV2 scope;
    std::optional<std::uint16_t> levelBasisPoints;
};

// A validated, immutable event key.
class NotificationEventKeyV2 {
public:
    // Validates (scope kind, level presence and range, window identifier,
    // budget month); InvalidEventKey on the first failure.
    static NotificationsV2Result<NotificationEventKeyV2> create(std::uint16_t ruleVersion, NotificationEventV2 event,
                                                                NotificationAccountScopeV2 accountScope,
                                                                NotificationEventKeyScopeV2 scope,
                                                                std::optional<std::uint16_t> levelBasisPoints);
    static NotificationsV2Result<NotificationEventKeyV2> fromWire(NotificationEventKeyV2Wire wire);

    // Rule version 3 constructors.
    static NotificationsV2Result<NotificationEventKeyV2> budget(NotificationAccountScopeV2 accountScope,
                                                                NotificationUtcMonthV2 month,
                                                                std::uint16_t levelBasisPoints);
    static NotificationsV2Result<NotificationEventKeyV2> account(NotificationAccountScopeV2 accountScope,
                                                                 NotificationEventV2 event,
                                                                 NotificationInstanceV2 instance);
    static NotificationsV2Result<NotificationEventKeyV2> provider(NotificationAccountScopeV2 accountScope,
                                                                  NotificationEventV2 event, std::string providerKey,
                                                                  NotificationInstanceV2 instance,
                                                                  std::optional<std::uint16_t> levelBasisPoints);
    static NotificationsV2Result<NotificationEventKeyV2> window(NotificationAccountScopeV2 accountScope,
                                                                NotificationEventV2 event, std::string providerKey,
                                                                std::string stableWindowID,
                                                                NotificationInstanceV2 reset,
                                                                std::optional<std::uint16_t> levelBasisPoints);

    // The same key with another instance (a window's reset instance, a
    // provider's or the account's instance); a Budget key has none: InvalidEventKey.
    NotificationsV2Result<NotificationEventKeyV2> withInstance(NotificationInstanceV2 instance) const;

    std::uint16_t ruleVersion() const { return ruleVersion_; }
    NotificationEventV2 event() const { return event_; }
    const NotificationAccountScopeV2& accountScope() const { return accountScope_; }
    const NotificationEventKeyScopeV2& scope() const { return scope_; }
    std::optional<std::uint16_t> levelBasisPoints() const { return level_; }

    std::string canonicalForm() const;
    std::string levelGroupForm() const;
    std::string episodeGroupForm() const;

    std::string digest() const;
    std::string levelGroupDigest() const;
    std::string episodeGroupDigest() const;
    std::array<std::uint8_t, 32> digestBytes() const;

    // The members are declared in plan order: rule version, event ordinal,
    // account text, scope, then level with an absent level first.
    auto operator<=>(const NotificationEventKeyV2&) const = default;

private:
    NotificationEventKeyV2(std::uint16_t ruleVersion, NotificationEventV2 event, NotificationAccountScopeV2 account,
                           NotificationEventKeyScopeV2 scope, std::optional<std::uint16_t> level)
        : ruleVersion_(ruleVersion),
          event_(event),
          accountScope_(std::move(account)),
          scope_(std::move(scope)),
          level_(level) {}

    enum class Parts { Canonical, LevelGroup, EpisodeGroup };
    std::string form(Parts parts) const;

    std::uint16_t ruleVersion_;
    NotificationEventV2 event_;
    NotificationAccountScopeV2 accountScope_;
    NotificationEventKeyScopeV2 scope_;
    std::optional<std::uint16_t> level_;
};

// Digest under which the ledger files a window's latest sample. Inputs are not validated.
std::string notification_window_sample_digest(const NotificationAccountScopeV2& accountScope,
                                              std::string_view providerKey, std::string_view windowIdentifier);

// The window-identifier rule of Window keys: "<providerKey>:<windowKey>:<n>"
// with no "|", a window key that MobileWindowKey::parse keeps unchanged and
// n "unspecified" or a decimal above zero that fits 64 bits (one "+" allowed).
bool is_valid_stable_window_id(std::string_view providerKey, std::string_view stableWindowID);

}  // namespace corvane_notifications
