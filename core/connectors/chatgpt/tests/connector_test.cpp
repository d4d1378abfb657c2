// ChatGPT usage connector against the loopback HTTPS server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include <date/date.h>

#include "core/connectors/chatgpt/chatgpt_official.h"
#include "core/connectors/tests/fake_provider_fixture.h"
#include "testing/https_test_server.h"

using namespace corvane_connectors;
using namespace corvane_connectors::chatgpt_official;
using namespace corvane_connectors::test_support;
using corvane::testing::RecordedRequest;
using corvane::testing::ScriptedResponse;
using corvane_secrets::InMemoryVault;
using corvane_secrets::Secret;
using std::chrono::milliseconds;

namespace {

constexpr const char* chatgptUsagePath = "/backend-api/wham/usage";
constexpr const char* usageBody =
    R"({"plan_type":"pro","rate_limit":{"primary_window":{"used_percent":12,"limit_window_seconds":18000}}})";

class ChatGptConnector : public FakeProviderTest {
protected:
    void SetUp() override {
        FakeProviderTest::SetUp();
        setenv("CORVANE_TEST_CHATGPT_BASE_URL", (server.baseUrl() + "/backend-api/wham").c_str(), 1);
        vault.set("chatgpt_access_token", Secret("eyJ.token"));
        vault.set("chatgpt_account_id", Secret("acct-7"));
    }

    ChatGptOfficialConnector connector(std::string base = {}) {
        auto c = base.empty() ? ChatGptOfficialConnector() : ChatGptOfficialConnector::with_base_url(base);
        return c.withRetrySleeper(recordingSleeper());
    }

    static std::vector<std::string> headerOrder(const RecordedRequest& r) {
        return header_order(r, {"Authorization", "Accept", "User-Agent", "ChatGPT-Account-Id"});
    }
};

TEST_F(ChatGptConnector, RequestLineAndHeadersInOrder) {
    server.on("GET", chatgptUsagePath, ScriptedResponse::json(200, usageBody));
    auto r = connector().fetch_official_usage_with_secrets("eyJ.token", std::string("acct-7"));
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(r->planType, "pro");

    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].target, chatgptUsagePath);
    EXPECT_TRUE(reqs[0].body.empty());
    EXPECT_EQ(headerOrder(reqs[0]),
              (std::vector<std::string>{"Authorization", "Accept", "User-Agent", "ChatGPT-Account-Id"}));
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer eyJ.token");
    EXPECT_EQ(reqs[0].header("Accept"), "application/json");
    EXPECT_EQ(reqs[0].header("User-Agent"), "Corvane/0.1 (+https://fennory.dev/corvane)");
    EXPECT_EQ(reqs[0].header("ChatGPT-Account-Id"), "acct-7");
}

TEST_F(ChatGptConnector, AccountHeaderOnlyForANonEmptyId) {
    server.on("GET", chatgptUsagePath, ScriptedResponse::json(200, "{}"));
    const std::optional<std::string> ids[] = {std::nullopt, std::string()};
    for (const auto& id : ids) {
        server.clearRequests();
        ASSERT_TRUE(connector().fetch_official_usage_with_secrets("t", id).ok());
        auto reqs = server.requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_FALSE(reqs[0].header("ChatGPT-Account-Id"));
        EXPECT_EQ(headerOrder(reqs[0]), (std::vector<std::string>{"Authorization", "Accept", "User-Agent"}));
    }
    // Through the vault: an empty stored id also counts as none.
    InMemoryVault v;
    v.set("chatgpt_access_token", Secret(""));
    v.set("chatgpt_account_id", Secret(""));
    auto s = connector().read_secrets(v);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->accessToken, "");
    EXPECT_FALSE(s->accountId);
    server.clearRequests();
    ASSERT_TRUE(connector().test_connection(v).ok());
    ASSERT_EQ(server.requestCount(), 1u);
    // "Bearer " goes out as it is; the server's reader drops the trailing space.
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer");
    EXPECT_FALSE(server.requests()[0].header("ChatGPT-Account-Id"));
}

