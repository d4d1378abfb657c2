// Connector calls through their exported entry points, against the loopback
// HTTPS server that stands in for every provider.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <date/date.h>
#include <gtest/gtest.h>

#include "core/ffi/ffi_connector_records.h"
#include "core/ffi/tests/ops_abi_support.h"
#include "testing/https_test_server.h"
#include "testing/resident_memory.h"
#include "testing/test_root.h"

using namespace corvane_ffi;
using namespace ops_test;
using corvane::testing::HttpsTestServer;
using corvane::testing::ResponseChunk;
using corvane::testing::ScriptedResponse;

namespace {

constexpr const char* kUsagePath = "/api/organizations/org-1/usage";
constexpr const char* kOrgsPath = "/api/organizations";
constexpr const char* kClaudeUsage =
    R"({"five_hour":{"utilization":42.5,"resets_at":"2026-04-01T10:00:00.250+02:00"},"seven_day":{"utilization":7},)"
    R"("extra_usage":{"is_enabled":true,"used_credits":1234.5,"monthly_limit":5000,"utilization":24.7,"currency":"USD"}})";
constexpr const char* kChatGptUsage =
    R"({"plan_type":"plus","rate_limit":{"primary_window":{"used_percent":12.5,"limit_window_seconds":18000,)"
    R"("reset_after_seconds":10,"reset_at":1775037600},"secondary_window":{"used_percent":3,"limit_window_seconds":604800,)"
    R"("reset_after_seconds":10,"reset_at":0}},"credits":{"has_credits":true,"unlimited":false,"balance":"85.41"},)"
    R"("rate_limit_reached_type":{"kind":"rate_limit_reached"},)"
    R"("rate_limit_reset_credits":{"available_count":2,"credits":[{"id":"secret-id","reset_type":"weekly",)"
    R"("status":"available","granted_at":1775000000,"title":"Referral bonus"}]}})";

class ConnectorCalls : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CORVANE_TEST_CA_FILE", server.caFilePath().c_str(), 1);
        for (const char* name : {"CORVANE_TEST_CLAUDE_AI_BASE_URL", "CORVANE_TEST_OPENAI_BASE_URL",
                                 "CORVANE_TEST_ANTHROPIC_BASE_URL", "CORVANE_TEST_OPENROUTER_BASE_URL"})
            setenv(name, server.baseUrl().c_str(), 1);
        setenv("CORVANE_TEST_CHATGPT_BASE_URL", (server.baseUrl() + "/backend-api/wham").c_str(), 1);
    }

    static ClaudeAiUsageFetchResult claude(std::string_view cookie = "sk-cookie", std::string_view org = "org-1") {
        CallStatus s = fresh_status();
        ByteBuffer out = corvane_ffi_fn_func_fetch_claude_ai_usage_result(text_arg(cookie), text_arg(org), &s);
        return decoded<ClaudeAiUsageFetchResult>(out, s);
    }
    static ChatGptUsageFetchResult chatgpt(std::string_view token, std::string_view account) {
        CallStatus s = fresh_status();
        ByteBuffer out = corvane_ffi_fn_func_fetch_chatgpt_usage_result(text_arg(token), text_arg(account), &s);
        return decoded<ChatGptUsageFetchResult>(out, s);
    }
    static ConnectionTestResult key_test(std::string_view slug, std::string_view key) {
        CallStatus s = fresh_status();
        ByteBuffer out = corvane_ffi_fn_func_test_api_key_connection(text_arg(slug), text_arg(key), &s);
        return decoded<ConnectionTestResult>(out, s);
    }

    HttpsTestServer server;
};

TEST_F(ConnectorCalls, ClaudeOrganisationOfACookieAlone) {
    server.on("GET", kOrgsPath,
              ScriptedResponse::json(200, R"([{"uuid":"aaaaaaaa-0000-4000-8000-000000000001","name":"API",)"
                                          R"("rate_limit_tier":"auto_api_evaluation"},)"
                                          R"({"uuid":"bbbbbbbb-0000-4000-8000-000000000002","name":"Ann",)"
                                          R"("rate_limit_tier":"default_claude_max_5x"}])"));
    auto find = [](std::string_view cookie) {
        CallStatus s = fresh_status();
        ByteBuffer out = corvane_ffi_fn_func_find_claude_ai_organization(text_arg(cookie), &s);
        return decoded<ClaudeAiOrganizationLookup>(out, s);
    };
    auto r = find("sk-cookie");
    EXPECT_EQ(r.orgId, std::optional<std::string>("bbbbbbbb-0000-4000-8000-000000000002"));
    EXPECT_EQ(r.name, std::optional<std::string>("Ann"));
    EXPECT_EQ(r.organizationCount, 2u);
    EXPECT_TRUE(r.bySubscription);
    EXPECT_FALSE(r.errorKind);

    server.on("GET", kOrgsPath, ScriptedResponse::json(200, "[]"));
    auto none = find("sk-cookie");
    EXPECT_FALSE(none.orgId);
    EXPECT_EQ(none.errorKind, std::optional<std::string>("parse"));
    EXPECT_TRUE(none.message && none.message->find("no organisation") != std::string::npos);
}

