// OpenAI costs: the request against a loopback HTTPS server, and the parse.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/connectors/openai/openai_costs.h"
#include "core/connectors/tests/fake_provider_fixture.h"
#include "core/connectors/utc_days.h"
#include "testing/https_test_server.h"

using namespace corvane_connectors;
using namespace corvane_connectors::openai;
using namespace corvane_connectors::test_support;
using corvane::testing::ScriptedResponse;
using corvane_secrets::InMemoryVault;
using corvane_secrets::Secret;
using namespace date::literals;

namespace {

// Gives the request tests a connector aimed at the inherited test server and a short way to fill a
// vault. The parser tests further down are plain tests and need no server.
class OpenAICosts : public FakeProviderTest {
protected:
    OpenAIConnector connector() const { return OpenAIConnector::with_base_url(server.baseUrl()); }
    static void put(InMemoryVault& v, std::string_view k, std::string s) { v.set(k, Secret(std::move(s))); }
};

// One daily bucket, 1735689600 to 1735776000 being 86400 seconds, with a positive and a negative
// line. The two spellings of the currency are both accepted, and has_more with next_page is there
// to tempt a connector that pages.
constexpr const char* kTwoLines = R"({"object":"page","data":[{"start_time":1735689600,"end_time":1735776000,
  "results":[{"amount":{"value":1.25,"currency":"usd"}},{"amount":{"value":-0.5,"currency":"USD"}}]}],
  "has_more":true,"next_page":"page_2"})";

TEST_F(OpenAICosts, SendsOneRequestWithExactQueryAndBearerKey) {
    server.on("GET", "/v1/organization/costs", ScriptedResponse::json(200, kTwoLines));
    InMemoryVault vault;
    // Both keys are stored, so the bearer header checked below also proves that the admin key wins
    // over the plain one.
    put(vault, "openai_admin_api_key", "sk-admin-1");
    put(vault, "openai_api_key", "sk-plain");
    // Each end of the range becomes its own midnight: 2025-02-01 is 1735689600 + 31 * 86400 =
    // 1738368000, so the window spans exactly the 31 days of January.
    auto r = connector().fetch_costs_report(vault, DateRange{2025_y / 1 / 1, 2025_y / 2 / 1});
    ASSERT_TRUE(r.ok()) << r.error().display();
    ASSERT_EQ(server.requestCount(), 1u);  // has_more is never followed
    const auto req = server.requests()[0];
    EXPECT_EQ(req.target,
              "/v1/organization/costs?start_time=1735689600&end_time=1738368000&bucket_width=1d&limit=31");
    EXPECT_EQ(req.header("Authorization"), "Bearer sk-admin-1");
    EXPECT_FALSE(req.header("User-Agent").has_value());
    // Two lines of one bucket stay two records, in order, sign kept.
    const std::vector<CostRecord> want{{"openai", 2025_y / 1 / 1, 1.25, Confidence::Official},
                                       {"openai", 2025_y / 1 / 1, -0.5, Confidence::Official}};
    EXPECT_EQ(r->records, want);
    EXPECT_TRUE(r->schema_drift_notes.empty());
}

TEST_F(OpenAICosts, CredentialLookup) {
    server.on("GET", "/v1/organization/costs", ScriptedResponse::json(200, R"({"data":[]})"));
    {
        InMemoryVault vault;
        put(vault, "openai_api_key", "sk-plain");
        auto r = connector().fetch_costs(DateRange{2025_y / 1 / 1, 2025_y / 1 / 2}, vault);
        ASSERT_TRUE(r.ok()) << r.error().display();
        EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-plain");
    }
    // Forgets the request made above, so that the count of 0 at the end speaks only for the two
    // cases without a usable key.
    server.clearRequests();
    {
        InMemoryVault empty;
        auto r = connector().fetch_costs(DateRange{2025_y / 1 / 1, 2025_y / 1 / 2}, empty);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), ConnectorError::missingCredential("openai_admin_api_key"));
        auto report = connector().test_connection(empty);
        // The same missing key takes two forms: fetch_costs fails with an error, while
        // test_connection succeeds as a call and reports false with the reason as its message.
        ASSERT_TRUE(report.ok());
        EXPECT_EQ(report.value(), (TestReport{false, "missing credential: openai_admin_api_key"}));
    }
    {
        FailingVault failing{"disk gone"};
        auto r = connector().fetch_costs(DateRange{2025_y / 1 / 1, 2025_y / 1 / 2}, failing);
        ASSERT_FALSE(r.ok());
        // A vault that cannot be read must not look like a missing key: its own failure text is
        // carried in a provider error.
        EXPECT_EQ(r.error(), ConnectorError::providerError("vault: io: disk gone"));
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(OpenAICosts, UnauthorizedIsAuthExpiredWithoutParsing) {
    // The body is deliberately not JSON: if it were parsed before the status was looked at, the
    // error kind would be ResponseParse instead of AuthExpired.
    server.on("GET", "/v1/organization/costs", ScriptedResponse::text(401, "<html>not json"));
    InMemoryVault vault;
    put(vault, "openai_admin_api_key", "k");
    auto r = connector().fetch_costs_report(vault, DateRange{2025_y / 1 / 1, 2025_y / 1 / 2});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ConnectorErrorKind::AuthExpired);
    auto report = connector().test_connection(vault);
    ASSERT_TRUE(report.ok());
    EXPECT_FALSE(report->ok);
    // The report repeats the text that a fetch gives for the same refusal, so both paths must map
    // the status alike.
    EXPECT_EQ(report->message, r.error().display());
}

