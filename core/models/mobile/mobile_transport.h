#pragma once
// Re-stamping the transport time of a raw mobile snapshot v3 document before it
// goes out again. Only snapshotTransportAt may move, and only forward: the
// document is admitted through the full v3 check before and after the edit, and
// the two admitted records must agree on everything but the transport time.
//
// Failures are bare codes (the usage-truth transport codes); no message or
// document content travels with them, and the caller keeps its document.
#include <string>
#include <string_view>

#include "core/models/json/json_dates.h"
#include "core/models/truth/truth_error.h"
#include "core/models/truth/truth_json.h"

namespace corvane_models::mobile_snapshot_v3_transport {

using Instant = corvane_json::Instant;
using truth_v2::RawTransportAdvanceError;

struct RawMobileSnapshotV3TransportAdvance {
    std::string rawJson;        // compact, members in ascending key order
    std::string contentId;      // unchanged from the input
    Instant snapshotTransportAt{};
    std::string into_raw_json() && { return std::move(rawJson); }
};

// Stored and new transport times may lie at most this far after now.
inline constexpr std::chrono::seconds kFutureAllowance{300};

// Pure: the caller supplies now (the LAN daemon passes the delivery time as
// both newTransportAt and now).
truth_v2::Expected<RawMobileSnapshotV3TransportAdvance, RawTransportAdvanceError>
advance_mobile_snapshot_v3_raw_transport(std::string_view rawJson, Instant newTransportAt, Instant now);

}  // namespace corvane_models::mobile_snapshot_v3_transport