TEST_F(ConnectorCalls, ClaudeSuccessCarriesTheFlatReportRawBodyAndTierHint) {
    server.on("GET", kUsagePath, ScriptedResponse::json(200, kClaudeUsage));
    server.on("GET", kOrgsPath,
              ScriptedResponse::json(200, R"([{"uuid":"org-1","rate_limit_tier":"default_claude_max_20x"}])"));
    auto r = claude();
    ASSERT_TRUE(r.report.has_value());
    EXPECT_FALSE(r.errorKind.has_value());
    EXPECT_EQ(r.planHint, "max20x");
    const auto& rep = *r.report;
    EXPECT_EQ(rep.fiveHourUtilization, 42.5);
    EXPECT_EQ(rep.fiveHourResetsAtIso, "2026-04-01T08:00:00.250+00:00");
    EXPECT_EQ(rep.sevenDayUtilization, 7.0);
    EXPECT_FALSE(rep.sevenDayResetsAtIso.has_value());
    EXPECT_FALSE(rep.sevenDayOpusUtilization.has_value());
    EXPECT_EQ(rep.extraUsageUsedCreditsMinor, 1235);
    EXPECT_EQ(rep.extraUsageMonthlyLimitMinor, 5000);
    EXPECT_EQ(rep.extraUsageCurrency, "USD");
    EXPECT_EQ(rep.extraUsageDecimalPlaces, 2);  // none given: cents
    EXPECT_EQ(rep.rawBody, kClaudeUsage);
    EXPECT_NE(rep.fetchedAtIso.find("+00:00"), std::string::npos);
    ASSERT_EQ(server.requestsFor(kUsagePath).size(), 1u);
    auto cookie = server.requestsFor(kUsagePath)[0].header("Cookie");
    EXPECT_EQ(cookie, "sessionKey=sk-cookie; lastActiveOrg=org-1");
}

// A refresh that has the plan tier asks for the usage document alone.
TEST_F(ConnectorCalls, ClaudeUsageDocumentAloneIsOneRequestWithoutAHint) {
    server.on("GET", kUsagePath, ScriptedResponse::json(200, kClaudeUsage));
    server.on("GET", kOrgsPath,
              ScriptedResponse::json(200, R"([{"uuid":"org-1","rate_limit_tier":"default_claude_max_20x"}])"));
    CallStatus s = fresh_status();
    ByteBuffer out =
        corvane_ffi_fn_func_fetch_claude_ai_usage_document_result(text_arg("sk-cookie"), text_arg("org-1"), &s);
    const auto r = decoded<ClaudeAiUsageFetchResult>(out, s);
    ASSERT_TRUE(r.report.has_value());
    EXPECT_EQ(r.report->fiveHourUtilization, 42.5);
    EXPECT_EQ(r.report->rawBody, kClaudeUsage);
    EXPECT_FALSE(r.planHint) << "the refresh keeps the tier it has";
    EXPECT_FALSE(r.errorKind);
    EXPECT_EQ(server.requestsFor(kUsagePath).size(), 1u);
    EXPECT_TRUE(server.requestsFor(kOrgsPath).empty());
}

TEST_F(ConnectorCalls, ClaudeTwoServerErrorsThenSuccessMakesThreeUsageRequests) {
    server.onSequence("GET", kUsagePath,
                      {ScriptedResponse::json(503, "{}"), ScriptedResponse::json(503, "{}"),
                       ScriptedResponse::json(200, kClaudeUsage)});
    server.on("GET", kOrgsPath, ScriptedResponse::json(500, "{}"));
    auto r = claude();
    ASSERT_TRUE(r.report.has_value());
    EXPECT_EQ(server.requestsFor(kUsagePath).size(), 3u);
    // The failed organisation lookup leaves the hint to the body: seven_day gives "pro".
    EXPECT_EQ(r.planHint, "pro");
}

// A failing provider answer, the error kind it becomes, the start of the
// error's own text that comes with it and how many requests it costs.
struct FailureCase {
    ScriptedResponse response;
    std::string kind;
    std::string message;
    std::size_t requests;
};

