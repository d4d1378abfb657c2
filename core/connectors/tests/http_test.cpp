// Provider requests against the loopback HTTPS server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "core/connectors/claude/claude_ai_official.h"
#include "core/connectors/provider_http.h"
#include "core/connectors/refresh_retry.h"
#include "testing/child_case.h"
#include "testing/https_test_server.h"

using namespace corvane_connectors;
using corvane::testing::CloseEarly;
using corvane::testing::HttpsTestServer;
using corvane::testing::ResponseChunk;
using corvane::testing::ScriptedResponse;
using corvane_connectors::refresh_retry::SubscriptionRefreshRetryPolicy;
using std::chrono::milliseconds;

namespace {

class ProviderHttp : public ::testing::Test {
protected:
    HttpsTestServer server;
    ProviderHttpClient client = build_provider_client().withExtraCaFile(server.caFilePath());

    ProviderRequest usageRequest(std::string token = "tok") const {
        return ProviderRequest{server.baseUrl() + "/usage",
                               {{"Authorization", "Bearer " + token, true},
                                {"Accept", "application/json"},
                                {"User-Agent", product_user_agent()}}};
    }
};

TEST_F(ProviderHttp, SuccessReturnsBodyAndSendsHeadersInOrder) {
    server.on("GET", "/usage", ScriptedResponse::json(200, R"({"ok":true})"));
    auto r = send_provider_request(client, usageRequest());
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(r.value(), R"({"ok":true})");
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer tok");
    EXPECT_EQ(reqs[0].header("User-Agent"), "Corvane/0.1 (+https://fennory.dev/corvane)");
    std::vector<std::string> order;
    for (const auto& h : reqs[0].headers) {
        if (h.name == "Authorization" || h.name == "Accept" || h.name == "User-Agent") order.push_back(h.name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Authorization", "Accept", "User-Agent"}));
}

TEST_F(ProviderHttp, RetriedServerErrorsGiveThreeRequestsAndRecordedWaits) {
    server.on("GET", "/usage", ScriptedResponse::json(503, "{}"));
    std::vector<milliseconds> waits;
    auto r = SubscriptionRefreshRetryPolicy::run([&] { return send_provider_request(client, usageRequest()); },
                                                 [&](milliseconds d) { waits.push_back(d); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ConnectorErrorKind::ProviderUnavailable);
    EXPECT_EQ(r.error().display(), "provider unavailable: provider returned 5xx \xE2\x80\x94 try again later");
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(waits, (std::vector<milliseconds>{milliseconds(250), milliseconds(500)}));
}

TEST_F(ProviderHttp, RateLimitThenSuccess) {
    server.onSequence("GET", "/usage",
                      {ScriptedResponse::json(429, "{}"), ScriptedResponse::json(200, R"({"n":1})")});
    std::vector<milliseconds> waits;
    auto r = SubscriptionRefreshRetryPolicy::run([&] { return send_provider_request(client, usageRequest()); },
                                                 [&](milliseconds d) { waits.push_back(d); });
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(r.value(), R"({"n":1})");
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(waits, (std::vector<milliseconds>{milliseconds(250)}));
}

TEST_F(ProviderHttp, ExpiredSessionCostsOneRequest) {
    server.on("GET", "/usage", ScriptedResponse::json(401, R"({"error":"expired"})"));
    std::vector<milliseconds> waits;
    auto r = SubscriptionRefreshRetryPolicy::run([&] { return send_provider_request(client, usageRequest()); },
                                                 [&](milliseconds d) { waits.push_back(d); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ConnectorErrorKind::AuthExpired);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(waits.empty());
}

TEST_F(ProviderHttp, ControlCharacterInHeaderValueSendsNothing) {
    for (const std::string& token : std::vector<std::string>{"abc\ndef", "abc\r\nX-Evil: 1", std::string("abc\0def", 7), std::string("abc\x7f")}) {
        auto r = send_provider_request(client, usageRequest(token));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind(), ConnectorErrorKind::Network);
        EXPECT_NE(r.error().text().find("Authorization"), std::string::npos);
        EXPECT_EQ(r.error().text().find("abc"), std::string::npos) << "value must not be echoed";
    }
    // A tab is allowed.
    server.on("GET", "/usage", ScriptedResponse::json(200, "{}"));
    EXPECT_TRUE(send_provider_request(client, usageRequest("a\tb")).ok());
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.acceptedConnections(), 1u);
}

TEST_F(ProviderHttp, BodyStallIsReadBodyFailure) {
    ScriptedResponse stall;
    stall.status = 200;
    stall.headers = {{"Content-Type", "application/json"}};
    stall.chunks = {ResponseChunk{"{\"a\":", milliseconds(0)}, ResponseChunk{"1}", milliseconds(5000)}};
    server.on("GET", "/usage", stall);
    auto r = send_provider_request(client.withTotalTimeout(milliseconds(1000)), usageRequest());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ConnectorErrorKind::Network);
    EXPECT_EQ(r.error().text().rfind("read body: ", 0), 0u) << r.error().text();
}

TEST_F(ProviderHttp, ConnectionDroppedMidBodyIsReadBodyFailure) {
    ScriptedResponse cut = ScriptedResponse::json(200, std::string(4000, ' ') + "{}");
    cut.closeEarly = CloseEarly::MidBody;
    server.on("GET", "/usage", cut);
    auto r = send_provider_request(client, usageRequest());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ConnectorErrorKind::Network);
    EXPECT_EQ(r.error().text().rfind("read body: ", 0), 0u) << r.error().text();
}

TEST_F(ProviderHttp, SilentServerEndsWithinTheTotalTimeout) {
    ScriptedResponse silent = ScriptedResponse::json(200, "{}");
    silent.delay = milliseconds(60000);
    server.on("GET", "/usage", silent);
    EXPECT_EQ(client.totalTimeout(), milliseconds(20000));
    // The same limit, shorter, so the wait is a second instead of twenty.
    auto r = send_provider_request(client.withTotalTimeout(milliseconds(1000)), usageRequest());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ConnectorErrorKind::Network);
    EXPECT_EQ(r.error().text().find("read body"), std::string::npos) << r.error().text();
}

