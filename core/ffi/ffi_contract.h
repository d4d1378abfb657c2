// The bridge contract shared by the core and its bindings: the contract
// version and one canonical signature text per exported operation. Each
// operation's 16-bit checksum is derived from its text at compile time, so
// changing a signature here changes the checksum on both sides together.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane_ffi {

// The version covers the contract as a whole and has no tie to the checksums: editing a signature
// in the table below leaves it at 31, and raising it leaves each checksum as it was. It has to be
// changed by hand. That matters for changes the checksums cannot show. The texts give record types
// by name alone, so a new field in MobileSnapshotV3BuildResult alters what crosses the bridge
// while the text of each operation returning it, and so its checksum, stays the same. The same
// holds when an operation keeps its signature but changes its behaviour.
inline constexpr std::uint32_t kContractVersion = 31;

// FNV-1a over the text, folded to 16 bits.
constexpr std::uint16_t signature_checksum(std::string_view text) {
    // This is the standard 32-bit FNV-1a starting value, 0x811C9DC5 in hexadecimal. An empty text
    // skips the loop, so the fold works on this value alone: 0x811C ^ 0x9DC5 gives 0x1CD9, or
    // 7385, not zero. The type must stay a 32-bit unsigned one. The multiplication below relies on
    // wrapping modulo 2^32, a wider type would keep the upper bits and give other results, and
    // overflow of a signed type is not permitted in a constant expression. Bindings that compute
    // the same checksum need the same width and the same start.
    std::uint32_t h = 2166136261u;
    // The loop runs over the length of the view, not up to a terminating zero, and the order of
    // the characters counts. Each space and punctuation mark is hashed as well. Splitting a
    // signature over several quoted pieces in the table has no effect, because the compiler joins
    // adjacent literals before this function sees them. Dropping the space at the end of such a
    // piece does change the result, since "-> " followed by the type name then reads differently.
    // The symbol name given as the first macro argument is not part of the text, nor is the
    // position in the table.
    for (char c : text) {
        // The cast keeps the result independent of whether plain char is signed on the platform.
        // Without it a byte such as 0xE9 could be widened to 0xFFFFFFE9 and flip the upper 24 bits
        // too, so two compilers would disagree on the checksum. With it, only the lowest eight
        // bits of h change in this step. Texts of plain ASCII come out the same either way. As an
        // example, the text "a" is the byte 0x61 and turns the starting value 0x811C9DC5 into
        // 0x811C9DA4.
        h ^= static_cast<std::uint8_t>(c);
        // Multiplying by the 32-bit FNV prime carries the changed low byte into the higher bits,
        // and the product is cut to 32 bits by unsigned wrapping. It has to come after the XOR:
        // that order is what makes this FNV-1a, and it lets even the last character reach the
        // upper half before the fold. With the two lines swapped, the last character would touch
        // only the lowest byte and each checksum of a non-empty text would follow a different
        // algorithm. For the text "a", 0x811C9DA4 becomes 0xE40C292C here.
        h *= 16777619u;
    }
    // The fold XORs the upper half onto the lower half, so that both contribute, where a plain
    // cast would drop the upper 16 bits. Both operands are at most 0xFFFF, so the cast narrows the
    // type and loses no bits. For the text "a" the hash 0xE40C292C gives 0xE40C ^ 0x292C = 0xCD20,
    // or 52512. There are 65536 possible results: two different checksums prove that the texts
    // differ, while equal ones do not prove that they are the same.
    return static_cast<std::uint16_t>((h >> 16) ^ (h & 0xFFFFu));
}

}  // namespace corvane_ffi

