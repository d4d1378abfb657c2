#!/bin/sh
# Every C entry point of the built operations is exported under its exact name.
set -eu
lib="$1"
# The symbol list is read once into a file: the test library exports tens of
# thousands of names, and echoing them into grep once per name took seconds.
symbols=$(mktemp)
trap 'rm -f "$symbols"' EXIT
nm -D --defined-only "$lib" | awk '{print $3}' >"$symbols"
missing=0
for name in ffi_corvane_ffi_contract_version \
    ffi_corvane_ffi_buffer_alloc ffi_corvane_ffi_buffer_from_bytes \
    ffi_corvane_ffi_buffer_free ffi_corvane_ffi_buffer_reserve \
    corvane_ffi_fn_func_library_version corvane_ffi_fn_func_minimum_v3_desktop_version \
    corvane_ffi_fn_func_evaluate_desktop_version \
    corvane_ffi_fn_func_estimate_cost corvane_ffi_fn_func_is_known_model \
    corvane_ffi_fn_func_fetch_claude_ai_usage_result corvane_ffi_fn_func_fetch_claude_ai_usage \
    corvane_ffi_fn_func_fetch_claude_ai_usage_document_result \
    corvane_ffi_fn_func_fetch_chatgpt_usage_result corvane_ffi_fn_func_fetch_chatgpt_usage \
    corvane_ffi_fn_func_fetch_openai_monthly_cost_result corvane_ffi_fn_func_fetch_openai_monthly_cost \
    corvane_ffi_fn_func_fetch_anthropic_monthly_cost_result corvane_ffi_fn_func_fetch_anthropic_monthly_cost \
    corvane_ffi_fn_func_fetch_openrouter_monthly_cost_result corvane_ffi_fn_func_fetch_openrouter_monthly_cost \
    corvane_ffi_fn_func_test_api_key_connection corvane_ffi_fn_func_fetch_claude_code_local_usage \
    corvane_ffi_fn_func_infer_claude_ai_plan_hint corvane_ffi_fn_func_read_claude_ai_usage_documents \
    corvane_ffi_fn_func_find_claude_ai_organization corvane_ffi_fn_func_cancel_provider_requests \
    corvane_ffi_fn_func_validate_usage_truth_v2_json corvane_ffi_fn_func_project_usage_truth_v2_for_apple \
    corvane_ffi_fn_func_advance_usage_truth_v2_transport \
    corvane_ffi_fn_func_build_usage_truth_v2_from_legacy_state_json \
    corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2 \
    corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2_with_change_ledger \
    corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2_with_policy \
    corvane_ffi_fn_func_project_mobile_snapshot_v3_for_apple \
    corvane_ffi_fn_func_backfill_carrier_mobile_snapshot_v3 \
    corvane_ffi_fn_func_evaluate_notifications_v2 corvane_ffi_fn_func_notifications_v2_account_scope \
    corvane_ffi_fn_func_notifications_v2_catalog corvane_ffi_fn_func_notifications_v2_catalog_digest \
    corvane_ffi_fn_func_notifications_v2_catalog_json corvane_ffi_fn_func_notifications_v2_default_settings \
    corvane_ffi_fn_func_notifications_v2_device_digest corvane_ffi_fn_func_notifications_v2_empty_ledger_json \
    corvane_ffi_fn_func_notifications_v2_event_key_digest corvane_ffi_fn_func_notifications_v2_rule_version \
    corvane_ffi_fn_func_notifications_v2_usage_threshold_ladder \
    corvane_ffi_fn_constructor_syncdaemon_new corvane_ffi_fn_clone_syncdaemon corvane_ffi_fn_free_syncdaemon \
    corvane_ffi_fn_method_syncdaemon_start corvane_ffi_fn_method_syncdaemon_shutdown \
    corvane_ffi_fn_method_syncdaemon_status corvane_ffi_fn_method_syncdaemon_refresh_pin \
    corvane_ffi_fn_method_syncdaemon_regenerate corvane_ffi_fn_method_syncdaemon_set_publisher_account_id; do
  grep -qxF "$name" "$symbols" || { echo "missing export: $name"; missing=1; }
done
checksums=$(grep -c '^corvane_ffi_checksum_' "$symbols" || true)
if [ "$checksums" -ne 49 ]; then echo "expected 49 checksum exports, found $checksums"; missing=1; fi
exit $missing
