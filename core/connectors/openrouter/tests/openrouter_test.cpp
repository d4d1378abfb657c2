// OpenRouter credits and key status against a loopback HTTPS server, and the parses.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/connectors/openrouter/openrouter.h"
#include "core/connectors/tests/fake_provider_fixture.h"
#include "core/connectors/utc_days.h"
#include "testing/https_test_server.h"

using namespace corvane_connectors;
using namespace corvane_connectors::openrouter;
using namespace corvane_connectors::test_support;
using corvane::testing::ScriptedResponse;
using corvane_secrets::InMemoryVault;
using corvane_secrets::Secret;

namespace {

// Points a connector at the inherited test server. The suffix goes onto the base URL unchanged,
// which lets a test give it a trailing slash.
class OpenRouter : public FakeProviderTest {
protected:
    OpenRouterConnector connector(std::string suffix = "") const {
        return OpenRouterConnector::with_base_url(server.baseUrl() + suffix);
    }
};

TEST_F(OpenRouter, CreditsBecomeOneRecordDatedToday) {
    server.on("GET", "/api/v1/credits",
              ScriptedResponse::json(200, R"({"data":{"total_credits":25,"total_usage":7.5}})"));
    // The record's day comes from the clock inside the call, so it is bracketed by a reading on
    // each side.
    const auto before = utc_today();
    auto r = connector().fetch_credits_report_with_key("sk-or-1");
    const auto after = utc_today();
    ASSERT_TRUE(r.ok()) << r.error().display();
    ASSERT_EQ(r->records.size(), 1u);
    const CostRecord& rec = r->records[0];
    EXPECT_TRUE(rec.day == before || rec.day == after);  // the parse may straddle midnight
    // The day is compared with itself here, having been settled above; this line is for the
    // provider name, the amount and the confidence. The 7.5 is total_usage and not total_credits.
    EXPECT_EQ(rec, (CostRecord{"openrouter", rec.day, 7.5, Confidence::Official}));
    EXPECT_TRUE(r->schema_drift_notes.empty());
    const auto req = server.requests().at(0);
    EXPECT_EQ(req.target, "/api/v1/credits");
    EXPECT_EQ(req.header("Authorization"), "Bearer sk-or-1");
}

TEST_F(OpenRouter, TrailingSlashIsKept) {
    // The base URL ends in a slash and the path starts with one, so the server is scripted for the
    // double slash; tidying either side would miss this path.
    server.on("GET", "//api/v1/key", ScriptedResponse::json(200, R"({"data":{"usage":1}})"));
    auto r = connector("/").fetch_auth_key_with_key("k");
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(server.requests().at(0).target, "//api/v1/key");
}

// The test reads the credits, as the refresh does; the key's status (at its
// current path) only adds to the message.
TEST_F(OpenRouter, KeyTestMessages) {
    InMemoryVault vault;
    vault.set("openrouter_api_key", Secret("sk-or-2"));
    server.on("GET", "/api/v1/credits", ScriptedResponse::json(200, R"({"data":{"total_usage":1}})"));
    struct Case {
        std::string body;
        std::string message;
    };
    // Null and absent limits are unlimited, and the text "4" is read as 4. The texts "four", "NaN"
    // and "inf" count as no value, which means 0 for usage and unlimited for a limit. A limit of
    // 1e20 must print all its digits.
    const std::vector<Case> cases{
        {R"({"data":{"usage":1.25,"limit":null,"limit_remaining":null,"label":"x"}})",
         "OpenRouter credits reachable; key usage=1.25, limit=unlimited, remaining=unlimited"},
        {R"({"data":{"usage":0,"limit":10,"limit_remaining":"4"}})",
         "OpenRouter credits reachable; key usage=0, limit=10, remaining=4"},
        {R"({"data":{"usage":2.5,"limit":1e20,"limit_remaining":"four"}})",
         "OpenRouter credits reachable; key usage=2.5, limit=100000000000000000000, remaining=unlimited"},
        {R"({"data":{"usage":"NaN","limit":"inf"}})",
         "OpenRouter credits reachable; key usage=0, limit=unlimited, remaining=unlimited"},
        {R"({})", "OpenRouter credits reachable; key usage=0, limit=unlimited, remaining=unlimited"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.on("GET", "/api/v1/key", ScriptedResponse::json(200, c.body));
        auto r = connector().test_connection(vault);
        ASSERT_TRUE(r.ok()) << r.error().display();
        EXPECT_EQ(r.value(), (TestReport{true, c.message}));
    }
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-or-2");
    EXPECT_TRUE(server.requestsFor("/api/v1/auth/key").empty());

    // The status failing does not fail the test.
    server.on("GET", "/api/v1/key", ScriptedResponse::json(401, R"({"error":{}})"));
    // The key request is refused with 401, yet the result stays true and only loses the part after
    // the semicolon.
    auto informative = connector().test_connection(vault);
    ASSERT_TRUE(informative.ok());
    EXPECT_EQ(informative.value(), (TestReport{true, "OpenRouter credits reachable"}));

    // The credits refused: an ordinary key needs a management key; a bad key is rejected.
    server.on("GET", "/api/v1/credits",
              ScriptedResponse::json(403, R"({"error":{"code":403,"message":"Only management keys can perform this operation"}})"));
    auto ordinary = connector().test_connection(vault);
    ASSERT_TRUE(ordinary.ok());
    // The report is built from the management key text and not from the provider's own sentence in
    // the body.
    EXPECT_EQ(ordinary.value(), failed_test_report(ConnectorError::authInsufficient(management_key_message())));
    EXPECT_NE(ordinary->message.find("management key"), std::string::npos);
    EXPECT_NE(ordinary->message.find("openrouter.ai/settings/management-keys"), std::string::npos);
    server.on("GET", "/api/v1/credits", ScriptedResponse::json(401, R"({"error":{}})"));
    auto expired = connector().test_connection(vault);
    ASSERT_TRUE(expired.ok());
    // A 401 keeps the plain mapped error; the management key text is for the 403 above.
    EXPECT_EQ(expired.value(), failed_test_report(map_http_status(401)));
}

TEST_F(OpenRouter, VaultProblemsAreErrors) {
    InMemoryVault empty;
    // Unlike in the OpenAI connector, a missing key is here an error of the call itself and not a
    // report of false.
    auto t = connector().test_connection(empty);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error(), ConnectorError::missingCredential("openrouter_api_key"));
    auto c = connector().fetch_costs(DateRange{}, empty);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().kind(), ConnectorErrorKind::MissingCredential);
    auto u = connector().fetch_usage(DateRange{});
    ASSERT_FALSE(u.ok());
    EXPECT_EQ(u.error().display(), "not implemented yet: openrouter.fetch_usage");
    // None of the three calls may reach the server: two stop at the vault and the third is not
    // implemented.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(OpenRouterParse, CreditsDrift) {
    struct Case {
        std::string body;
        double amount;
        std::vector<std::string> notes;
    };
    // Each of these bodies yields exactly one record, with 0 when no usage can be read, so for a
    // figure of the wrong kind the note is what tells it from a real 0. A negative total passes
    // unchanged. In the last case an array stands for the outer object, its first element being
    // data.
    const std::vector<Case> cases{
        {R"({"data":{"total_credits":25,"total_usage":"7.5"}})", 7.5, {"data.total_usage: expected number, got string"}},
        {R"({"data":{"total_credits":null,"total_usage":2}})", 2, {"data.total_credits: null coerced to 0"}},
        {R"({})", 0, {}},
        {R"({"data":"x"})", 0, {"data: expected object, got string"}},
        {R"({"data":null})", 0, {}},
        {R"({"zeta":1,"data":{},"alpha":2})", 0, {"unknown top-level field: alpha", "unknown top-level field: zeta"}},
        {R"({"data":{"total_usage":-3}})", -3, {}},
        // Text that would be non-finite never becomes spend.
        {R"({"data":{"total_usage":"NaN"}})", 0, {"data.total_usage: expected number, got string"}},
        {R"({"data":{"total_usage":"-Infinity"}})", 0, {"data.total_usage: expected number, got string"}},
        {R"([{"total_usage":4}])", 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto r = parse_credits_response_with_drift(c.body);
        ASSERT_TRUE(r.ok()) << r.error().display();
        ASSERT_EQ(r->records.size(), 1u);
        EXPECT_EQ(r->records[0].amountUsd, c.amount);
        EXPECT_EQ(r->schema_drift_notes, c.notes);
    }
    // A success status with an error object is an error in the provider's words, not a reading of 0.
    struct Refusal {
        std::string body;
        std::string text;
    };
    // The third body carries a usage of 5 beside its error, and the error still wins. The fourth
    // message has 400 characters and is cut to 300 plus an ellipsis. Both parsers must give the
    // same error for each body.
    for (const Refusal& c : {Refusal{R"({"error":{"code":402,"message":"Insufficient credits"}})",
                                     "OpenRouter answered with an error: Insufficient credits (code 402)"},
                             Refusal{R"({"error":{"code":1}})", "OpenRouter answered with an error: no message (code 1)"},
                             Refusal{R"({"data":{"total_usage":5},"error":"Key disabled\n\tby admin"})",
                                     "OpenRouter answered with an error: Key disabled by admin"},
                             Refusal{R"({"error":{"message":")" + std::string(400, 'x') + R"("}})",
                                     "OpenRouter answered with an error: " + std::string(300, 'x') + "\xE2\x80\xA6"}}) {
        SCOPED_TRACE(c.body);
        auto r = parse_credits_response_with_drift(c.body);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), ConnectorError::providerError(c.text));
        auto key = parse_auth_key_response(c.body);
        ASSERT_FALSE(key.ok());
        EXPECT_EQ(key.error(), ConnectorError::providerError(c.text));
    }
    // An error member that is null counts as absent.
    EXPECT_TRUE(parse_credits_response_with_drift(R"({"error":null,"data":{"total_usage":1}})").ok());
    // Valid JSON of the wrong shape is refused just as broken JSON is: [1,2] has one element too
    // many for an envelope whose only member is data.
    for (std::string_view bad : {"", "null", "[1,2]", "\"s\"", "7", "{\"data\":"}) {
        SCOPED_TRACE(bad);
        auto r = parse_credits_response(bad);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind(), ConnectorErrorKind::ResponseParse);
    }
}

