/*
 * Requests daily cost buckets and turns the answer into cost records plus notes on schema drift.
 * test_connection calls fetch_costs, which calls fetch_costs_report; that one reads the key, sends
 * the request and hands the body to the parser. The parser uses one document in two forms: the raw
 * tree feeds the drift checks and the typed record supplies the amounts. Errors travel up
 * unchanged until test_connection folds them into its report.
 */
#include "core/connectors/openai/openai_costs.h"

#include <array>

#include "core/connectors/cost_buckets.h"
#include "core/connectors/record_reading.h"
#include "core/connectors/schema_drift.h"
#include "core/connectors/utc_days.h"
#include "core/connectors/vault_items.h"

namespace corvane_connectors::openai {

namespace {

constexpr std::string_view kNotImplemented = "openai.fetch_usage";

// The positions in f.value() follow the order of fields, here and in the readers below, so a
// reordered or inserted field needs its index changed too.
ConnectorResult<CostsAmount> read_amount(const Json& v) {
    static constexpr std::array<FieldSpec, 2> fields{{{"value"}, {"currency"}}};
    auto f = read_record_fields(v, "CostsAmount", fields);
    if (!f) return f.error();
    return CostsAmount{read_optional_number(f.value()[0]), read_optional_text(f.value()[1])};
}

ConnectorResult<CostsResult> read_result(const Json& v) {
    static constexpr std::array<FieldSpec, 1> fields{{{"amount"}}};
    auto f = read_record_fields(v, "CostsResult", fields);
    if (!f) return f.error();
    return CostsResult{read_optional_record(f.value()[0], read_amount)};
}

ConnectorResult<CostsPage> read_page(const Json& v) {
    static constexpr std::array<FieldSpec, 3> fields{{{"start_time"}, {"end_time"}, {"results"}}};
    auto f = read_record_fields(v, "CostsPage", fields);
    if (!f) return f.error();
    CostsPage page;
    page.startTime = read_optional_integer(f.value()[0]);
    page.endTime = read_optional_integer(f.value()[1]);
    auto results = read_record_list(f.value()[2], read_result, ListElements::DropUnreadable);
    if (!results) return results.error();
    page.results = std::move(results).value();
    return page;
}

void check_costs_drift(const Json& tree, DriftNotes& notes) {
    // Runs before the object test, so a top level of another kind is still handed to this check.
    // next_page counts as known, but its kind is not checked below.
    note_unknown_top_level_fields(tree, notes, known_members_rule({"data", "object", "has_more", "next_page"}));
    if (!tree.is_object()) return;
    check_member_kind(tree, "object", "object", JsonKind::String, std::nullopt, notes);
    check_member_kind(tree, "data", "data", JsonKind::Array, "[]", notes);
    check_member_kind(tree, "has_more", "has_more", JsonKind::Boolean, std::nullopt, notes);
    check_cost_buckets_drift(
        tree, "start_time", "end_time", JsonKind::Number,
        [](const Json& line, const std::string& lineLabel, DriftNotes& out) {
            // Labels grow with the nesting, for example "data[0].results[1].amount.currency", so a
            // note points at the exact member.
            const std::string amountLabel = member_label(lineLabel, "amount");
            check_member_kind(line, "amount", amountLabel, JsonKind::Object, std::nullopt, out);
            auto amount = line.find("amount");
            // Without an amount object there is nothing to look into, and dereferencing the end
            // iterator would be undefined.
            if (amount == line.end() || !amount->is_object()) return;
            check_member_kind(*amount, "value", amountLabel + ".value", JsonKind::Number, std::nullopt, out);
            check_member_kind(*amount, "currency", amountLabel + ".currency", JsonKind::String, std::nullopt, out);
        },
        notes);
}

}  // namespace

std::int64_t unix_ts(date::year_month_day day) {
    // The day count is widened before multiplying, since seconds pass the 32-bit limit in January
    // 2038. 2024-01-01 is day 19723, which gives 1704067200.
    return static_cast<std::int64_t>(date::sys_days{day}.time_since_epoch().count()) * 86400;
}

ConnectorResult<CostsEnvelope> read_costs_envelope(const Json& tree) {
    static constexpr std::array<FieldSpec, 1> fields{{{"data"}}};
    auto f = read_record_fields(tree, "CostsEnvelope", fields);
    if (!f) return f.error();
    auto pages = read_record_list(f.value()[0], read_page, ListElements::DropUnreadable);
    if (!pages) return pages.error();
    return CostsEnvelope{std::move(pages).value()};
}

ConnectorResult<CostFetchReport> parse_costs_response_with_drift(std::string_view body) {
    auto doc = read_json_document(body, read_costs_envelope);
    if (!doc) return doc.error();
    CostFetchReport report;
    // Reads the raw tree because the typed record no longer shows unknown members or wrong kinds.
    check_costs_drift(doc->tree, report.schema_drift_notes);
    for (const auto& page : doc->record.data) {
        // A bucket without a usable start cannot be dated, so all its lines are skipped, their
        // currency unchecked. endTime plays no part in the records.
        if (!page.startTime) continue;
        auto day = utc_day_of_unix_seconds(*page.startTime);
        if (!day) continue;
        for (const auto& line : page.results) {
            // A line without a currency is skipped, not assumed to be in dollars.
            if (!line.amount || !line.amount->currency) continue;
            // One foreign currency fails the whole response, dropping the records and notes
            // gathered so far. This comes before the value test, so an "eur" line without a value
            // fails it too.
            if (!is_usd(*line.amount->currency))
                return ConnectorError::responseParse("OpenAI Costs currency must be USD, got " +
                                                     *line.amount->currency);
            if (!line.amount->value) continue;
            // Nothing is summed: two lines in one bucket become two records for the same day. Zero
            // and negative values are kept.
            report.records.push_back(CostRecord{"openai", *day, *line.amount->value, Confidence::Official});
        }
    }
    return report;
}

ConnectorResult<std::vector<CostRecord>> parse_costs_response(std::string_view body) {
    auto r = parse_costs_response_with_drift(body);
    if (!r) return r.error();
    // Only the records are moved out; the drift notes are lost, so callers that need them use the
    // variant with drift.
    return std::move(r.value().records);
}

OpenAIConnector::OpenAIConnector() : OpenAIConnector(default_base_url(ProviderEndpoint::OpenAi)) {}

OpenAIConnector::OpenAIConnector(std::string baseUrl) : baseUrl_(std::move(baseUrl)), client_(build_provider_client()) {}

OpenAIConnector OpenAIConnector::with_base_url(std::string baseUrl) { return OpenAIConnector(std::move(baseUrl)); }

// The path starts with a slash, so a base URL ending in one produces a double slash. Both dates
// are sent as midnight UTC: 2024-01-01 to 2024-01-02 gives start_time=1704067200 and
// end_time=1704153600.
std::string OpenAIConnector::costs_url(const DateRange& range) const {
    return baseUrl_ + "/v1/organization/costs?start_time=" + std::to_string(unix_ts(range.start)) +
           "&end_time=" + std::to_string(unix_ts(range.end)) + "&bucket_width=1d&limit=31";
}

ConnectorResult<CostFetchReport> OpenAIConnector::fetch_costs_report(const VaultRef& vault,
                                                                     const DateRange& range) const {
    auto key = read_openai_key(vault);
    // A key that cannot be read ends the call before any request is sent.
    if (!key) return key.error();
    ProviderRequest request{costs_url(range), {{"Authorization", "Bearer " + key.value(), true}}};
    auto body = send_provider_request(client_, request);
    if (!body) return body.error();
    return parse_costs_response_with_drift(body.value());
}

// Fails at once without network traffic, whatever the range.
ConnectorResult<std::vector<UsageRecord>> OpenAIConnector::fetch_usage(const DateRange&) const {
    return ConnectorError::notImplemented(kNotImplemented);
}

// Takes range before vault, the reverse of fetch_costs_report.
ConnectorResult<std::vector<CostRecord>> OpenAIConnector::fetch_costs(const DateRange& range,
                                                                      const VaultRef& vault) const {
    auto r = fetch_costs_report(vault, range);
    if (!r) return r.error();
    return std::move(r.value().records);
}

ConnectorResult<TestReport> OpenAIConnector::test_connection(const VaultRef& vault) const {
    // Read once, so both ends of the range stay one day apart even if midnight passes during the
    // call.
    const auto today = utc_today();
    auto r = fetch_costs(DateRange{day_before(today), today}, vault);
    if (!r) return failed_test_report(r.error());
    // An answer without cost lines still counts as reachable, whereas one in another currency is
    // reported as a failure.
    return TestReport{true, "OpenAI Costs API reachable"};
}

}  // namespace corvane_connectors::openai
