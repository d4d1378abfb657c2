// The bridge's exported entry points with hostile arguments: the first byte
// picks the call, the rest is its argument buffer (encoded values, or the raw
// bytes of a text or document). Each call ends with status 0 and a result
// the bindings can read, or status 2 and a UTF-8 message; every buffer is
// released, so the leak checker sees what the core keeps.
#include <cstring>
#include <iterator>
#include <vector>

#include "core/ffi/ffi_abi.h"
#include "core/ffi/ffi_codec.h"
#include "core/ffi/ffi_connector_records.h"
#include "core/ffi/ffi_mobile_records.h"
#include "core/ffi/ffi_notifications_abi.h"
#include "core/ffi/ffi_notifications_records.h"
#include "core/ffi/ffi_truth_ops.h"
#include "core/ffi/ffi_truth_records.h"
#include "fuzz/bridge_texts.h"
#include "fuzz/harnesses.h"

namespace corvane_fuzz {
namespace {

using namespace corvane_ffi;

constexpr const char* kAt = "2026-01-01T00:00:00Z";

CallStatus fresh() { return CallStatus{0, {0, 0, nullptr}}; }

ByteBuffer arg(const void* data, std::size_t size) {
    CallStatus s = fresh();
    return ffi_corvane_ffi_buffer_from_bytes(
        ForeignBytes{static_cast<std::int32_t>(size), size == 0 ? nullptr : static_cast<const std::uint8_t*>(data)}, &s);
}
ByteBuffer arg(Bytes b) { return arg(b.data(), b.size()); }
ByteBuffer arg(std::string_view text) { return arg(text.data(), text.size()); }
template <class T>
ByteBuffer encoded(const T& value) {
    const auto bytes = encode(value);
    return arg(bytes.data(), bytes.size());
}

std::vector<std::uint8_t> take(ByteBuffer b) {
    std::vector<std::uint8_t> out;
    if (b.data != nullptr && b.len != 0) out.assign(b.data, b.data + b.len);
    CallStatus s = fresh();
    ffi_corvane_ffi_buffer_free(b, &s);
    return out;
}

// The outcome of one call as the bindings would take it.
template <class R>
void outcome(Probe& probe, ByteBuffer result, CallStatus& status) {
    if (status.code == CORVANE_FFI_CALL_UNEXPECTED_ERROR) {
        const auto message = take(status.error_buf);
        probe.utf8("failure message", std::string_view(reinterpret_cast<const char*>(message.data()), message.size()));
        probe.expect(result.data == nullptr && result.len == 0, "a failed call returns the zero value");
        return;
    }
    probe.expect(status.code == CORVANE_FFI_CALL_SUCCESS, "only success or a refused argument");
    const auto bytes = take(result);
    if (status.code != CORVANE_FFI_CALL_SUCCESS) return;
    if constexpr (std::is_same_v<R, std::string>) {
        probe.utf8("text result", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {
        try {
            bridge_texts(probe, decode_exact<R>(bytes.data(), bytes.size()), "result");
        } catch (const ReadFailure& e) {
            probe.expect(false, std::string("the result does not decode: ") + e.what());
        }
    }
}

const std::string& envelope() {
    static const std::string raw = [] {
        auto built = build_usage_truth_v2_from_legacy_state_json(R"({"providers":[]})", kAt, kAt);
        auto* b = std::get_if<UsageTruthV2BuildResult::Built>(&built.value);
        return b ? b->rawJson : std::string();
    }();
    return raw;
}

template <class R, class F>
void call(Probe& probe, F&& f) {
    CallStatus s = fresh();
    ByteBuffer out = f(&s);
    outcome<R>(probe, out, s);
}

void bridge_arguments(Bytes input, Probe& probe) {
    if (input.empty()) return;
    const Bytes a = input.subspan(1);
    const std::vector<MobileProviderBindingV3Input> noBindings;
    const std::vector<MobileChangeLedgerEntryV1Input> noEntries;
    switch (input[0] % 14) {
    case 0:
        return call<UsageTruthV2Validation>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_validate_usage_truth_v2_json(arg(a), s);
        });
    case 1:
        return call<UsageTruthV2AppleProjection>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_project_usage_truth_v2_for_apple(arg(a), s);
        });
    case 2:
        return call<MobileSnapshotV3AppleProjection>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_project_mobile_snapshot_v3_for_apple(arg(a), s);
        });
    case 3:
        return call<DesktopVersionGate>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_evaluate_desktop_version(arg(a), s);
        });
    case 4:
        return call<MobileSnapshotV3BuildResult>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2(arg(envelope()), arg(a), 1, 0, 0, s);
        });
    case 5:
        return call<MobileSnapshotV3BuildResult>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2_with_change_ledger(
                arg(envelope()), encoded(noBindings), arg(a), 0, 0, 0, s);
        });
    case 6:
        return call<MobileSnapshotV3BuildResult>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2_with_policy(
                arg(envelope()), encoded(noBindings), encoded(noEntries), arg(a), s);
        });
    case 7:
        return call<NotificationsV2EvaluationResult>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_evaluate_notifications_v2(arg(a), s);
        });
    case 8:
        return call<NotificationsV2EventKeyResult>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_notifications_v2_event_key_digest(arg(a), s);
        });
    case 9:
        return call<UsageTruthV2TransportResult>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_advance_usage_truth_v2_transport(arg(a), arg(std::string_view(kAt)), s);
        });
    case 10:
        return call<UsageTruthV2BuildResult>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_build_usage_truth_v2_from_legacy_state_json(
                arg(a), arg(std::string_view(kAt)), arg(std::string_view(kAt)), s);
        });
    case 11:
        return call<MobileCarrierBackfillResult>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_backfill_carrier_mobile_snapshot_v3(arg(a), s);
        });
    case 12:
        return call<std::optional<std::string>>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_infer_claude_ai_plan_hint(arg(a), s);
        });
    default:
        return call<NotificationsV2LedgerResult>(probe, [&](CallStatus* s) {
            return corvane_ffi_fn_func_notifications_v2_empty_ledger_json(arg(a), s);
        });
    }
}

const Harness kBridgeHarnesses[] = {{"bridge_arguments", bridge_arguments}};

}  // namespace

std::span<const Harness> bridge_harnesses() { return kBridgeHarnesses; }

}  // namespace corvane_fuzz
