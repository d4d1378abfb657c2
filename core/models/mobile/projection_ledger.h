#pragma once
// Building a change ledger that the projection will accept.
//
// MobileSnapshotV3::project fails whole when its ledger names a window it
// leaves out (a provider label outside the catalogue). Producers that keep
// their own change entries (host sync, the bridge) build the ledger from the
// entries this keeps, so a dropped window costs its ledger entries, never the
// snapshot.
#include <vector>

#include "core/models/mobile/mobile_snapshot.h"

namespace corvane_models::mobile_snapshot_v3 {

// The entries whose providerKey and stableWindowID name a window the
// projection of (envelope, bindings) keeps, in their given order. Fails with
// the projection's own error when the envelope and bindings cannot be
// projected at all.
Expected<std::vector<ChangeLedgerEntryV1>> entries_for_projected_windows(
    const truth_v2::SnapshotEnvelope& envelope, const std::vector<MobileProviderBindingV3>& bindings,
    std::vector<ChangeLedgerEntryV1> entries);

// entries_for_projected_windows, then ChangeLedgerV1::from_entries bound to the
// envelope's contentID.
Expected<ChangeLedgerV1> ledger_for_projection(const truth_v2::SnapshotEnvelope& envelope,
                                               const std::vector<MobileProviderBindingV3>& bindings,
                                               std::vector<ChangeLedgerEntryV1> entries);

}  // namespace corvane_models::mobile_snapshot_v3