ScriptedResponse botCheck() { return ScriptedResponse::botCheck(); }
ScriptedResponse webPage() { return ScriptedResponse::html(200, "<!DOCTYPE html><title>Sign in</title>"); }

ScriptedResponse redirect() {
    auto r = ScriptedResponse::json(302, "{}");
    r.headers = {{"Location", "https://login.example.com/"}};
    return r;
}

// The kinds the application words alike for a key and a sign-in: what the
// core knew of the failure crosses with the kind.
const std::vector<FailureCase> kSignInFailures = {
    {ScriptedResponse::json(401, "{}"), "auth", "auth expired: ", 1},
    {ScriptedResponse::json(429, "{}"), "provider", "rate limited: ", 3},
    {ScriptedResponse::json(503, "{}"), "provider", "provider unavailable: ", 3},
    {redirect(), "provider", "provider error: HTTP 302 Found", 3},
    {ScriptedResponse::json(200, "not json"), "parse", "response parse error: ", 1},
    {botCheck(), "bot_check", "bot check: the service answered with a browser check instead of data", 1},
    {webPage(), "parse", "response parse error: the service answered with a web page instead of JSON", 1},
};

TEST_F(ConnectorCalls, ClaudeFailuresBecomeKindsWithoutReportOrHint) {
    for (const auto& c : kSignInFailures) {
        server.clearRequests();
        server.on("GET", kUsagePath, c.response);
        auto r = claude();
        EXPECT_FALSE(r.report.has_value()) << c.kind;
        EXPECT_FALSE(r.planHint.has_value()) << c.kind;
        EXPECT_EQ(r.errorKind, c.kind);
        EXPECT_EQ(r.message.value_or("<none>").rfind(c.message, 0), 0u) << r.message.value_or("<none>");
        EXPECT_EQ(server.requestsFor(kUsagePath).size(), c.requests) << c.kind;
        EXPECT_TRUE(server.requestsFor(kOrgsPath).empty()) << c.kind;
    }
    // The older form gives nothing at all for a failure.
    CallStatus s = fresh_status();
    auto legacy = decoded<std::optional<ClaudeAiUsageReport>>(
        corvane_ffi_fn_func_fetch_claude_ai_usage(text_arg("c"), text_arg("org-1"), &s), s);
    EXPECT_FALSE(legacy.has_value());
    // An untrusted certificate: the transport's own words.
    unsetenv("CORVANE_TEST_CA_FILE");
    auto tls = claude();
    setenv("CORVANE_TEST_CA_FILE", server.caFilePath().c_str(), 1);
    EXPECT_EQ(tls.errorKind, "network");
    EXPECT_EQ(tls.message.value_or("").rfind("network error: ", 0), 0u) << tls.message.value_or("<none>");
    EXPECT_NE(tls.message.value_or("").find("SSL"), std::string::npos) << tls.message.value_or("<none>");
    // A success carries no message.
    server.on("GET", kUsagePath, ScriptedResponse::json(200, kClaudeUsage));
    EXPECT_FALSE(claude().message.has_value());
}

