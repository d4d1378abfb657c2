// Claude usage connector against the loopback HTTPS server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include <date/date.h>

#include "core/connectors/claude/claude_ai_official.h"
#include "core/connectors/tests/fake_provider_fixture.h"
#include "testing/https_test_server.h"

using namespace corvane_connectors;
using namespace corvane_connectors::claude_ai_official;
using namespace corvane_connectors::test_support;
using corvane::testing::RecordedRequest;
using corvane::testing::ScriptedResponse;
using corvane_secrets::InMemoryVault;
using corvane_secrets::Secret;
using std::chrono::milliseconds;

namespace {

constexpr const char* usagePath = "/api/organizations/org-1/usage";
constexpr const char* orgsPath = "/api/organizations";
constexpr const char* proUsage = R"({"five_hour":{"utilization":10},"seven_day":{"utilization":20}})";

class ClaudeConnector : public FakeProviderTest {
protected:
    void SetUp() override {
        FakeProviderTest::SetUp();
        setenv("CORVANE_TEST_CLAUDE_AI_BASE_URL", server.baseUrl().c_str(), 1);
        vault.set("claude_ai_session_cookie", Secret("sk-ant-sid01-abc"));
        vault.set("claude_ai_org_id", Secret("org-1"));
    }

    ClaudeAiOfficialConnector connector(std::string base = {}) {
        auto c = base.empty() ? ClaudeAiOfficialConnector() : ClaudeAiOfficialConnector::with_base_url(base);
        return c.withRetrySleeper(recordingSleeper());
    }

    static std::vector<std::string> headerOrder(const RecordedRequest& r) {
        return header_order(r, {"Cookie", "Accept", "User-Agent"});
    }
};

TEST_F(ClaudeConnector, RequestLinesAndHeadersOfARefresh) {
    server.on("GET", usagePath, ScriptedResponse::json(200, proUsage));
    server.on("GET", orgsPath, ScriptedResponse::json(200, "[]"));
    auto r = connector().refresh_usage("sk-ant-sid01-abc", "org-1");
    ASSERT_TRUE(r.ok()) << r.error().display();

    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    for (const auto& [req, target] : {std::pair{reqs[0], usagePath}, std::pair{reqs[1], orgsPath}}) {
        EXPECT_EQ(req.method, "GET");
        EXPECT_EQ(req.target, target);
        EXPECT_TRUE(req.body.empty());
        EXPECT_EQ(headerOrder(req), (std::vector<std::string>{"Cookie", "Accept", "User-Agent"}));
        EXPECT_EQ(req.header("Cookie"), "sessionKey=sk-ant-sid01-abc; lastActiveOrg=org-1");
        EXPECT_EQ(req.header("Accept"), "application/json");
        EXPECT_EQ(req.header("User-Agent"), "Corvane/0.1 (+https://fennory.dev/corvane)");
    }
    EXPECT_EQ(r->rawBody, proUsage);
    EXPECT_EQ(r->planHint, "pro");
    EXPECT_TRUE(waits.empty());
}

TEST_F(ClaudeConnector, OrganisationIdStaysOnePathSegment) {
    server.onExactTarget("GET", "/api/organizations/a%2Fb%3Fc%3D1%23d%20e/usage", ScriptedResponse::json(200, "{}"));
    const std::string org = "a/b?c=1#d e";
    auto r = connector().fetch_usage_document("ck", org);
    ASSERT_TRUE(r.ok()) << r.error().display();
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].target, "/api/organizations/a%2Fb%3Fc%3D1%23d%20e/usage");
    // The cookie carries the id exactly as stored.
    EXPECT_EQ(reqs[0].header("Cookie"), "sessionKey=ck; lastActiveOrg=" + org);
}

TEST_F(ClaudeConnector, TrailingSlashInBaseUrlIsKept) {
    auto c = connector(server.baseUrl() + "/");
    EXPECT_EQ(c.baseUrl(), server.baseUrl() + "/");
    EXPECT_EQ(c.usage_url("org-1"), server.baseUrl() + "//api/organizations/org-1/usage");
    EXPECT_EQ(c.organizations_url(), server.baseUrl() + "//api/organizations");
    auto req = c.authed_json_get(c.usage_url("org-1"), "ck", "org-1");
    EXPECT_EQ(req.url, c.usage_url("org-1"));
    ASSERT_EQ(req.headers.size(), 3u);
    EXPECT_TRUE(req.headers[0].sensitive);  // the cookie never reaches diagnostics
}

