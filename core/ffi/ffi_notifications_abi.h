/* Notifications v2 entry points of the core's C boundary. */
#ifndef CORVANE_CORE_FFI_NOTIFICATIONS_ABI_H
#define CORVANE_CORE_FFI_NOTIFICATIONS_ABI_H

#include "core/ffi/ffi_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Records cross this boundary as serialised bytes, so the compiler sees the same ByteBuffer for an
   evaluation input and an event-key input and cannot catch a mix-up; the caller must pass the
   record that matches the function. */
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_evaluate_notifications_v2(ByteBuffer input, CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_account_scope(ByteBuffer raw_account_identifier,
                                                                                 CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_catalog(CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_catalog_digest(CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_catalog_json(CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_default_settings(CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_device_digest(ByteBuffer raw_device_identifier,
                                                                                CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_empty_ledger_json(ByteBuffer device_digest,
                                                                                    CallStatus* status);
/* A refused input is reported as the Rejected arm inside the returned buffer, so a caller has to
   decode the buffer and not judge by the status alone. */
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_event_key_digest(ByteBuffer input,
                                                                                   CallStatus* status);
/* The version comes back by value, so unlike its neighbours this call gives the caller no buffer
   to decode. */
CORVANE_FFI_EXPORT uint16_t corvane_ffi_fn_func_notifications_v2_rule_version(CallStatus* status);
/* The base goes in as a plain number, but the ladder is a list and so returns in serialised form. */
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_notifications_v2_usage_threshold_ladder(uint16_t base_basis_points,
                                                                                         CallStatus* status);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* CORVANE_CORE_FFI_NOTIFICATIONS_ABI_H */
