// The typed projection of a trusted usage truth v2 envelope: a one-to-one
// copy of the model, instants rendered in the bridge's +00:00 form. Its steps
// for money, metric states and wallets serve the mobile v3 projection too,
// whose model reuses those shapes.
#pragma once

#include <optional>
#include <type_traits>
#include <variant>

#include "core/ffi/ffi_model_steps.h"
#include "core/ffi/ffi_truth_records.h"
#include "core/models/truth/truth_records.h"

namespace corvane_ffi {

inline UsageTruthV2AppleMoneyValue bridge_money(const corvane_models::truth_v2::MoneyValue& v) {
    return {v.amountMinor(), v.currency(), bridge_enum<UsageTruthV2AppleMoneyPeriod>(v.period()),
            bridge_enum<UsageTruthV2AppleMoneySemantic>(v.semantic())};
}

inline std::optional<UsageTruthV2AppleMoneyValue> bridge_money(
    const std::optional<corvane_models::truth_v2::MoneyValue>& v) {
    if (!v) return std::nullopt;
    return bridge_money(*v);
}

// A model metric state (Known, Unknown, Stale, Error) into the bridge's state
// S. `value` turns the model's value into the first field of a bridge
// variant; the provenance beside it is the same for every metric.
template <class S, class ModelState, class ValueFn>
S bridge_metric_state(const ModelState& s, ValueFn value) {
    using Observation = typename decltype(S::Error::lastKnown)::value_type;
    return std::visit(
        [&](const auto& alt) -> S {
            using A = std::decay_t<decltype(alt)>;
            if constexpr (std::is_same_v<A, typename ModelState::Known>) {
                return typename S::Known{value(alt.value), bridge_enum<UsageTruthV2AppleTruthSource>(alt.source),
                                         bridge_enum<UsageTruthV2AppleConfidence>(alt.confidence),
                                         format_bridge_instant(alt.providerReadAt)};
            } else if constexpr (std::is_same_v<A, typename ModelState::Unknown>) {
                return typename S::Unknown{bridge_enum<UsageTruthV2AppleUnknownReason>(alt.reason)};
            } else if constexpr (std::is_same_v<A, typename ModelState::Stale>) {
                return typename S::Stale{value(alt.lastKnown), bridge_enum<UsageTruthV2AppleTruthSource>(alt.source),
                                         bridge_enum<UsageTruthV2AppleConfidence>(alt.confidence),
                                         format_bridge_instant(alt.providerReadAt)};
            } else {
                std::optional<Observation> last;
                if (alt.lastKnown)
                    last = Observation{value(alt.lastKnown->value),
                                       bridge_enum<UsageTruthV2AppleTruthSource>(alt.lastKnown->source),
                                       bridge_enum<UsageTruthV2AppleConfidence>(alt.lastKnown->confidence),
                                       format_bridge_instant(alt.lastKnown->providerReadAt)};
                return typename S::Error{last, bridge_enum<UsageTruthV2AppleErrorClass>(alt.errorClass)};
            }
        },
        s.state);
}

inline UsageTruthV2AppleUsedPercentState bridge_used_percent(const auto& modelState) {
    return bridge_metric_state<UsageTruthV2AppleUsedPercentState>(
        modelState, [](const corvane_models::truth_v2::UsedPercent& v) { return v.basisPoints(); });
}

inline UsageTruthV2AppleBankedResetCount bridge_banked_reset_count(
    const corvane_models::truth_v2::BankedResetCount& c) {
    namespace m = corvane_models::truth_v2;
    if (const auto* u = std::get_if<m::BankedResetCount::Unknown>(&c.state))
        return UsageTruthV2AppleBankedResetCount::Unknown{bridge_enum<UsageTruthV2AppleUnknownReason>(u->reason)};
    return UsageTruthV2AppleBankedResetCount::Observed{std::get<m::BankedResetCount::Observed>(c.state).count};
}

// Unavailable, Known or Capped reset details into the bridge's form S;
// `resets` turns the model's list of banked resets into the bridge's.
template <class S, class ModelDetails, class ResetsFn>
S bridge_reset_details(const ModelDetails& d, ResetsFn resets) {
    if (const auto* u = std::get_if<typename ModelDetails::Unavailable>(&d.state))
        return typename S::Unavailable{bridge_enum<UsageTruthV2AppleUnknownReason>(u->reason)};
    if (const auto* k = std::get_if<typename ModelDetails::Known>(&d.state))
        return typename S::Known{resets(k->resets)};
    const auto& c = std::get<typename ModelDetails::Capped>(d.state);
    return typename S::Capped{resets(c.resets), c.totalCount};
}

UsageTruthV2AppleSnapshot project_usage_truth_v2(const corvane_models::truth_v2::SnapshotEnvelope& envelope);

}  // namespace corvane_ffi
