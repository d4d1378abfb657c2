#include "core/connectors/anthropic/anthropic_costs.h"

#include <array>
#include <cstdio>

#include "core/connectors/cost_buckets.h"
#include "core/connectors/record_reading.h"
#include "core/connectors/schema_drift.h"
#include "core/connectors/utc_days.h"
#include "core/connectors/vault_items.h"
#include "core/models/json/json_dates.h"
#include "core/models/json/unicode_text.h"

namespace corvane_connectors::anthropic {

namespace {

constexpr std::string_view kNotImplemented = "anthropic admin usage_report \xE2\x80\x94 TODO in 1.1";
constexpr std::string_view kAdminKeyPrefix = "sk-ant-admin";
constexpr std::string_view kApiKeyPrefix = "sk-ant-api";
constexpr std::string_view kConsoleHost = "console.anthropic.com";

// String or null/absent; any other kind makes the enclosing record unreadable.
ConnectorResult<std::optional<std::string>> read_strict_optional_text(const Json* v, std::string_view key) {
    if (!v || v->is_null()) return std::optional<std::string>{};
    if (v->is_string()) return std::optional<std::string>{v->get<std::string>()};
    return ConnectorError::responseParse("invalid type: " + describe_json_value(*v) + ", expected a string for `" +
                                         std::string(key) + "`");
}

ConnectorResult<CostAmount> read_amount_record(const Json& v) {
    static constexpr std::array<FieldSpec, 2> fields{{{"value"}, {"currency"}}};
    auto f = read_record_fields(v, "CostAmount", fields);
    if (!f) return f.error();
    return CostAmount{read_optional_text(f.value()[0]), read_optional_text(f.value()[1])};
}

CostLineAmount read_line_amount(const Json* v) {
    if (!v) return std::monostate{};
    if (v->is_string() || v->is_number()) return *read_optional_text(v);
    if (v->is_object()) {
        auto r = read_amount_record(*v);
        if (r) return std::move(r).value();
    }
    return std::monostate{};
}

ConnectorResult<CostResult> read_result(const Json& v) {
    static constexpr std::array<FieldSpec, 4> fields{{{"amount"}, {"currency"}, {"description"}, {"workspace_id"}}};
    auto f = read_record_fields(v, "CostResult", fields);
    if (!f) return f.error();
    CostResult out;
    out.amount = read_line_amount(f.value()[0]);
    out.currency = read_optional_text(f.value()[1]);
    auto description = read_strict_optional_text(f.value()[2], "description");
    if (!description) return description.error();
    out.description = std::move(description).value();
    auto workspace = read_strict_optional_text(f.value()[3], "workspace_id");
    if (!workspace) return workspace.error();
    out.workspaceId = std::move(workspace).value();
    return out;
}

ConnectorResult<CostBucket> read_bucket(const Json& v) {
    static constexpr std::array<FieldSpec, 3> fields{{{"starting_at"}, {"ending_at"}, {"results"}}};
    auto f = read_record_fields(v, "CostBucket", fields);
    if (!f) return f.error();
    CostBucket bucket;
    bucket.startingAt = read_optional_text(f.value()[0]);
    bucket.endingAt = read_optional_text(f.value()[1]);
    auto results = read_record_list(f.value()[2], read_result, ListElements::DropUnreadable);
    if (!results) return results.error();
    bucket.results = std::move(results).value();
    return bucket;
}

void check_cost_drift(const Json& tree, DriftNotes& notes) {
    note_unknown_top_level_fields(tree, notes, known_members_rule({"data", "has_more", "next_page"}));
    if (!tree.is_object()) return;
    check_member_kind(tree, "data", "data", JsonKind::Array, "[]", notes);
    check_member_kind(tree, "has_more", "has_more", JsonKind::Boolean, std::nullopt, notes);
    check_cost_buckets_drift(
        tree, "starting_at", "ending_at", JsonKind::String,
        [](const Json& line, const std::string& r, DriftNotes& out) {
            // The documented amount is a decimal string of cents; an object
            // with its own value and currency is read too.
            auto amount = line.find("amount");
            const bool record = amount != line.end() && amount->is_object();
            if (!record) check_member_kind(line, "amount", r + ".amount", JsonKind::String, std::nullopt, out);
            check_member_kind(line, "description", r + ".description", JsonKind::String, std::nullopt, out);
            check_member_kind(line, "workspace_id", r + ".workspace_id", JsonKind::String, std::nullopt, out);
            if (!record) return;
            check_member_kind(*amount, "value", r + ".amount.value", JsonKind::String, std::nullopt, out);
            check_member_kind(*amount, "currency", r + ".amount.currency", JsonKind::String, std::nullopt, out);
        },
        notes);
}

std::optional<date::year_month_day> bucket_day(const std::optional<std::string>& startingAt) {
    if (!startingAt || startingAt->empty()) return std::nullopt;
    auto instant = corvane_json::parse_wire_date(*startingAt);
    if (!instant) return std::nullopt;
    return date::year_month_day{date::floor<date::days>(instant.value())};
}

}  // namespace

std::string rejected_key_message() {
    return "Anthropic Admin Cost API rejected the key. Use an Admin API key (" + std::string(kAdminKeyPrefix) +
           "...) from " + std::string(kConsoleHost) + "/settings/admin-keys. Regular " + std::string(kApiKeyPrefix) +
           "... keys lack the required scope.";
}

std::string iso_midnight(date::year_month_day day) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT00:00:00Z", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return buf;
}

