// Notifications v2 records of the bridge, in wire order: the catalogue rows,
// settings, device scope, evaluation input and result, event-key input and
// result, ledger result and the shadow comparison.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ffi/ffi_codec.h"

namespace corvane_ffi {

// Values run from 1 without gaps, which makes DigestWeekly 18. A name inserted in the middle
// shifts the later ones: a new entry after UsageLimitRenewed would turn UsageProviderReset from 5
// into 6, and a peer with the old numbering would read a different event. New events belong at the
// end.
enum class NotificationsV2Event : std::int32_t {
    UsageThreshold = 1,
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
// The second argument is the number of enumerators, equal to the last value because counting
// starts at 1. It has to be raised together with the enum; the same holds for the other plain
// enums below.
CORVANE_FFI_PLAIN_ENUM(NotificationsV2Event, 18);

enum class NotificationsV2Category : std::int32_t { Usage = 1, Wallet, Connection, Spend, Digest };
CORVANE_FFI_PLAIN_ENUM(NotificationsV2Category, 5);
// The order differs from the arms of NotificationsV2KeyScope: Account is third and Budget fourth
// here, while Budget comes third and Account fourth there. Translate between the two by name;
// going by position would swap accounts and budgets.
enum class NotificationsV2Scope : std::int32_t { Window = 1, Provider, Account, Budget };
CORVANE_FFI_PLAIN_ENUM(NotificationsV2Scope, 4);
enum class NotificationsV2Severity : std::int32_t { Info = 1, Warning, Critical };
CORVANE_FFI_PLAIN_ENUM(NotificationsV2Severity, 3);
enum class NotificationsV2Cooldown : std::int32_t { KeyOnce = 1, Hourly, SixHourly, Daily, Weekly, Episode };
CORVANE_FFI_PLAIN_ENUM(NotificationsV2Cooldown, 6);
// Having no escalation is a value of its own, 1, so a zero never stands for it.
enum class NotificationsV2Escalation : std::int32_t { NoEscalation = 1, OnLevelIncrease, OnEpisodeChange };
CORVANE_FFI_PLAIN_ENUM(NotificationsV2Escalation, 3);
enum class NotificationsV2Route : std::int32_t {
    ProviderWindow = 1,
    ProviderWallet,
    ProviderConnection,
    ConnectionHealth,
    SpendBudget,
    TodayDigest,
};
CORVANE_FFI_PLAIN_ENUM(NotificationsV2Route, 6);
enum class NotificationsV2Placeholder : std::int32_t {
    WindowName = 1,
    ProviderName,
    LevelPercent,
    ResetAt,
    ExpiresAt,
    Amount,
    Count,
    PeriodLabel,
};
CORVANE_FFI_PLAIN_ENUM(NotificationsV2Placeholder, 8);
enum class NotificationsV2DivergenceKind : std::int32_t { LegacyOnly = 1, CanonicalOnly };
CORVANE_FFI_PLAIN_ENUM(NotificationsV2DivergenceKind, 2);
// One set of codes serves the Rejected arms of the evaluation, event-key and ledger results, so a
// new code can reach readers of all three.
enum class NotificationsV2ErrorCode : std::int32_t {
    MalformedJson = 1,
    UnsupportedSchema,
    InvalidContract,
    InvalidAccountScope,
    InvalidEventKey,
    InvalidLedger,
    InvalidSettings,
    UnsupportedCatalogKey,
    InvalidTimestamp,
};
CORVANE_FFI_PLAIN_ENUM(NotificationsV2ErrorCode, 9);

// Exactly one arm applies to a decision. Post and QuietHours carry data; the other five are empty,
// so the choice of arm is their whole message. The order in the list at the end is part of the
// wire format and must match on both sides.
struct NotificationsV2Outcome {
    struct Post {
        std::uint8_t escalationLevel;
        CORVANE_FFI_RECORD(Post, escalationLevel);
    };
    struct Deduped {
        CORVANE_FFI_RECORD(Deduped);
    };
    struct QuietHours {
        // Lives inside this arm, so a reader must first establish that the outcome is QuietHours
        // before asking for a time.
        std::string deferredUntilIso;
        CORVANE_FFI_RECORD(QuietHours, deferredUntilIso);
    };
    struct Stale {
        CORVANE_FFI_RECORD(Stale);
    };
    struct PermissionDenied {
        CORVANE_FFI_RECORD(PermissionDenied);
    };
    struct Capped {
        CORVANE_FFI_RECORD(Capped);
    };
    struct SuppressedByLimitReached {
        CORVANE_FFI_RECORD(SuppressedByLimitReached);
    };
    CORVANE_FFI_ENUM(NotificationsV2Outcome, Post, Deduped, QuietHours, Stale, PermissionDenied, Capped,
                     SuppressedByLimitReached);
};

// Each arm holds the parts that identify one kind of subject, so a window key cannot carry a
// budget month by accident.
struct NotificationsV2KeyScope {
    struct Window {
        std::string providerKey;
        std::string stableWindowId;
        // A missing reset time is kept apart from an empty text, so a window without one needs no
        // placeholder string.
        std::optional<std::string> resetAtIso;
        CORVANE_FFI_RECORD(Window, providerKey, stableWindowId, resetAtIso);
    };
    struct Provider {
        std::string providerKey;
        // The instant and the ordinal are independent optionals: the type allows either, both or
        // neither, and an ordinal of 0 still counts as present.
        std::optional<std::string> instanceAtIso;
        std::optional<std::uint32_t> instanceOrdinal;
        CORVANE_FFI_RECORD(Provider, providerKey, instanceAtIso, instanceOrdinal);
    };
    struct Budget {
        std::int32_t year;
        std::uint32_t month;
        CORVANE_FFI_RECORD(Budget, year, month);
    };
    struct Account {
        std::optional<std::string> instanceAtIso;
        std::optional<std::string> instanceDate;
        CORVANE_FFI_RECORD(Account, instanceAtIso, instanceDate);
    };
    CORVANE_FFI_ENUM(NotificationsV2KeyScope, Window, Provider, Budget, Account);
};

// The field list in CORVANE_FFI_RECORD gives the wire order. A new field must be added there as
// well as in the struct, at the same place the other side expects it; otherwise it stays off the
// wire or shifts the fields that follow.
struct NotificationsV2CatalogEntry {
    std::string id;
    NotificationsV2Event event = NotificationsV2Event::UsageThreshold;
    NotificationsV2Category category = NotificationsV2Category::Usage;
    NotificationsV2Scope scope = NotificationsV2Scope::Window;
    NotificationsV2Severity severity = NotificationsV2Severity::Info;
    bool defaultEnabled = false;
    bool mayFireOnStaleOrUnknown = false;
    bool exemptFromDailyCap = false;
    NotificationsV2Cooldown cooldown = NotificationsV2Cooldown::KeyOnce;
    NotificationsV2Escalation escalation = NotificationsV2Escalation::NoEscalation;
    NotificationsV2Route route = NotificationsV2Route::ProviderWindow;
    bool levelParameterized = false;
    // Title and body are lookup keys, not finished text. The two placeholder lists further down
    // are separate because the title and the body may need different values.
    std::string titleKey;
    std::string bodyKey;
    std::vector<NotificationsV2Placeholder> titlePlaceholders;
    std::vector<NotificationsV2Placeholder> bodyPlaceholders;
    CORVANE_FFI_RECORD(NotificationsV2CatalogEntry, id, event, category, scope, severity, defaultEnabled,
                       mayFireOnStaleOrUnknown, exemptFromDailyCap, cooldown, escalation, route, levelParameterized,
                       titleKey, bodyKey, titlePlaceholders, bodyPlaceholders);
};

struct NotificationsV2Decision {
    NotificationsV2Event event = NotificationsV2Event::UsageThreshold;
    std::string eventId;
    NotificationsV2Category category = NotificationsV2Category::Usage;
    NotificationsV2Severity severity = NotificationsV2Severity::Info;
    NotificationsV2Route route = NotificationsV2Route::ProviderWindow;
    std::string titleKey;
    std::string bodyKey;
    std::string keyDigest;
    // Kept apart from the shadow and deliverable flags below: a reader who wants to know whether
    // to show something has to look at those too, not just for a Post outcome.
    NotificationsV2Outcome outcome;
    std::string decidedAtIso;
    bool shadow = false;
    bool deliverable = false;
    std::optional<std::string> providerKey;
    std::optional<std::string> stableWindowId;
    // In hundredths of a percent, so 9500 is 95 percent. Absent means the decision has no level,
    // which differs from a level of 0.
    std::optional<std::uint16_t> levelBasisPoints;
    CORVANE_FFI_RECORD(NotificationsV2Decision, event, eventId, category, severity, route, titleKey, bodyKey,
                       keyDigest, outcome, decidedAtIso, shadow, deliverable, providerKey, stableWindowId,
                       levelBasisPoints);
};

// A default-built scope grants no permission, so forgetting to fill in the flag does not claim
// that the device may show notifications.
struct NotificationsV2DeviceScope {
    std::string deviceDigest;
    bool permissionGranted = false;
    bool needsPairingRepair = false;
    CORVANE_FFI_RECORD(NotificationsV2DeviceScope, deviceDigest, permissionGranted, needsPairingRepair);
};

struct NotificationsV2Divergence {
    NotificationsV2Event event = NotificationsV2Event::UsageThreshold;
    std::string keyDigest;
    NotificationsV2DivergenceKind kind = NotificationsV2DivergenceKind::LegacyOnly;
    // Optional, so a divergence without a canonical outcome stays distinct from one whose outcome
    // is an empty arm such as Deduped.
    std::optional<NotificationsV2Outcome> canonicalOutcome;
    CORVANE_FFI_RECORD(NotificationsV2Divergence, event, keyDigest, kind, canonicalOutcome);
};

// Both hours start at 0, but that does not have to mean "off": the settings hold this record as an
// optional and leave it out when there are no quiet hours.
struct NotificationsV2QuietHours {
    std::uint32_t startHour = 0;
    std::uint32_t endHour = 0;
    CORVANE_FFI_RECORD(NotificationsV2QuietHours, startHour, endHour);
};

// A default-built value holds zeros and empty lists, which are not the product defaults; those
// come from notifications_v2_default_settings. Start from that result and change single fields
// instead of filling a blank record.
struct NotificationsV2Settings {
    // With two lists an event can be named in neither, a third state beside explicitly off and
    // explicitly on. A single list could not express it.
    std::vector<NotificationsV2Event> disabledEvents;
    std::vector<NotificationsV2Event> enabledEvents;
    std::uint16_t usageBaseThresholdBasisPoints = 0;
    std::vector<std::uint16_t> budgetThresholdBasisPoints;
    std::vector<std::uint16_t> forecastRiskBasisPoints;
    std::uint16_t forecastRearmBasisPoints = 0;
    std::optional<NotificationsV2QuietHours> quietHours;
    // No value and 0 are different settings here, so a conversion must not collapse the missing
    // cap into a number.
    std::optional<std::uint32_t> dailyCap;
    // Signed because zones west of UTC are negative: five hours behind is -300, five and a half
    // hours ahead is 330.
    std::int32_t utcOffsetMinutes = 0;
    // This and the next two spans are in seconds, so one day is 86400; the offset above is in
    // minutes and the digest hour below in hours.
    std::int64_t staleAfterSeconds = 0;
    std::int64_t resetExpiringWithinSeconds = 0;
    std::int64_t promoEndingWithinSeconds = 0;
    std::int64_t creditLowMinor = 0;
    std::uint32_t digestHour = 0;
    std::uint8_t weeklyDigestWeekday = 0;
    CORVANE_FFI_RECORD(NotificationsV2Settings, disabledEvents, enabledEvents, usageBaseThresholdBasisPoints,
                       budgetThresholdBasisPoints, forecastRiskBasisPoints, forecastRearmBasisPoints, quietHours,
                       dailyCap, utcOffsetMinutes, staleAfterSeconds, resetExpiringWithinSeconds,
                       promoEndingWithinSeconds, creditLowMinor, digestHour, weeklyDigestWeekday);
};

struct NotificationsV2LegacyDecision {
    NotificationsV2Event event = NotificationsV2Event::UsageThreshold;
    std::string keyDigest;
    bool posted = false;
    CORVANE_FFI_RECORD(NotificationsV2LegacyDecision, event, keyDigest, posted);
};

// Carries the state an evaluation works from, including ledger and clock, because the bridge keeps
// nothing between calls. The caller stores the ledgerJson of an Evaluated result and passes it in
// here the next time.
struct NotificationsV2EvaluationInput {
    std::optional<std::string> snapshotRawJson;
    std::optional<std::string> ledgerJson;
    std::string accountScopeDigest;
    NotificationsV2DeviceScope device;
    NotificationsV2Settings settings;
    // The caller supplies the time, so an evaluation can be repeated for a chosen moment.
    std::string nowIso;
    bool shadow = false;
    std::vector<NotificationsV2LegacyDecision> legacyDecisions;
    CORVANE_FFI_RECORD(NotificationsV2EvaluationInput, snapshotRawJson, ledgerJson, accountScopeDigest, device,
                       settings, nowIso, shadow, legacyDecisions);
};

// The event and the scope arm are separate fields, so the type itself does not force a matching
// pair; a refusal arrives as the Rejected arm of the result.
struct NotificationsV2EventKeyInput {
    NotificationsV2Event event = NotificationsV2Event::UsageThreshold;
    std::string accountScopeDigest;
    NotificationsV2KeyScope scope;
    std::optional<std::uint16_t> levelBasisPoints;
    CORVANE_FFI_RECORD(NotificationsV2EventKeyInput, event, accountScopeDigest, scope, levelBasisPoints);
};

struct NotificationsV2ShadowComparison {
    std::uint32_t compared = 0;
    std::uint32_t agreements = 0;
    std::vector<NotificationsV2Divergence> divergences;
    CORVANE_FFI_RECORD(NotificationsV2ShadowComparison, compared, agreements, divergences);
};

// Absent and Rejected are separate arms: the first carries no error code, so a caller must not
// treat it as a failure. A new ledger exists only in Evaluated.
struct NotificationsV2EvaluationResult {
    struct Absent {
        CORVANE_FFI_RECORD(Absent);
    };
    struct Evaluated {
        std::vector<NotificationsV2Decision> decisions;
        std::string ledgerJson;
        std::string catalogDigest;
        // Missing when there is no comparison, which is not the same as a comparison that is
        // present with zero entries compared.
        std::optional<NotificationsV2ShadowComparison> shadowComparison;
        // Windows left out because their identifier breaks the key rules.
        std::uint32_t skippedWindows = 0;
        CORVANE_FFI_RECORD(Evaluated, decisions, ledgerJson, catalogDigest, shadowComparison, skippedWindows);
    };
    struct Rejected {
        NotificationsV2ErrorCode code;
        CORVANE_FFI_RECORD(Rejected, code);
    };
    CORVANE_FFI_ENUM(NotificationsV2EvaluationResult, Absent, Evaluated, Rejected);
};

// The three digests arrive together in Computed or not at all, so a caller never has to handle a
// partly filled key.
struct NotificationsV2EventKeyResult {
    struct Computed {
        std::string keyDigest;
        std::string levelGroupDigest;
        std::string episodeGroupDigest;
        CORVANE_FFI_RECORD(Computed, keyDigest, levelGroupDigest, episodeGroupDigest);
    };
    struct Rejected {
        NotificationsV2ErrorCode code;
        CORVANE_FFI_RECORD(Rejected, code);
    };
    CORVANE_FFI_ENUM(NotificationsV2EventKeyResult, Computed, Rejected);
};

// Same shape as the event-key result, but its Rejected is a type of its own; code that handles one
// does not accept the other without a conversion.
struct NotificationsV2LedgerResult {
    struct Created {
        std::string ledgerJson;
        CORVANE_FFI_RECORD(Created, ledgerJson);
    };
    struct Rejected {
        NotificationsV2ErrorCode code;
        CORVANE_FFI_RECORD(Rejected, code);
    };
    CORVANE_FFI_ENUM(NotificationsV2LedgerResult, Created, Rejected);
};

}  // namespace corvane_ffi
