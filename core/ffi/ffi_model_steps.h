// Steps every bridge conversion of core models takes: the models count their
// enumerations from 0, the bridge from 1, in the same order; instants come in
// as wire dates and leave in the bridge's "+00:00" form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ffi/ffi_connector_records.h"
#include "core/models/json/json_dates.h"

namespace corvane_ffi {

template <class Bridge, class Model>
Bridge bridge_enum(Model v) {
    return static_cast<Bridge>(static_cast<std::int32_t>(v) + 1);
}

template <class Model, class Bridge>
Model model_enum(Bridge v) {
    return static_cast<Model>(static_cast<std::int32_t>(v) - 1);
}

// Any wire date the core reads; nothing when the text is not one.
inline std::optional<BridgeInstant> parse_bridge_instant(std::string_view text) {
    auto parsed = corvane_json::parse_wire_date(text);
    if (!parsed) return std::nullopt;
    return *parsed;
}

}  // namespace corvane_ffi