TEST_F(ProviderHttp, TrailingSlashInBaseGivesDoubleSlash) {
    server.on("GET", "//usage", ScriptedResponse::json(200, "{}"));
    ProviderRequest req{server.baseUrl() + "/" + "/usage", {}};
    auto r = send_provider_request(client, req);
    ASSERT_TRUE(r.ok()) << r.error().display();
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].target, "//usage");
    EXPECT_FALSE(reqs[0].header("User-Agent").has_value());
}

TEST_F(ProviderHttp, RedirectIsNotFollowed) {
    ScriptedResponse moved = ScriptedResponse::text(302, "");
    moved.headers = {{"Location", server.baseUrl() + "/elsewhere"}};
    server.on("GET", "/usage", moved);
    server.on("GET", "/elsewhere", ScriptedResponse::json(200, "{}"));
    auto r = send_provider_request(client, usageRequest());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().display(), "provider error: HTTP 302 Found");
    EXPECT_TRUE(server.requestsFor("/elsewhere").empty());
}

TEST_F(ProviderHttp, BodiesAreDecodedLossily) {
    server.on("GET", "/empty", ScriptedResponse::json(200, ""));
    server.on("GET", "/bad", ScriptedResponse::text(200, "a\xff" "b\xe2\x82"));
    auto empty = send_provider_request(client, {server.baseUrl() + "/empty", {}});
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), "");
    auto bad = send_provider_request(client, {server.baseUrl() + "/bad", {}});
    ASSERT_TRUE(bad.ok());
    EXPECT_EQ(bad.value(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST_F(ProviderHttp, UntrustedCertificateIsRefused) {
    server.on("GET", "/usage", ScriptedResponse::json(200, "{}"));
    ::unsetenv("CORVANE_TEST_CA_FILE");
    auto r = send_provider_request(build_provider_client(), usageRequest());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ConnectorErrorKind::Network);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ProviderHttp, TestCaFileComesFromTheEnvironment) {
    server.on("GET", "/usage", ScriptedResponse::json(200, "{}"));
    ::setenv("CORVANE_TEST_CA_FILE", server.caFilePath().c_str(), 1);
    auto fromEnv = build_provider_client();
    EXPECT_EQ(fromEnv.extraCaFile(), server.caFilePath());
    EXPECT_TRUE(send_provider_request(fromEnv, usageRequest()).ok());
}

TEST(ProviderHttpPlain, OnlyHttpsIsSpoken) {
    HttpsTestServer plain(HttpsTestServer::Options{.tls = false});
    plain.on("GET", "/usage", ScriptedResponse::json(200, "{}"));
    auto r = send_provider_request(build_provider_client(), {plain.baseUrl() + "/usage", {}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ConnectorErrorKind::Network);
    EXPECT_EQ(plain.requestCount(), 0u);

    auto garbage = send_provider_request(build_provider_client(), {"not a url", {}});
    ASSERT_FALSE(garbage.ok());
    EXPECT_EQ(garbage.error().kind(), ConnectorErrorKind::Network);
}

// The end of the process cuts a refresh's request short whatever the
// provider does (the cancel lasts for the rest of the process, so each case
// runs in a child of its own): no retry and no second request follow, the
// wait between attempts ends, and later requests never leave.
enum class Stall { silent, stalledBody };

TEST(ProviderRequestCancel, DISABLED_Child) {
    using namespace std::chrono_literals;
    const char* which = std::getenv("CORVANE_TEST_STALL");
    ASSERT_TRUE(which);
    HttpsTestServer server;
    ::setenv("CORVANE_TEST_CA_FILE", server.caFilePath().c_str(), 1);
    ScriptedResponse usage = ScriptedResponse::json(200, "{}");
    if (static_cast<Stall>(std::atoi(which)) == Stall::silent) {
        usage.delay = 60s;
    } else {
        usage.chunks = {ResponseChunk{"{\"five_hour\":", 0ms}, ResponseChunk{"{}}", 60s}};
    }
    server.on("GET", "/api/organizations/org-1/usage", usage);
    server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    const auto connector = claude_ai_official::ClaudeAiOfficialConnector::with_base_url(server.baseUrl());

    std::optional<ConnectorResult<claude_ai_official::ClaudeAiUsageRefresh>> result;
    std::chrono::steady_clock::time_point ended;
    std::thread refresh([&] {
        result = connector.refresh_usage("sk-ant-sid-1", "org-1");
        ended = std::chrono::steady_clock::now();
    });
    ASSERT_TRUE(server.waitForRequests(1, 20s));
    const auto cancelledAt = std::chrono::steady_clock::now();
    cancel_provider_requests();
    refresh.join();
    const auto took = std::chrono::duration_cast<milliseconds>(ended - cancelledAt);
    EXPECT_LT(took, 500ms) << took.count() << " ms";
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error().kind(), ConnectorErrorKind::Network);
    EXPECT_EQ(result->error().display(), request_cancelled_error().display());

    const auto waitFrom = std::chrono::steady_clock::now();
    refresh_retry::sleep_on_thread(60s);
    EXPECT_LT(std::chrono::steady_clock::now() - waitFrom, 500ms);
    EXPECT_FALSE(SubscriptionRefreshRetryPolicy::is_retryable(1, ConnectorError::network("reset")));
    auto later = connector.refresh_usage("sk-ant-sid-1", "org-1");
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error().display(), request_cancelled_error().display());
    EXPECT_EQ(server.requestCount(), 1u) << "nothing was asked after the cancel";
}

