/*
 * Checks, projects, re-stamps and builds usage truth v2 documents, and exposes these operations as
 * C entry points. Validation and projection share one check that parses the text and narrows a
 * failure to a validation code; the re-stamp and the build also take timestamps and answer with
 * the wider operation codes. The C functions at the end unpack their buffers, call the matching
 * C++ function and lower its result. No state is kept between calls, but the re-stamp and the
 * build read the system clock, so their answer can depend on when they run.
 */
#include "core/ffi/ffi_truth_ops.h"

#include <chrono>

#include "core/ffi/ffi_abi.h"
#include "core/ffi/ffi_connector_records.h"
#include "core/ffi/ffi_frame.h"
#include "core/ffi/ffi_model_steps.h"
#include "core/ffi/ffi_truth_projection.h"
#include "core/hostsync/model.h"
#include "core/hostsync/truth_v2_adapter.h"
#include "core/models/json/json_dates.h"
#include "core/models/json/json_parse.h"
#include "core/models/truth/truth_json.h"

namespace corvane_ffi {

namespace tv = corvane_models::truth_v2;
namespace adapter = corvane_hostsync::truth_v2_adapter;
using ValidationCode = UsageTruthV2ValidationErrorCode;
using OperationCode = UsageTruthV2OperationErrorCode;

namespace {

// Has to match the start of the reader's message exactly, colon included. If that wording changes,
// an error without a model kind is reported as InvalidContract instead of ContentIdentity.
constexpr std::string_view kContentIdMismatch = "contentID mismatch:";

bool names_content_id_mismatch(const std::string& text) {
    return text.size() >= kContentIdMismatch.size() && text.compare(0, kContentIdMismatch.size(), kContentIdMismatch) == 0;
}

// InvalidTimestamp has no source here: the callers produce it themselves when a date does not
// parse.
OperationCode operation_code(tv::RawTransportAdvanceError e) {
    using E = tv::RawTransportAdvanceError;
    // There is no default case, so a compiler that checks switches over enums can point out a
    // newly added error.
    switch (e) {
        case E::MalformedJson: return OperationCode::MalformedJson;
        case E::UnsupportedSchema: return OperationCode::UnsupportedSchema;
        case E::ContentIdentity: return OperationCode::ContentIdentity;
        case E::InvalidContract: return OperationCode::InvalidContract;
        case E::InvalidClockOrder: return OperationCode::InvalidClockOrder;
        case E::NonMonotonicTransport: return OperationCode::NonMonotonicTransport;
        case E::FutureTransport: return OperationCode::FutureTransport;
    }
    // Reached only by a value that matches none of the cases above.
    return OperationCode::InvalidContract;
}

// Keeps order and duplicates, so each entry still stands for one finding of the adapter.
std::vector<UsageTruthV2DiagnosticCode> diagnostics_of(const std::vector<adapter::UsageTruthV2DiagnosticCode>& in) {
    std::vector<UsageTruthV2DiagnosticCode> out;
    out.reserve(in.size());
    for (auto code : in) out.push_back(bridge_enum<UsageTruthV2DiagnosticCode>(code));
    return out;
}

// The tick of system_clock differs between platforms; the cast gives one nanosecond type that can
// be compared with parsed dates.
tv::Instant truth_ops_now_utc() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

}  // namespace

// Returns the parsed envelope or a single code. The reader's message is used only to choose that
// code and goes no further.
tv::Expected<tv::SnapshotEnvelope, ValidationCode> trusted_usage_truth_v2(std::string_view rawJson) {
    auto envelope = tv::read_usage_truth_v2_document(rawJson);
    if (envelope) return std::move(envelope).value();
    const auto& e = envelope.error();
    switch (e.kind) {
        case tv::TruthDocumentErrorKind::MalformedJson: return ValidationCode::MalformedJson;
        case tv::TruthDocumentErrorKind::InvalidContract: return ValidationCode::InvalidContract;
        case tv::TruthDocumentErrorKind::UnsupportedSchema: return ValidationCode::UnsupportedSchema;
        // Neither kind settles the code by itself, so both go on to the mismatch test below. One
        // that shows no mismatch ends as InvalidContract.
        case tv::TruthDocumentErrorKind::ReadFailure:
        case tv::TruthDocumentErrorKind::Rejected: break;
    }
    // The structured kind is enough when there is one; the message prefix covers errors that carry
    // no model detail. A message starting "contentID mismatch: a, b" gives ContentIdentity, while
    // the same words later in a sentence give InvalidContract.
    const bool mismatch = (e.model && e.model->kind == tv::TruthModelErrorKind::ContentIdMismatch) ||
                          names_content_id_mismatch(e.message);
    return mismatch ? ValidationCode::ContentIdentity : ValidationCode::InvalidContract;
}

// Only a missing text is Absent; an empty string is still parsed as a document.
UsageTruthV2Validation validate_usage_truth_v2_json(const std::optional<std::string>& rawJson) {
    if (!rawJson) return UsageTruthV2Validation::Absent{};
    auto envelope = trusted_usage_truth_v2(*rawJson);
    if (!envelope) return UsageTruthV2Validation::Invalid{envelope.error()};
    // The text goes back unchanged, members of newer producers included.
    return UsageTruthV2Validation::Valid{*rawJson, envelope->contentID()};
}

// Runs the same check as the validation, so a text refused by one is refused by the other with the
// same code.
UsageTruthV2AppleProjection project_usage_truth_v2_for_apple(const std::optional<std::string>& rawJson) {
    if (!rawJson) return UsageTruthV2AppleProjection::Absent{};
    auto envelope = trusted_usage_truth_v2(*rawJson);
    if (!envelope) return UsageTruthV2AppleProjection::Invalid{envelope.error()};
    return UsageTruthV2AppleProjection::Valid{project_usage_truth_v2(*envelope)};
}

UsageTruthV2TransportResult advance_usage_truth_v2_transport(std::string_view rawJson,
                                                             std::string_view snapshotTransportAtIso) {
    // The date is parsed before the document is looked at, so a bad date together with malformed
    // JSON reports InvalidTimestamp.
    auto transport = corvane_json::parse_wire_date(snapshotTransportAtIso);
    if (!transport) return UsageTruthV2TransportResult::Rejected{OperationCode::InvalidTimestamp};
    auto advanced = tv::advance_usage_truth_v2_raw_transport(rawJson, *transport, truth_ops_now_utc());
    if (!advanced) return UsageTruthV2TransportResult::Rejected{operation_code(advanced.error())};
    auto& a = advanced.value();
    // The time is rendered from the advanced document, not echoed from the argument, so the
    // caller's own spelling of the date may not come back.
    return UsageTruthV2TransportResult::Advanced{std::move(a.rawJson), std::move(a.contentId),
                                                 format_bridge_instant(a.snapshotTransportAt)};
}

// The first failing check decides the code: JSON syntax, state shape, content date, transport
// date, clock order, then distance into the future. Reordering them changes what callers see for
// input with several faults.
UsageTruthV2BuildResult build_usage_truth_v2_from_legacy_state_json(std::string_view legacyStateJson,
                                                                    std::string_view snapshotContentAtIso,
                                                                    std::string_view snapshotTransportAtIso) {
    using R = UsageTruthV2BuildResult;
    auto tree = corvane_json::parse_json_tree(legacyStateJson);
    if (!tree) return R::Invalid{OperationCode::MalformedJson};
    auto state = corvane_hostsync::model::PersistedState::from_json_value(*tree);
    if (!state) return R::Invalid{OperationCode::InvalidContract};
    auto contentAt = corvane_json::parse_wire_date(snapshotContentAtIso);
    if (!contentAt) return R::Invalid{OperationCode::InvalidTimestamp};
    auto transportAt = corvane_json::parse_wire_date(snapshotTransportAtIso);
    if (!transportAt) return R::Invalid{OperationCode::InvalidTimestamp};
    // Equal times pass. Content at 10:00:00 with transport at 09:59:59 is refused.
    if (*transportAt < *contentAt) return R::Invalid{OperationCode::InvalidClockOrder};
    // Leaves room for clocks that disagree by up to 300 seconds: at 12:00:00 a transport time of
    // 12:05:00 passes and 12:05:01 does not. As content is no later than transport, this bounds
    // the content time too.
    if (*transportAt > truth_ops_now_utc() + kFutureTransportTolerance) return R::Invalid{OperationCode::FutureTransport};

    auto projected = adapter::build_usage_truth_v2(*state, adapter::TruthClocks{*contentAt, *transportAt});
    if (!projected) {
        return R::Invalid{projected.error() == adapter::UsageTruthV2ProjectionError::TransportBeforeContent
                              ? OperationCode::InvalidClockOrder
                              : OperationCode::InvalidContract};
    }
    auto& p = projected.value();
    // The envelope is tested as well as the kind, because the code below dereferences it. The
    // diagnostics go back here too, so an empty outcome can still be explained.
    if (p.kind == adapter::UsageTruthV2Projection::Kind::NoProjectableContent || !p.envelope)
        return R::NoProjectableContent{diagnostics_of(p.diagnostics)};
    std::string text;
    // An exception from the writer becomes a code in the result here, instead of leaving the
    // function.
    try {
        text = tv::write_usage_truth_v2(*p.envelope);
    } catch (const std::exception&) {
        return R::Invalid{OperationCode::InvalidContract};
    }
    // Diagnostics can accompany a successful build, so Built does not mean that the whole legacy
    // state was carried over.
    return R::Built{std::move(text), p.envelope->contentID(), diagnostics_of(p.diagnostics)};
}

}  // namespace corvane_ffi

