// Entry points whose operations are complete in this module.
#include <optional>
#include <string>

#include "core/ffi/ffi_abi.h"
#include "core/ffi/ffi_connector_records.h"
#include "core/ffi/ffi_frame.h"
#include "core/models/mobile/desktop_version.h"

using namespace corvane_ffi;

namespace {
// Handed out unchanged by the entry point below; it is separate from the contract version and
// enters no checksum.
constexpr const char* kLibraryVersion = "0.1.0";
}

extern "C" {

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_library_version(CallStatus* status) {
    return guarded(status, [] { return lower_text(kLibraryVersion); });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_minimum_v3_desktop_version(CallStatus* status) {
    return guarded(status, [] { return lower_text(corvane_models::desktop_version::minimum_v3_desktop_version()); });
}

// The argument is an encoded optional, so an absent version reaches the body as an empty optional
// and not as an error. A buffer that does not decode is refused under the name "reported" before
// the body runs.
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_evaluate_desktop_version(ByteBuffer reported, CallStatus* status) {
    return lifted_call<std::optional<std::string>>(status, "reported", reported, [](const auto& version) {
        return evaluate_desktop_version(version);
    });
}

}  // extern "C"
