// The C boundary of the core library: the structures every entry point
// takes and returns, and the exports that do not belong to one operation.
// Plain C so that any foreign caller can include it.
#ifndef CORVANE_CORE_FFI_ABI_H
#define CORVANE_CORE_FFI_ABI_H

#include <stdint.h>

#if defined(__GNUC__)
#define CORVANE_FFI_EXPORT __attribute__((visibility("default")))
#else
#define CORVANE_FFI_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Owned bytes. `data` may be null only when both counts are 0.
typedef struct ByteBuffer {
    uint64_t capacity;
    uint64_t len;
    uint8_t* data;
} ByteBuffer;

// Bytes the caller lends to ffi_corvane_ffi_buffer_from_bytes; never kept.
typedef struct ForeignBytes {
    int32_t len;
    const uint8_t* data;
} ForeignBytes;

// Initialised by the caller to code 0 and an all-zero error_buf.
// 1: declared error (encoded value in error_buf); 2: unexpected failure
// (UTF-8 message in error_buf, no length prefix).
typedef struct CallStatus {
    int8_t code;
    ByteBuffer error_buf;
} CallStatus;

enum {
    CORVANE_FFI_CALL_SUCCESS = 0,
    CORVANE_FFI_CALL_ERROR = 1,
    CORVANE_FFI_CALL_UNEXPECTED_ERROR = 2,
    CORVANE_FFI_CALL_CANCELLED = 3
};

CORVANE_FFI_EXPORT uint32_t ffi_corvane_ffi_contract_version(void);

CORVANE_FFI_EXPORT ByteBuffer ffi_corvane_ffi_buffer_alloc(uint64_t size, CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer ffi_corvane_ffi_buffer_from_bytes(ForeignBytes bytes, CallStatus* status);
CORVANE_FFI_EXPORT void ffi_corvane_ffi_buffer_free(ByteBuffer buffer, CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer ffi_corvane_ffi_buffer_reserve(ByteBuffer buffer, uint64_t additional,
                                                             CallStatus* status);

// Operations whose bodies live in this module so far.
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_library_version(CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_minimum_v3_desktop_version(CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_evaluate_desktop_version(ByteBuffer reported,
                                                                           CallStatus* status);

// Connector calls: every provider failure is a value inside the result.
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_claude_ai_usage_result(ByteBuffer session_cookie, ByteBuffer org_id,
                                                                              CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_claude_ai_usage(ByteBuffer session_cookie, ByteBuffer org_id,
                                                                       CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_claude_ai_usage_document_result(ByteBuffer session_cookie,
                                                                                       ByteBuffer org_id,
                                                                                       CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_find_claude_ai_organization(ByteBuffer session_cookie,
                                                                             CallStatus* status);
CORVANE_FFI_EXPORT void corvane_ffi_fn_func_cancel_provider_requests(CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_chatgpt_usage_result(ByteBuffer access_token, ByteBuffer account_id,
                                                                            CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_chatgpt_usage(ByteBuffer access_token, ByteBuffer account_id,
                                                                     CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_openai_monthly_cost_result(ByteBuffer api_key, CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_openai_monthly_cost(ByteBuffer api_key, CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_anthropic_monthly_cost_result(ByteBuffer admin_key,
                                                                                     CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_anthropic_monthly_cost(ByteBuffer admin_key, CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_openrouter_monthly_cost_result(ByteBuffer api_key,
                                                                                      CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_openrouter_monthly_cost(ByteBuffer api_key, CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_test_api_key_connection(ByteBuffer provider_slug, ByteBuffer api_key,
                                                                         CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_fetch_claude_code_local_usage(uint32_t days, CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_infer_claude_ai_plan_hint(ByteBuffer body, CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_read_claude_ai_usage_documents(ByteBuffer usage_body,
                                                                               ByteBuffer organizations_body,
                                                                               ByteBuffer org_id, CallStatus* status);

// Built-in price table.
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_estimate_cost(ByteBuffer model, uint32_t input_tokens,
                                                                 uint32_t output_tokens, CallStatus* status);
CORVANE_FFI_EXPORT int8_t corvane_ffi_fn_func_is_known_model(ByteBuffer model, CallStatus* status);

// Usage truth v2 operations.
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_validate_usage_truth_v2_json(ByteBuffer raw_json, CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_project_usage_truth_v2_for_apple(ByteBuffer raw_json,
                                                                                  CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_advance_usage_truth_v2_transport(ByteBuffer raw_json,
                                                                                  ByteBuffer snapshot_transport_at_iso,
                                                                                  CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_build_usage_truth_v2_from_legacy_state_json(
    ByteBuffer legacy_state_json, ByteBuffer snapshot_content_at_iso, ByteBuffer snapshot_transport_at_iso,
    CallStatus* status);

// Mobile snapshot v3 operations.
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2(
    ByteBuffer raw_usage_truth_v2, ByteBuffer provider_bindings, int8_t share_costs, int8_t hide_costs,
    int8_t hide_budget, CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2_with_change_ledger(
    ByteBuffer raw_usage_truth_v2, ByteBuffer provider_bindings, ByteBuffer ledger_entries, int8_t share_costs,
    int8_t hide_costs, int8_t hide_budget, CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2_with_policy(
    ByteBuffer raw_usage_truth_v2, ByteBuffer provider_bindings, ByteBuffer ledger_entries, ByteBuffer privacy,
    CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_project_mobile_snapshot_v3_for_apple(ByteBuffer raw_json,
                                                                                      CallStatus* status);
CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_func_backfill_carrier_mobile_snapshot_v3(ByteBuffer raw_json,
                                                                                      CallStatus* status);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // CORVANE_CORE_FFI_ABI_H
