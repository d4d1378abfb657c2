// What the providers' own front doors answer besides data, through every
// connector: a bot check (403 with "cf-mitigated: challenge" and its page)
// and web pages where JSON belongs. Each row: status, headers, body; the
// error the connector makes of it, and how many requests it took.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "core/connectors/anthropic/anthropic_costs.h"
#include "core/connectors/chatgpt/chatgpt_official.h"
#include "core/connectors/claude/claude_ai_official.h"
#include "core/connectors/openai/openai_costs.h"
#include "core/connectors/openrouter/openrouter.h"
#include "core/connectors/tests/fake_provider_fixture.h"

using namespace corvane_connectors;
using namespace corvane_connectors::test_support;
using corvane::testing::HttpHeaders;
using corvane::testing::ScriptedResponse;
using corvane_secrets::Secret;

namespace {

const std::string kChallengePage = ScriptedResponse::botCheckPage();

ScriptedResponse answer(int status, HttpHeaders headers, std::string body) {
    return ScriptedResponse::with(status, std::move(headers), std::move(body));
}

ScriptedResponse botCheck() { return ScriptedResponse::botCheck(); }

class ProviderAnswers : public FakeProviderTest {
protected:
    void SetUp() override {
        FakeProviderTest::SetUp();
        for (const char* key : {"CORVANE_TEST_CLAUDE_AI_BASE_URL", "CORVANE_TEST_OPENAI_BASE_URL",
                                "CORVANE_TEST_ANTHROPIC_BASE_URL", "CORVANE_TEST_OPENROUTER_BASE_URL"})
            ::setenv(key, server.baseUrl().c_str(), 1);
        ::setenv("CORVANE_TEST_CHATGPT_BASE_URL", server.url("/backend-api/wham").c_str(), 1);
        vault.set("openai_admin_api_key", Secret("sk-admin"));
    }

    struct Connector {
        const char* name;
        const char* path;  // the request the answer is given to
        std::function<std::optional<ConnectorError>(ProviderAnswers&)> call;
    };
    std::vector<Connector> connectors() {
        const DateRange range{today(), today()};
        return {
            {"claude usage", "/api/organizations/org-1/usage",
             [](ProviderAnswers& t) -> std::optional<ConnectorError> {
                 auto r = claude_ai_official::ClaudeAiOfficialConnector()
                              .withRetrySleeper(t.recordingSleeper())
                              .refresh_usage("sk-ant-sid01-x", "org-1");
                 return r ? std::nullopt : std::optional(r.error());
             }},
            {"chatgpt usage", "/backend-api/wham/usage",
             [](ProviderAnswers& t) -> std::optional<ConnectorError> {
                 auto r = chatgpt_official::ChatGptOfficialConnector()
                              .withRetrySleeper(t.recordingSleeper())
                              .fetch_official_usage_with_secrets("at-1", std::nullopt);
                 return r ? std::nullopt : std::optional(r.error());
             }},
            {"openai costs", "/v1/organization/costs",
             [range](ProviderAnswers& t) -> std::optional<ConnectorError> {
                 auto r = openai::OpenAIConnector().fetch_costs_report(t.vault, range);
                 return r ? std::nullopt : std::optional(r.error());
             }},
            {"anthropic costs", "/v1/organizations/cost_report",
             [range](ProviderAnswers&) -> std::optional<ConnectorError> {
                 auto r = anthropic::AnthropicAdminConnector().fetch_costs_report_with_key("sk-ant-admin01-x", range);
                 return r ? std::nullopt : std::optional(r.error());
             }},
            {"openrouter credits", "/api/v1/credits",
             [](ProviderAnswers&) -> std::optional<ConnectorError> {
                 auto r = openrouter::OpenRouterConnector().fetch_credits_report_with_key("sk-or-x");
                 return r ? std::nullopt : std::optional(r.error());
             }},
        };
    }
};

TEST_F(ProviderAnswers, ABotCheckOrAWebPageIsNeverReadAsDataAndNeverRetried) {
    struct Row {
        const char* name;
        ScriptedResponse response;
        ConnectorError error;
    };
    const Row rows[] = {
        {"bot check", botCheck(), bot_challenge_error()},
        // The header decides, whatever the status and the case it is written in.
        {"bot check on a 503", answer(503, {{"CF-Mitigated", " Challenge"}}, kChallengePage), bot_challenge_error()},
        {"bot check on a 200", answer(200, {{"cf-mitigated", "challenge"}}, "{}"), bot_challenge_error()},
        // A 403 without the header is the provider's own refusal.
        {"plain 403", answer(403, {{"Content-Type", "text/html"}}, kChallengePage), map_http_status(403)},
        {"page with an HTML type", answer(200, {{"Content-Type", "text/html; charset=utf-8"}}, kChallengePage),
         html_body_error()},
        {"page sent as JSON", answer(200, {{"Content-Type", "application/json"}}, kChallengePage), html_body_error()},
        {"XHTML page", answer(200, {{"Content-Type", "application/xhtml+xml"}}, "<html/>"), html_body_error()},
    };
    for (auto& connector : connectors()) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(connector.name) + ": " + row.name);
            server.clearRequests();
            waits.clear();
            server.on("GET", connector.path, row.response);
            auto error = connector.call(*this);
            ASSERT_TRUE(error.has_value());
            // The Anthropic cost report and OpenRouter's credits name their own remedy for a 403.
            const std::string name = connector.name;
            if ((name == "anthropic costs" || name == "openrouter credits") && row.error == map_http_status(403))
                EXPECT_EQ(error->kind(), ConnectorErrorKind::AuthInsufficient);
            else
                EXPECT_EQ(*error, row.error);
            EXPECT_EQ(error->display().find("Just a moment"), std::string::npos);
            EXPECT_EQ(server.requestsFor(connector.path).size(), 1u);
            EXPECT_TRUE(waits.empty());
        }
    }
    EXPECT_EQ(bot_challenge_error().display(),
              "bot check: the service answered with a browser check instead of data \u2014 try again later");
}

