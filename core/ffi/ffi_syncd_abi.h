// The C entry points of the SyncDaemon object. A handle stands for one
// reference to the core object: the constructor returns one, clone adds one,
// free drops one, and every method consumes the reference it is passed.
#ifndef CORVANE_CORE_FFI_SYNCD_ABI_H
#define CORVANE_CORE_FFI_SYNCD_ABI_H

#include <stdint.h>

#include "core/ffi/ffi_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

// Untyped, so the compiler can't tell this handle from another object's. To call twice, clone
// first: the constructor gives one reference, a clone makes two, start consumes one, and the other
// is left for status or free.
typedef void* CorvaneSyncDaemonHandle;

// The port is taken as a full 32-bit value: 70000 passes here and is refused only when start runs.
CORVANE_FFI_EXPORT CorvaneSyncDaemonHandle corvane_ffi_fn_constructor_syncdaemon_new(ByteBuffer state_path,
                                                                                    ByteBuffer hostname,
                                                                                    ByteBuffer cert_dir, uint32_t port,
                                                                                    CallStatus* status);
CORVANE_FFI_EXPORT CorvaneSyncDaemonHandle corvane_ffi_fn_clone_syncdaemon(CorvaneSyncDaemonHandle handle,
                                                                          CallStatus* status);
// For a reference that no method has consumed; freeing a handle already passed to a method would
// drop the same reference twice. Dropping the last one also stops a running daemon.
CORVANE_FFI_EXPORT void corvane_ffi_fn_free_syncdaemon(CorvaneSyncDaemonHandle handle, CallStatus* status);

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_method_syncdaemon_refresh_pin(CorvaneSyncDaemonHandle handle,
                                                                          CallStatus* status);
// Returns no value, so a credential file that cannot be removed shows only in the status.
CORVANE_FFI_EXPORT void corvane_ffi_fn_method_syncdaemon_regenerate(CorvaneSyncDaemonHandle handle,
                                                                   CallStatus* status);
// The core method takes an optional string, so having no account is a legal value, distinct from
// an empty id.
CORVANE_FFI_EXPORT void corvane_ffi_fn_method_syncdaemon_set_publisher_account_id(CorvaneSyncDaemonHandle handle,
                                                                                 ByteBuffer account_id,
                                                                                 CallStatus* status);
CORVANE_FFI_EXPORT void corvane_ffi_fn_method_syncdaemon_shutdown(CorvaneSyncDaemonHandle handle,
                                                                 CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_method_syncdaemon_start(CorvaneSyncDaemonHandle handle,
                                                                    CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_method_syncdaemon_status(CorvaneSyncDaemonHandle handle,
                                                                     CallStatus* status);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // CORVANE_CORE_FFI_SYNCD_ABI_H