TEST_F(ConnectorCalls, ChatGptSuccessConvertsWindowsCreditsAndBankedResets) {
    server.on("GET", "/backend-api/wham/usage", ScriptedResponse::json(200, kChatGptUsage));
    auto r = chatgpt("tok-1", "");
    ASSERT_TRUE(r.report.has_value());
    EXPECT_FALSE(r.errorKind.has_value());
    const auto& rep = *r.report;
    EXPECT_EQ(rep.planType, "plus");
    ASSERT_TRUE(rep.primary.has_value());
    EXPECT_EQ(rep.primary->windowLabel, "5h");
    EXPECT_EQ(rep.primary->usedPercent, 12.5);
    EXPECT_EQ(rep.primary->resetAtIso, "2026-04-01T10:00:00+00:00");
    ASSERT_TRUE(rep.secondary.has_value());
    EXPECT_EQ(rep.secondary->windowLabel, "7d");
    EXPECT_FALSE(rep.secondary->resetAtIso.has_value());
    EXPECT_EQ(rep.creditsBalance, "85.41");
    EXPECT_EQ(rep.creditsHasCredits, true);
    EXPECT_EQ(rep.rateLimitReachedKind, "rate_limit_reached");
    EXPECT_EQ(rep.resetCreditsAvailableCount, 2);
    EXPECT_TRUE(rep.resetCreditDetailsKnown);
    ASSERT_EQ(rep.resetCredits.size(), 1u);
    EXPECT_EQ(rep.resetCredits[0].originHint, "referral");
    EXPECT_EQ(rep.resetCredits[0].grantedAtIso, "2026-03-31T23:33:20+00:00");
    EXPECT_FALSE(rep.resetCredits[0].expiresAtIso.has_value());
    // An empty account id sends no account header; the token is a bearer.
    auto reqs = server.requestsFor("/backend-api/wham/usage");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_FALSE(reqs[0].header("ChatGPT-Account-Id").has_value());
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer tok-1");

    // The backend names the limit that was reached in "type"; "kind" is read too.
    const std::pair<const char*, std::optional<std::string>> reached[] = {
        {R"({"type":"usage_limit_reached"})", "usage_limit_reached"},
        {R"({"type":"weekly","kind":"older"})", "weekly"},
        {R"({"kind":"older"})", "older"},
        {R"("plain")", "plain"},
        {R"({"type":7})", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& [value, kind] : reached) {
        server.on("GET", "/backend-api/wham/usage",
                  ScriptedResponse::json(200, std::string(R"({"rate_limit_reached_type":)") + value + "}"));
        auto with = chatgpt("tok-1", "");
        ASSERT_TRUE(with.report.has_value()) << value;
        EXPECT_EQ(with.report->rateLimitReachedKind, kind) << value;
    }
}

TEST_F(ConnectorCalls, ClaudeExtraUsageCarriesItsDecimalPlaces) {
    server.on("GET", kOrgsPath, ScriptedResponse::json(200, "[]"));
    const std::pair<const char*, std::int64_t> cases[] = {
        {"0", 0}, {"3", 3}, {"2", 2}, {"null", 2}, {"\"0\"", 2}, {"1.5", 2}, {"-1", 2}, {"10", 2}};
    for (const auto& [places, expected] : cases) {
        server.on("GET", kUsagePath,
                  ScriptedResponse::json(200, std::string(R"({"five_hour":{"utilization":1},"extra_usage":{"is_enabled":true,)"
                                                          R"("used_credits":1234,"currency":"JPY","decimal_places":)") +
                                                  places + "}}"));
        auto r = claude();
        ASSERT_TRUE(r.report.has_value()) << places;
        EXPECT_EQ(r.report->extraUsageDecimalPlaces, expected) << places;
        EXPECT_EQ(r.report->extraUsageUsedCreditsMinor, 1234) << places;
    }
}

TEST_F(ConnectorCalls, ChatGptFailuresBecomeKinds) {
    for (const auto& c : kSignInFailures) {
        server.clearRequests();
        server.on("GET", "/backend-api/wham/usage", c.response);
        auto r = chatgpt("tok", "acct-9");
        EXPECT_FALSE(r.report.has_value());
        EXPECT_EQ(r.errorKind, c.kind);
        EXPECT_EQ(r.message.value_or("<none>").rfind(c.message, 0), 0u) << r.message.value_or("<none>");
        auto reqs = server.requestsFor("/backend-api/wham/usage");
        ASSERT_EQ(reqs.size(), c.requests) << c.kind;
        EXPECT_EQ(reqs[0].header("ChatGPT-Account-Id"), "acct-9");
    }
}

struct CostCase {
    const char* name;
    ByteBuffer (*call)(ByteBuffer, CallStatus*);
    const char* path;
    const char* body;
    const char* provider;
    const char* period;
    double total;
};

const CostCase kCostCases[] = {
    {"openai", corvane_ffi_fn_func_fetch_openai_monthly_cost_result, "/v1/organization/costs",
     R"({"data":[{"start_time":1735689600,"results":[{"amount":{"value":1.25,"currency":"usd"}}]}]})", "openai",
     "month_to_date_utc", 1.25},
    {"anthropic", corvane_ffi_fn_func_fetch_anthropic_monthly_cost_result, "/v1/organizations/cost_report",
     R"({"data":[{"starting_at":"2025-01-01T00:00:00Z","results":[{"amount":{"value":"3.5","currency":"USD"}}]}]})",
     "anthropic", "month_to_date_utc", 3.5},
    {"openrouter", corvane_ffi_fn_func_fetch_openrouter_monthly_cost_result, "/api/v1/credits",
     R"({"data":{"total_credits":25,"total_usage":7.5}})", "openrouter", "account_lifetime", 7.5},
};

TEST_F(ConnectorCalls, CostCallsFillTheResultOrCarryKindAndMessage) {
    for (const auto& c : kCostCases) {
        SCOPED_TRACE(c.name);
        server.clearRoutes();
        server.clearRequests();
        server.on("GET", c.path, ScriptedResponse::json(200, c.body));
        CallStatus s = fresh_status();
        auto ok = decoded<CostFetchAttempt>(c.call(text_arg("key-1"), &s), s);
        ASSERT_TRUE(ok.result.has_value());
        EXPECT_FALSE(ok.errorKind.has_value());
        EXPECT_FALSE(ok.message.has_value());
        EXPECT_EQ(ok.result->provider, c.provider);
        EXPECT_EQ(ok.result->periodKind, c.period);
        EXPECT_EQ(ok.result->totalUsd, c.total);
        ASSERT_EQ(ok.result->days.size(), 1u);
        EXPECT_EQ(ok.result->days[0].dayIso.size(), 10u);
        EXPECT_EQ(server.requestCount(), 1u);

        struct Failure {
            int status;
            const char* body;
            const char* kind;
            const char* messagePrefix;
        };
        // Anthropic's cost report refuses an ordinary API key with a 401.
        const char* refused = std::string_view(c.name) == "anthropic"
                                  ? "auth insufficient: Anthropic Admin Cost API rejected the key"
                                  : "auth expired: ";
        for (const Failure& f : {Failure{401, "{}", "auth", refused},
                                 Failure{429, "{}", "provider",
                                         "rate limited: provider is rate-limiting us \xE2\x80\x94 try again in a few minutes"},
                                 Failure{200, "{", "parse", "response parse error: "}}) {
            server.on("GET", c.path, ScriptedResponse::json(f.status, f.body));
            CallStatus fs = fresh_status();
            auto bad = decoded<CostFetchAttempt>(c.call(text_arg("key-1"), &fs), fs);
            EXPECT_FALSE(bad.result.has_value());
            EXPECT_EQ(bad.errorKind, f.kind);
            ASSERT_TRUE(bad.message.has_value());
            EXPECT_EQ(bad.message->rfind(f.messagePrefix, 0), 0u) << *bad.message;
        }
    }
}

TEST_F(ConnectorCalls, OpenAiKeyTravelsAsBearerAndCoversTheMonthToDate) {
    server.on("GET", "/v1/organization/costs", ScriptedResponse::json(200, R"({"data":[]})"));
    CallStatus s = fresh_status();
    auto r = decoded<std::optional<CostFetchResult>>(
        corvane_ffi_fn_func_fetch_openai_monthly_cost(text_arg("sk-admin"), &s), s);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->days.empty());
    EXPECT_TRUE(std::signbit(r->totalUsd));  // negative zero: nothing was added
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer sk-admin");
    const auto today = date::floor<date::days>(std::chrono::system_clock::now());
    const date::year_month_day ymd{today};
    const auto start = date::sys_days{ymd.year() / ymd.month() / 1}.time_since_epoch() / std::chrono::seconds(1);
    const auto end = (today + date::days{1}).time_since_epoch() / std::chrono::seconds(1);
    EXPECT_NE(reqs[0].target.find("start_time=" + std::to_string(start) + "&end_time=" + std::to_string(end)),
              std::string::npos)
        << reqs[0].target;
}

