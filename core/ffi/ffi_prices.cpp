// Cost estimates from the built-in price table; the table is built for each
// call and dropped afterwards.
#include <optional>

#include "core/ffi/ffi_abi.h"
#include "core/ffi/ffi_frame.h"
#include "core/pricing/pricing_table.h"

using namespace corvane_ffi;

extern "C" {

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_estimate_cost(ByteBuffer model, uint32_t input_tokens,
                                                                 uint32_t output_tokens, CallStatus* status) {
    return text_call(status, model, [&](std::string_view name) {
        const auto table = corvane_pricing::PricingTable::current_v1();
        return lower(table.estimate_cost(name, input_tokens, output_tokens));
    });
}

CORVANE_FFI_EXPORT int8_t corvane_ffi_fn_func_is_known_model(ByteBuffer model, CallStatus* status) {
    return text_call(status, model, [](std::string_view name) -> int8_t {
        return corvane_pricing::PricingTable::current_v1().is_known_model(name) ? 1 : 0;
    });
}

}  // extern "C"
