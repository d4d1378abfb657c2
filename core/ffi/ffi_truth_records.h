// Usage truth v2 records of the bridge: the typed projection of a trusted
// envelope, the results of the four usage-truth operations and their codes.
// Wire order throughout; the core only writes them, except the money period,
// which money inputs also carry in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ffi/ffi_codec.h"

namespace corvane_ffi {

// Values follow position, from ProviderApi 1 to Unknown 7, and the count given to the macro equals
// the last one. A name inserted after ProviderWeb would move LocalLog from 3 to 4 and change the
// meaning of values already in use on the other side.
enum class UsageTruthV2AppleTruthSource : std::int32_t {
    ProviderApi = 1, ProviderWeb, LocalLog, Imported, UserConfirmed, Derived, Unknown
};
CORVANE_FFI_PLAIN_ENUM(UsageTruthV2AppleTruthSource, 7);

// Shares words with the truth source but not their numbers: Imported is 3 here and 4 there,
// LocalLog 4 here and 3 there. A raw cast between the two would compile and mislabel.
enum class UsageTruthV2AppleConfidence : std::int32_t { Official = 1, Estimated, Imported, LocalLog, Derived, Unknown };
CORVANE_FFI_PLAIN_ENUM(UsageTruthV2AppleConfidence, 6);

// Says why a value is missing. Metric states, the banked reset count and unavailable reset details
// all use it, so a new reason affects each of them.
enum class UsageTruthV2AppleUnknownReason : std::int32_t {
    NotReported = 1, NotSupported, NotConnected, NotFetched, Redacted, ProviderDoesNotExposeDetails, Unknown
};
CORVANE_FFI_PLAIN_ENUM(UsageTruthV2AppleUnknownReason, 7);

// Used for a single metric that failed as well as for a provider's whole status.
enum class UsageTruthV2AppleErrorClass : std::int32_t {
    Auth = 1, Network, RateLimited, Schema, Parse, Provider, Unknown
};
CORVANE_FFI_PLAIN_ENUM(UsageTruthV2AppleErrorClass, 7);

enum class UsageTruthV2AppleQuotaPeriod : std::int32_t {
    Fixed = 1, Rolling, CalendarDay, CalendarWeek, CalendarMonth, BillingCycle, Unknown
};
CORVANE_FFI_PLAIN_ENUM(UsageTruthV2AppleQuotaPeriod, 7);

// Not interchangeable with the quota period: same words, other order.
enum class UsageTruthV2AppleMoneyPeriod : std::int32_t {
    // CalendarDay is 2 here but 3 as a quota period, and Rolling is 6 here but 2 there. Of the
    // shared names only Unknown has the same number, 7, in both.
    OneTime = 1, CalendarDay, CalendarWeek, CalendarMonth, BillingCycle, Rolling, Unknown
};
CORVANE_FFI_PLAIN_ENUM(UsageTruthV2AppleMoneyPeriod, 7);

// Has no Unknown member, unlike the money period, so a default-built money value reads as Spend
// until it is filled in.
enum class UsageTruthV2AppleMoneySemantic : std::int32_t { Spend = 1, Budget, Balance, Price };
CORVANE_FFI_PLAIN_ENUM(UsageTruthV2AppleMoneySemantic, 4);

enum class UsageTruthV2AppleCreditOrigin : std::int32_t { Purchased = 1, Referral, Promotional, Unknown };
CORVANE_FFI_PLAIN_ENUM(UsageTruthV2AppleCreditOrigin, 4);

// The first four operation codes below have the same names and numbers, but the types stay
// separate: validation cannot report a clock or timestamp problem.
enum class UsageTruthV2ValidationErrorCode : std::int32_t { MalformedJson = 1, UnsupportedSchema, ContentIdentity, InvalidContract };
CORVANE_FFI_PLAIN_ENUM(UsageTruthV2ValidationErrorCode, 4);

// The build from legacy state uses only part of this list: it has no earlier transport time to
// compare with, so NonMonotonicTransport can come only from the re-stamp.
enum class UsageTruthV2OperationErrorCode : std::int32_t {
    MalformedJson = 1, UnsupportedSchema, ContentIdentity, InvalidContract, InvalidTimestamp, InvalidClockOrder,
    NonMonotonicTransport, FutureTransport
};
CORVANE_FFI_PLAIN_ENUM(UsageTruthV2OperationErrorCode, 8);

// Findings that travel beside a build result and do not by themselves make it Invalid. They are
// bare codes, so a reader learns the kind of problem but not which provider or window had it.
enum class UsageTruthV2DiagnosticCode : std::int32_t {
    MissingProviderIdentity = 1, DuplicateProviderIdentity, MissingWindowIdentity, AmbiguousWindowIdentity,
    InvalidUsedPercent, UnsupportedUsedPercentPrecision, FutureProviderReadAt, LegacyRefreshFailure, ExpiredReset,
    UnrepresentableResetDetails, InvalidWallet, InvalidCreditBalance, UnsupportedMoneyPrecision
};
CORVANE_FFI_PLAIN_ENUM(UsageTruthV2DiagnosticCode, 13);

// The amount is a whole number of minor units, so it crosses without rounding. With a two-decimal
// currency 1250 means 12.50; it cannot be read without the currency beside it.
struct UsageTruthV2AppleMoneyValue {
    std::int64_t amountMinor = 0;
    std::string currency;
    UsageTruthV2AppleMoneyPeriod period = UsageTruthV2AppleMoneyPeriod::Unknown;
    UsageTruthV2AppleMoneySemantic semantic = UsageTruthV2AppleMoneySemantic::Spend;
    CORVANE_FFI_RECORD(UsageTruthV2AppleMoneyValue, amountMinor, currency, period, semantic);
};

// The reading kept inside an Error state. bridge_metric_state finds this type through lastKnown
// and fills it by position, so the value must stay first, followed by source, confidence and read
// time.
struct UsageTruthV2AppleUsedPercentObservation {
    // Hundredths of a percent: 4250 is 42.50 percent and 10000 is 100 percent.
    std::uint32_t basisPoints = 0;
    UsageTruthV2AppleTruthSource source = UsageTruthV2AppleTruthSource::Unknown;
    UsageTruthV2AppleConfidence confidence = UsageTruthV2AppleConfidence::Unknown;
    std::string providerReadAtIso;
    CORVANE_FFI_RECORD(UsageTruthV2AppleUsedPercentObservation, basisPoints, source, confidence, providerReadAtIso);
};

// The names Known, Unknown, Stale and Error and the order of their fields are what
// bridge_metric_state relies on. The reset state below has the same shape so that one template can
// build both.
struct UsageTruthV2AppleUsedPercentState {
    struct Known {
        std::uint32_t basisPoints;
        UsageTruthV2AppleTruthSource source;
        UsageTruthV2AppleConfidence confidence;
        std::string providerReadAtIso;
        CORVANE_FFI_RECORD(Known, basisPoints, source, confidence, providerReadAtIso);
    };
    // Carries a reason and no number, so a missing percentage can't be mistaken for 0.
    struct Unknown {
        UsageTruthV2AppleUnknownReason reason;
        CORVANE_FFI_RECORD(Unknown, reason);
    };
    // Has the same fields as Known; only the variant tells that the figure is out of date, so a
    // reader that ignores it would show an old value as current.
    struct Stale {
        std::uint32_t basisPoints;
        UsageTruthV2AppleTruthSource source;
        UsageTruthV2AppleConfidence confidence;
        std::string providerReadAtIso;
        CORVANE_FFI_RECORD(Stale, basisPoints, source, confidence, providerReadAtIso);
    };
    struct Error {
        // Empty when the failed metric has no earlier reading to offer.
        std::optional<UsageTruthV2AppleUsedPercentObservation> lastKnown;
        UsageTruthV2AppleErrorClass errorClass;
        CORVANE_FFI_RECORD(Error, lastKnown, errorClass);
    };
    CORVANE_FFI_ENUM(UsageTruthV2AppleUsedPercentState, Known, Unknown, Stale, Error);
};

// Either field can be missing without the other, so a known reset may still come without a time.
struct UsageTruthV2AppleResetValue {
    std::optional<std::string> resetsAtIso;
    std::optional<std::string> resetInstanceId;
    CORVANE_FFI_RECORD(UsageTruthV2AppleResetValue, resetsAtIso, resetInstanceId);
};

// Counterpart of the used percent observation, with a whole reset value in first place instead of
// a number.
struct UsageTruthV2AppleResetObservation {
    UsageTruthV2AppleResetValue value;
    UsageTruthV2AppleTruthSource source = UsageTruthV2AppleTruthSource::Unknown;
    UsageTruthV2AppleConfidence confidence = UsageTruthV2AppleConfidence::Unknown;
    std::string providerReadAtIso;
    CORVANE_FFI_RECORD(UsageTruthV2AppleResetObservation, value, source, confidence, providerReadAtIso);
};

// Only the type of the value differs from the used percent state; a variant added to one needs its
// match in the other and in the shared template.
struct UsageTruthV2AppleResetState {
    struct Known {
        UsageTruthV2AppleResetValue value;
        UsageTruthV2AppleTruthSource source;
        UsageTruthV2AppleConfidence confidence;
        std::string providerReadAtIso;
        CORVANE_FFI_RECORD(Known, value, source, confidence, providerReadAtIso);
    };
    struct Unknown {
        UsageTruthV2AppleUnknownReason reason;
        CORVANE_FFI_RECORD(Unknown, reason);
    };
    struct Stale {
        UsageTruthV2AppleResetValue value;
        UsageTruthV2AppleTruthSource source;
        UsageTruthV2AppleConfidence confidence;
        std::string providerReadAtIso;
        CORVANE_FFI_RECORD(Stale, value, source, confidence, providerReadAtIso);
    };
    struct Error {
        std::optional<UsageTruthV2AppleResetObservation> lastKnown;
        UsageTruthV2AppleErrorClass errorClass;
        CORVANE_FFI_RECORD(Error, lastKnown, errorClass);
    };
    CORVANE_FFI_ENUM(UsageTruthV2AppleResetState, Known, Unknown, Stale, Error);
};

struct UsageTruthV2AppleQuotaWindow {
    std::string stableWindowId;
    std::string providerWindowKey;
    // Kind and scope stay plain strings, so a value this code has never seen passes through
    // unchanged, whereas the period is limited to its enum.
    std::string kind;
    std::string scope;
    UsageTruthV2AppleQuotaPeriod period = UsageTruthV2AppleQuotaPeriod::Unknown;
    // No value means that the length is not stated, which is different from a length of 0.
    std::optional<std::uint64_t> durationSeconds;
    // Usage and reset each have their own state, so one can be Known while the other is Stale or
    // failed, with different sources and read times.
    UsageTruthV2AppleUsedPercentState usedPercent;
    UsageTruthV2AppleResetState reset;
    CORVANE_FFI_RECORD(UsageTruthV2AppleQuotaWindow, stableWindowId, providerWindowKey, kind, scope, period,
                       durationSeconds, usedPercent, reset);
};

struct UsageTruthV2AppleBankedReset {
    std::string stableResetId;
    std::optional<std::string> expiresAtIso;
    CORVANE_FFI_RECORD(UsageTruthV2AppleBankedReset, stableResetId, expiresAtIso);
};

struct UsageTruthV2AppleBankedResetCount {
    struct Unknown {
        UsageTruthV2AppleUnknownReason reason;
        CORVANE_FFI_RECORD(Unknown, reason);
    };
    // A count of 0 here is a real observation of none; a count that could not be learned is
    // Unknown.
    struct Observed {
        std::uint32_t count;
        CORVANE_FFI_RECORD(Observed, count);
    };
    CORVANE_FFI_ENUM(UsageTruthV2AppleBankedResetCount, Unknown, Observed);
};

struct UsageTruthV2AppleResetDetails {
    struct Unavailable {
        UsageTruthV2AppleUnknownReason reason;
        CORVANE_FFI_RECORD(Unavailable, reason);
    };
    struct Known {
        std::vector<UsageTruthV2AppleBankedReset> resets;
        CORVANE_FFI_RECORD(Known, resets);
    };
    // The list need not hold every reset, so the total has its own field: 10 entries with a
    // totalCount of 25 leave 15 unlisted. Don't take the list's size for the total.
    struct Capped {
        std::vector<UsageTruthV2AppleBankedReset> resets;
        std::uint32_t totalCount;
        CORVANE_FFI_RECORD(Capped, resets, totalCount);
    };
    CORVANE_FFI_ENUM(UsageTruthV2AppleResetDetails, Unavailable, Known, Capped);
};

struct UsageTruthV2AppleCreditPool {
    std::string stablePoolId;
    UsageTruthV2AppleCreditOrigin origin = UsageTruthV2AppleCreditOrigin::Unknown;
    std::optional<std::string> expiresAtIso;
    UsageTruthV2AppleMoneyValue balance;
    CORVANE_FFI_RECORD(UsageTruthV2AppleCreditPool, stablePoolId, origin, expiresAtIso, balance);
};

// Has its own refresh time, separate from the provider's read time, so the two can differ.
struct UsageTruthV2AppleWallet {
    UsageTruthV2AppleBankedResetCount bankedResetCount;
    UsageTruthV2AppleResetDetails resetDetails;
    std::vector<UsageTruthV2AppleCreditPool> creditPools;
    std::string refreshedAtIso;
    CORVANE_FFI_RECORD(UsageTruthV2AppleWallet, bankedResetCount, resetDetails, creditPools, refreshedAtIso);
};

struct UsageTruthV2AppleSpendRecord {
    std::string stableRecordId;
    // Repeats a provider id although the record already sits inside a provider. The projection
    // copies it from the record and does not compare the two.
    std::string providerId;
    UsageTruthV2AppleMoneyValue amount;
    std::string observedAtIso;
    CORVANE_FFI_RECORD(UsageTruthV2AppleSpendRecord, stableRecordId, providerId, amount, observedAtIso);
};

// Names a pool by id but has its own balance and time. The projection does not look the pool up in
// the wallet, so a reader must cope with an id that has no match there.
struct UsageTruthV2AppleCreditBalanceRecord {
    std::string stableRecordId;
    std::string providerId;
    std::string stablePoolId;
    UsageTruthV2AppleMoneyValue balance;
    std::string observedAtIso;
    CORVANE_FFI_RECORD(UsageTruthV2AppleCreditBalanceRecord, stableRecordId, providerId, stablePoolId, balance,
                       observedAtIso);
};

struct UsageTruthV2AppleProviderStatus {
    struct Complete {
        CORVANE_FFI_RECORD(Complete);
    };
    // Lists several error classes, while Error below holds exactly one for the provider as a
    // whole.
    struct Partial {
        std::vector<UsageTruthV2AppleErrorClass> errors;
        CORVANE_FFI_RECORD(Partial, errors);
    };
    struct Error {
        UsageTruthV2AppleErrorClass errorClass;
        CORVANE_FFI_RECORD(Error, errorClass);
    };
    CORVANE_FFI_ENUM(UsageTruthV2AppleProviderStatus, Complete, Partial, Error);
};

struct UsageTruthV2AppleProvider {
    std::string stableProviderId;
    std::string providerReadAtIso;
    UsageTruthV2AppleProviderStatus status;
    std::vector<UsageTruthV2AppleQuotaWindow> quotaWindows;
    // Empty when the provider has no wallet at all.
    std::optional<UsageTruthV2AppleWallet> wallet;
    std::vector<UsageTruthV2AppleSpendRecord> spendRecords;
    std::vector<UsageTruthV2AppleCreditBalanceRecord> creditBalanceRecords;
    CORVANE_FFI_RECORD(UsageTruthV2AppleProvider, stableProviderId, providerReadAtIso, status, quotaWindows, wallet,
                       spendRecords, creditBalanceRecords);
};

struct UsageTruthV2AppleSnapshot {
    std::uint32_t schemaVersion = 2;
    std::string contentId;
    std::string snapshotContentAtIso;
    // May equal the content time; the build refuses a transport time that is earlier.
    std::string snapshotTransportAtIso;
    std::vector<UsageTruthV2AppleProvider> providers;
    CORVANE_FFI_RECORD(UsageTruthV2AppleSnapshot, schemaVersion, contentId, snapshotContentAtIso,
                       snapshotTransportAtIso, providers);
};

// ----- results -----

struct UsageTruthV2AppleProjection {
    // No text was passed in, which is a normal outcome and not a validation failure.
    struct Absent {
        CORVANE_FFI_RECORD(Absent);
    };
    struct Valid {
        UsageTruthV2AppleSnapshot snapshot;
        CORVANE_FFI_RECORD(Valid, snapshot);
    };
    struct Invalid {
        UsageTruthV2ValidationErrorCode code;
        CORVANE_FFI_RECORD(Invalid, code);
    };
    CORVANE_FFI_ENUM(UsageTruthV2AppleProjection, Absent, Valid, Invalid);
};

struct UsageTruthV2Validation {
    struct Absent {
        CORVANE_FFI_RECORD(Absent);
    };
    // Returns the text together with its content id, where the projection's Valid returns typed
    // records instead.
    struct Valid {
        std::string rawJson;
        std::string contentId;
        CORVANE_FFI_RECORD(Valid, rawJson, contentId);
    };
    struct Invalid {
        UsageTruthV2ValidationErrorCode code;
        CORVANE_FFI_RECORD(Invalid, code);
    };
    CORVANE_FFI_ENUM(UsageTruthV2Validation, Absent, Valid, Invalid);
};

struct UsageTruthV2TransportResult {
    struct Advanced {
        std::string rawJson;
        std::string contentId;
        std::string snapshotTransportAtIso;
        CORVANE_FFI_RECORD(Advanced, rawJson, contentId, snapshotTransportAtIso);
    };
    // Holds a code and no document, so the caller still has only the text it passed in.
    struct Rejected {
        UsageTruthV2OperationErrorCode code;
        CORVANE_FFI_RECORD(Rejected, code);
    };
    CORVANE_FFI_ENUM(UsageTruthV2TransportResult, Advanced, Rejected);
};

struct UsageTruthV2BuildResult {
    struct Built {
        std::string rawJson;
        std::string contentId;
        std::vector<UsageTruthV2DiagnosticCode> diagnostics;
        CORVANE_FFI_RECORD(Built, rawJson, contentId, diagnostics);
    };
    // The legacy state was readable but gave nothing to publish. It is kept apart from Invalid so
    // that callers need not treat it as an error.
    struct NoProjectableContent {
        std::vector<UsageTruthV2DiagnosticCode> diagnostics;
        CORVANE_FFI_RECORD(NoProjectableContent, diagnostics);
    };
    struct Invalid {
        UsageTruthV2OperationErrorCode code;
        CORVANE_FFI_RECORD(Invalid, code);
    };
    CORVANE_FFI_ENUM(UsageTruthV2BuildResult, Built, NoProjectableContent, Invalid);
};

}  // namespace corvane_ffi
