#pragma once
// The committed provider state as one relay publication sends it: read from
// state.json (never from the store, never written back), its usage-truth
// sidecar re-stamped with the publication's transport time by the core.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/store/PersistedState.h"

namespace corvane::relay {

// The core's two carrier calls; the bindings unless a test replaces them.
struct CarrierCoreCalls {
    std::function<UsageTruthV2TransportResult(const std::string& rawJson, const std::string& transportAtIso)>
        advanceUsageTruth;
    std::function<MobileCarrierBackfillResult(const std::string& rawJson)> backfillMobileSnapshot;

    static CarrierCoreCalls bindings();
};

struct CloudSnapshotCommittedCarrier {
    struct Preparation {
        std::optional<CorvanePersistedState> state;  // none: rejected
        std::optional<std::string> usageTruthContentId;
        bool prepared() const { return state.has_value(); }
    };

    // Reads files and calls the core; writes nothing.
    static Preparation prepare(const std::filesystem::path& stateURL, std::chrono::system_clock::time_point transportAt,
                               const CarrierCoreCalls& core);
};

}  // namespace corvane::relay
