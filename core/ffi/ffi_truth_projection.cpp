/*
 * Copies a parsed envelope into the bridge records from the top down: the snapshot, its providers,
 * then each provider's status, windows, wallet and money records. Each local helper converts one
 * level, and the header's templates handle the states that several metrics share. Lists keep the
 * model's order and nothing is filtered or validated here, so callers must pass an envelope that
 * has already been checked.
 */
#include "core/ffi/ffi_truth_projection.h"

namespace corvane_ffi {

namespace m = corvane_models::truth_v2;

namespace {

// Handed to bridge_metric_state, which applies it to current, stale and last known values alike.
UsageTruthV2AppleResetValue truth_reset_value(const m::ResetValue& v) {
    return {optional_bridge_instant(v.resetsAt), v.resetInstanceId};
}

// Handed to bridge_reset_details, which uses it for both the Known and the Capped list.
std::vector<UsageTruthV2AppleBankedReset> truth_resets(const std::vector<m::BankedReset>& in) {
    std::vector<UsageTruthV2AppleBankedReset> out;
    out.reserve(in.size());
    for (const auto& r : in) out.push_back({r.stableResetId, optional_bridge_instant(r.expiresAt)});
    return out;
}

UsageTruthV2AppleWallet wallet(const m::QuotaWallet& w) {
    UsageTruthV2AppleWallet out;
    out.bankedResetCount = bridge_banked_reset_count(w.bankedResetCount());
    out.resetDetails = bridge_reset_details<UsageTruthV2AppleResetDetails>(w.resetDetails(), truth_resets);
    for (const auto& p : w.creditPools())
        out.creditPools.push_back({p.stablePoolId(), bridge_enum<UsageTruthV2AppleCreditOrigin>(p.origin()),
                                   optional_bridge_instant(p.expiresAt()), bridge_money(p.balance())});
    out.refreshedAtIso = format_bridge_instant(w.refreshedAt());
    return out;
}

// A Partial status stays Partial even when its error list is empty.
UsageTruthV2AppleProviderStatus status(const m::ProviderTruthStatus& s) {
    using S = UsageTruthV2AppleProviderStatus;
    if (std::holds_alternative<m::ProviderTruthStatus::Complete>(s.state)) return S::Complete{};
    if (const auto* p = std::get_if<m::ProviderTruthStatus::Partial>(&s.state)) {
        S::Partial out;
        for (auto e : p->errors) out.errors.push_back(bridge_enum<UsageTruthV2AppleErrorClass>(e));
        return out;
    }
    // Whatever is neither Complete nor Partial is taken to be Error; std::get would throw if the
    // model gained a further alternative.
    return S::Error{
        bridge_enum<UsageTruthV2AppleErrorClass>(std::get<m::ProviderTruthStatus::Error>(s.state).errorClass)};
}

UsageTruthV2AppleProvider provider(const m::ProviderTruth& p) {
    UsageTruthV2AppleProvider out;
    out.stableProviderId = p.stableProviderId();
    out.providerReadAtIso = format_bridge_instant(p.providerReadAt());
    out.status = status(p.status());
    // The braces fill the record by position. Its first four fields are all strings, so swapping
    // two of them compiles and silently mislabels the window.
    for (const auto& w : p.quotaWindows())
        out.quotaWindows.push_back({w.stableWindowID, w.providerWindowKey, w.kind, w.scope,
                                    bridge_enum<UsageTruthV2AppleQuotaPeriod>(w.period), w.durationSeconds,
                                    bridge_used_percent(w.usedPercent),
                                    bridge_metric_state<UsageTruthV2AppleResetState>(w.reset, truth_reset_value)});
    // A provider without a wallet leaves the field empty, which differs from a wallet that has no
    // credit pools.
    if (p.wallet()) out.wallet = wallet(*p.wallet());
    for (const auto& r : p.spendRecords())
        out.spendRecords.push_back({r.stableRecordId(), r.providerId(), bridge_money(r.amount()),
                                    format_bridge_instant(r.observedAt())});
    for (const auto& r : p.creditBalanceRecords())
        out.creditBalanceRecords.push_back({r.stableRecordId(), r.providerId(), r.stablePoolId(),
                                            bridge_money(r.balance()), format_bridge_instant(r.observedAt())});
    return out;
}

}  // namespace

UsageTruthV2AppleSnapshot project_usage_truth_v2(const m::SnapshotEnvelope& envelope) {
    UsageTruthV2AppleSnapshot out;
    // Replaces the record's default with the version the envelope itself states.
    out.schemaVersion = envelope.schemaVersion();
    out.contentId = envelope.contentID();
    out.snapshotContentAtIso = format_bridge_instant(envelope.snapshotContentAt());
    out.snapshotTransportAtIso = format_bridge_instant(envelope.snapshotTransportAt());
    out.providers.reserve(envelope.providers().size());
    for (const auto& p : envelope.providers()) out.providers.push_back(provider(p));
    return out;
}

}  // namespace corvane_ffi