TEST_F(ClaudeConnector, BoundedRetryByOutcome) {
    struct Row {
        std::vector<int> statuses;  // the last one repeats
        std::string body;
        std::optional<ConnectorErrorKind> error;
        std::size_t requests;
        std::vector<milliseconds> waits;
    };
    const Row rows[] = {
        {{503}, "{}", ConnectorErrorKind::ProviderUnavailable, 3, {milliseconds(250), milliseconds(500)}},
        {{401}, "{}", ConnectorErrorKind::AuthExpired, 1, {}},
        {{403}, "{}", ConnectorErrorKind::AuthInsufficient, 1, {}},
        {{404}, "{}", ConnectorErrorKind::ProviderError, 3, {milliseconds(250), milliseconds(500)}},
        {{200}, "<html>", ConnectorErrorKind::ResponseParse, 1, {}},
        {{429, 200}, proUsage, std::nullopt, 2, {milliseconds(250)}},
        {{500, 502, 200}, proUsage, std::nullopt, 3, {milliseconds(250), milliseconds(500)}},
    };
    for (const auto& row : rows) {
        server.clearRequests();
        waits.clear();
        std::vector<ScriptedResponse> seq;
        for (int s : row.statuses) seq.push_back(ScriptedResponse::json(s, s == 200 ? row.body : "{}"));
        server.onSequence("GET", usagePath, seq);
        server.on("GET", orgsPath, ScriptedResponse::json(200, "[]"));
        auto r = connector().refresh_usage("ck", "org-1");
        SCOPED_TRACE(row.statuses.front());
        if (row.error) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().kind(), *row.error);
            // A failed usage read never asks for the organisation list.
            EXPECT_TRUE(server.requestsFor(orgsPath).empty());
        } else {
            ASSERT_TRUE(r.ok()) << r.error().display();
        }
        EXPECT_EQ(server.requestsFor(usagePath).size(), row.requests);
        EXPECT_EQ(waits, row.waits);
    }
}

TEST_F(ClaudeConnector, PlanHintFromTheOrganisationListOrInferred) {
    struct Row {
        std::string orgId;
        int status;
        std::string orgsBody;
        std::optional<std::string> hint;
    };
    const std::string usage = R"({"seven_day":{"utilization":5}})";
    const Row rows[] = {
        {"A", 200, R"([{"uuid":"A","rate_limit_tier":"team_max_20x_a"}])", "max20x"},
        {"a", 200, R"([{"uuid":"A","rate_limit_tier":"team_max_20x_a"}])", "pro"},
        {"A", 500, R"([{"uuid":"A","rate_limit_tier":"team_max_20x_a"}])", "pro"},
        {"A", 401, "{}", "pro"},
        {"A", 200, R"({"uuid":"A","rate_limit_tier":"max_5x"})", "pro"},
        {"A", 200, "not json", "pro"},
        {"A", 200, R"([{"uuid":"A","rate_limit_tier":"enterprise"}])", "pro"},
        {"A", 200, R"([{"uuid":"A"},{"uuid":"A","rate_limit_tier":"claude_max_5x"}])", "max5x"},
    };
    for (const auto& row : rows) {
        server.clearRequests();
        server.on("GET", "/api/organizations/" + row.orgId + "/usage", ScriptedResponse::json(200, usage));
        server.on("GET", orgsPath, ScriptedResponse::json(row.status, row.orgsBody));
        auto r = connector().refresh_usage("ck", row.orgId);
        ASSERT_TRUE(r.ok()) << row.orgsBody << ": " << r.error().display();
        EXPECT_EQ(r->planHint, row.hint) << row.orgId << " " << row.status << " " << row.orgsBody;
        EXPECT_TRUE(r->response.sevenDay);
        // The list is asked once, never retried.
        EXPECT_EQ(server.requestsFor(orgsPath).size(), 1u);
    }
    EXPECT_TRUE(waits.empty());
}

TEST(ClaudeOrganisations, TierExtraction) {
    struct Row {
        const char* body;
        const char* org;
        std::optional<std::string> tier;
    };
    const Row rows[] = {
        {R"([{"uuid":"A","rate_limit_tier":"team_max_20x_a"}])", "A", "team_max_20x_a"},
        {R"([{"uuid":"A","rate_limit_tier":"team_max_20x_a"}])", "a", std::nullopt},
        {R"([1,"A",null,{"uuid":"A","rate_limit_tier":5},{"uuid":"A","rate_limit_tier":"second"}])", "A", "second"},
        {R"([{"uuid":"B","rate_limit_tier":"x"},{"uuid":"A","rate_limit_tier":"y"},{"uuid":"A","rate_limit_tier":"z"}])",
         "A", "y"},
        {R"({"uuid":"A","rate_limit_tier":"x"})", "A", std::nullopt},
        {R"([])", "A", std::nullopt},
    };
    for (const auto& row : rows) {
        auto r = extract_rate_limit_tier_from_organizations_body(row.body, row.org);
        ASSERT_TRUE(r.ok()) << row.body;
        EXPECT_EQ(r.value(), row.tier) << row.body;
    }
    auto bad = extract_rate_limit_tier_from_organizations_body("[{", "A");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind(), ConnectorErrorKind::ResponseParse);
}

