#pragma once
// Mobile snapshot v3: the closed, privacy-reduced document the desktop hands to
// the phone. Catalogue keys instead of local identities, each provider's quota
// windows, wallet and optional money facts, a change ledger, an optional budget.
//
// Records are plain values compared member by member. MobileSnapshotV3 itself
// exists only after a check: MobileSnapshotV3::project (from usage truth) or
// MobileSnapshotV3::try_from (a wire record read from JSON). Every operation on
// it runs the contract check first. Failures carry one of two texts and never
// name a provider, window or value.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/models/mobile/change_ledger.h"
#include "core/models/mobile/mobile_keys.h"
#include "core/models/truth/truth_records.h"

namespace corvane_models::mobile_snapshot_v3 {

using truth_v2::BankedResetCount;
using truth_v2::CreditOrigin;
using truth_v2::MoneySemantic;
using truth_v2::MoneyValue;
using truth_v2::TruthConfidence;
using truth_v2::TruthErrorClass;
using truth_v2::TruthSource;
using truth_v2::UnknownReason;
using truth_v2::UsedPercent;

inline constexpr std::uint16_t kSchemaVersion = 3;
inline constexpr std::size_t kMaxProviders = 16;
inline constexpr std::size_t kMaxWindowsPerProvider = 16;
inline constexpr std::size_t kMaxCreditPools = 32;
inline constexpr std::size_t kMaxBankedResets = 64;
inline constexpr std::size_t kMaxCanonicalContentBytes = 131072;

enum class MobileProviderAvailabilityV3 : std::uint8_t { Active, NeverFetched, Stale, NeedsReauth, TemporarilyUnavailable };

struct MobileResetValueV3 {
    std::optional<Instant> resetsAt;
    friend bool operator==(const MobileResetValueV3&, const MobileResetValueV3&) = default;
};

// The usage-truth metric records, carried as they are (only the value type
// narrows, e.g. MobileResetValueV3).
template <class T>
using MobileMetricObservationV3 = truth_v2::MetricObservation<T>;
template <class T>
using MobileMetricStateV3 = truth_v2::MetricState<T>;

struct MobileQuotaWindowV3 {
    std::string stableWindowID;  // "<providerKey>:<windowKey>:<seconds|unspecified>"
    MobileWindowKey windowKey;
    std::optional<std::string> scopeModelDisplayName;  // only with "weekly_scoped"
    std::optional<std::uint64_t> durationSeconds;      // never 0
    MobileMetricStateV3<UsedPercent> usedPercent;
    MobileMetricStateV3<MobileResetValueV3> reset;
    friend bool operator==(const MobileQuotaWindowV3&, const MobileQuotaWindowV3&) = default;
};

struct MobileBankedResetV3 {
    std::optional<Instant> expiresAt;
    friend bool operator==(const MobileBankedResetV3&, const MobileBankedResetV3&) = default;
};

struct MobileResetDetailsV3 {
    struct Unavailable {
        UnknownReason reason = UnknownReason::Unknown;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    struct Known {
        std::vector<MobileBankedResetV3> resets;
        friend bool operator==(const Known&, const Known&) = default;
    };
    struct Capped {
        std::vector<MobileBankedResetV3> resets;
        std::uint32_t totalCount = 0;
        friend bool operator==(const Capped&, const Capped&) = default;
    };
    std::variant<Unavailable, Known, Capped> state{Unavailable{}};
    friend bool operator==(const MobileResetDetailsV3&, const MobileResetDetailsV3&) = default;
};

struct MobileCreditPoolV3 {
    CreditOrigin origin = CreditOrigin::Unknown;
    std::optional<Instant> expiresAt;
    MoneyValue balance;  // semantic balance
    friend bool operator==(const MobileCreditPoolV3&, const MobileCreditPoolV3&) = default;
};

struct MobileWalletV3 {
    BankedResetCount bankedResetCount;
    MobileResetDetailsV3 resetDetails;
    std::vector<MobileCreditPoolV3> creditPools;
    Instant refreshedAt{};
    friend bool operator==(const MobileWalletV3&, const MobileWalletV3&) = default;
};

struct MobileCostsV3 {
    std::optional<MoneyValue> spendMtd;            // spend
    std::optional<MoneyValue> extraUsageSpendMtd;  // spend
    std::optional<MoneyValue> extraUsageCap;       // budget
    std::optional<MoneyValue> subscriptionPrice;   // price
    Instant observedAt{};
    friend bool operator==(const MobileCostsV3&, const MobileCostsV3&) = default;
};

struct MobileProviderV3 {
    MobileProviderKey providerKey;
    MobileProviderAvailabilityV3 availability = MobileProviderAvailabilityV3::NeverFetched;
    Instant readAt{};
    std::vector<MobileQuotaWindowV3> windows;
    std::optional<MobileWalletV3> wallet;
    std::optional<MobileCostsV3> costs;
    friend bool operator==(const MobileProviderV3&, const MobileProviderV3&) = default;
};

// Canonical orders of the projection: windows by stableWindowID, providers by
// providerKey, both by UTF-8 bytes.
bool mobile_window_less(const MobileQuotaWindowV3& a, const MobileQuotaWindowV3& b);
bool mobile_provider_less(const MobileProviderV3& a, const MobileProviderV3& b);

// "<providerKey>:<windowKey>:<seconds>" or "...:unspecified".
std::string mobile_stable_window_id(const MobileProviderKey& provider, const MobileWindowKey& window,
                                    std::optional<std::uint64_t> durationSeconds);

// The seven members as read, before the contract check.
struct MobileSnapshotV3Wire {
    std::uint16_t schemaVersion = kSchemaVersion;
    std::string contentID;
    Instant snapshotContentAt{};
    Instant snapshotTransportAt{};
    std::vector<MobileProviderV3> providers;
    ChangeLedgerV1 changeLedger;
    std::optional<MoneyValue> budget;  // semantic budget
};

// ---- projection inputs ----

// Money facts the producer knows beyond usage truth; each slot already has the
// semantic of its slot (spend, budget, price).
struct MobileProviderCostsInputV3 {
    std::optional<MoneyValue> extraUsageSpendMtd;
    std::optional<MoneyValue> extraUsageCap;
    std::optional<MoneyValue> subscriptionPrice;
};

// Which catalogue key one envelope provider has. providerKey is resolved with
// MobileProviderKey::parse, so aliases ("claude-max") are accepted.
struct MobileProviderBindingV3 {
    std::string stableProviderId;
    std::string providerKey;
    std::optional<MobileProviderCostsInputV3> costs;
};

// Costs are withheld unless shareCosts and not hideCosts; the budget unless
// shareCosts and not hideBudget. The flags never reach the output.
struct MobileSnapshotV3PrivacyPolicy {
    std::optional<MoneyValue> budget;
    bool shareCosts = false;
    bool hideCosts = false;
    bool hideBudget = false;
};

class MobileSnapshotV3 {
public:
    // The one way a snapshot is made from usage truth.
    //   envelope  a checked usage-truth v2 envelope (read only)
    //   bindings  exactly one per envelope provider (at most 16)
    //   ledger    built for this envelope (usageTruthContentID == envelope.contentID())
    //   policy    the producer's cost and budget choices
    // Keeps only what the catalogue can express (windows whose label is not a
    // catalogue key are left out), derives availability, applies the policy,
    // sorts windows and providers, runs validate() and stamps contentID.
    // All or nothing: UnsupportedMobileCatalogKey for a provider key outside the
    // catalogue, InvalidMobileContract for every other fault.
    static Expected<MobileSnapshotV3> project(const truth_v2::SnapshotEnvelope& envelope,
                                              const std::vector<MobileProviderBindingV3>& bindings,
                                              ChangeLedgerV1 ledger, MobileSnapshotV3PrivacyPolicy policy);

