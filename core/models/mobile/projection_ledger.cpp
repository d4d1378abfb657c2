#include "core/models/mobile/projection_ledger.h"

#include <algorithm>
#include <unordered_set>

namespace corvane_models::mobile_snapshot_v3 {

Expected<std::vector<ChangeLedgerEntryV1>> entries_for_projected_windows(
    const truth_v2::SnapshotEnvelope& envelope, const std::vector<MobileProviderBindingV3>& bindings,
    std::vector<ChangeLedgerEntryV1> entries) {
    // The projection itself says which windows survive: project once with an
    // empty ledger and no money facts.
    auto empty = ChangeLedgerV1::from_entries(envelope.contentID(), {});
    if (!empty) return empty.error();
    auto projected = MobileSnapshotV3::project(envelope, bindings, std::move(empty).value(), {});
    if (!projected) return projected.error();

    std::unordered_set<std::string> windows;
    for (const auto& provider : projected.value().providers())
        for (const auto& window : provider.windows) windows.insert(window.stableWindowID);
    // A window identifier starts with its provider key, so a matching identifier
    // under another provider key is still refused here.
    std::erase_if(entries, [&](const ChangeLedgerEntryV1& e) {
        return !windows.contains(e.stableWindowID) || !e.stableWindowID.starts_with(e.providerKey.text() + ":");
    });
    return entries;
}

Expected<ChangeLedgerV1> ledger_for_projection(const truth_v2::SnapshotEnvelope& envelope,
                                               const std::vector<MobileProviderBindingV3>& bindings,
                                               std::vector<ChangeLedgerEntryV1> entries) {
    auto kept = entries_for_projected_windows(envelope, bindings, std::move(entries));
    if (!kept) return kept.error();
    return ChangeLedgerV1::from_entries(envelope.contentID(), std::move(kept).value());
}

}  // namespace corvane_models::mobile_snapshot_v3