TEST(OpenRouterParse, KeyDocument) {
    // The column points at the closing quote of the second key. After the line break come a space,
    // the opening quote, four letters and that quote, the seventh byte.
    auto twice = parse_auth_key_response("{\"data\":{\"usage\":1},\n \"data\":{\"usage\":2}}");
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error(), ConnectorError::responseParse("duplicate field `data` at line 2 column 7"));
    // An escaped spelling is the same name.
    auto escaped = parse_auth_key_response(R"({"data":{},"d\u0061ta":{}})");
    ASSERT_FALSE(escaped.ok());
    EXPECT_NE(escaped.error().text().find("duplicate field `data`"), std::string::npos);

    // Repeats elsewhere keep their last value.
    auto inner = parse_auth_key_response(R"({"x":1,"x":[{"data":1},"}"],"data":{"usage":1,"usage":3,"limit":5}})");
    ASSERT_TRUE(inner.ok()) << inner.error().display();
    EXPECT_EQ(inner.value(), (OpenRouterKeyStatus{3, 5.0, std::nullopt}));

    // The inner array follows the order label, limit, usage, limit_remaining, is_free_tier, so 9
    // is the limit and 2 the usage, although the status lists usage first.
    auto positional = parse_auth_key_response(R"([["lbl", 9, 2, 7, true]])");
    ASSERT_TRUE(positional.ok()) << positional.error().display();
    EXPECT_EQ(positional.value(), (OpenRouterKeyStatus{2, 9.0, 7.0}));
    // Six values for five fields cannot be read, and the status falls back to its defaults instead
    // of failing.
    auto unreadableData = parse_auth_key_response(R"({"data":[1,2,3,4,5,6]})");
    ASSERT_TRUE(unreadableData.ok());
    EXPECT_EQ(unreadableData.value(), OpenRouterKeyStatus{});

    for (std::string_view bad : {"", "\"s\"", "null", "[1,2]", "{} {}", "{\"data\":1"}) {
        SCOPED_TRACE(bad);
        auto r = parse_auth_key_response(bad);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind(), ConnectorErrorKind::ResponseParse);
        // Both sources of failure, the JSON parse and the field reader, have to say where: {} {}
        // fails in the first and [1,2] in the second.
        EXPECT_NE(r.error().text().find(" at line "), std::string::npos) << r.error().text();
    }
}

TEST(OpenRouterParse, PlainDecimalText) {
    // The value -0.0 must lose its sign, and 1e-7 must be written out as 0.0000001 without an
    // exponent.
    const std::vector<std::pair<double, std::string>> cases{
        {10.0, "10"}, {2.5, "2.5"}, {0.0, "0"}, {-0.0, "0"}, {0.1, "0.1"}, {-3.25, "-3.25"}, {1e-7, "0.0000001"}};
    for (const auto& [v, text] : cases) EXPECT_EQ(plain_decimal_text(v), text);
}

}  // namespace