TEST(ProviderRequestCancel, TheEndOfTheProcessCutsARequestShortWhateverTheProviderDoes) {
    for (const Stall stall : {Stall::silent, Stall::stalledBody}) {
        SCOPED_TRACE(static_cast<int>(stall));
        EXPECT_EQ(corvane::testing::runCaseInChild("ProviderRequestCancel.DISABLED_Child",
                                                   {"CORVANE_TEST_STALL=" + std::to_string(static_cast<int>(stall))}),
                  0);
    }
}

TEST(ProviderUrls, PathSegmentEncodingAndBaseOverrides) {
    EXPECT_EQ(percent_encode_path_segment("org-1_a.b~"), "org-1_a.b~");
    EXPECT_EQ(percent_encode_path_segment("../x?y=1#z /"), "..%2Fx%3Fy%3D1%23z%20%2F");

    ::unsetenv("CORVANE_TEST_OPENAI_BASE_URL");
    EXPECT_EQ(default_base_url(ProviderEndpoint::OpenAi), "https://api.openai.com");
    const std::pair<ProviderEndpoint, const char*> vars[] = {
        {ProviderEndpoint::ClaudeAi, "CORVANE_TEST_CLAUDE_AI_BASE_URL"},
        {ProviderEndpoint::ChatGpt, "CORVANE_TEST_CHATGPT_BASE_URL"},
        {ProviderEndpoint::OpenAi, "CORVANE_TEST_OPENAI_BASE_URL"},
        {ProviderEndpoint::Anthropic, "CORVANE_TEST_ANTHROPIC_BASE_URL"},
        {ProviderEndpoint::OpenRouter, "CORVANE_TEST_OPENROUTER_BASE_URL"},
    };
    for (auto [endpoint, var] : vars) {
        ::setenv(var, "https://127.0.0.1:9/", 1);
        EXPECT_EQ(default_base_url(endpoint), "https://127.0.0.1:9/") << var;
    }
}

TEST(ProviderUrls, HostOfAnAbsoluteUrl) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://chatgpt.com/backend-api/wham", "chatgpt.com"},
        {"https://claude.ai", "claude.ai"},
        {"https://user:pw@127.0.0.1:8443/x?y#z", "127.0.0.1"},
        {"https://[::1]:8443/usage", "::1"},
        {"claude.ai/api", "claude.ai"},
        {"https://", ""},
    };
    for (auto [url, host] : cases) EXPECT_EQ(url_host(url), host) << url;
}

}  // namespace