TEST_F(ConnectorCalls, KeyTestDispatchesOnTheSlugWithoutItsApiSuffix) {
    server.on("GET", "/api/v1/credits", ScriptedResponse::json(200, R"({"data":{"total_usage":1}})"));
    server.on("GET", "/api/v1/key", ScriptedResponse::json(200, R"({"data":{"usage":1}})"));
    server.on("GET", "/v1/organization/costs", ScriptedResponse::json(200, R"({"data":[]})"));
    server.on("GET", "/v1/organizations/cost_report", ScriptedResponse::json(403, "{}"));
    struct Case {
        const char* slug;
        bool ok;
        std::optional<std::string> kind;
        std::string message;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"openrouter-api-api", true, std::nullopt,
         "OpenRouter key verified; key usage=1, limit=unlimited, remaining=unlimited", "/api/v1/credits"},
        {"openai-api", true, std::nullopt, "OpenAI Admin Costs permission verified", "/v1/organization/costs"},
        {"openai", true, std::nullopt, "OpenAI Admin Costs permission verified", "/v1/organization/costs"},
        {"OpenAI", false, "provider", "not implemented yet: no connector ships for this provider", nullptr},
        {"openai ", false, "provider", "not implemented yet: no connector ships for this provider", nullptr},
    };
    for (const auto& c : cases) {
        server.clearRequests();
        auto r = key_test(c.slug, "key-1");
        EXPECT_EQ(r.ok, c.ok) << c.slug;
        EXPECT_EQ(r.errorKind, c.kind) << c.slug;
        EXPECT_EQ(r.message, c.message) << c.slug;
        // OpenRouter's key status follows its credits as a second call.
        const std::size_t calls = !c.path ? 0u : std::string_view(c.path) == "/api/v1/credits" ? 2u : 1u;
        EXPECT_EQ(server.requestCount(), calls) << c.slug;
        if (c.path) {
            EXPECT_EQ(server.requestsFor(c.path).size(), 1u) << c.slug;
        }
    }
    // Anthropic's 403 names the admin key instead of the generic scope text.
    auto anthropic = key_test("anthropic-api", "sk-ant-api");
    EXPECT_FALSE(anthropic.ok);
    EXPECT_EQ(anthropic.errorKind, "auth");
    EXPECT_EQ(anthropic.message.rfind("auth insufficient: ", 0), 0u);
    EXPECT_EQ(anthropic.message.find("lacks the required scope\""), std::string::npos);
    EXPECT_NE(anthropic.message, "auth insufficient: the key works but lacks the required scope");
}

