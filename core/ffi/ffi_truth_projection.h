// The typed projection of a trusted usage truth v2 envelope: a one-to-one
// copy of the model, instants rendered in the bridge's +00:00 form.
#pragma once

#include "core/ffi/ffi_truth_records.h"
#include "core/models/truth/truth_records.h"

namespace corvane_ffi {

UsageTruthV2AppleSnapshot project_usage_truth_v2(const corvane_models::truth_v2::SnapshotEnvelope& envelope);

}  // namespace corvane_ffi
