#include "core/ffi/ffi_truth_projection.h"

#include "core/ffi/ffi_connector_records.h"

namespace corvane_ffi {

namespace m = corvane_models::truth_v2;

namespace {

// The model's enumerations count from 0 in the same order as the bridge's.
template <class To, class From>
To index_of(From v) {
    return static_cast<To>(static_cast<std::int32_t>(v) + 1);
}

std::optional<std::string> iso(const std::optional<m::Instant>& t) {
    if (!t) return std::nullopt;
    return format_bridge_instant(*t);
}

UsageTruthV2AppleMoneyValue money(const m::MoneyValue& v) {
    return {v.amountMinor(), v.currency(), index_of<UsageTruthV2AppleMoneyPeriod>(v.period()),
            index_of<UsageTruthV2AppleMoneySemantic>(v.semantic())};
}

UsageTruthV2AppleResetValue reset_value(const m::ResetValue& v) { return {iso(v.resetsAt), v.resetInstanceId}; }

UsageTruthV2AppleUsedPercentState used_percent(const m::MetricState<m::UsedPercent>& s) {
    using S = UsageTruthV2AppleUsedPercentState;
    struct Visitor {
        S operator()(const m::MetricState<m::UsedPercent>::Known& k) const {
            return S::Known{k.value.basisPoints(), index_of<UsageTruthV2AppleTruthSource>(k.source),
                            index_of<UsageTruthV2AppleConfidence>(k.confidence), format_bridge_instant(k.providerReadAt)};
        }
        S operator()(const m::MetricState<m::UsedPercent>::Unknown& u) const {
            return S::Unknown{index_of<UsageTruthV2AppleUnknownReason>(u.reason)};
        }
        S operator()(const m::MetricState<m::UsedPercent>::Stale& st) const {
            return S::Stale{st.lastKnown.basisPoints(), index_of<UsageTruthV2AppleTruthSource>(st.source),
                            index_of<UsageTruthV2AppleConfidence>(st.confidence),
                            format_bridge_instant(st.providerReadAt)};
        }
        S operator()(const m::MetricState<m::UsedPercent>::Error& e) const {
            std::optional<UsageTruthV2AppleUsedPercentObservation> last;
            if (e.lastKnown)
                last = UsageTruthV2AppleUsedPercentObservation{
                    e.lastKnown->value.basisPoints(), index_of<UsageTruthV2AppleTruthSource>(e.lastKnown->source),
                    index_of<UsageTruthV2AppleConfidence>(e.lastKnown->confidence),
                    format_bridge_instant(e.lastKnown->providerReadAt)};
            return S::Error{last, index_of<UsageTruthV2AppleErrorClass>(e.errorClass)};
        }
    };
    return std::visit(Visitor{}, s.state);
}

UsageTruthV2AppleResetState reset_state(const m::MetricState<m::ResetValue>& s) {
    using S = UsageTruthV2AppleResetState;
    struct Visitor {
        S operator()(const m::MetricState<m::ResetValue>::Known& k) const {
            return S::Known{reset_value(k.value), index_of<UsageTruthV2AppleTruthSource>(k.source),
                            index_of<UsageTruthV2AppleConfidence>(k.confidence), format_bridge_instant(k.providerReadAt)};
        }
        S operator()(const m::MetricState<m::ResetValue>::Unknown& u) const {
            return S::Unknown{index_of<UsageTruthV2AppleUnknownReason>(u.reason)};
        }
        S operator()(const m::MetricState<m::ResetValue>::Stale& st) const {
            return S::Stale{reset_value(st.lastKnown), index_of<UsageTruthV2AppleTruthSource>(st.source),
                            index_of<UsageTruthV2AppleConfidence>(st.confidence),
                            format_bridge_instant(st.providerReadAt)};
        }
        S operator()(const m::MetricState<m::ResetValue>::Error& e) const {
            std::optional<UsageTruthV2AppleResetObservation> last;
            if (e.lastKnown)
                last = UsageTruthV2AppleResetObservation{
                    reset_value(e.lastKnown->value), index_of<UsageTruthV2AppleTruthSource>(e.lastKnown->source),
                    index_of<UsageTruthV2AppleConfidence>(e.lastKnown->confidence),
                    format_bridge_instant(e.lastKnown->providerReadAt)};
            return S::Error{last, index_of<UsageTruthV2AppleErrorClass>(e.errorClass)};
        }
    };
    return std::visit(Visitor{}, s.state);
}

std::vector<UsageTruthV2AppleBankedReset> resets(const std::vector<m::BankedReset>& in) {
    std::vector<UsageTruthV2AppleBankedReset> out;
    out.reserve(in.size());
    for (const auto& r : in) out.push_back({r.stableResetId, iso(r.expiresAt)});
    return out;
}

UsageTruthV2AppleWallet wallet(const m::QuotaWallet& w) {
    UsageTruthV2AppleWallet out;
    if (const auto* u = std::get_if<m::BankedResetCount::Unknown>(&w.bankedResetCount().state))
        out.bankedResetCount = UsageTruthV2AppleBankedResetCount::Unknown{index_of<UsageTruthV2AppleUnknownReason>(u->reason)};
    else
        out.bankedResetCount =
            UsageTruthV2AppleBankedResetCount::Observed{std::get<m::BankedResetCount::Observed>(w.bankedResetCount().state).count};
    const auto& d = w.resetDetails().state;
    if (const auto* u = std::get_if<m::ResetDetails::Unavailable>(&d))
        out.resetDetails = UsageTruthV2AppleResetDetails::Unavailable{index_of<UsageTruthV2AppleUnknownReason>(u->reason)};
    else if (const auto* k = std::get_if<m::ResetDetails::Known>(&d))
        out.resetDetails = UsageTruthV2AppleResetDetails::Known{resets(k->resets)};
    else {
        const auto& c = std::get<m::ResetDetails::Capped>(d);
        out.resetDetails = UsageTruthV2AppleResetDetails::Capped{resets(c.resets), c.totalCount};
    }
    for (const auto& p : w.creditPools())
        out.creditPools.push_back({p.stablePoolId(), index_of<UsageTruthV2AppleCreditOrigin>(p.origin()),
                                   iso(p.expiresAt()), money(p.balance())});
    out.refreshedAtIso = format_bridge_instant(w.refreshedAt());
    return out;
}

UsageTruthV2AppleProviderStatus status(const m::ProviderTruthStatus& s) {
    using S = UsageTruthV2AppleProviderStatus;
    if (std::holds_alternative<m::ProviderTruthStatus::Complete>(s.state)) return S::Complete{};
    if (const auto* p = std::get_if<m::ProviderTruthStatus::Partial>(&s.state)) {
        S::Partial out;
        for (auto e : p->errors) out.errors.push_back(index_of<UsageTruthV2AppleErrorClass>(e));
        return out;
    }
    return S::Error{index_of<UsageTruthV2AppleErrorClass>(std::get<m::ProviderTruthStatus::Error>(s.state).errorClass)};
}

UsageTruthV2AppleProvider provider(const m::ProviderTruth& p) {
    UsageTruthV2AppleProvider out;
    out.stableProviderId = p.stableProviderId();
    out.providerReadAtIso = format_bridge_instant(p.providerReadAt());
    out.status = status(p.status());
    for (const auto& w : p.quotaWindows())
        out.quotaWindows.push_back({w.stableWindowID, w.providerWindowKey, w.kind, w.scope,
                                    index_of<UsageTruthV2AppleQuotaPeriod>(w.period), w.durationSeconds,
                                    used_percent(w.usedPercent), reset_state(w.reset)});
    if (p.wallet()) out.wallet = wallet(*p.wallet());
    for (const auto& r : p.spendRecords())
        out.spendRecords.push_back({r.stableRecordId(), r.providerId(), money(r.amount()),
                                    format_bridge_instant(r.observedAt())});
    for (const auto& r : p.creditBalanceRecords())
        out.creditBalanceRecords.push_back({r.stableRecordId(), r.providerId(), r.stablePoolId(), money(r.balance()),
                                            format_bridge_instant(r.observedAt())});
    return out;
}

}  // namespace

UsageTruthV2AppleSnapshot project_usage_truth_v2(const m::SnapshotEnvelope& envelope) {
    UsageTruthV2AppleSnapshot out;
    out.schemaVersion = envelope.schemaVersion();
    out.contentId = envelope.contentID();
    out.snapshotContentAtIso = format_bridge_instant(envelope.snapshotContentAt());
    out.snapshotTransportAtIso = format_bridge_instant(envelope.snapshotTransportAt());
    out.providers.reserve(envelope.providers().size());
    for (const auto& p : envelope.providers()) out.providers.push_back(provider(p));
    return out;
}

}  // namespace corvane_ffi
