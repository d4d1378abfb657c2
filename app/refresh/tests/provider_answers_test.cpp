// What the providers answer besides their data, through a whole refresh and
// the key test, and what a person then reads: each row is the answer (status,
// headers, body) and the sentence, the reconnect prompt or its absence, and
// whether the last readings stay.
#include "app/refresh/tests/refresh_test_support.h"

#include "app/refresh/FailureTexts.h"
#include "shared/model/ExtraUsage.h"
#include "shared/model/ProviderFailure.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "testing/english_locale.h"

namespace corvane {
namespace {

using testing::HttpHeaders;
using testing::RefreshTest;
using testing::ScriptedResponse;
using namespace std::chrono_literals;

constexpr const char* kChallengePage =
    "<!DOCTYPE html><html lang=\"en-US\"><head><title>Just a moment...</title></head><body>"
    "<noscript>Enable JavaScript and cookies to continue</noscript><script>/* challenge */</script></body></html>";

ScriptedResponse answer(int status, HttpHeaders headers, std::string body) {
    ScriptedResponse r;
    r.status = status;
    r.headers = std::move(headers);
    r.body = std::move(body);
    return r;
}

ScriptedResponse botCheck() {
    return answer(403, {{"Content-Type", "text/html; charset=UTF-8"}, {"cf-mitigated", "challenge"}}, kChallengePage);
}

ScriptedResponse webPage() { return answer(200, {{"Content-Type", "text/html; charset=UTF-8"}}, kChallengePage); }

// One provider of each family, with figures from an earlier refresh.
class ProviderAnswersTest : public RefreshTest {
protected:
    struct Account {
        const char* slug;
        const char* name;
        ProviderKind kind;
        const char* path;  // the request the answer is given to
        std::optional<std::string> Provider::*error;
    };
    static constexpr Account kClaude{"claude-subscription", "Claude", ProviderKind::subscription,
                                     "/api/organizations/org-1/usage", &Provider::claudeAiUsageError};
    static constexpr Account kChatGpt{"chatgpt-subscription", "ChatGPT", ProviderKind::subscription, "/backend-api/wham/usage",
                                      &Provider::chatgptUsageError};
    static constexpr Account kOpenAi{"openai-api", "OpenAI API", ProviderKind::api, "/v1/organization/costs",
                                     &Provider::apiSpendError};

