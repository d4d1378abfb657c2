#pragma once
// The committed carrier: the desktop state with its usage-truth v2 sidecar
// ("usageTruthV2"), its mobile snapshot v3 sidecar ("mobileSnapshotV3") and, in
// a v3-only carrier, its "wireContract". Both delivery lanes complete a stored
// carrier through the one back-fill here, so they never publish sidecars that
// disagree. Narrowings and refusals are one-byte codes only: no provider
// identity and no error text leaves through them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/hostsync/model.h"
#include "core/hostsync/truth_v2_adapter.h"

namespace corvane_hostsync::carrier {

using json = nlohmann::json;
using truth_v2_adapter::TruthClocks;

enum class CarrierNarrowing : std::uint8_t {
    NoProjectableUsageTruth = 0,
    UnrepresentableMobileIdentity = 1,
    UnrepresentableProviderMoney = 2,
    UnrepresentableMobileSnapshot = 3,
};

enum class BackfillRefusal : std::uint8_t {
    NoCommittedTruthClock = 0,
    UnreadableCarrier = 1,
    CarrierUnavailable = 2,
    TruthEnvelopeDrifted = 3,
    NoProjectableMobileSnapshot = 4,
};

struct CarrierError {
    enum class Kind : std::uint8_t { UsageTruthProjection, Serialization, V3SidecarUnavailable, ProducerBelowV3Minimum };
    Kind kind = Kind::Serialization;
    // Set for UsageTruthProjection; its text is not part of display().
    std::optional<truth_v2_adapter::UsageTruthV2ProjectionError> projection;
    const char* display() const;
};

struct CommittedCarrier {
    model::PersistedState state;
    std::vector<CarrierNarrowing> narrowing;  // ascending, each once
    std::optional<std::string> usage_truth_content_id;
    std::optional<std::string> mobile_snapshot_content_id;

    model::PersistedState into_state() && { return std::move(state); }
    // Compact text of the state in declaration order.
    corvane_models::truth_v2::Expected<std::string, CarrierError> relay_payload_bytes() const;
};

// The state as a value tree (keys sorted).
corvane_models::truth_v2::Expected<json, CarrierError> carrier_json(const CommittedCarrier& carrier);

// producerDesktopVersion is consulted only with v3Only.
corvane_models::truth_v2::Expected<CommittedCarrier, CarrierError> build_committed_carrier(
    const model::PersistedState& state, const TruthClocks& clocks, bool v3Only, std::string producerDesktopVersion);

struct BackfillOutcome {
    json carrier;  // the input, with "mobileSnapshotV3" when one was back-filled
    std::vector<CarrierNarrowing> narrowing;
    std::optional<BackfillRefusal> refusal;  // absent when carrier carries a sidecar
};

// Never fails: every problem is a refusal, and a refusal hands the input back unchanged.
BackfillOutcome backfill_committed_mobile_snapshot_v3(json carrier, std::string producerDesktopVersion);

// An object whose "mobileSnapshotV3" member is present and not null.
bool carries_mobile_snapshot_v3(const json& carrier);

// Member-wise JSON equality with number kinds kept apart (5000 is not 5000.0; NaN never equal).
bool same_json_value(const json& a, const json& b);

}  // namespace corvane_hostsync::carrier
