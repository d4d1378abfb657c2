/*
 * Moves a raw JSON snapshot to a later transport time without touching its content. The text is
 * parsed once and admitted as a full snapshot, the clocks are compared, one member of the tree is
 * replaced, and the tree is admitted again before it is written out. Errors are returned as
 * values, and the input text is never modified.
 */
#include "core/models/mobile/mobile_transport.h"

#include "core/models/json/json_parse.h"
#include "core/models/json/json_writers.h"
#include "core/models/mobile/mobile_json.h"

namespace corvane_models::mobile_snapshot_v3_transport {

namespace mv = corvane_models::mobile_snapshot_v3;
using Error = RawTransportAdvanceError;

namespace {

truth_v2::Expected<mv::MobileSnapshotV3, Error> admit(const nlohmann::json& tree) {
    const auto version = tree.is_object() ? tree.find("schemaVersion") : tree.end();
    // A missing or non-numeric version is a contract error; a number other than the unsigned
    // integer 3 is an unsupported schema.
    if (!tree.is_object() || version == tree.end() || !version->is_number()) return Error::InvalidContract;
    // 3.0 is a float, so it is not the integer 3.
    if (!version->is_number_unsigned() || version->get<std::uint64_t>() != mv::kSchemaVersion)
        return Error::UnsupportedSchema;
    auto wire = corvane_json::read_document([&] { return mv::read_mobile_snapshot_v3_wire(tree); });
    if (!wire) return Error::InvalidContract;
    auto snapshot = mv::MobileSnapshotV3::try_from(std::move(wire).value());
    if (!snapshot) return Error::InvalidContract;
    return std::move(snapshot).value();
}

}  // namespace

truth_v2::Expected<RawMobileSnapshotV3TransportAdvance, RawTransportAdvanceError>
advance_mobile_snapshot_v3_raw_transport(std::string_view rawJson, Instant newTransportAt, Instant now) {
    auto tree = corvane_json::parse_json_tree(rawJson);
    if (!tree) return Error::MalformedJson;

    auto first = admit(*tree);
    if (!first) return first.error();
    const mv::MobileSnapshotV3& before = first.value();

    const Instant content = before.snapshotContentAt();
    const Instant stored = before.snapshotTransportAt();
    if (stored < content || newTransportAt < content) return Error::InvalidClockOrder;
    // Tested first because now + kFutureAllowance would overflow for a time this close to the
    // maximum.
    if (now > Instant::max() - kFutureAllowance) return Error::FutureTransport;
    const Instant limit = now + kFutureAllowance;
    if (stored > limit || newTransportAt > limit) return Error::FutureTransport;
    // Equal times are refused too, so repeating a call with the same time on its own output fails.
    if (newTransportAt <= stored) return Error::NonMonotonicTransport;
    if (!tree->is_object()) return Error::InvalidContract;

    (*tree)["snapshotTransportAt"] = corvane_json::format_rfc3339(newTransportAt);

    // The edited tree passes the same admission, including the contentID comparison, so the result
    // is known to be readable as a snapshot.
    auto second = admit(*tree);
    if (!second) return second.error();
    const mv::MobileSnapshotV3& after = second.value();
    if (after.contentID() != before.contentID() || after.snapshotContentAt() != content ||
        after.providers() != before.providers() || after.changeLedger() != before.changeLedger() ||
        after.budget() != before.budget())
        return Error::ContentIdentity;

    RawMobileSnapshotV3TransportAdvance out;
    try {
        out.rawJson = corvane_json::write_json_tree(*tree);
    } catch (...) {
        return Error::InvalidContract;
    }
    out.contentId = after.contentID();
    out.snapshotTransportAt = after.snapshotTransportAt();
    return out;
}

}  // namespace corvane_models::mobile_snapshot_v3_transport
