// Anthropic cost report: the request against a loopback HTTPS server, and the parse.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/connectors/anthropic/anthropic_costs.h"
#include "core/connectors/utc_days.h"
#include "core/connectors/tests/fake_provider_fixture.h"
#include "testing/https_test_server.h"

using namespace corvane_connectors;
using namespace corvane_connectors::anthropic;
using namespace corvane_connectors::test_support;
using corvane::testing::ScriptedResponse;
using corvane_secrets::InMemoryVault;
using corvane_secrets::Secret;
using namespace date::literals;

namespace {

constexpr const char* kPath = "/v1/organizations/cost_report";

class AnthropicCosts : public FakeProviderTest {
protected:
    AnthropicAdminConnector connector() const { return AnthropicAdminConnector::with_base_url(server.baseUrl()); }
};

TEST_F(AnthropicCosts, SendsExactQueryAndHeadersInOrder) {
    server.on("GET", kPath,
              ScriptedResponse::json(200, R"({"data":[{"starting_at":"2025-01-01T00:00:00Z","results":[)"
                                          R"({"amount":{"value":"3.5","currency":"USD"}}]}],"has_more":false})"));
    auto r = connector().fetch_costs_report_with_key("sk-ant-admin01-key", DateRange{2025_y / 1 / 1, 2025_y / 2 / 1});
    ASSERT_TRUE(r.ok()) << r.error().display();
    ASSERT_EQ(server.requestCount(), 1u);
    const auto req = server.requests()[0];
    EXPECT_EQ(req.target, "/v1/organizations/cost_report?starting_at=2025-01-01T00:00:00Z"
                          "&ending_at=2025-02-01T00:00:00Z&bucket_width=1d&limit=31");
    std::vector<std::pair<std::string, std::string>> own;
    for (const auto& h : req.headers) {
        if (h.name == "anthropic-version" || h.name == "x-api-key") own.emplace_back(h.name, h.value);
    }
    EXPECT_EQ(own, (std::vector<std::pair<std::string, std::string>>{{"anthropic-version", "2023-06-01"},
                                                                       {"x-api-key", "sk-ant-admin01-key"}}));
    EXPECT_FALSE(req.header("Authorization").has_value());
    EXPECT_EQ(r->records, (std::vector<CostRecord>{{"anthropic", 2025_y / 1 / 1, 3.5, Confidence::Official}}));
}

TEST_F(AnthropicCosts, StatusHandling) {
    const std::string rejected =
        "Anthropic Admin Cost API rejected the key. Use an Admin API key (sk-ant-admin...) from "
        "console.anthropic.com/settings/admin-keys. Regular sk-ant-api... keys lack the required scope.";
    EXPECT_EQ(rejected_key_message(), rejected);
    const DateRange range{2025_y / 1 / 1, 2025_y / 1 / 2};

    server.on("GET", kPath, ScriptedResponse::text(403, "not json"));
    auto forbidden = connector().fetch_costs_report_with_key("sk-ant-api03-x", range);
    ASSERT_FALSE(forbidden.ok());
    EXPECT_EQ(forbidden.error(), ConnectorError::authInsufficient(rejected));

    InMemoryVault vault;
    vault.set("anthropic_admin_api_key", Secret("sk-ant-api03-x"));
    auto report = connector().test_connection(vault);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report.value(), (TestReport{false, "auth insufficient: " + rejected}));

    // An ordinary API key is refused with a 401: the same advice, not an
    // expired sign-in.
    server.on("GET", kPath, ScriptedResponse::text(401, "not json"));
    auto ordinary = connector().fetch_costs(range, vault);
    ASSERT_FALSE(ordinary.ok());
    EXPECT_EQ(ordinary.error(), ConnectorError::authInsufficient(rejected));
    report = connector().test_connection(vault);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report.value(), (TestReport{false, "auth insufficient: " + rejected}));

    server.on("GET", kPath, ScriptedResponse::json(200, R"({"data":[]})"));
    report = connector().test_connection(vault);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report.value(), (TestReport{true, "Anthropic Admin Cost API reachable"}));
    const auto today = utc_today();
    EXPECT_NE(server.requests().back().target.find("starting_at=" + iso_midnight(day_before(today)) +
                                                   "&ending_at=" + iso_midnight(today) + "&"),
              std::string::npos);
}

TEST_F(AnthropicCosts, MissingKeyFailsTheOperation) {
    InMemoryVault empty;
    auto report = connector().test_connection(empty);
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(), ConnectorError::missingCredential("anthropic_admin_api_key"));
    auto costs = connector().fetch_costs(DateRange{}, empty);
    ASSERT_FALSE(costs.ok());
    EXPECT_EQ(costs.error().display(), "missing credential: anthropic_admin_api_key");
    EXPECT_EQ(server.requestCount(), 0u);
    auto usage = connector().fetch_usage(DateRange{});
    ASSERT_FALSE(usage.ok());
    EXPECT_EQ(usage.error().display(), "not implemented yet: anthropic admin usage_report \xE2\x80\x94 TODO in 1.1");
}

TEST(AnthropicParse, IsoMidnight) {
    EXPECT_EQ(iso_midnight(2025_y / 1 / 1), "2025-01-01T00:00:00Z");
    EXPECT_EQ(iso_midnight(2024_y / 2 / 29), "2024-02-29T00:00:00Z");
    EXPECT_EQ(iso_midnight(999_y / 3 / 4), "0999-03-04T00:00:00Z");
}

