#pragma once
// Pieces of the usage-truth JSON form that the mobile snapshot form repeats:
// reading glue and the writers of the value shapes both documents carry
// (money, used percent, banked-reset count, metric states, reset details).
// Writers are templates over the tree type J (json or ordered_json) so each
// document keeps its own key order. For the JSON files of core/models only.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_error.h"
#include "core/models/truth/truth_records.h"

namespace corvane_models::truth_v2::json_parts {

// ---- reading ----

template <std::size_t N>
std::span<const std::string_view> names(const std::array<std::string_view, N>& texts) {
    return std::span<const std::string_view>(texts.data(), texts.size());
}

// A record conversion inside a read: its error text travels unchanged.
template <class T>
T take(Expected<T> converted) {
    if (!converted) throw corvane_json::ReadError::conversion(converted.error().message());
    return std::move(converted).value();
}

// ---- writing ----

template <class J>
J date_value(Instant t) {
    return J(corvane_json::format_rfc3339(t));
}

template <class J>
J optional_date(const std::optional<Instant>& t) {
    return t ? date_value<J>(*t) : J(nullptr);
}

template <class J>
J text_value(std::string_view text) {
    return J(std::string(text));
}

template <class J>
J money_json(const MoneyValue& m) {
    J o = J::object();
    o["amountMinor"] = m.amountMinor();
    o["currency"] = m.currency();
    o["period"] = text_value<J>(text_of(m.period()));
    o["semantic"] = text_value<J>(text_of(m.semantic()));
    return o;
}

template <class J>
J used_percent_json(const UsedPercent& u) {
    J o = J::object();
    o["basisPoints"] = u.basisPoints();
    return o;
}

template <class J>
J banked_reset_count_json(const BankedResetCount& c) {
    J o = J::object();
    if (const auto* u = std::get_if<BankedResetCount::Unknown>(&c.state)) {
        o["state"] = "unknown";
        o["reason"] = text_value<J>(text_of(u->reason));
    } else {
        o["state"] = "observed";
        o["count"] = std::get<BankedResetCount::Observed>(c.state).count;
    }
    return o;
}

// writeValue(const T&) -> J writes the measured value (its shape differs per document).
template <class J, class T, class WriteValue>
J metric_state_json(const MetricState<T>& m, WriteValue&& writeValue) {
    using S = MetricState<T>;
    J o = J::object();
    std::visit(
        [&](const auto& s) {
            using V = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<V, typename S::Known>) {
                o["state"] = "known";
                o["value"] = writeValue(s.value);
                o["source"] = text_value<J>(text_of(s.source));
                o["confidence"] = text_value<J>(text_of(s.confidence));
                o["providerReadAt"] = date_value<J>(s.providerReadAt);
            } else if constexpr (std::is_same_v<V, typename S::Unknown>) {
                o["state"] = "unknown";
                o["reason"] = text_value<J>(text_of(s.reason));
            } else if constexpr (std::is_same_v<V, typename S::Stale>) {
                o["state"] = "stale";
                o["lastKnown"] = writeValue(s.lastKnown);
                o["source"] = text_value<J>(text_of(s.source));
                o["confidence"] = text_value<J>(text_of(s.confidence));
                o["providerReadAt"] = date_value<J>(s.providerReadAt);
            } else {
                o["state"] = "error";
                if (s.lastKnown) {
                    J obs = J::object();
                    obs["value"] = writeValue(s.lastKnown->value);
                    obs["source"] = text_value<J>(text_of(s.lastKnown->source));
                    obs["confidence"] = text_value<J>(text_of(s.lastKnown->confidence));
                    obs["providerReadAt"] = date_value<J>(s.lastKnown->providerReadAt);
                    o["lastKnown"] = std::move(obs);
                }
                o["errorClass"] = text_value<J>(text_of(s.errorClass));
            }
        },
        m.state);
    return o;
}

template <class J, class R, class WriteReset>
J resets_json(const std::vector<R>& resets, WriteReset&& writeReset) {
    J a = J::array();
    for (const auto& r : resets) a.push_back(writeReset(r));
    return a;
}

// D: ResetDetails or the mobile one (same three variants, a different banked-reset record).
template <class J, class D, class WriteReset>
J reset_details_json(const D& d, WriteReset&& writeReset) {
    J o = J::object();
    if (const auto* u = std::get_if<typename D::Unavailable>(&d.state)) {
        o["state"] = "unavailable";
        o["reason"] = text_value<J>(text_of(u->reason));
    } else if (const auto* k = std::get_if<typename D::Known>(&d.state)) {
        o["state"] = "known";
        o["resets"] = resets_json<J>(k->resets, writeReset);
    } else {
        const auto& c = std::get<typename D::Capped>(d.state);
        o["state"] = "capped";
        o["resets"] = resets_json<J>(c.resets, writeReset);
        o["totalCount"] = c.totalCount;
    }
    return o;
}

}  // namespace corvane_models::truth_v2::json_parts