// The organisation of a pasted cookie: one list request with the session
// alone, and the chosen entry.
TEST_F(ClaudeConnector, FindOrganizationAsksWithTheSessionAlone) {
    server.on("GET", orgsPath,
              ScriptedResponse::json(200, R"([{"uuid":"11111111-2222-4333-8444-555555555555","name":"Ann's org",)"
                                          R"("rate_limit_tier":"default_claude_max_5x"}])"));
    auto r = connector().find_organization("sk-ant-sid01-abc");
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(r->uuid, "11111111-2222-4333-8444-555555555555");
    EXPECT_EQ(r->name, "Ann's org");
    EXPECT_EQ(r->organizationCount, 1u);
    EXPECT_FALSE(r->bySubscription);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Cookie"), "sessionKey=sk-ant-sid01-abc");

    server.on("GET", orgsPath, ScriptedResponse::json(401, R"({"error":"unauthorized"})"));
    auto refused = connector().find_organization("sk-ant-sid01-abc");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), ConnectorErrorKind::AuthExpired);
}

TEST(ClaudeOrganisations, TheChoiceAmongSeveral) {
    const std::string a = "aaaaaaaa-0000-4000-8000-000000000001";
    const std::string b = "bbbbbbbb-0000-4000-8000-000000000002";
    const std::string c = "cccccccc-0000-4000-8000-000000000003";
    auto org = [](const std::string& uuid, const std::string& tier, const std::string& caps = "[]") {
        return R"({"uuid":")" + uuid + R"(","name":"N)" + uuid.substr(0, 1) + R"(","rate_limit_tier":")" + tier +
               R"(","capabilities":)" + caps + "}";
    };
    struct Row {
        const char* name;
        std::string body;
        std::string uuid;
        std::size_t count;
        bool bySubscription;
    };
    const Row rows[] = {
        {"the paid plan wins", "[" + org(a, "auto_api_evaluation", R"(["api"])") + "," + org(b, "default_claude_max_20x") + "]",
         b, 2, true},
        {"pro counts as paid", "[" + org(a, "default_claude_ai") + "," + org(b, "default_claude_pro") + "]", b, 2, true},
        {"a personal Pro listed before a team's Max: the Max",
         "[" + org(a, "default_claude_pro") + "," + org(b, "default_claude_max_20x") + "," +
             org(c, "default_claude_max_5x") + "]",
         b, 3, true},
        {"no paid plan: the one that chats", "[" + org(a, "auto_api_evaluation", R"(["api"])") + "," +
                                                  org(b, "default_claude_ai", R"(["chat"])") + "]",
         b, 2, false},
        {"nothing tells: the first", "[" + org(a, "x") + "," + org(c, "y") + "]", a, 2, false},
        {"upper-case or missing ids are no organisation",
         R"([{"uuid":"AAAAAAAA-0000-4000-8000-000000000001","rate_limit_tier":"claude_max_5x"},{"name":"x"},)" +
             org(c, "free") + "]",
         c, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto r = choose_organization(row.body);
        ASSERT_TRUE(r.ok()) << r.error().display();
        EXPECT_EQ(r->uuid, row.uuid);
        EXPECT_EQ(r->organizationCount, row.count);
        EXPECT_EQ(r->bySubscription, row.bySubscription);
    }
    // Every paid one, the highest plan first, the list's order among equals.
    auto several = choose_organization("[" + org(a, "default_claude_pro") + "," + org(b, "default_claude_max_5x") +
                                       "," + org(c, "default_claude_pro") + "," +
                                       org("dddddddd-0000-4000-8000-000000000004", "default_claude_ai") + "]");
    ASSERT_TRUE(several.ok());
    using Paid = ClaudeAiPaidOrganization;
    EXPECT_EQ(several->paid, (std::vector<Paid>{{b, "Nb", "max5x"}, {a, "Na", "pro"}, {c, "Nc", "pro"}}));
    EXPECT_TRUE(choose_organization("[" + org(a, "default_claude_ai") + "]")->paid.empty());
    for (const char* none : {"[]", R"({"uuid":"x"})", "[1,null]"}) {
        auto r = choose_organization(none);
        ASSERT_FALSE(r.ok()) << none;
        EXPECT_EQ(r.error().kind(), ConnectorErrorKind::ResponseParse) << none;
    }
}