// The bot check is a kind of its own on every call, key tests included.
TEST_F(ConnectorCalls, ABotCheckIsItsOwnKindOnEveryCall) {
    for (const char* path : {"/v1/organization/costs", "/v1/organizations/cost_report", "/api/v1/credits",
                             "/api/v1/auth/key", "/api/v1/key"})
        server.on("GET", path, botCheck());
    for (const auto& c : kCostCases) {
        CallStatus s = fresh_status();
        auto r = decoded<CostFetchAttempt>(c.call(text_arg("key-1"), &s), s);
        EXPECT_FALSE(r.result.has_value()) << c.name;
        EXPECT_EQ(r.errorKind, "bot_check") << c.name;
        EXPECT_EQ(r.message.value_or("").rfind("bot check: ", 0), 0u) << r.message.value_or("<none>");
    }
    for (const char* slug : {"openai-api", "anthropic-api", "openrouter-api"}) {
        auto r = key_test(slug, "key-1");
        EXPECT_FALSE(r.ok) << slug;
        EXPECT_EQ(r.errorKind, "bot_check") << slug;
        EXPECT_EQ(r.message.rfind("bot check: ", 0), 0u) << r.message;
    }
}

// Only the organisation list met the check: the figures still come, with the
// kind that says a browser may read the list.
TEST_F(ConnectorCalls, ClaudeOrganisationListBehindTheBotCheckStillGivesTheReport) {
    server.on("GET", kUsagePath, ScriptedResponse::json(200, kClaudeUsage));
    server.on("GET", kOrgsPath, botCheck());
    auto r = claude();
    ASSERT_TRUE(r.report.has_value());
    EXPECT_EQ(r.report->fiveHourUtilization, 42.5);
    EXPECT_EQ(r.planHint, "pro");
    EXPECT_EQ(r.errorKind, "bot_check");
    EXPECT_EQ(r.message.value_or("").rfind("bot check: ", 0), 0u);
}

// Documents the embedded browser fetched go through the same reading,
// without any request.
TEST_F(ConnectorCalls, ClaudeDocumentsFetchedElsewhereAreReadLikeTheFetch) {
    const auto read = [](std::string_view usage, std::string_view orgs) {
        CallStatus s = fresh_status();
        ByteBuffer out = corvane_ffi_fn_func_read_claude_ai_usage_documents(text_arg(usage), text_arg(orgs),
                                                                            text_arg("org-1"), &s);
        return decoded<ClaudeAiUsageFetchResult>(out, s);
    };
    server.on("GET", kUsagePath, ScriptedResponse::json(200, kClaudeUsage));
    server.on("GET", kOrgsPath,
              ScriptedResponse::json(200, R"([{"uuid":"org-1","rate_limit_tier":"default_claude_max_20x"}])"));
    auto fetched = claude();
    server.clearRequests();
    auto r = read(kClaudeUsage, R"([{"uuid":"org-1","rate_limit_tier":"default_claude_max_20x"}])");
    ASSERT_TRUE(r.report.has_value());
    EXPECT_FALSE(r.errorKind.has_value());
    EXPECT_EQ(r.planHint, "max20x");
    // The same report but for its own fetch time.
    r.report->fetchedAtIso = fetched.report->fetchedAtIso;
    EXPECT_EQ(r.report, fetched.report);
    EXPECT_EQ(server.requestCount(), 0u);
    // No list: the hint is inferred; a page instead of the usage: a parse failure.
    EXPECT_EQ(read(kClaudeUsage, "").planHint, "pro");
    auto page = read(ScriptedResponse::botCheckPage(), "");
    EXPECT_FALSE(page.report.has_value());
    EXPECT_EQ(page.errorKind, "parse");
    EXPECT_EQ(page.message, "response parse error: the service answered with a web page instead of JSON");
}

