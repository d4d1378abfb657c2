// The providers' answers as each connector parses them, and the local
// coding-assistant log lines. Bodies are taken as raw bytes, stricter than the
// HTTP path (which repairs the UTF-8 first); what parses is converted into the
// bridge's record as a fetch would and its texts are checked too.
#include <chrono>

#include "core/connectors/anthropic/anthropic_costs.h"
#include "core/connectors/chatgpt/chatgpt_usage.h"
#include "core/connectors/claude/claude_ai_official.h"
#include "core/connectors/claude/claude_ai_usage.h"
#include "core/connectors/claude_code/claude_code_local.h"
#include "core/connectors/openai/openai_costs.h"
#include "core/connectors/openrouter/openrouter.h"
#include "core/ffi/ffi_connectors.h"
#include "fuzz/bridge_texts.h"
#include "fuzz/harnesses.h"

namespace corvane_fuzz {
namespace {

namespace cc = corvane_connectors;

const corvane_ffi::BridgeInstant kFetchedAt{std::chrono::seconds{1775000000}};

template <class T>
bool connector_result(Probe& probe, const cc::ConnectorResult<T>& result) {
    if (!result.ok()) {
        probe.utf8("connector error", result.error().display());
        return false;
    }
    return true;
}

void drift_notes(Probe& probe, const std::vector<std::string>& notes) {
    for (const auto& n : notes) probe.utf8("drift note", n);
}

void claude_usage(Bytes input, Probe& probe) {
    const auto body = as_text(input);
    auto parsed = cc::claude_ai_official::parse_usage_response(body);
    if (connector_result(probe, parsed)) {
        drift_notes(probe, parsed.value().schemaDriftNotes);
        bridge_texts(probe, corvane_ffi::claude_report(parsed.value(), std::string(body), kFetchedAt), "report");
    }
    if (auto hint = cc::claude_ai_official::infer_plan_hint_from_json(body)) probe.utf8("plan hint", *hint);
    auto tier = cc::claude_ai_official::extract_rate_limit_tier_from_organizations_body(body, "org-1");
    if (connector_result(probe, tier) && tier.value()) probe.utf8("rate limit tier", *tier.value());
}

void chatgpt_usage(Bytes input, Probe& probe) {
    auto parsed = cc::chatgpt_official::parse_usage_response(as_text(input));
    if (!connector_result(probe, parsed)) return;
    drift_notes(probe, parsed.value().schemaDriftNotes);
    bridge_texts(probe, corvane_ffi::chatgpt_report(parsed.value(), kFetchedAt), "report");
}

void cost_report(Probe& probe, const cc::ConnectorResult<cc::CostFetchReport>& parsed, const char* provider) {
    if (!connector_result(probe, parsed)) return;
    drift_notes(probe, parsed.value().schema_drift_notes);
    bridge_texts(probe, corvane_ffi::cost_result(provider, "month_to_date_utc", parsed.value(), kFetchedAt), "result");
}

void openai_costs(Bytes input, Probe& probe) {
    cost_report(probe, cc::openai::parse_costs_response_with_drift(as_text(input)), "openai");
}

void anthropic_costs(Bytes input, Probe& probe) {
    cost_report(probe, cc::anthropic::parse_cost_response_with_drift(as_text(input)), "anthropic");
}

void openrouter(Bytes input, Probe& probe) {
    const auto body = as_text(input);
    cost_report(probe, cc::openrouter::parse_credits_response_with_drift(body), "openrouter");
    connector_result(probe, cc::openrouter::parse_auth_key_response(body));
}

void local_log_line(Bytes input, Probe& probe) {
    auto line = cc::claude_code_local::read_usage_line(as_text(input));
    if (!line) return;
    probe.utf8("model", line->record.model);
    if (line->dedupKey) probe.utf8("dedup key", *line->dedupKey);
}

const Harness kConnectorHarnesses[] = {
    {"claude_usage", claude_usage},   {"chatgpt_usage", chatgpt_usage}, {"openai_costs", openai_costs},
    {"anthropic_costs", anthropic_costs}, {"openrouter", openrouter},   {"local_log_line", local_log_line},
};

}  // namespace

std::span<const Harness> connector_harnesses() { return kConnectorHarnesses; }

}  // namespace corvane_fuzz
