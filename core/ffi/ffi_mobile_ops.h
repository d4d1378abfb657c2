// The mobile snapshot v3 operations of the bridge: the three build forms, the
// typed projection of a v3 document and the back-fill of a committed
// carrier's v3 sidecar. Every refusal is a code inside the result.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ffi/ffi_mobile_records.h"
#include "core/models/mobile/mobile_snapshot.h"

namespace corvane_ffi {

// Handed to the carrier back-fill as the producer's desktop version.
inline constexpr const char* kBackfillProducerVersion = "0.1.0";

MobileSnapshotV3BuildResult build_mobile_snapshot_v3_from_usage_truth_v2(
    std::string_view rawUsageTruthV2, const std::vector<MobileProviderBindingV3Input>& bindings, bool shareCosts,
    bool hideCosts, bool hideBudget);
MobileSnapshotV3BuildResult build_mobile_snapshot_v3_from_usage_truth_v2_with_change_ledger(
    std::string_view rawUsageTruthV2, const std::vector<MobileProviderBindingV3Input>& bindings,
    const std::vector<MobileChangeLedgerEntryV1Input>& ledgerEntries, bool shareCosts, bool hideCosts,
    bool hideBudget);
MobileSnapshotV3BuildResult build_mobile_snapshot_v3_from_usage_truth_v2_with_policy(
    std::string_view rawUsageTruthV2, const std::vector<MobileProviderBindingV3Input>& bindings,
    const std::vector<MobileChangeLedgerEntryV1Input>& ledgerEntries, const MobileSnapshotV3PrivacyInput& privacy);
MobileSnapshotV3AppleProjection project_mobile_snapshot_v3_for_apple(const std::optional<std::string>& rawJson);
MobileCarrierBackfillResult backfill_carrier_mobile_snapshot_v3(std::string_view rawJson);

MobileSnapshotV3AppleSnapshot project_mobile_snapshot_v3(const corvane_models::mobile_snapshot_v3::MobileSnapshotV3& s);

}  // namespace corvane_ffi