TEST_F(OpenAICosts, ConnectionTestAsksForYesterday) {
    server.on("GET", "/v1/organization/costs", ScriptedResponse::json(200, R"({"data":[]})"));
    InMemoryVault vault;
    put(vault, "openai_admin_api_key", "k");
    const auto today = utc_today();
    auto report = connector().test_connection(vault);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report.value(), (TestReport{true, "OpenAI Costs API reachable"}));
    const auto target = server.requests().at(0).target;
    // The trailing & ends the number, so a longer value that merely begins with the right digits
    // does not match. The window runs from yesterday's midnight to today's.
    EXPECT_NE(target.find("start_time=" + std::to_string(unix_ts(day_before(today))) + "&"), std::string::npos);
    EXPECT_NE(target.find("end_time=" + std::to_string(unix_ts(today)) + "&"), std::string::npos);
}

// Seconds are counted from 1970-01-01 and may be negative: the day before the epoch is -1 * 86400
// = -86400.
TEST(OpenAIParse, UnixTimestamps) {
    EXPECT_EQ(unix_ts(2025_y / 1 / 1), 1735689600);
    EXPECT_EQ(unix_ts(1970_y / 1 / 1), 0);
    EXPECT_EQ(unix_ts(1969_y / 12 / 31), -86400);
}

// Wraps one start time and one amount in a page with one bucket and one line. Both arguments are
// pasted in as raw JSON, so a text value must bring its own quotes: page("0", "null") yields
// {"data":[{"start_time":0,"results":[{"amount":null}]}]}.
std::string page(std::string startTime, std::string amount) {
    return R"({"data":[{"start_time":)" + startTime + R"(,"results":[{"amount":)" + amount + "}]}]}";
}

// Separates three outcomes for an amount: a record, a silent skip when a part is missing, and a
// note when a part has the wrong kind. A note and a record can come together: the text "12.50" is
// read as 12.5 and still reported.
TEST(OpenAIParse, CurrencyAndValueRules) {
    struct Case {
        std::string amount;
        std::optional<double> record;  // none: no record
        std::vector<std::string> notes;
    };
    const std::string amountLabel = "data[0].results[0].amount";
    // Letter case of the currency does not matter. Text counts as a number only when the whole of
    // it is one, so a leading space loses the record while the note stays the same.
    const std::vector<Case> cases{
        {R"({"value":2,"currency":"USD"})", 2.0, {}},
        {R"({"value":2,"currency":"usd"})", 2.0, {}},
        {R"({"value":2,"currency":"Usd"})", 2.0, {}},
        {R"({"value":3})", std::nullopt, {}},                   // no currency: skipped
        {R"({"currency":"USD"})", std::nullopt, {}},            // no value: skipped
        {"null", std::nullopt, {}},
        {R"("12")", std::nullopt, {amountLabel + ": expected object, got string"}},
        {R"({"value":"12.50","currency":"USD"})", 12.5, {amountLabel + ".value: expected number, got string"}},
        {R"({"value":" 12.50","currency":"USD"})", std::nullopt, {amountLabel + ".value: expected number, got string"}},
        // Text that would be non-finite never becomes spend.
        {R"({"value":"NaN","currency":"USD"})", std::nullopt, {amountLabel + ".value: expected number, got string"}},
        {R"({"value":"-inf","currency":"USD"})", std::nullopt, {amountLabel + ".value: expected number, got string"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        auto r = parse_costs_response_with_drift(page("1735689600", c.amount));
        ASSERT_TRUE(r.ok()) << r.error().display();
        if (c.record) {
            ASSERT_EQ(r->records.size(), 1u);
            EXPECT_EQ(r->records[0].amountUsd, *c.record);
        } else {
            EXPECT_TRUE(r->records.empty());
        }
        EXPECT_EQ(r->schema_drift_notes, c.notes);
    }
}

// A currency other than USD fails the whole parse, unlike a missing one, which only skips its
// line. The usdx case shows that matching the first three letters is not enough.
TEST(OpenAIParse, ForeignCurrencyStopsTheParse) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"value":2,"currency":"EUR"})", "OpenAI Costs currency must be USD, got EUR"},
        {R"({"currency":"EUR"})", "OpenAI Costs currency must be USD, got EUR"},  // even without a value
        {R"({"value":2,"currency":""})", "OpenAI Costs currency must be USD, got "},
        {R"({"value":2,"currency":"usdx"})", "OpenAI Costs currency must be USD, got usdx"},
    };
    for (const auto& [amount, text] : cases) {
        // A good line first: nothing gathered survives the failure.
        const std::string body = R"({"foo":1,"data":[{"start_time":0,"results":[{"amount":{"value":1,"currency":"USD"}},{"amount":)" +
                                 amount + "}]}]}";
        auto r = parse_costs_response_with_drift(body);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), ConnectorError::responseParse(text));
    }
}

