/*
 * Defines the value types of a usage snapshot, nested from single amounts up to the envelope. Data
 * enters as a wire struct, passes through from_wire, and is then readable only through const
 * accessors; outer wire structs already hold checked inner records, so building runs from the
 * innermost outwards. States that carry different data are variants, so a field exists only in the
 * state it belongs to. Enumerations are turned into JSON texts by using their value as an index
 * into a parallel array, which ties the order of the two together.
 */
#pragma once
// Usage Truth v2: the core's exact account of what each provider reported.
//
// Plain value records compared member by member. The records that carry checks
// (MoneyValue, UsedPercent, SpendRecord, CreditBalanceRecord, CreditPool,
// QuotaWallet, ProviderTruth, SnapshotEnvelope) keep their members private and
// are obtained only through from_wire()/create(), which run the checks first;
// their reading forms (<Name>Wire) are plain structs with the same members.
// Identifiers are stored exactly as given; "blank" means empty after trimming
// Unicode white space; uniqueness compares bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/models/json/json_dates.h"
#include "core/models/truth/truth_error.h"

namespace corvane_models::truth_v2 {

using Instant = corvane_json::Instant;

// Both the default of a new SnapshotEnvelopeWire and the one value validate_contract accepts.
inline constexpr std::uint16_t kSchemaVersion = 2;
// Up to this size, on both sides of zero, a double holds each integer exactly, so JSON readers
// that keep numbers as doubles do not round the amount.
inline constexpr std::int64_t kMaxSafeAmountMinor = 9007199254740991;  // 2^53 - 1
inline constexpr std::uint16_t kMaxBasisPoints = 10000;

// ---- enumerations (declaration order is their ordering) ----

enum class TruthSource : std::uint8_t { ProviderApi, ProviderWeb, LocalLog, Imported, UserConfirmed, Derived, Unknown };
// Imported comes before LocalLog here but after it in TruthSource, so the numeric values of the
// two enumerations cannot be exchanged.
enum class TruthConfidence : std::uint8_t { Official, Estimated, Imported, LocalLog, Derived, Unknown };
enum class UnknownReason : std::uint8_t {
    NotReported, NotSupported, NotConnected, NotFetched, Redacted, ProviderDoesNotExposeDetails, Unknown
};
// The canonical order sorts a provider's partial errors by these values, so moving an enumerator
// changes that order as well as the text lookup.
enum class TruthErrorClass : std::uint8_t { Auth, Network, RateLimited, Schema, Parse, Provider, Unknown };
enum class CreditOrigin : std::uint8_t { Purchased, Referral, Promotional, Unknown };
enum class MoneyPeriod : std::uint8_t {
    OneTime, CalendarDay, CalendarWeek, CalendarMonth, BillingCycle, Rolling, Unknown
};
// Not interchangeable with MoneyPeriod by number: Rolling is 1 here and 5 there.
enum class QuotaPeriod : std::uint8_t {
    Fixed, Rolling, CalendarDay, CalendarWeek, CalendarMonth, BillingCycle, Unknown
};
// MoneySemantic lives in truth_error.h (its names appear in an error text).

// JSON texts in declaration order; the last one of a catch-all enumeration is "unknown".
inline constexpr std::array<std::string_view, 7> kTruthSourceTexts = {
    "providerApi", "providerWeb", "localLog", "imported", "userConfirmed", "derived", "unknown"};
inline constexpr std::array<std::string_view, 6> kTruthConfidenceTexts = {
    "official", "estimated", "imported", "localLog", "derived", "unknown"};
// The position must match the enumerator: NotFetched has value 3 and so picks "notFetched". The
// array size catches an extra text at compile time, but not two that are swapped.
inline constexpr std::array<std::string_view, 7> kUnknownReasonTexts = {
    "notReported", "notSupported", "notConnected", "notFetched", "redacted", "providerDoesNotExposeDetails",
    "unknown"};
inline constexpr std::array<std::string_view, 7> kTruthErrorClassTexts = {
    "auth", "network", "rateLimited", "schema", "parse", "provider", "unknown"};
inline constexpr std::array<std::string_view, 4> kCreditOriginTexts = {"purchased", "referral", "promotional",
                                                                        "unknown"};
inline constexpr std::array<std::string_view, 7> kMoneyPeriodTexts = {
    "oneTime", "calendarDay", "calendarWeek", "calendarMonth", "billingCycle", "rolling", "unknown"};
inline constexpr std::array<std::string_view, 7> kQuotaPeriodTexts = {
    "fixed", "rolling", "calendarDay", "calendarWeek", "calendarMonth", "billingCycle", "unknown"};
// Has no "unknown" entry, so unlike a period, a semantic cannot be left open. The order must
// follow the enumeration declared in truth_error.h.
inline constexpr std::array<std::string_view, 4> kMoneySemanticTexts = {"spend", "budget", "balance", "price"};

// Tag texts of the variants carried under "state".
inline constexpr std::array<std::string_view, 3> kProviderTruthStatusTags = {"complete", "partial", "error"};
// Same order as the alternatives of MetricState::state. metric_state_json writes these words as
// its own literals, so a changed tag has to be changed there too.
inline constexpr std::array<std::string_view, 4> kMetricStateTags = {"known", "unknown", "stale", "error"};
// Follows the alternatives of ResetDetails::state; reset_details_json repeats the words.
inline constexpr std::array<std::string_view, 3> kResetDetailsTags = {"unavailable", "known", "capped"};
inline constexpr std::array<std::string_view, 2> kBankedResetCountTags = {"unknown", "observed"};

// This and the overloads below need a declared enumerator, because the index is not checked. The
// view refers to static text and stays valid for the whole run.
inline std::string_view text_of(TruthSource v) { return kTruthSourceTexts[static_cast<std::size_t>(v)]; }
inline std::string_view text_of(TruthConfidence v) { return kTruthConfidenceTexts[static_cast<std::size_t>(v)]; }
inline std::string_view text_of(UnknownReason v) { return kUnknownReasonTexts[static_cast<std::size_t>(v)]; }
inline std::string_view text_of(TruthErrorClass v) { return kTruthErrorClassTexts[static_cast<std::size_t>(v)]; }
inline std::string_view text_of(CreditOrigin v) { return kCreditOriginTexts[static_cast<std::size_t>(v)]; }
inline std::string_view text_of(MoneyPeriod v) { return kMoneyPeriodTexts[static_cast<std::size_t>(v)]; }
inline std::string_view text_of(QuotaPeriod v) { return kQuotaPeriodTexts[static_cast<std::size_t>(v)]; }
inline std::string_view text_of(MoneySemantic v) { return kMoneySemanticTexts[static_cast<std::size_t>(v)]; }

// ---- identifiers and money ----

// An owned copy of text, or EmptyField naming member when it is blank.
Expected<std::string> require_stable_id(std::string_view text, std::string_view member);

// Unchecked input: the amount may be any 64-bit number and the currency any text, in any case and
// with spaces around it.
struct MoneyValueWire {
    std::int64_t amountMinor = 0;
    std::string currency;
    MoneyPeriod period = MoneyPeriod::Unknown;
    MoneySemantic semantic = MoneySemantic::Spend;
    friend bool operator==(const MoneyValueWire&, const MoneyValueWire&) = default;
};

// Since the currency is normalised on the way in, values built from " usd" and "USD" compare equal
// when the other members do. There are no setters, so the limits hold for as long as the value is
// not moved from.
class MoneyValue {
public:
    // Amount within +-(2^53-1) first, then the currency trimmed and upper-cased (never empty).
    static Expected<MoneyValue> from_wire(MoneyValueWire wire);
    static Expected<MoneyValue> create(std::int64_t amountMinor, std::string_view currency, MoneyPeriod period,
                                       MoneySemantic semantic);
    std::int64_t amountMinor() const { return amountMinor_; }
    const std::string& currency() const { return currency_; }
    MoneyPeriod period() const { return period_; }
    MoneySemantic semantic() const { return semantic_; }
    friend bool operator==(const MoneyValue&, const MoneyValue&) = default;

private:
    // Private because a default value would have an empty currency, which from_wire refuses. As a
    // result, wire structs with a MoneyValue member cannot be default-constructed and must be
    // given one when they are initialised.
    MoneyValue() = default;
    std::int64_t amountMinor_ = 0;
    std::string currency_;
    MoneyPeriod period_ = MoneyPeriod::Unknown;
    MoneySemantic semantic_ = MoneySemantic::Spend;
};

// ---- quota windows ----

struct UsedPercentWire {
    // Sixteen bits reach 65535, well above the limit, so the range still has to be tested on
    // conversion.
    std::uint16_t basisPoints = 0;
    friend bool operator==(const UsedPercentWire&, const UsedPercentWire&) = default;
};

// Has a public default constructor, unlike MoneyValue, because the metric templates below
// value-initialise their T members.
class UsedPercent {
public:
    UsedPercent() = default;  // 0 basis points, a valid value
    static Expected<UsedPercent> from_wire(UsedPercentWire wire);
    // Identical to from_wire in effect and errors.
    static Expected<UsedPercent> try_from_wire(UsedPercentWire wire) { return from_wire(wire); }
    std::uint16_t basisPoints() const { return basisPoints_; }
    friend bool operator==(const UsedPercent&, const UsedPercent&) = default;

private:
    std::uint16_t basisPoints_ = 0;
};

// The two members are independent: either, both or neither may be present, and no check relates
// them.
struct ResetValue {
    std::optional<Instant> resetsAt;
    std::optional<std::string> resetInstanceId;
    friend bool operator==(const ResetValue&, const ResetValue&) = default;
};

// A value together with where it came from, how far it can be relied on and when it was read. T
// must be default-constructible and comparable.
template <class T>
struct MetricObservation {
    T value{};
    TruthSource source = TruthSource::Unknown;
    TruthConfidence confidence = TruthConfidence::Unknown;
    Instant providerReadAt{};
    friend bool operator==(const MetricObservation&, const MetricObservation&) = default;
};

// Holds one of four states, each with only the data that makes sense for it. metric_state_json
// names three of them and treats whatever is left as Error, so a new alternative needs its own
// branch there.
template <class T>
struct MetricState {
    struct Known {
        T value{};
        TruthSource source = TruthSource::Unknown;
        TruthConfidence confidence = TruthConfidence::Unknown;
        Instant providerReadAt{};
        friend bool operator==(const Known&, const Known&) = default;
    };
    struct Unknown {
        UnknownReason reason = UnknownReason::Unknown;
        friend bool operator==(const Unknown&, const Unknown&) = default;
    };
    // The last value is bare; its provenance sits beside it.
    struct Stale {
        // The writer puts the value straight under "lastKnown", while Error nests an object with
        // "value", "source" and the rest under the same key.
        T lastKnown{};
        TruthSource source = TruthSource::Unknown;
        TruthConfidence confidence = TruthConfidence::Unknown;
        Instant providerReadAt{};
        friend bool operator==(const Stale&, const Stale&) = default;
    };
    // The last value, when there is one, comes with its own provenance.
    struct Error {
        // When empty, the writer leaves out the "lastKnown" key instead of writing null.
        std::optional<MetricObservation<T>> lastKnown;
        TruthErrorClass errorClass = TruthErrorClass::Unknown;
        friend bool operator==(const Error&, const Error&) = default;
    };
    // Unknown is named on purpose: a plain default would take the first alternative, Known, and a
    // metric nobody filled in would look like a measured 0 basis points.
    std::variant<Known, Unknown, Stale, Error> state{Unknown{}};
    friend bool operator==(const MetricState&, const MetricState&) = default;
};

// A plain struct without a from_wire, so any content can be held; its two identifiers are first
// tested by validate_contract.
struct QuotaWindow {
    // Must be non-blank and unique within its provider.
    std::string stableWindowID;
    // Must be non-blank, but several windows of a provider may share the same key.
    std::string providerWindowKey;
    std::string kind;   // free label
    std::string scope;  // free label
    QuotaPeriod period = QuotaPeriod::Unknown;
    // Absent means no duration is given, which is distinct from 0; neither is refused.
    std::optional<std::uint64_t> durationSeconds;
    // Has its own state, separate from reset, so the percentage can be known while the reset time
    // is stale or in error.
    MetricState<UsedPercent> usedPercent;
    MetricState<ResetValue> reset;
    friend bool operator==(const QuotaWindow&, const QuotaWindow&) = default;
};

// ---- wallet ----

struct BankedReset {
    // Non-blank and unique within the wallet's list, which validate_contract enforces for Known
    // and Capped details.
    std::string stableResetId;
    std::optional<Instant> expiresAt;
    friend bool operator==(const BankedReset&, const BankedReset&) = default;
};

// Kept apart from ResetDetails because the number may be known while the individual resets are
// not.
struct BankedResetCount {
    struct Unknown {
        UnknownReason reason = UnknownReason::Unknown;
        friend bool operator==(const Unknown&, const Unknown&) = default;
    };
    struct Observed {
        // 0 is a real reading, that there are none, and is not the same as Unknown.
        std::uint32_t count = 0;
        friend bool operator==(const Observed&, const Observed&) = default;
    };
    std::variant<Unknown, Observed> state{Unknown{}};
    friend bool operator==(const BankedResetCount&, const BankedResetCount&) = default;
};

// Says how much is known about the individual resets. A wallet accepts it only when it agrees with
// the BankedResetCount beside it.
struct ResetDetails {
    struct Unavailable {
        UnknownReason reason = UnknownReason::Unknown;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    struct Known {  // the complete list
        // The size of this list must equal the observed count, so an empty list goes with an
        // observed count of 0.
        std::vector<BankedReset> resets;
        friend bool operator==(const Known&, const Known&) = default;
    };
    struct Capped {  // those listed, and how many there are in all
        std::vector<BankedReset> resets;
        // At least the number listed, and equal to the observed count: 2 resets listed with a
        // total of 5 need a count of 5.
        std::uint32_t totalCount = 0;
        friend bool operator==(const Capped&, const Capped&) = default;
    };
    std::variant<Unavailable, Known, Capped> state{Unavailable{}};
    friend bool operator==(const ResetDetails&, const ResetDetails&) = default;
};

// Declared ahead because from_wire takes it by value; a declaration may name an incomplete type,
// but callers need the full definition that follows the class.
struct CreditPoolWire;
// Once built, the identifier is non-blank and the balance has the semantic Balance.
class CreditPool {
public:
    static Expected<CreditPool> from_wire(CreditPoolWire wire);
    static Expected<CreditPool> create(std::string_view stablePoolId, CreditOrigin origin,
                                       std::optional<Instant> expiresAt, MoneyValue balance);
    const std::string& stablePoolId() const { return stablePoolId_; }
    CreditOrigin origin() const { return origin_; }
    const std::optional<Instant>& expiresAt() const { return expiresAt_; }
    const MoneyValue& balance() const { return balance_; }
    friend bool operator==(const CreditPool&, const CreditPool&) = default;

private:
    // Runs no checks, so it stays private and is reached through from_wire only.
    CreditPool(std::string id, CreditOrigin origin, std::optional<Instant> expiresAt, MoneyValue balance)
        : stablePoolId_(std::move(id)), origin_(origin), expiresAt_(expiresAt), balance_(std::move(balance)) {}
    std::string stablePoolId_;
    CreditOrigin origin_;
    std::optional<Instant> expiresAt_;
    MoneyValue balance_;
};

// Leaves origin and expiry optional to fill in, but balance has no default and must be supplied.
struct CreditPoolWire {
    std::string stablePoolId;
    CreditOrigin origin = CreditOrigin::Unknown;
    std::optional<Instant> expiresAt;
    MoneyValue balance;
};

// The defaults, an Unknown count with Unavailable details, agree with each other, so an untouched
// struct converts successfully.
struct QuotaWalletWire {
    BankedResetCount bankedResetCount;
    ResetDetails resetDetails;
    // Pool identifiers must be unique within the wallet, but that is tested by validate_contract,
    // not when the wallet is built.
    std::vector<CreditPool> creditPools;
    Instant refreshedAt{};
};

class QuotaWallet {
public:
    // The banked reset count and the reset details must agree.
    static Expected<QuotaWallet> from_wire(QuotaWalletWire wire);
    const BankedResetCount& bankedResetCount() const { return wire_.bankedResetCount; }
    const ResetDetails& resetDetails() const { return wire_.resetDetails; }
    const std::vector<CreditPool>& creditPools() const { return wire_.creditPools; }
    Instant refreshedAt() const { return wire_.refreshedAt; }
    // Written by hand because QuotaWalletWire has no operator==; a new member there must be added
    // here or differences in it go unnoticed. The refresh time counts, so the same contents
    // refreshed later are unequal.
    friend bool operator==(const QuotaWallet& a, const QuotaWallet& b) {
        return a.wire_.bankedResetCount == b.wire_.bankedResetCount && a.wire_.resetDetails == b.wire_.resetDetails &&
               a.wire_.creditPools == b.wire_.creditPools && a.wire_.refreshedAt == b.wire_.refreshedAt;
    }

private:
    explicit QuotaWallet(QuotaWalletWire wire) : wire_(std::move(wire)) {}
    // Gives CanonicalOrder access to wire_ for sorting a copy. Changing the order of pools or
    // resets alters no count, so the agreement checked at construction still holds.
    friend class CanonicalOrder;
    QuotaWalletWire wire_;
};

// Repeats the from_wire check on a wallet that is already built; validate_provider and
// validate_contract call it.
Check validate_wallet(const QuotaWallet& wallet);

// ---- spend and credit balances ----

struct SpendRecordWire;
// Its amount has the semantic Spend. The providerId is only tested for being blank here; that it
// names the enclosing provider is tested when the ProviderTruth is built.
class SpendRecord {
public:
    static Expected<SpendRecord> from_wire(SpendRecordWire wire);
    const std::string& stableRecordId() const { return stableRecordId_; }
    const std::string& providerId() const { return providerId_; }
    const MoneyValue& amount() const { return amount_; }
    Instant observedAt() const { return observedAt_; }
    friend bool operator==(const SpendRecord&, const SpendRecord&) = default;

private:
    SpendRecord(std::string id, std::string providerId, MoneyValue amount, Instant observedAt)
        : stableRecordId_(std::move(id)), providerId_(std::move(providerId)), amount_(std::move(amount)),
          observedAt_(observedAt) {}
    std::string stableRecordId_;
    std::string providerId_;
    MoneyValue amount_;
    Instant observedAt_;
};

// The amount has to be a finished MoneyValue, so a fault in the money surfaces before the record
// is assembled.
struct SpendRecordWire {
    std::string stableRecordId;
    std::string providerId;
    MoneyValue amount;
    Instant observedAt{};
};

struct CreditBalanceRecordWire;
// Its balance has the semantic Balance. The pool identifier must be non-blank, but
// validate_contract does not look it up among the wallet's pools.
class CreditBalanceRecord {
public:
    static Expected<CreditBalanceRecord> from_wire(CreditBalanceRecordWire wire);
    static Expected<CreditBalanceRecord> create(std::string_view stableRecordId, std::string_view providerId,
                                                std::string_view stablePoolId, MoneyValue balance,
                                                Instant observedAt);
    const std::string& stableRecordId() const { return stableRecordId_; }
    const std::string& providerId() const { return providerId_; }
    const std::string& stablePoolId() const { return stablePoolId_; }
    const MoneyValue& balance() const { return balance_; }
    Instant observedAt() const { return observedAt_; }
    friend bool operator==(const CreditBalanceRecord&, const CreditBalanceRecord&) = default;

private:
    CreditBalanceRecord(std::string id, std::string providerId, std::string poolId, MoneyValue balance,
                        Instant observedAt)
        : stableRecordId_(std::move(id)), providerId_(std::move(providerId)), stablePoolId_(std::move(poolId)),
          balance_(std::move(balance)), observedAt_(observedAt) {}
    // Unique among the balance records of one provider; a spend record may use the same text.
    std::string stableRecordId_;
    std::string providerId_;
    std::string stablePoolId_;
    MoneyValue balance_;
    Instant observedAt_;
};

struct CreditBalanceRecordWire {
    std::string stableRecordId;
    std::string providerId;
    std::string stablePoolId;
    MoneyValue balance;
    Instant observedAt{};
};

// ---- provider ----

struct ProviderTruthStatus {
    // Carries no data, but still needs operator== because comparing the variant compares its
    // alternatives.
    struct Complete {
        friend bool operator==(const Complete&, const Complete&) = default;
    };
    struct Partial {  // the classes of the failures met; repeats allowed
        // No check asks for at least one entry. Equality looks at the order, so the same classes
        // in another order are unequal.
        std::vector<TruthErrorClass> errors;
        friend bool operator==(const Partial&, const Partial&) = default;
    };
    struct Error {
        TruthErrorClass errorClass = TruthErrorClass::Unknown;
        friend bool operator==(const Error&, const Error&) = default;
    };
    // Starts as Complete, so code that meets a failure has to set the status itself.
    std::variant<Complete, Partial, Error> state{Complete{}};
    friend bool operator==(const ProviderTruthStatus&, const ProviderTruthStatus&) = default;
};

// Can be default-constructed, since the checked records sit in vectors and an optional, but
// from_wire refuses it until a non-blank stableProviderId is set.
struct ProviderTruthWire {
    std::string stableProviderId;
    Instant providerReadAt{};
    ProviderTruthStatus status;
    std::vector<QuotaWindow> quotaWindows;
    // Absent means no wallet is given; the wallet checks are then skipped and nothing is reported
    // as wrong.
    std::optional<QuotaWallet> wallet;
    std::vector<SpendRecord> spendRecords;
    std::vector<CreditBalanceRecord> creditBalanceRecords;
};

// Keeps the wire struct whole and hands out const references into it, which last only as long as
// the object. Unique identifiers are not promised by a ProviderTruth alone, only by a list that
// passed validate_contract.
class ProviderTruth {
public:
    // Non-blank id, every record's providerId equal to it, a consistent wallet.
    static Expected<ProviderTruth> from_wire(ProviderTruthWire wire);
    const std::string& stableProviderId() const { return wire_.stableProviderId; }
    Instant providerReadAt() const { return wire_.providerReadAt; }
    const ProviderTruthStatus& status() const { return wire_.status; }
    const std::vector<QuotaWindow>& quotaWindows() const { return wire_.quotaWindows; }
    const std::optional<QuotaWallet>& wallet() const { return wire_.wallet; }
    const std::vector<SpendRecord>& spendRecords() const { return wire_.spendRecords; }
    const std::vector<CreditBalanceRecord>& creditBalanceRecords() const { return wire_.creditBalanceRecords; }
    friend bool operator==(const ProviderTruth& a, const ProviderTruth& b);

private:
    explicit ProviderTruth(ProviderTruthWire wire) : wire_(std::move(wire)) {}
    // Lets CanonicalOrder sort the lists of a copy in place; none of the checks in from_wire
    // depends on list order.
    friend class CanonicalOrder;
    ProviderTruthWire wire_;
};

// Repeats the construction checks on a built provider. It leaves out windows and duplicates, which
// need validate_contract.
Check validate_provider(const ProviderTruth& provider);

// ---- envelope ----

struct SnapshotEnvelopeWire {
    std::uint16_t schemaVersion = kSchemaVersion;
    // Taken as read; SnapshotEnvelope::from_wire is where it is compared.
    std::string contentID;
    Instant snapshotContentAt{};
    // May change while the content stays the same, as it is no part of the content view.
    Instant snapshotTransportAt{};
    std::vector<ProviderTruth> providers;
};

// Built either from fresh providers with create, which computes the contentID, or from read data
// with from_wire, which tests the one supplied.
class SnapshotEnvelope {
public:
    // schemaVersion 2, the providers in the given order, contentID computed.
    static Expected<SnapshotEnvelope> create(Instant snapshotContentAt, Instant snapshotTransportAt,
                                             std::vector<ProviderTruth> providers);
    // An envelope read from JSON: version, contract, then contentID byte for byte.
    static Expected<SnapshotEnvelope> from_wire(SnapshotEnvelopeWire wire);

