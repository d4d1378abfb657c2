// One exported checksum per operation, taken from its canonical signature.
#include <cstdint>

#include "core/ffi/ffi_abi.h"
#include "core/ffi/ffi_contract.h"

extern "C" {

CORVANE_FFI_EXPORT uint32_t ffi_corvane_ffi_contract_version(void) { return corvane_ffi::kContractVersion; }

// Holding the value in a static constexpr local forces the compiler to work out each checksum, so
// a call just returns a constant, and a signature that cannot be evaluated at compile time stops
// the build.
#define CORVANE_FFI_CHECKSUM_EXPORT(name, signature)                                  \
    CORVANE_FFI_EXPORT uint16_t corvane_ffi_checksum_##name(void) {                   \
        static constexpr std::uint16_t value = corvane_ffi::signature_checksum(signature); \
        return value;                                                                 \
    }
CORVANE_FFI_OPERATIONS(CORVANE_FFI_CHECKSUM_EXPORT)
#undef CORVANE_FFI_CHECKSUM_EXPORT

}  // extern "C"