std::string bucket(std::string line, std::string startingAt = "\"2025-03-01T00:00:00Z\"") {
    return R"({"data":[{"starting_at":)" + startingAt + R"(,"results":[)" + line + "]}]}";
}

TEST(AnthropicParse, AmountForms) {
    const std::string R = "data[0].results[0]";
    struct Case {
        std::string line;
        std::optional<double> record;
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases{
        {R"({"amount":"123.45","currency":"USD"})", 1.2345, {}},
        {R"({"amount":250,"currency":"usd"})", 2.5, {R + ".amount: expected string, got number"}},
        {R"({"amount":" 250 ","currency":"Usd"})", 2.5, {}},
        {R"({"amount":"250"})", std::nullopt, {}},
        {R"({"amount":"NaN","currency":"USD"})", std::nullopt, {}},
        {R"({"amount":"inf","currency":"USD"})", std::nullopt, {}},
        {R"({"amount":{"value":"123.45","currency":"USD"}})", 123.45, {}},
        {R"({"amount":{"value":123.45,"currency":"USD"}})", 123.45, {R + ".amount.value: expected string, got number"}},
        {R"({"amount":{"value":" 1","currency":"USD"}})", std::nullopt, {}},
        {R"({"amount":{"value":"Infinity","currency":"USD"}})", std::nullopt, {}},
        {R"({"amount":{"value":"1"},"currency":"USD"})", std::nullopt, {}},  // the line's currency is not asked
        {R"({"amount":{"currency":"USD"}})", std::nullopt, {}},
        {R"({"amount":true,"currency":"USD"})", std::nullopt, {R + ".amount: expected string, got boolean"}},
        {R"({"amount":"5","currency":"USD","description":7})", std::nullopt,
         {R + ".description: expected string, got number"}},
        {R"({"amount":"5","currency":"USD","workspace_id":null,"description":"Claude"})", 0.05, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto r = parse_cost_response_with_drift(bucket(c.line));
        ASSERT_TRUE(r.ok()) << r.error().display();
        if (c.record) {
            ASSERT_EQ(r->records.size(), 1u);
            EXPECT_DOUBLE_EQ(r->records[0].amountUsd, *c.record);
            EXPECT_EQ(r->records[0].day, 2025_y / 3 / 1);
        } else {
            EXPECT_TRUE(r->records.empty());
        }
        EXPECT_EQ(r->schema_drift_notes, c.notes);
    }
}

TEST(AnthropicParse, ForeignCurrencyStopsTheParse) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"amount":"5","currency":"EUR"})", "EUR"},
        {R"({"amount":{"value":"5","currency":"EUR"},"currency":"USD"})", "EUR"},
        {R"({"amount":{"currency":"gbp"}})", "gbp"},
    };
    for (const auto& [line, currency] : cases) {
        SCOPED_TRACE(line);
        auto r = parse_cost_response_with_drift(bucket(R"({"amount":"1","currency":"USD"},)" + line));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), ConnectorError::responseParse("Anthropic Cost Report currency must be USD, got " + currency));
    }
}

TEST(AnthropicParse, BucketDays) {
    const std::string line = R"({"amount":{"value":"1","currency":"USD"}})";
    const std::vector<std::pair<std::string, std::optional<date::year_month_day>>> cases{
        {"\"2025-03-01T20:00:00-08:00\"", 2025_y / 3 / 2},
        {"\"2025-02-28T23:59:59.999+00:00\"", 2025_y / 2 / 28},
        {"\"2025-03-01\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& [startingAt, day] : cases) {
        SCOPED_TRACE(startingAt);
        auto r = parse_cost_response_with_drift(bucket(line, startingAt));
        ASSERT_TRUE(r.ok()) << r.error().display();
        if (day) {
            ASSERT_EQ(r->records.size(), 1u);
            EXPECT_EQ(r->records[0].day, *day);
        } else {
            EXPECT_TRUE(r->records.empty());
        }
    }
}

TEST(AnthropicParse, DriftNotesInOrder) {
    auto r = parse_cost_response_with_drift(
        R"({"object":"list","has_more":1,"next_page":null,"data":[{"starting_at":5,"ending_at":"x","results":null},)"
        R"({"starting_at":"2025-01-02T00:00:00Z","results":[{"amount":{"value":2,"currency":3},"workspace_id":4},)"
        R"({"amount":{"value":"1.5","currency":"USD"},"workspace_id":"w1"}]}]})");
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(r->schema_drift_notes, (std::vector<std::string>{
                                         "unknown top-level field: object",
                                         "has_more: expected boolean, got number",
                                         "data[0].starting_at: expected string, got number",
                                         "data[0].results: null coerced to []",
                                         "data[1].results[0].workspace_id: expected string, got number",
                                         "data[1].results[0].amount.value: expected string, got number",
                                         "data[1].results[0].amount.currency: expected string, got number",
                                     }));
    // The first line is dropped for its workspace id; the second stands.
    EXPECT_EQ(r->records, (std::vector<CostRecord>{{"anthropic", 2025_y / 1 / 2, 1.5, Confidence::Official}}));

    for (std::string_view body : {"", "[1,2", "true", R"({"data":[]}{})"}) {
        SCOPED_TRACE(body);
        auto bad = parse_cost_response(body);
        ASSERT_FALSE(bad.ok());
        EXPECT_EQ(bad.error().kind(), ConnectorErrorKind::ResponseParse);
    }
}

}  // namespace