TEST_F(ConnectorCalls, PlanHintOnItsOwnMakesNoRequest) {
    struct Case {
        const char* body;
        std::optional<std::string> hint;
    };
    for (const Case& c : {Case{R"({"seven_day_opus":{"utilization":1,"monthly_limit":1000}})", "max20x"},
                          Case{R"({"seven_day_opus":{"utilization":1}})", "max5x"},
                          Case{R"({"seven_day":{"utilization":1}})", "pro"},
                          Case{R"({"five_hour":{"utilization":1}})", "free"}, Case{"{}", std::nullopt},
                          Case{"nope", std::nullopt}}) {
        CallStatus s = fresh_status();
        auto hint = decoded<std::optional<std::string>>(corvane_ffi_fn_func_infer_claude_ai_plan_hint(text_arg(c.body), &s), s);
        EXPECT_EQ(hint, c.hint) << c.body;
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

// Each web connector's call with one valid answer at its path; the result's
// error kind and message (both empty on success).
struct WebConnectorCase {
    const char* name;
    const char* path;
    std::string body;
    std::pair<std::optional<std::string>, std::optional<std::string>> (*call)();
};

template <ByteBuffer (*Fn)(ByteBuffer, CallStatus*)>
std::pair<std::optional<std::string>, std::optional<std::string>> cost_call() {
    CallStatus s = fresh_status();
    auto r = decoded<CostFetchAttempt>(Fn(text_arg("key-1"), &s), s);
    return {r.errorKind, r.message};
}

std::vector<WebConnectorCase> web_connector_cases() {
    auto claude = [] {
        CallStatus s = fresh_status();
        auto r = decoded<ClaudeAiUsageFetchResult>(
            corvane_ffi_fn_func_fetch_claude_ai_usage_result(text_arg("sk-cookie"), text_arg("org-1"), &s), s);
        return std::pair{r.errorKind, std::optional<std::string>()};
    };
    auto chatgpt = [] {
        CallStatus s = fresh_status();
        auto r = decoded<ChatGptUsageFetchResult>(
            corvane_ffi_fn_func_fetch_chatgpt_usage_result(text_arg("tok"), text_arg("acct"), &s), s);
        return std::pair{r.errorKind, std::optional<std::string>()};
    };
    std::vector<WebConnectorCase> out = {{"claude", kUsagePath, kClaudeUsage, claude},
                                         {"chatgpt", "/backend-api/wham/usage", kChatGptUsage, chatgpt}};
    out.push_back({"openai", kCostCases[0].path, kCostCases[0].body,
                   cost_call<corvane_ffi_fn_func_fetch_openai_monthly_cost_result>});
    out.push_back({"anthropic", kCostCases[1].path, kCostCases[1].body,
                   cost_call<corvane_ffi_fn_func_fetch_anthropic_monthly_cost_result>});
    out.push_back({"openrouter", kCostCases[2].path, kCostCases[2].body,
                   cost_call<corvane_ffi_fn_func_fetch_openrouter_monthly_cost_result>});
    return out;
}

TEST_F(ConnectorCalls, ADocumentFollowedByANulByteIsAParseFailureInEveryConnector) {
    for (const auto& c : web_connector_cases()) {
        SCOPED_TRACE(c.name);
        server.clearRoutes();
        server.on("GET", c.path, ScriptedResponse::json(200, c.body));
        EXPECT_FALSE(c.call().first.has_value());
        server.on("GET", c.path, ScriptedResponse::json(200, c.body + std::string("\0{\"more\":1}", 11)));
        EXPECT_EQ(c.call().first, "parse");
    }
}

TEST_F(ConnectorCalls, ParseFailureTextsAreUtf8) {
    // The parser stops inside a two-byte character and quotes what it read;
    // the result decodes with the strict codec only if that text is UTF-8.
    for (const auto& c : web_connector_cases()) {
        SCOPED_TRACE(c.name);
        server.clearRoutes();
        server.on("GET", c.path, ScriptedResponse::json(200, "tru\xC3\xA9"));
        auto [kind, message] = c.call();
        EXPECT_EQ(kind, "parse");
        if (message) {
            EXPECT_EQ(message->rfind("response parse error: ", 0), 0u) << *message;
        }
    }
}

TEST_F(ConnectorCalls, AnEndlessBodyIsRefusedWithoutBeingHeld) {
    // A gibibyte in 64 KiB chunks, with no length announced.
    ScriptedResponse flood;
    flood.headers = {{"Content-Type", "application/json"}};
    flood.chunks = {ResponseChunk{"[", {}}, ResponseChunk{std::string(64 * 1024, ' '), {}, 16 * 1024}};
    // A gibibyte announced up front: refused on the head.
    ScriptedResponse announced = ScriptedResponse::json(200, "[");
    announced.headers.push_back({"Content-Length", "1073741824"});
    for (const auto& c : web_connector_cases()) {
        SCOPED_TRACE(c.name);
        server.clearRoutes();
        server.on("GET", c.path, flood);
        auto [kind, message] = c.call();
        EXPECT_EQ(kind, "network");
        if (message) {
            EXPECT_EQ(*message, "network error: read body: response body larger than 16 MiB");
        }
    }
    server.on("GET", kCostCases[0].path, announced);
    EXPECT_EQ(cost_call<corvane_ffi_fn_func_fetch_openai_monthly_cost_result>().first, "network");
    if (!corvane::testing::kResidentCeilingsHold) GTEST_SKIP() << corvane::testing::kResidentCeilingSkipped;
    EXPECT_LT(corvane::testing::peakResidentBytes(), 100 * corvane::testing::kMiB);
}

// ----- local Claude Code logs -----

class LocalUsageCall : public corvane::testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        home = makeTempDir("home");
        setenv("HOME", home.c_str(), 1);
    }
    static ClaudeCodeLocalUsage call(std::uint32_t days) {
        CallStatus s = fresh_status();
        return decoded<ClaudeCodeLocalUsage>(corvane_ffi_fn_func_fetch_claude_code_local_usage(days, &s), s);
    }
    void write_log(const std::string& lines) {
        auto dir = home / ".claude" / "projects" / "p1";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "session.jsonl") << lines;
    }
    static std::string line(const std::string& id, const std::string& model, int in, int out) {
        const auto now = date::format("%FT%TZ", date::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
        return R"({"type":"assistant","timestamp":")" + now + R"(","requestId":"r-)" + id +
               R"(","message":{"id":"m-)" + id + R"(","model":")" + model + R"(","usage":{"input_tokens":)" +
               std::to_string(in) + R"(,"output_tokens":)" + std::to_string(out) + "}}}\n";
    }
    std::filesystem::path home;
};