    void SetUp() override {
        RefreshTest::SetUp();
        KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
        KeychainVault::write("claude_ai_org_id", "org-1");
        KeychainVault::write("chatgpt_access_token", "at-1");
        KeychainVault::write("chatgpt_refresh_token", "rt-1");
        KeychainVault::write("openai_admin_key", "sk-admin-openai");
        for (const Account& a : {kClaude, kChatGpt, kOpenAi}) {
            Provider& p = addProvider(a.kind, a.slug, a.kind == ProviderKind::api
                                                          ? std::optional<std::string>("openai_admin_key")
                                                          : std::nullopt);
            p.displayName = a.name;
            if (a.kind == ProviderKind::api) {
                p.apiSpendMTD = 12.5;
            } else {
                UsageState earlier;
                earlier.current = 40;
                earlier.resetAt = dateNow() + 3h;
                p.windowStates["Current session (5h)"] = earlier;
            }
        }
        useProviders();
        server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    }
    void answerWithData() {
        server.on("GET", kClaude.path, ScriptedResponse::json(200, R"({"five_hour":{"utilization":55}})"));
        server.on("GET", kChatGpt.path,
                  ScriptedResponse::json(200, R"({"rate_limit":{"primary_window":{"used_percent":55,)"
                                              R"("limit_window_seconds":18000}}})"));
        server.on("GET", kOpenAi.path, ScriptedResponse::json(200, R"({"data":[]})"));
    }
    const Provider& find(const char* slug) {
        for (const auto& p : store->providers())
            if (p.slug == slug) return p;
        throw std::runtime_error(std::string("no provider ") + slug);
    }
};

TEST_F(ProviderAnswersTest, ABotCheckIsNoExpiredSignInAndTheLastReadingsStay) {
    const testing::ScopedEnglishLocale english;
    struct Row {
        const char* name;
        Account account;
        ScriptedResponse response;
        const char* stored;
        const char* sentence;
        ProviderFailureKind kind;
    };
    const Row rows[] = {
        {"claude bot check", kClaude, botCheck(),
         "bot check \u2014 Claude.ai refused the automated request; Corvane will try again later.",
         "Claude.ai refused the automated request; Corvane will try again later.", ProviderFailureKind::botCheck},
        {"chatgpt bot check", kChatGpt, botCheck(),
         "bot check \u2014 ChatGPT refused the automated request; Corvane will try again later.",
         "ChatGPT refused the automated request; Corvane will try again later.", ProviderFailureKind::botCheck},
        {"openai bot check", kOpenAi, botCheck(),
         "bot check \u2014 OpenAI API refused the automated request; Corvane will try again later.",
         "OpenAI API refused the automated request; Corvane will try again later.", ProviderFailureKind::botCheck},
        {"claude web page", kClaude, webPage(),
         "Claude returned unexpected data \u2014 usage may be stale. An app update may be needed.",
         "Provider data format changed \u2014 update Corvane or retry later.", ProviderFailureKind::dataFormat},
        {"openai web page", kOpenAi, webPage(),
         "response parse error \u2014 OpenAI API returned an unsupported data shape",
         "Provider data format changed \u2014 update Corvane or retry later.", ProviderFailureKind::dataFormat},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        answerWithData();
        server.on("GET", row.account.path, row.response);
        server.clearRequests();
        pauses.lengths.clear();
        const Provider before = find(row.account.slug);
        refreshOnce();

        const Provider& after = find(row.account.slug);
        ASSERT_TRUE((after.*row.account.error).has_value());
        const std::string stored = *(after.*row.account.error);
        EXPECT_EQ(stored, row.stored);
        EXPECT_EQ(stored.find("Just a moment"), std::string::npos);
        const auto failure = ProviderFailure::of(stored);
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(failure.text(), QString::fromUtf8(row.sentence));
        // Nothing to sign in again for, and nothing waits for a retry.
        EXPECT_FALSE(failure.asksToReconnect());
        EXPECT_FALSE(after.hasExpiredSignIn());
        EXPECT_EQ(SubscriptionConnectorIssuePolicy::issue(after.displayName, std::nullopt, stored).state,
                  SubscriptionConnectorIssueState::retrying);
        EXPECT_TRUE(pauses.lengths.empty());
        EXPECT_TRUE(server.requestsFor("/oauth/token").empty());
        EXPECT_EQ(server.requestsFor(row.account.path).size(), 1u);
        // The last readings stay, marked stale where the widget reads them.
        EXPECT_EQ(after.windowStates, before.windowStates);
        EXPECT_EQ(after.apiSpendMTD, before.apiSpendMTD);
        if (row.account.kind == ProviderKind::subscription) {
            const auto snapshot = SpendSnapshot::load();
            bool stale = false;
            for (const auto& p : snapshot.providers())
                if (p.slug() == row.account.slug) stale = p.isStale();
            EXPECT_TRUE(stale);
        }
        // The next refresh tries again, and its figures clear the failure.
        answerWithData();
        refreshOnce();
        EXPECT_FALSE(find(row.account.slug).*row.account.error) << *(find(row.account.slug).*row.account.error);
        if (row.account.kind == ProviderKind::subscription) {
            EXPECT_EQ(find(row.account.slug).windowStates.at("Current session (5h)").current, 55);
        }
    }
}

// The key sheet's test meets the same check: it says so, in the words the
// Providers row will use, and asks for no other key.
TEST_F(ProviderAnswersTest, TheKeyTestSaysTheBotCheckRefusedIt) {
    const testing::ScopedEnglishLocale english;
    for (const char* path : {"/v1/organization/costs", "/v1/organizations/cost_report", "/api/v1/credits",
                             "/api/v1/auth/key", "/api/v1/key"})
        server.on("GET", path, botCheck());
    for (const char* slug : {"openai-api", "anthropic-api", "openrouter-api"}) {
        SCOPED_TRACE(slug);
        std::optional<ConnectionTestResult> result;
        refresh::startDetached<ConnectionTestResult>(refresher->testAPIKeyConnection(slug, "key-1"),
                                                     [&](ConnectionTestResult r) { result = r; });
        spinUntil([&] { return result.has_value(); });
        EXPECT_FALSE(result->ok);
        EXPECT_EQ(result->errorKind, std::optional<std::string>("bot_check"));
        const auto failure = ProviderFailure::of(refresh::errorMessage(*result->errorKind, "OpenAI", result->message));
        EXPECT_EQ(failure.text(), QStringLiteral("OpenAI refused the automated request; Corvane will try again later."));
        EXPECT_FALSE(failure.asksToReconnect());
    }
}

}  // namespace
}  // namespace corvane