    // A wire record read from JSON: contract check, then contentID byte for byte.
    static Expected<MobileSnapshotV3> try_from(MobileSnapshotV3Wire wire);

    std::uint16_t schemaVersion() const { return wire_.schemaVersion; }
    const std::string& contentID() const { return wire_.contentID; }
    Instant snapshotContentAt() const { return wire_.snapshotContentAt; }
    Instant snapshotTransportAt() const { return wire_.snapshotTransportAt; }
    const std::vector<MobileProviderV3>& providers() const { return wire_.providers; }
    const ChangeLedgerV1& changeLedger() const { return wire_.changeLedger; }
    const std::optional<MoneyValue>& budget() const { return wire_.budget; }
    const MobileSnapshotV3Wire& wire() const { return wire_; }

    Check validate() const;
    // Content view: schemaVersion, snapshotContentAt, providers, changeLedger,
    // budget (null when absent). contentID and snapshotTransportAt stay out.
    Expected<std::string> canonical_json_bytes() const;
    Expected<std::string> recomputed_content_id() const;
    // All seven members (budget left out when absent).
    Expected<std::string> published_canonical_json_bytes() const;
    Expected<std::string> published_digest() const;
    // Same content and contentID, strictly later transport time.
    Expected<bool> is_transport_heartbeat_from(const MobileSnapshotV3& previous) const;

    friend bool operator==(const MobileSnapshotV3& a, const MobileSnapshotV3& b);

private:
    explicit MobileSnapshotV3(MobileSnapshotV3Wire wire) : wire_(std::move(wire)) {}
    MobileSnapshotV3Wire wire_;
};

// The contract check on a wire record (what MobileSnapshotV3::validate runs).
Check validate_mobile_snapshot(const MobileSnapshotV3Wire& snapshot);

}  // namespace corvane_models::mobile_snapshot_v3