using namespace corvane_ffi;

extern "C" {

// The buffer holds an optional string, so a missing text reaches the core as nullopt and comes
// back as Absent, not as a failed call.
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_validate_usage_truth_v2_json(ByteBuffer raw_json, CallStatus* status) {
    return lifted_call<std::optional<std::string>>(status, "raw_json", raw_json, [](const auto& text) {
        return corvane_ffi::validate_usage_truth_v2_json(text);
    });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_project_usage_truth_v2_for_apple(ByteBuffer raw_json,
                                                                                  CallStatus* status) {
    return lifted_call<std::optional<std::string>>(status, "raw_json", raw_json, [](const auto& text) {
        return corvane_ffi::project_usage_truth_v2_for_apple(text);
    });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_advance_usage_truth_v2_transport(ByteBuffer raw_json,
                                                                                  ByteBuffer snapshot_transport_at_iso,
                                                                                  CallStatus* status) {
    // Both buffers are wrapped before either text is read, so a failure on the first still unwinds
    // through the wrapper of the second. The reading is done inside the guarded call, where such a
    // failure can be reported.
    ArgBuffer raw(raw_json);
    ArgBuffer transport(snapshot_transport_at_iso);
    return guarded(status, [&] {
        ArgText rawText(raw);
        ArgText transportText(transport);
        return lower(corvane_ffi::advance_usage_truth_v2_transport(rawText.view(), transportText.view()));
    });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_build_usage_truth_v2_from_legacy_state_json(
    ByteBuffer legacy_state_json, ByteBuffer snapshot_content_at_iso, ByteBuffer snapshot_transport_at_iso,
    CallStatus* status) {
    ArgBuffer state(legacy_state_json);
    ArgBuffer content(snapshot_content_at_iso);
    ArgBuffer transport(snapshot_transport_at_iso);
    return guarded(status, [&] {
        ArgText stateText(state);
        ArgText contentText(content);
        ArgText transportText(transport);
        // The text objects must outlive this call, which only borrows views of them. Content comes
        // before transport; both have the same type, so a swap compiles and, for differing times,
        // ends in InvalidClockOrder or a wrongly stamped document.
        return lower(corvane_ffi::build_usage_truth_v2_from_legacy_state_json(stateText.view(), contentText.view(),
                                                                            transportText.view()));
    });
}

}  // extern "C"
