// The usage truth v2 operations of the bridge: validation, projection,
// transport re-stamp and the build from the legacy desktop state. Every
// refusal is a code inside the result; no text of the core crosses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ffi/ffi_truth_records.h"
#include "core/models/truth/truth_error.h"
#include "core/models/truth/truth_records.h"

namespace corvane_ffi {

inline constexpr std::chrono::seconds kFutureTransportTolerance{300};

UsageTruthV2Validation validate_usage_truth_v2_json(const std::optional<std::string>& rawJson);
UsageTruthV2AppleProjection project_usage_truth_v2_for_apple(const std::optional<std::string>& rawJson);
UsageTruthV2TransportResult advance_usage_truth_v2_transport(std::string_view rawJson,
                                                             std::string_view snapshotTransportAtIso);
UsageTruthV2BuildResult build_usage_truth_v2_from_legacy_state_json(std::string_view legacyStateJson,
                                                                    std::string_view snapshotContentAtIso,
                                                                    std::string_view snapshotTransportAtIso);

// The check every operation on an untrusted envelope text runs first.
corvane_models::truth_v2::Expected<corvane_models::truth_v2::SnapshotEnvelope, UsageTruthV2ValidationErrorCode>
trusted_usage_truth_v2(std::string_view rawJson);

}  // namespace corvane_ffi