// A bucket is dated by the UTC day that holds its start time, rounding down: 1735689599 is one
// second before 2025 and gives 2024-12-31, and -1 gives 1969-12-31, where rounding toward zero
// would give 1970-01-01.
TEST(OpenAIParse, BucketDays) {
    const std::string usd = R"({"value":1,"currency":"USD"})";
    struct Case {
        std::string startTime;
        std::optional<date::year_month_day> day;
        std::vector<std::string> notes;
    };
    // A start time sent as text is used and noted. Without a usable day the line has no date to
    // carry, so it is dropped, and neither null nor the huge number leaves a note.
    const std::vector<Case> cases{
        {"1735689599", 2024_y / 12 / 31, {}},
        {"-1", 1969_y / 12 / 31, {}},
        {R"("1735689600")", 2025_y / 1 / 1, {"data[0].start_time: expected number, got string"}},
        {"null", std::nullopt, {}},
        {"1e300", std::nullopt, {}},  // saturates far past any calendar date
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startTime);
        auto r = parse_costs_response_with_drift(page(c.startTime, usd));
        ASSERT_TRUE(r.ok()) << r.error().display();
        if (c.day) {
            ASSERT_EQ(r->records.size(), 1u);
            EXPECT_EQ(r->records[0].day, *c.day);
        } else {
            EXPECT_TRUE(r->records.empty());
        }
        EXPECT_EQ(r->schema_drift_notes, c.notes);
    }
    auto noStart = parse_costs_response_with_drift(R"({"data":[{"results":[{"amount":{"value":1,"currency":"USD"}}]}]})");
    ASSERT_TRUE(noStart.ok());
    EXPECT_TRUE(noStart->records.empty());
    EXPECT_TRUE(noStart->schema_drift_notes.empty());
}

// Fixes the order of the notes as well as their text: unknown top-level names first, then the
// known top-level members, then the buckets by index.
TEST(OpenAIParse, DriftNotesInOrder) {
    auto empty = parse_costs_response_with_drift(R"({"data":[]})");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->records.empty());
    EXPECT_TRUE(empty->schema_drift_notes.empty());

    auto nullData = parse_costs_response_with_drift(R"({"data":null})");
    ASSERT_TRUE(nullData.ok());
    EXPECT_EQ(nullData->schema_drift_notes, (std::vector<std::string>{"data: null coerced to []"}));

    // The body has zeta before alpha, yet the notes are expected in alphabetical order. The bare 7
    // in data leaves no note but still takes index 0, which is why the next bucket is data[1].
    auto mixed = parse_costs_response_with_drift(
        R"({"zeta":[],"object":5,"has_more":"no","data":[7,{"start_time":1,"end_time":"x","results":null},)"
        R"({"results":[{"amount":{"value":1,"currency":9}},3]}],"alpha":{}})");
    ASSERT_TRUE(mixed.ok()) << mixed.error().display();
    EXPECT_EQ(mixed->schema_drift_notes, (std::vector<std::string>{
                                             "unknown top-level field: alpha",
                                             "unknown top-level field: zeta",
                                             "object: expected string, got number",
                                             "has_more: expected boolean, got string",
                                             "data[1].end_time: expected number, got string",
                                             "data[1].results: null coerced to []",
                                             "data[2].results[0].amount.currency: expected string, got number",
                                         }));
    EXPECT_TRUE(mixed->records.empty());  // page 1 has no lines, page 2 no start_time
}

TEST(OpenAIParse, BadBodies) {
    // The last body is a complete document followed by x, so text left over after the value must
    // be refused.
    for (std::string_view body : {"", "<html>", "\"text\"", "42", "null", R"({"data":[]} x)"}) {
        SCOPED_TRACE(body);
        auto r = parse_costs_response(body);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind(), ConnectorErrorKind::ResponseParse);
    }
    // An array top level is read positionally and checked for nothing.
    auto positional = parse_costs_response_with_drift(R"([[[1735689600,null,[[{"value":4,"currency":"USD"}]]]]])");
    ASSERT_TRUE(positional.ok()) << positional.error().display();
    ASSERT_EQ(positional->records.size(), 1u);
    EXPECT_EQ(positional->records[0].amountUsd, 4.0);
    EXPECT_FALSE(parse_costs_response(R"([[], 2])").ok());
}

// The answer must come without a request: this test serves nothing at the address it gives, and a
// failed connection would show another error text.
TEST(OpenAIConnectorContract, UsageIsNotOffered) {
    auto r = OpenAIConnector::with_base_url("https://127.0.0.1:1").fetch_usage(DateRange{});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().display(), "not implemented yet: openai.fetch_usage");
}

}  // namespace