// The usage document came through but the organisation list met the check:
// the refresh still succeeds with an inferred plan, and says the list was
// refused so a browser may read it.
TEST_F(ProviderAnswers, ClaudeOrganisationListBehindTheBotCheck) {
    server.on("GET", "/api/organizations/org-1/usage",
              ScriptedResponse::json(200, R"({"five_hour":{"utilization":10},"seven_day":{"utilization":20}})"));
    const claude_ai_official::ClaudeAiOfficialConnector connector;
    struct Row {
        const char* name;
        ScriptedResponse orgs;
        bool challenged;
        std::optional<std::string> hint;
    };
    const Row rows[] = {
        {"bot check", botCheck(), true, "pro"},
        {"web page", answer(200, {{"Content-Type", "text/html"}}, kChallengePage), false, "pro"},
        {"tier listed", ScriptedResponse::json(200, R"([{"uuid":"org-1","rate_limit_tier":"claude_max_5x"}])"), false,
         "max5x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.on("GET", "/api/organizations", row.orgs);
        auto r = connector.refresh_usage("sk-ant-sid01-x", "org-1");
        ASSERT_TRUE(r.ok()) << r.error().display();
        EXPECT_EQ(r->organizationsBotChallenge, row.challenged);
        EXPECT_EQ(r->planHint, row.hint);
        EXPECT_TRUE(r->response.fiveHour);
    }
}

// The same reading for documents another client fetched.
TEST(ClaudeDocuments, ReadAsTheConnectorReadsThem) {
    const std::string usage = R"({"five_hour":{"utilization":10},"seven_day":{"utilization":20}})";
    auto both = claude_ai_official::read_usage_refresh(
        usage, std::string(R"([{"uuid":"org-1","rate_limit_tier":"claude_max_20x"}])"), "org-1");
    ASSERT_TRUE(both.ok()) << both.error().display();
    EXPECT_EQ(both->planHint, "max20x");
    EXPECT_EQ(both->rawBody, usage);
    EXPECT_FALSE(both->organizationsBotChallenge);
    auto noList = claude_ai_official::read_usage_refresh(usage, std::nullopt, "org-1");
    ASSERT_TRUE(noList.ok());
    EXPECT_EQ(noList->planHint, "pro");
    auto page = claude_ai_official::read_usage_refresh(kChallengePage, std::nullopt, "org-1");
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.error(), html_body_error());
}

}  // namespace
