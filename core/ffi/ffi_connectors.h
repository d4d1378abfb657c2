// The connector calls of the bridge: each builds its connector (and, for the
// OpenAI key, a vault that lives only for the call), runs it to completion
// and folds every provider failure into the returned record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <date/date.h>

#include "core/connectors/connector_error.h"
#include "core/connectors/provider_connector.h"
#include "core/connectors/records.h"
#include "core/ffi/ffi_connector_records.h"

namespace corvane_connectors::claude_ai_official {
struct ClaudeAiUsageResponse;
}
namespace corvane_connectors::chatgpt_official {
struct ChatGptUsageResponse;
}

namespace corvane_ffi {

ClaudeAiUsageFetchResult fetch_claude_ai_usage_result(std::string_view sessionCookie, std::string_view orgId);
// The two claude.ai documents as another client fetched them (the embedded
// browser past the service's bot check), read as the fetch reads them; an
// empty organisation list stands for none.
// The usage document alone: no organisation list, no plan hint.
ClaudeAiUsageFetchResult fetch_claude_ai_usage_document_result(std::string_view sessionCookie, std::string_view orgId);
ClaudeAiUsageFetchResult read_claude_ai_usage_documents(std::string_view usageBody, std::string_view organizationsBody,
                                                        std::string_view orgId);
std::optional<ClaudeAiUsageReport> fetch_claude_ai_usage(std::string_view sessionCookie, std::string_view orgId);
// The organisation a cookie's usage belongs to, from the account's list.
ClaudeAiOrganizationLookup find_claude_ai_organization(std::string_view sessionCookie);
ChatGptUsageFetchResult fetch_chatgpt_usage_result(std::string_view accessToken, std::string_view accountId);
std::optional<ChatGptUsageReport> fetch_chatgpt_usage(std::string_view accessToken, std::string_view accountId);
CostFetchAttempt fetch_openai_monthly_cost_result(std::string_view apiKey);
std::optional<CostFetchResult> fetch_openai_monthly_cost(std::string_view apiKey);
CostFetchAttempt fetch_anthropic_monthly_cost_result(std::string_view adminKey);
std::optional<CostFetchResult> fetch_anthropic_monthly_cost(std::string_view adminKey);
CostFetchAttempt fetch_openrouter_monthly_cost_result(std::string_view apiKey);
std::optional<CostFetchResult> fetch_openrouter_monthly_cost(std::string_view apiKey);
ConnectionTestResult test_api_key_connection(std::string_view providerSlug, std::string_view apiKey);
ClaudeCodeLocalUsage fetch_claude_code_local_usage(std::uint32_t days);
std::optional<std::string> infer_claude_ai_plan_hint(std::string_view body);

// ----- the steps, exposed for tests -----

// First day of today's UTC month up to the day after today (exclusive).
corvane_connectors::DateRange month_to_date_range(date::year_month_day today);
// "openai-api-api" -> "openai"; nothing else is changed.
std::string normalize_provider_slug(std::string_view slug);
// Today minus (max(days, 1) - 1) days; Panic when that date cannot be formed.
date::year_month_day local_usage_start(date::year_month_day today, std::uint32_t days);

ClaudeAiUsageReport claude_report(const corvane_connectors::claude_ai_official::ClaudeAiUsageResponse& response,
                                  std::string rawBody, BridgeInstant fetchedAt);
ChatGptUsageReport chatgpt_report(const corvane_connectors::chatgpt_official::ChatGptUsageResponse& response,
                                  BridgeInstant fetchedAt);
CostFetchResult cost_result(std::string provider, std::string periodKind,
                            const corvane_connectors::CostFetchReport& report, BridgeInstant fetchedAt);
ClaudeCodeLocalUsage roll_up_local_usage(bool available,
                                         const std::vector<corvane_connectors::UsageRecord>& records);

// UNIX seconds as an instant the bridge can write; none outside that range.
std::optional<BridgeInstant> instant_from_unix_seconds(std::int64_t seconds);

}  // namespace corvane_ffi