TEST_F(ChatGptConnector, BoundedRetryByOutcome) {
    struct Row {
        std::vector<int> statuses;  // the last repeats
        std::string body;
        std::optional<ConnectorError> error;
        std::size_t requests;
        std::vector<milliseconds> waits;
    };
    const std::vector<milliseconds> both = {milliseconds(250), milliseconds(500)};
    const Row rows[] = {
        {{503}, "{}", ConnectorError::providerUnavailable("provider returned 5xx \xE2\x80\x94 try again later"), 3,
         both},
        {{503, 200}, usageBody, std::nullopt, 2, {milliseconds(250)}},
        {{401}, "{}", map_http_status(401), 1, {}},
        {{403}, "{}", map_http_status(403), 1, {}},
        {{404}, "{}", map_http_status(404), 3, both},
        {{429}, "{}", map_http_status(429), 3, both},
        {{200}, "<html>oops</html>", std::nullopt, 1, {}},
    };
    for (const auto& row : rows) {
        server.clearRequests();
        waits.clear();
        std::vector<ScriptedResponse> seq;
        for (int s : row.statuses) seq.push_back(ScriptedResponse::json(s, s == 200 ? row.body : "{}"));
        server.onSequence("GET", chatgptUsagePath, seq);
        auto r = connector().fetch_official_usage_with_secrets("t", std::nullopt);
        SCOPED_TRACE(row.statuses.front());
        if (row.body.front() == '<') {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().kind(), ConnectorErrorKind::ResponseParse);
        } else if (row.error) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), *row.error);
        } else {
            ASSERT_TRUE(r.ok()) << r.error().display();
            EXPECT_EQ(r->planType, "pro");
        }
        EXPECT_EQ(server.requestCount(), row.requests);
        EXPECT_EQ(waits, row.waits);
    }
}

TEST_F(ChatGptConnector, UnusableAddressOrTokenFailsAsNetworkWithoutSending) {
    auto r = connector("not a url").fetch_official_usage_with_secrets("t", std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ConnectorErrorKind::Network);
    EXPECT_EQ(waits, (std::vector<milliseconds>{milliseconds(250), milliseconds(500)}));

    waits.clear();
    auto injected = connector().fetch_official_usage_with_secrets("t\r\nX-Evil: 1", std::nullopt);
    ASSERT_FALSE(injected.ok());
    EXPECT_EQ(injected.error().kind(), ConnectorErrorKind::Network);
    EXPECT_EQ(injected.error().text().find("X-Evil"), std::string::npos);
    EXPECT_EQ(server.requestCount(), 0u);
}

// The credit balance counts credits, not dollars: it never becomes a cost.
TEST_F(ChatGptConnector, CreditBalanceIsNoCostRecord) {
    for (const char* body : {R"({"credits":{"has_credits":true,"balance":"12.5"}})", R"({"credits":{"balance":12.5}})",
                             R"({"credits":{"balance":"0"}})", R"({"credits":null})", R"({})"}) {
        server.on("GET", chatgptUsagePath, ScriptedResponse::json(200, body));
        auto r = connector().fetch_costs(DateRange{date::year{2020} / 1 / 1, date::year{2020} / 2 / 1}, vault);
        ASSERT_TRUE(r.ok()) << body << ": " << r.error().display();
        EXPECT_TRUE(r.value().empty()) << body;
    }
    server.on("GET", chatgptUsagePath, ScriptedResponse::json(401, "{}"));
    auto expired = connector().fetch_costs(DateRange{}, vault);
    ASSERT_FALSE(expired.ok());
    EXPECT_EQ(expired.error().kind(), ConnectorErrorKind::AuthExpired);
}

TEST_F(ChatGptConnector, TestConnectionReports) {
    server.on("GET", chatgptUsagePath, ScriptedResponse::json(200, usageBody));
    auto ok = connector().test_connection(vault);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value(), (TestReport{true, "127.0.0.1 wham/usage reachable"}));

    server.on("GET", chatgptUsagePath, ScriptedResponse::json(429, "{}"));
    auto limited = connector().test_connection(vault);
    ASSERT_TRUE(limited.ok());
    EXPECT_FALSE(limited->ok);
    EXPECT_EQ(limited->message.rfind("rate limited: ", 0), 0u) << limited->message;

    server.on("GET", chatgptUsagePath, ScriptedResponse::json(401, "{}"));
    auto expired = connector().test_connection(vault);
    ASSERT_TRUE(expired.ok());
    EXPECT_EQ(expired.value(), failed_test_report(map_http_status(401)));
    EXPECT_EQ(expired->message.rfind("auth expired: ", 0), 0u);

    server.clearRequests();
    InMemoryVault empty;
    FailingVault failing;
    const std::pair<const corvane_secrets::VaultRef*, ConnectorError> failures[] = {
        {&empty, ConnectorError::missingCredential("chatgpt_access_token")},
        {&failing, ConnectorError::providerError("vault: io: keyring locked")},
    };
    for (const auto& [v, error] : failures) {
        auto t = connector().test_connection(*v);
        ASSERT_FALSE(t.ok());
        EXPECT_EQ(t.error(), error);
        auto c = connector().fetch_costs(DateRange{}, *v);
        ASSERT_FALSE(c.ok());
        EXPECT_EQ(c.error(), error);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ChatGptConnector, FetchUsageMakesNoRequest) {
    auto r = connector().fetch_usage(DateRange{});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
