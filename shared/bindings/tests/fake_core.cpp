// A stand-in core library for the bindings' own tests: the contract version
// and any one checksum can be skewed through the environment, and buffers
// are counted so that tests can see every release.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/ffi/ffi_abi.h"
#include "core/ffi/ffi_contract.h"

namespace {
std::atomic<long> liveBuffers{0};
std::atomic<long> freedBuffers{0};
std::atomic<long> createdBuffers{0};

bool skewed(std::string_view name) {
    const char* skew = std::getenv("CORVANE_FAKE_CORE_SKEW_CHECKSUM");
    return skew && name == skew;
}
}  // namespace

extern "C" {

CORVANE_FFI_EXPORT uint32_t ffi_corvane_ffi_contract_version(void) {
    const char* version = std::getenv("CORVANE_FAKE_CORE_CONTRACT_VERSION");
    return version ? static_cast<uint32_t>(std::strtoul(version, nullptr, 10)) : corvane_ffi::kContractVersion;
}

#define FAKE_CHECKSUM(name, signature)                                                          \
    CORVANE_FFI_EXPORT uint16_t corvane_ffi_checksum_##name(void) {                             \
        const std::uint16_t value = corvane_ffi::signature_checksum(signature);                 \
        return skewed(#name) ? static_cast<uint16_t>(value + 1) : value;                        \
    }
CORVANE_FFI_OPERATIONS(FAKE_CHECKSUM)
#undef FAKE_CHECKSUM

CORVANE_FFI_EXPORT ByteBuffer ffi_corvane_ffi_buffer_from_bytes(ForeignBytes bytes, CallStatus* status) {
    status->code = CORVANE_FFI_CALL_SUCCESS;
    ByteBuffer out{0, 0, nullptr};
    if (bytes.len < 0) {
        status->code = CORVANE_FFI_CALL_UNEXPECTED_ERROR;
        return out;
    }
    out.data = static_cast<uint8_t*>(std::malloc(bytes.len > 0 ? static_cast<size_t>(bytes.len) : 1));
    if (bytes.len > 0) std::memcpy(out.data, bytes.data, static_cast<size_t>(bytes.len));
    out.len = out.capacity = static_cast<uint64_t>(bytes.len);
    ++liveBuffers;
    ++createdBuffers;
    return out;
}

CORVANE_FFI_EXPORT void ffi_corvane_ffi_buffer_free(ByteBuffer buffer, CallStatus* status) {
    status->code = CORVANE_FFI_CALL_SUCCESS;
    if (buffer.data == nullptr) return;
    std::free(buffer.data);
    --liveBuffers;
    ++freedBuffers;
}

CORVANE_FFI_EXPORT long corvane_fake_core_live_buffers(void) { return liveBuffers.load(); }
CORVANE_FFI_EXPORT long corvane_fake_core_freed_buffers(void) { return freedBuffers.load(); }
CORVANE_FFI_EXPORT long corvane_fake_core_created_buffers(void) { return createdBuffers.load(); }

}  // extern "C"