    std::uint16_t schemaVersion() const { return wire_.schemaVersion; }
    const std::string& contentID() const { return wire_.contentID; }
    Instant snapshotContentAt() const { return wire_.snapshotContentAt; }
    Instant snapshotTransportAt() const { return wire_.snapshotTransportAt; }
    // In the order given at construction; canonical order is applied to a copy and does not show
    // here.
    const std::vector<ProviderTruth>& providers() const { return wire_.providers; }

    // Hides the free function of the same name inside the class, so a member that wants the free
    // one must qualify the call with its namespace.
    Check validate_contract() const;
    // RFC 8785 bytes of the content view (schemaVersion, snapshotContentAt and the
    // providers in canonical order); contentID and snapshotTransportAt stay out.
    Expected<std::string> canonical_json_bytes() const;
    Expected<std::string> recomputed_content_id() const;
    // Const, so this envelope keeps its own transport time and the result is a separate one.
    Expected<SnapshotEnvelope> transported_at(Instant snapshotTransportAt) const;
    Expected<bool> is_transport_heartbeat_from(const SnapshotEnvelope& previous) const;

    friend bool operator==(const SnapshotEnvelope& a, const SnapshotEnvelope& b);

private:
    // Takes the struct as it is, without checks, so code that calls it must have validated the
    // contents first.
    explicit SnapshotEnvelope(SnapshotEnvelopeWire wire) : wire_(std::move(wire)) {}
    SnapshotEnvelopeWire wire_;
};

// The envelope contract check on loose parts (what SnapshotEnvelope runs).
Check validate_contract(std::uint16_t schemaVersion, const std::vector<ProviderTruth>& providers);

}  // namespace corvane_models::truth_v2