ConnectorResult<CostEnvelope> read_cost_envelope(const Json& tree) {
    static constexpr std::array<FieldSpec, 1> fields{{{"data"}}};
    auto f = read_record_fields(tree, "CostEnvelope", fields);
    if (!f) return f.error();
    auto buckets = read_record_list(f.value()[0], read_bucket, ListElements::DropUnreadable);
    if (!buckets) return buckets.error();
    return CostEnvelope{std::move(buckets).value()};
}

ConnectorResult<CostFetchReport> parse_cost_response_with_drift(std::string_view body) {
    auto doc = read_json_document(body, read_cost_envelope);
    if (!doc) return doc.error();
    CostFetchReport report;
    check_cost_drift(doc->tree, report.schema_drift_notes);
    for (const auto& bucket : doc->record.data) {
        auto day = bucket_day(bucket.startingAt);
        if (!day) continue;
        for (const auto& line : bucket.results) {
            std::optional<double> amount;
            if (const auto* text = std::get_if<std::string>(&line.amount)) {
                if (!line.currency) continue;
                if (!is_usd(*line.currency))
                    return ConnectorError::responseParse("Anthropic Cost Report currency must be USD, got " +
                                                         *line.currency);
                // parse_float_text refuses "NaN"/"inf", so no spend becomes non-finite.
                auto cents = parse_float_text(corvane_json::trim_unicode_whitespace(*text));
                if (!cents) continue;
                amount = *cents / 100.0;
            } else if (const auto* record = std::get_if<CostAmount>(&line.amount)) {
                if (!record->currency) continue;
                if (!is_usd(*record->currency))
                    return ConnectorError::responseParse("Anthropic Cost Report currency must be USD, got " +
                                                         *record->currency);
                if (!record->value) continue;
                amount = parse_float_text(*record->value);
                if (!amount) continue;
            } else {
                continue;
            }
            report.records.push_back(CostRecord{"anthropic", *day, *amount, Confidence::Official});
        }
    }
    return report;
}

ConnectorResult<std::vector<CostRecord>> parse_cost_response(std::string_view body) {
    auto r = parse_cost_response_with_drift(body);
    if (!r) return r.error();
    return std::move(r.value().records);
}

AnthropicAdminConnector::AnthropicAdminConnector()
    : AnthropicAdminConnector(default_base_url(ProviderEndpoint::Anthropic)) {}

AnthropicAdminConnector::AnthropicAdminConnector(std::string baseUrl)
    : baseUrl_(std::move(baseUrl)), client_(build_provider_client()) {}

AnthropicAdminConnector AnthropicAdminConnector::with_base_url(std::string baseUrl) {
    return AnthropicAdminConnector(std::move(baseUrl));
}

std::string AnthropicAdminConnector::cost_report_url(const DateRange& range) const {
    return baseUrl_ + "/v1/organizations/cost_report?starting_at=" + iso_midnight(range.start) +
           "&ending_at=" + iso_midnight(range.end) + "&bucket_width=1d&limit=31";
}

ConnectorResult<CostFetchReport> AnthropicAdminConnector::fetch_costs_report_with_key(std::string_view key,
                                                                                      const DateRange& range) const {
    ProviderRequest request{cost_report_url(range),
                            {{"anthropic-version", "2023-06-01"}, {"x-api-key", std::string(key), true}}};
    auto body = send_provider_request(client_, request);
    if (!body) {
        // An ordinary API key is refused with a 401 and a key without the
        // admin scope with a 403: both are not an Admin key.
        const auto kind = body.error().kind();
        if (kind == ConnectorErrorKind::AuthInsufficient || kind == ConnectorErrorKind::AuthExpired)
            return ConnectorError::authInsufficient(rejected_key_message());
        return body.error();
    }
    return parse_cost_response_with_drift(body.value());
}

ConnectorResult<std::vector<UsageRecord>> AnthropicAdminConnector::fetch_usage(const DateRange&) const {
    return ConnectorError::notImplemented(kNotImplemented);
}

ConnectorResult<std::vector<CostRecord>> AnthropicAdminConnector::fetch_costs(const DateRange& range,
                                                                              const VaultRef& vault) const {
    auto key = read_vault_item(vault, vault_items::anthropicAdminApiKey);
    if (!key) return key.error();
    auto r = fetch_costs_report_with_key(key.value(), range);
    if (!r) return r.error();
    return std::move(r.value().records);
}

ConnectorResult<TestReport> AnthropicAdminConnector::test_connection(const VaultRef& vault) const {
    auto key = read_vault_item(vault, vault_items::anthropicAdminApiKey);
    if (!key) return key.error();
    const auto today = utc_today();
    auto r = fetch_costs_report_with_key(key.value(), DateRange{day_before(today), today});
    if (!r) return failed_test_report(r.error());
    return TestReport{true, "Anthropic Admin Cost API reachable"};
}

}  // namespace corvane_connectors::anthropic