TEST_F(ClaudeConnector, ExtraUsageSpendAsCostRecord) {
    struct Row {
        std::string body;
        std::optional<double> amount;  // one record when set
        std::string error;             // ResponseParse text when set
    };
    const Row rows[] = {
        {R"({"extra_usage":{"used_credits":1234}})", 12.34, ""},
        {R"({"extra_usage":{"used_credits":0,"is_enabled":false,"currency":"usd"}})", 0.0, ""},
        {R"({"extra_usage":{"used_credits":1234,"currency":"eur"}})", std::nullopt,
         "Claude extra usage is EUR; CostRecord can only represent USD"},
        {R"({"extra_usage":{"used_credits":-5}})", std::nullopt, "Claude extra usage spend is unavailable"},
        {R"({"extra_usage":{"monthly_limit":100}})", std::nullopt, "Claude extra usage spend is unavailable"},
        {R"({"five_hour":{"utilization":1}})", std::nullopt, ""},
        {R"({"extra_usage":null})", std::nullopt, ""},
    };
    for (const auto& row : rows) {
        server.on("GET", usagePath, ScriptedResponse::json(200, row.body));
        auto r = connector().fetch_costs(DateRange{date::year{2020} / 1 / 1, date::year{2020} / 1 / 31}, vault);
        if (!row.error.empty()) {
            ASSERT_FALSE(r.ok()) << row.body;
            EXPECT_EQ(r.error(), ConnectorError::responseParse(row.error)) << row.body;
            continue;
        }
        ASSERT_TRUE(r.ok()) << row.body << ": " << r.error().display();
        if (!row.amount) {
            EXPECT_TRUE(r.value().empty()) << row.body;
            continue;
        }
        ASSERT_EQ(r.value().size(), 1u) << row.body;
        const auto& rec = r.value()[0];
        EXPECT_EQ(rec.providerId, "claude_ai");
        EXPECT_DOUBLE_EQ(rec.amountUsd, *row.amount);
        EXPECT_EQ(rec.day, today());  // today's spend, whatever the range
        EXPECT_EQ(rec.confidence, Confidence::Official);
    }
}

TEST_F(ClaudeConnector, SecretsAndTestConnection) {
    server.on("GET", usagePath, ScriptedResponse::json(200, proUsage));
    auto ok = connector().test_connection(vault);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value(), (TestReport{true, "127.0.0.1 usage endpoint reachable"}));

    server.on("GET", usagePath, ScriptedResponse::json(429, "{}"));
    auto limited = connector().test_connection(vault);
    ASSERT_TRUE(limited.ok());
    EXPECT_FALSE(limited->ok);
    EXPECT_EQ(limited->message.rfind("rate limited: ", 0), 0u) << limited->message;

    InMemoryVault noOrg;
    noOrg.set("claude_ai_session_cookie", Secret("ck"));
    InMemoryVault empty;
    FailingVault failing;
    const std::pair<const corvane_secrets::VaultRef*, ConnectorError> failures[] = {
        {&empty, ConnectorError::missingCredential("claude_ai_session_cookie")},
        {&noOrg, ConnectorError::missingCredential("claude_ai_org_id")},
        {&failing, ConnectorError::providerError("vault: io: keyring locked")},
    };
    server.clearRequests();
    for (const auto& [v, error] : failures) {
        auto t = connector().test_connection(*v);
        ASSERT_FALSE(t.ok());
        EXPECT_EQ(t.error(), error);
        auto c = connector().fetch_costs(DateRange{}, *v);
        ASSERT_FALSE(c.ok());
        EXPECT_EQ(c.error(), error);
    }
    EXPECT_EQ(server.requestCount(), 0u);

    // Empty stored values are used as they are.
    InMemoryVault blanks;
    blanks.set("claude_ai_session_cookie", Secret(""));
    blanks.set("claude_ai_org_id", Secret(""));
    auto s = connector().read_secrets(blanks);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->sessionCookie, "");
    EXPECT_EQ(s->orgId, "");
}

TEST_F(ClaudeConnector, FetchUsageMakesNoRequest) {
    auto r = connector().fetch_usage(DateRange{});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ClaudeConnector, CookieWithLineBreakIsRefusedBeforeSending) {
    auto r = connector().fetch_usage_document("ck\r\nX-Injected: 1", "org-1");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ConnectorErrorKind::Network);
    EXPECT_EQ(r.error().text().find("ck"), std::string::npos);  // the secret stays out of the text
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