TEST_F(LocalUsageCall, WithoutTheLogsDirectoryTheReadSucceedsEmpty) {
    auto r = call(30);
    EXPECT_FALSE(r.available);
    EXPECT_EQ(r.message, "No Claude Code logs found on this device");
    EXPECT_TRUE(r.perModel.empty());
    EXPECT_EQ(r.totalInputTokens, 0u);
}

TEST_F(LocalUsageCall, RollsUpPerModelSortedByInputTokensWithPrices) {
    write_log(line("1", "zeta-model", 100, 1) + line("2", "claude-haiku-4-5", 1000, 500) +
              line("3", "alpha-model", 100, 2) + line("4", "claude-haiku-4-5", 1000, 500));
    auto r = call(2);
    EXPECT_TRUE(r.available);
    EXPECT_EQ(r.message, "ok");
    ASSERT_EQ(r.perModel.size(), 3u);
    EXPECT_EQ(r.perModel[0].model, "claude-haiku-4-5");
    EXPECT_EQ(r.perModel[0].recordCount, 2u);
    EXPECT_EQ(r.perModel[0].inputTokens, 2000u);
    EXPECT_EQ(r.perModel[0].apiEquivalentUsd, 0.0035 + 0.0035);
    // Equal input tokens keep the name order; unknown models have no price.
    EXPECT_EQ(r.perModel[1].model, "alpha-model");
    EXPECT_EQ(r.perModel[2].model, "zeta-model");
    EXPECT_FALSE(r.perModel[1].apiEquivalentUsd.has_value());
    EXPECT_EQ(r.totalInputTokens, 2200u);
    EXPECT_EQ(r.totalOutputTokens, 1003u);
    EXPECT_EQ(r.totalApiEquivalentUsd, 0.0035 + 0.0035);
}

TEST_F(LocalUsageCall, ADayCountBeyondTheCalendarIsAnUnexpectedFailure) {
    CallStatus s = fresh_status();
    ByteBuffer out = corvane_ffi_fn_func_fetch_claude_code_local_usage(4294967295u, &s);
    EXPECT_EQ(s.code, 2);
    EXPECT_EQ(out.data, nullptr);
    EXPECT_NE(error_text(s).find("overflow"), std::string::npos);
}

}  // namespace