// X(symbol part after "corvane_ffi_checksum_", canonical signature)
// Functions in alphabetical order, then the SyncDaemon constructor and methods.
#define CORVANE_FFI_OPERATIONS(X)                                                                      \
    X(func_advance_usage_truth_v2_transport,                                                           \
      "advance_usage_truth_v2_transport(raw_json: string, snapshot_transport_at_iso: string) -> "      \
      "UsageTruthV2TransportResult")                                                                   \
    X(func_backfill_carrier_mobile_snapshot_v3,                                                        \
      "backfill_carrier_mobile_snapshot_v3(raw_json: string) -> MobileCarrierBackfillResult")          \
    X(func_build_mobile_snapshot_v3_from_usage_truth_v2,                                               \
      "build_mobile_snapshot_v3_from_usage_truth_v2(raw_usage_truth_v2: string, provider_bindings: "   \
      "sequence<MobileProviderBindingV3Input>, share_costs: bool, hide_costs: bool, hide_budget: "     \
      "bool) -> MobileSnapshotV3BuildResult")                                                          \
    X(func_build_mobile_snapshot_v3_from_usage_truth_v2_with_change_ledger,                            \
      "build_mobile_snapshot_v3_from_usage_truth_v2_with_change_ledger(raw_usage_truth_v2: string, "   \
      "provider_bindings: sequence<MobileProviderBindingV3Input>, ledger_entries: "                    \
      "sequence<MobileChangeLedgerEntryV1Input>, share_costs: bool, hide_costs: bool, hide_budget: "   \
      "bool) -> MobileSnapshotV3BuildResult")                                                          \
    X(func_build_mobile_snapshot_v3_from_usage_truth_v2_with_policy,                                   \
      "build_mobile_snapshot_v3_from_usage_truth_v2_with_policy(raw_usage_truth_v2: string, "          \
      "provider_bindings: sequence<MobileProviderBindingV3Input>, ledger_entries: "                    \
      "sequence<MobileChangeLedgerEntryV1Input>, privacy: MobileSnapshotV3PrivacyInput) -> "           \
      "MobileSnapshotV3BuildResult")                                                                   \
    X(func_build_usage_truth_v2_from_legacy_state_json,                                                \
      "build_usage_truth_v2_from_legacy_state_json(legacy_state_json: string, "                        \
      "snapshot_content_at_iso: string, snapshot_transport_at_iso: string) -> "                        \
      "UsageTruthV2BuildResult")                                                                       \
    X(func_cancel_provider_requests, "cancel_provider_requests()")                                     \
    X(func_estimate_cost,                                                                              \
      "estimate_cost(model: string, input_tokens: u32, output_tokens: u32) -> optional<f64>")          \
    X(func_evaluate_desktop_version,                                                                   \
      "evaluate_desktop_version(reported: optional<string>) -> DesktopVersionGate")                    \
    X(func_evaluate_notifications_v2,                                                                  \
      "evaluate_notifications_v2(input: NotificationsV2EvaluationInput) -> "                           \
      "NotificationsV2EvaluationResult")                                                               \
    X(func_fetch_anthropic_monthly_cost,                                                               \
      "fetch_anthropic_monthly_cost(admin_key: string) -> optional<CostFetchResult>")                  \
    X(func_fetch_anthropic_monthly_cost_result,                                                        \
      "fetch_anthropic_monthly_cost_result(admin_key: string) -> CostFetchAttempt")                    \
    X(func_fetch_chatgpt_usage,                                                                        \
      "fetch_chatgpt_usage(access_token: string, account_id: string) -> optional<ChatGptUsageReport>") \
    X(func_fetch_chatgpt_usage_result,                                                                 \
      "fetch_chatgpt_usage_result(access_token: string, account_id: string) -> "                       \
      "ChatGptUsageFetchResult")                                                                       \
    X(func_fetch_claude_ai_usage,                                                                      \
      "fetch_claude_ai_usage(session_cookie: string, org_id: string) -> "                              \
      "optional<ClaudeAiUsageReport>")                                                                 \
    X(func_fetch_claude_ai_usage_document_result,                                                      \
      "fetch_claude_ai_usage_document_result(session_cookie: string, org_id: string) -> "              \
      "ClaudeAiUsageFetchResult")                                                                      \
    X(func_fetch_claude_ai_usage_result,                                                               \
      "fetch_claude_ai_usage_result(session_cookie: string, org_id: string) -> "                       \
      "ClaudeAiUsageFetchResult")                                                                      \
    X(func_fetch_claude_code_local_usage,                                                              \
      "fetch_claude_code_local_usage(days: u32) -> ClaudeCodeLocalUsage")                              \
    X(func_fetch_openai_monthly_cost,                                                                  \
      "fetch_openai_monthly_cost(api_key: string) -> optional<CostFetchResult>")                       \
    X(func_fetch_openai_monthly_cost_result,                                                           \
      "fetch_openai_monthly_cost_result(api_key: string) -> CostFetchAttempt")                         \
    X(func_fetch_openrouter_monthly_cost,                                                              \
      "fetch_openrouter_monthly_cost(api_key: string) -> optional<CostFetchResult>")                   \
    X(func_fetch_openrouter_monthly_cost_result,                                                       \
      "fetch_openrouter_monthly_cost_result(api_key: string) -> CostFetchAttempt")                     \
    X(func_find_claude_ai_organization,                                                                \
      "find_claude_ai_organization(session_cookie: string) -> ClaudeAiOrganizationLookup")             \
    X(func_infer_claude_ai_plan_hint, "infer_claude_ai_plan_hint(body: string) -> optional<string>")   \
    X(func_is_known_model, "is_known_model(model: string) -> bool")                                    \
    X(func_library_version, "library_version() -> string")                                             \
    X(func_minimum_v3_desktop_version, "minimum_v3_desktop_version() -> string")                       \
    X(func_notifications_v2_account_scope,                                                             \
      "notifications_v2_account_scope(raw_account_identifier: string) -> string")                      \
    X(func_notifications_v2_catalog,                                                                   \
      "notifications_v2_catalog() -> sequence<NotificationsV2CatalogEntry>")                           \
    X(func_notifications_v2_catalog_digest, "notifications_v2_catalog_digest() -> string")             \
    X(func_notifications_v2_catalog_json, "notifications_v2_catalog_json() -> string")                 \
    X(func_notifications_v2_default_settings,                                                          \
      "notifications_v2_default_settings() -> NotificationsV2Settings")                                \
    X(func_notifications_v2_device_digest,                                                             \
      "notifications_v2_device_digest(raw_device_identifier: string) -> string")                       \
    X(func_notifications_v2_empty_ledger_json,                                                         \
      "notifications_v2_empty_ledger_json(device_digest: string) -> NotificationsV2LedgerResult")      \
    X(func_notifications_v2_event_key_digest,                                                          \
      "notifications_v2_event_key_digest(input: NotificationsV2EventKeyInput) -> "                     \
      "NotificationsV2EventKeyResult")                                                                 \
    X(func_notifications_v2_rule_version, "notifications_v2_rule_version() -> u16")                    \
    X(func_notifications_v2_usage_threshold_ladder,                                                    \
      "notifications_v2_usage_threshold_ladder(base_basis_points: u16) -> sequence<u16>")              \
    X(func_project_mobile_snapshot_v3_for_apple,                                                       \
      "project_mobile_snapshot_v3_for_apple(raw_json: optional<string>) -> "                           \
      "MobileSnapshotV3AppleProjection")                                                               \
    X(func_project_usage_truth_v2_for_apple,                                                           \
      "project_usage_truth_v2_for_apple(raw_json: optional<string>) -> UsageTruthV2AppleProjection")   \
    X(func_read_claude_ai_usage_documents,                                                             \
      "read_claude_ai_usage_documents(usage_body: string, organizations_body: string, org_id: string) "\
      "-> ClaudeAiUsageFetchResult")                                                                   \
    X(func_test_api_key_connection,                                                                    \
      "test_api_key_connection(provider_slug: string, api_key: string) -> ConnectionTestResult")       \
    X(func_validate_usage_truth_v2_json,                                                               \
      "validate_usage_truth_v2_json(raw_json: optional<string>) -> UsageTruthV2Validation")            \
    X(constructor_syncdaemon_new,                                                                      \
      "SyncDaemon.new(state_path: string, hostname: string, cert_dir: string, port: u32) -> "          \
      "SyncDaemon")                                                                                    \
    X(method_syncdaemon_refresh_pin, "SyncDaemon.refresh_pin() -> SyncDaemonStatus throws SyncDaemonFfiError") \
    X(method_syncdaemon_regenerate, "SyncDaemon.regenerate() throws SyncDaemonFfiError")              \
    X(method_syncdaemon_set_publisher_account_id,                                                      \
      "SyncDaemon.set_publisher_account_id(account_id: optional<string>)")                             \
    X(method_syncdaemon_shutdown, "SyncDaemon.shutdown() throws SyncDaemonFfiError")                  \
    X(method_syncdaemon_start, "SyncDaemon.start() -> SyncDaemonStatus throws SyncDaemonFfiError")     \
    X(method_syncdaemon_status, "SyncDaemon.status() -> SyncDaemonStatus")
