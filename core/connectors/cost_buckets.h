// Pieces the organisation cost connectors share: the currency gate and the
// drift walk over a page of daily buckets ("data[i].results[j]").
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/connectors/schema_drift.h"

namespace corvane_connectors {

// "USD" in any letter case; nothing else, no padding.
bool is_usd(std::string_view currency);

// Checks of one cost line object, given the line's label ("data[0].results[1]").
using CostLineDriftCheck = std::function<void(const Json& line, const std::string& lineLabel, DriftNotes& notes)>;

// For every bucket object in "data": the kinds of the two time members
// (timeKind) and of "results", then checkLine on every result object.
// The top level itself is left to the caller.
void check_cost_buckets_drift(const Json& tree, std::string_view startMember, std::string_view endMember,
                              JsonKind timeKind, const CostLineDriftCheck& checkLine, DriftNotes& notes);

}  // namespace corvane_connectors
