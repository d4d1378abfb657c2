// Mobile snapshot v3 records of the bridge: the producer inputs the core
// reads, the typed projection of a v3 document and the results of the build
// and carrier back-fill operations. Wire order throughout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ffi/ffi_codec.h"
#include "core/ffi/ffi_truth_records.h"

namespace corvane_ffi {

// ----- producer inputs (read by the core) -----

struct MobileSnapshotV3MoneyInput {
    // A whole number of the currency's minor unit, so no fraction crosses the bridge: 1250 in a
    // two-decimal currency is 12.50.
    std::int64_t amountMinor = 0;
    std::string currency;
    // Starts as Unknown so that an input whose period was not filled in makes no claim about one.
    UsageTruthV2AppleMoneyPeriod period = UsageTruthV2AppleMoneyPeriod::Unknown;
    CORVANE_FFI_RECORD(MobileSnapshotV3MoneyInput, amountMinor, currency, period);
};

// Same fields as the money input above but a type of its own, so a provider amount cannot be
// passed where the overall budget belongs.
struct MobileSnapshotV3BudgetInput {
    std::int64_t amountMinor = 0;
    std::string currency;
    UsageTruthV2AppleMoneyPeriod period = UsageTruthV2AppleMoneyPeriod::Unknown;
    CORVANE_FFI_RECORD(MobileSnapshotV3BudgetInput, amountMinor, currency, period);
};

// The three amounts are independent and each may be missing. The projected costs further down have
// a fourth, spendMtd, which a producer cannot supply through this record.
struct MobileProviderCostsV3Input {
    std::optional<MobileSnapshotV3MoneyInput> extraUsageSpendMtd;
    std::optional<MobileSnapshotV3MoneyInput> extraUsageCap;
    std::optional<MobileSnapshotV3MoneyInput> subscriptionPrice;
    CORVANE_FFI_RECORD(MobileProviderCostsV3Input, extraUsageSpendMtd, extraUsageCap, subscriptionPrice);
};

// Ties one provider id of the usage truth document to the key used for it in the mobile snapshot.
struct MobileProviderBindingV3Input {
    std::string usageTruthStableProviderId;
    std::string providerKey;
    // Missing costs and a present record with three empty amounts are different inputs; keep the
    // two apart when converting.
    std::optional<MobileProviderCostsV3Input> costs;
    CORVANE_FFI_RECORD(MobileProviderBindingV3Input, usageTruthStableProviderId, providerKey, costs);
};

// Taken by the with_policy build form alone. The other two forms receive the three flags as loose
// arguments and have no way to hand in a budget.
struct MobileSnapshotV3PrivacyInput {
    // All three flags start false, so a default record neither asks for costs to be shared nor for
    // anything to be hidden.
    bool shareCosts = false;
    bool hideCosts = false;
    bool hideBudget = false;
    std::optional<MobileSnapshotV3BudgetInput> budget;
    CORVANE_FFI_RECORD(MobileSnapshotV3PrivacyInput, shareCosts, hideCosts, hideBudget, budget);
};

// Values start at 1 because the bridge counts one above the core's zero-based enumerations: Reset
// is 2 here and 1 in the core.
enum class MobileChangeLedgerEventKindV1Input : std::int32_t { UsageChanged = 1, Reset };
// The second argument is the number of enumerators. Values run from 1 without gaps, so it is also
// the highest valid value and changes whenever the list does.
CORVANE_FFI_PLAIN_ENUM(MobileChangeLedgerEventKindV1Input, 2);

struct MobileChangeLedgerEntryV1Input {
    std::string providerKey;
    std::string stableWindowId;
    MobileChangeLedgerEventKindV1Input eventKind = MobileChangeLedgerEventKindV1Input::UsageChanged;
    // Basis points are hundredths of a percent, so 8050 means 80.50%. An empty value is not the
    // same as 0, which is a real reading.
    std::optional<std::uint16_t> previousBasisPoints;
    std::optional<std::uint16_t> currentBasisPoints;
    std::string observedAtIso;
    std::optional<std::string> resetAtIso;
    CORVANE_FFI_RECORD(MobileChangeLedgerEntryV1Input, providerKey, stableWindowId, eventKind, previousBasisPoints,
                       currentBasisPoints, observedAtIso, resetAtIso);
};

// ----- projection of one v3 document -----

enum class MobileSnapshotV3AppleAvailability : std::int32_t {
    // Numbered in sequence from 1, so Stale is 3. Inserting a name before the end would renumber
    // the ones after it for every reader of the wire form.
    Active = 1, NeverFetched, Stale, NeedsReauth, TemporarilyUnavailable
};
CORVANE_FFI_PLAIN_ENUM(MobileSnapshotV3AppleAvailability, 5);

// Same names and values as the input event kind, kept as a separate type because this one belongs
// to the document handed out, not to the producer's input.
enum class MobileSnapshotV3AppleLedgerEventKind : std::int32_t { UsageChanged = 1, Reset };
CORVANE_FFI_PLAIN_ENUM(MobileSnapshotV3AppleLedgerEventKind, 2);

// The wrapper lets a Known state hold an empty instant, which differs from the Unknown state: the
// reading exists, but it gives no reset time.
struct MobileSnapshotV3AppleResetValue {
    std::optional<std::string> resetsAtIso;
    CORVANE_FFI_RECORD(MobileSnapshotV3AppleResetValue, resetsAtIso);
};

// The reading kept inside an Error state. It has the same four fields as Known and Stale, bundled
// so that they are present or missing together.
struct MobileSnapshotV3AppleResetObservation {
    MobileSnapshotV3AppleResetValue value;
    UsageTruthV2AppleTruthSource source = UsageTruthV2AppleTruthSource::Unknown;
    UsageTruthV2AppleConfidence confidence = UsageTruthV2AppleConfidence::Unknown;
    std::string providerReadAtIso;
    CORVANE_FFI_RECORD(MobileSnapshotV3AppleResetObservation, value, source, confidence, providerReadAtIso);
};

// Exactly one of four alternatives holds. Readers must look at the alternative first, since Known
// and Stale have identical fields and differ in nothing but which one it is.
struct MobileSnapshotV3AppleResetState {
    struct Known {
        MobileSnapshotV3AppleResetValue value;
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
        MobileSnapshotV3AppleResetValue value;
        UsageTruthV2AppleTruthSource source;
        UsageTruthV2AppleConfidence confidence;
        std::string providerReadAtIso;
        CORVANE_FFI_RECORD(Stale, value, source, confidence, providerReadAtIso);
    };
    struct Error {
        // Empty when there is no earlier reading to fall back on; the error class is given either
        // way.
        std::optional<MobileSnapshotV3AppleResetObservation> lastKnown;
        UsageTruthV2AppleErrorClass errorClass;
        CORVANE_FFI_RECORD(Error, lastKnown, errorClass);
    };
    CORVANE_FFI_ENUM(MobileSnapshotV3AppleResetState, Known, Unknown, Stale, Error);
};

// Usage and reset are two separate states, so one can be known while the other is stale or failed.
// Do not infer either from the other.
struct MobileSnapshotV3AppleQuotaWindow {
    std::optional<std::string> scopeModelDisplayName;
    std::string stableWindowId;
    std::string windowKey;
    // Plain seconds, so a five-hour window is 18000; empty when the window has no stated length.
    std::optional<std::uint64_t> durationSeconds;
    UsageTruthV2AppleUsedPercentState usedPercent;
    MobileSnapshotV3AppleResetState reset;
    CORVANE_FFI_RECORD(MobileSnapshotV3AppleQuotaWindow, scopeModelDisplayName, stableWindowId, windowKey,
                       durationSeconds, usedPercent, reset);
};

struct MobileSnapshotV3AppleBankedReset {
    // A banked reset without an expiry is still an element of its list and still counts as one.
    std::optional<std::string> expiresAtIso;
    CORVANE_FFI_RECORD(MobileSnapshotV3AppleBankedReset, expiresAtIso);
};

// An empty Known list says there are no banked resets, while Unavailable says that the details are
// not known and gives the reason.
struct MobileSnapshotV3AppleResetDetails {
    struct Unavailable {
        UsageTruthV2AppleUnknownReason reason;
        CORVANE_FFI_RECORD(Unavailable, reason);
    };
    struct Known {
        std::vector<MobileSnapshotV3AppleBankedReset> resets;
        CORVANE_FFI_RECORD(Known, resets);
    };
    struct Capped {
        std::vector<MobileSnapshotV3AppleBankedReset> resets;
        // Needed because the list beside it may be shorter than the real total: three listed
        // resets with a totalCount of 12 leave nine unlisted.
        std::uint32_t totalCount;
        CORVANE_FFI_RECORD(Capped, resets, totalCount);
    };
    CORVANE_FFI_ENUM(MobileSnapshotV3AppleResetDetails, Unavailable, Known, Capped);
};

struct MobileSnapshotV3AppleCreditPool {
    UsageTruthV2AppleCreditOrigin origin = UsageTruthV2AppleCreditOrigin::Unknown;
    std::optional<std::string> expiresAtIso;
    UsageTruthV2AppleMoneyValue balance;
    CORVANE_FFI_RECORD(MobileSnapshotV3AppleCreditPool, origin, expiresAtIso, balance);
};

struct MobileSnapshotV3AppleWallet {
    // Held apart from resetDetails, so the count can be known even when the single resets are
    // unavailable.
    UsageTruthV2AppleBankedResetCount bankedResetCount;
    MobileSnapshotV3AppleResetDetails resetDetails;
    std::vector<MobileSnapshotV3AppleCreditPool> creditPools;
    std::string refreshedAtIso;
    CORVANE_FFI_RECORD(MobileSnapshotV3AppleWallet, bankedResetCount, resetDetails, creditPools, refreshedAtIso);
};

// Each amount may be missing on its own, but the observation time belongs to the record as a
// whole.
struct MobileSnapshotV3AppleCosts {
    std::optional<UsageTruthV2AppleMoneyValue> spendMtd;
    std::optional<UsageTruthV2AppleMoneyValue> extraUsageSpendMtd;
    std::optional<UsageTruthV2AppleMoneyValue> extraUsageCap;
    std::optional<UsageTruthV2AppleMoneyValue> subscriptionPrice;
    std::string observedAtIso;
    CORVANE_FFI_RECORD(MobileSnapshotV3AppleCosts, spendMtd, extraUsageSpendMtd, extraUsageCap, subscriptionPrice,
                       observedAtIso);
};

struct MobileSnapshotV3AppleProvider {
    std::string providerKey;
    // Starts as NeverFetched so that a provider nobody filled in does not pass for an active one.
    MobileSnapshotV3AppleAvailability availability = MobileSnapshotV3AppleAvailability::NeverFetched;
    std::string readAtIso;
    std::vector<MobileSnapshotV3AppleQuotaWindow> windows;
    std::optional<MobileSnapshotV3AppleWallet> wallet;
    std::optional<MobileSnapshotV3AppleCosts> costs;
    CORVANE_FFI_RECORD(MobileSnapshotV3AppleProvider, providerKey, availability, readAtIso, windows, wallet, costs);
};

// Matches the ledger input record field for field and in the same order; the type of eventKind is
// the one difference.
struct MobileSnapshotV3AppleLedgerEntry {
    std::string providerKey;
    std::string stableWindowId;
    MobileSnapshotV3AppleLedgerEventKind eventKind = MobileSnapshotV3AppleLedgerEventKind::UsageChanged;
    std::optional<std::uint16_t> previousBasisPoints;
    std::optional<std::uint16_t> currentBasisPoints;
    std::string observedAtIso;
    std::optional<std::string> resetAtIso;
    CORVANE_FFI_RECORD(MobileSnapshotV3AppleLedgerEntry, providerKey, stableWindowId, eventKind, previousBasisPoints,
                       currentBasisPoints, observedAtIso, resetAtIso);
};

struct MobileSnapshotV3AppleSnapshot {
    std::string contentId;
    std::string usageTruthContentId;
    std::string ledgerContentId;
    std::string snapshotContentAtIso;
    std::string snapshotTransportAtIso;
    std::vector<MobileSnapshotV3AppleProvider> providers;
    // Entries sit beside the providers, not inside them, which is why each one repeats its
    // providerKey and stableWindowId.
    std::vector<MobileSnapshotV3AppleLedgerEntry> ledgerEntries;
    // One budget for the whole snapshot, not one per provider.
    std::optional<UsageTruthV2AppleMoneyValue> budget;
    CORVANE_FFI_RECORD(MobileSnapshotV3AppleSnapshot, contentId, usageTruthContentId, ledgerContentId,
                       snapshotContentAtIso, snapshotTransportAtIso, providers, ledgerEntries, budget);
};

// ----- results -----

enum class MobileSnapshotV3OperationErrorCode : std::int32_t {
    MalformedJson = 1, UnsupportedSchema, ContentIdentity, InvalidContract, UnsupportedCatalogKey
};
CORVANE_FFI_PLAIN_ENUM(MobileSnapshotV3OperationErrorCode, 5);

// The projection accepts an optional text, hence Absent as a third answer next to Valid and
// Invalid. It has no code because it is not a refusal.
struct MobileSnapshotV3AppleProjection {
    struct Absent {
        CORVANE_FFI_RECORD(Absent);
    };
    struct Valid {
        MobileSnapshotV3AppleSnapshot snapshot;
        CORVANE_FFI_RECORD(Valid, snapshot);
    };
    struct Invalid {
        // Has no default. Always set it when building the record, since a zeroed value matches no
        // code: they begin at 1.
        MobileSnapshotV3OperationErrorCode code;
        CORVANE_FFI_RECORD(Invalid, code);
    };
    CORVANE_FFI_ENUM(MobileSnapshotV3AppleProjection, Absent, Valid, Invalid);
};

struct MobileSnapshotV3BuildResult {
    // The ids and the provider count travel beside the text so that a caller need not parse
    // rawJson to get them.
    struct Built {
        std::string rawJson;
        std::string contentId;
        std::string ledgerContentId;
        std::uint32_t providerCount;
        CORVANE_FFI_RECORD(Built, rawJson, contentId, ledgerContentId, providerCount);
    };
    struct Rejected {
        MobileSnapshotV3OperationErrorCode code;
        CORVANE_FFI_RECORD(Rejected, code);
    };
    CORVANE_FFI_ENUM(MobileSnapshotV3BuildResult, Built, Rejected);
};

// Says why no back-filled text came out. The narrowing codes below are a separate list that can
// accompany a success as well.
enum class MobileCarrierBackfillRefusal : std::int32_t {
    MalformedCarrier = 1, NoCommittedTruthClock, UnreadableCarrier, CarrierUnavailable, TruthEnvelopeDrifted,
    NoProjectableMobileSnapshot
};
CORVANE_FFI_PLAIN_ENUM(MobileCarrierBackfillRefusal, 6);

enum class MobileCarrierNarrowingCode : std::int32_t {
    NoProjectableUsageTruth = 1, UnrepresentableMobileIdentity, UnrepresentableProviderMoney,
    UnrepresentableMobileSnapshot
};
CORVANE_FFI_PLAIN_ENUM(MobileCarrierNarrowingCode, 4);

// Backfilled alone carries a document. After AlreadyPresent or Unavailable the caller has nothing
// but the text it passed in.
struct MobileCarrierBackfillResult {
    struct Backfilled {
        std::string rawJson;
        // May hold several codes at once; a non-empty list here does not turn the back-fill into a
        // failure.
        std::vector<MobileCarrierNarrowingCode> narrowing;
        CORVANE_FFI_RECORD(Backfilled, rawJson, narrowing);
    };
    struct AlreadyPresent {
        CORVANE_FFI_RECORD(AlreadyPresent);
    };
    struct Unavailable {
        MobileCarrierBackfillRefusal refusal;
        std::vector<MobileCarrierNarrowingCode> narrowing;
        CORVANE_FFI_RECORD(Unavailable, refusal, narrowing);
    };
    CORVANE_FFI_ENUM(MobileCarrierBackfillResult, Backfilled, AlreadyPresent, Unavailable);
};

}  // namespace corvane_ffi
