// Credential handling: the Claude retry after a pause, the ChatGPT silent
// renewal with rotated credentials, and API keys.
#include "app/refresh/tests/refresh_test_support.h"

#include <QTimer>

#include "app/refresh/ClaudeSubscriptionRefresh.h"

namespace corvane {
namespace {

using testing::RefreshTest;
using testing::ScriptedResponse;
using namespace std::chrono_literals;

constexpr const char* kClaudeUsage = "/api/organizations/org-1/usage";
constexpr const char* kChatUsage = "/backend-api/wham/usage";
constexpr const char* kChatBody =
    R"({"plan_type":"plus","rate_limit":{"primary_window":{"used_percent":12,"limit_window_seconds":18000}}})";

TEST_F(RefreshTest, ClaudeAuthFailureIsRetriedOnceAfterThePause) {
    server.onSequence("GET", kClaudeUsage,
                      {ScriptedResponse::json(401, "{}"),
                       ScriptedResponse::json(200, R"({"five_hour":{"utilization":30}})")});
    server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
    KeychainVault::write("claude_ai_org_id", "org-1");
    addProvider(ProviderKind::subscription, "claude-subscription");
    useProviders();
    refreshOnce();
    EXPECT_EQ(server.requestsFor(kClaudeUsage).size(), 2u);
    EXPECT_EQ(pauses.lengths, std::vector<std::chrono::milliseconds>{20s});
    const auto& claude = store->providers().at(0);
    EXPECT_FALSE(claude.claudeAiUsageError);
    EXPECT_EQ(claude.windowStates.at("Current session (5h)").current, 30);
}

// The program's pause is a precise single-shot timer of the whole length, so
// the retry never comes early.
TEST_F(RefreshTest, ClaudeRetryPauseIsAPreciseTimerOfTwentySeconds) {
    static_assert(refresh::claudeRetryPause >= 20s);
    QObject owner;
    refresh::QtPauseTimer timer(&owner);
    bool ended = false;
    timer.start(refresh::claudeRetryPause, [&] { ended = true; });
    const auto timers = owner.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0]->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(timers[0]->isSingleShot());
    EXPECT_EQ(timers[0]->intervalAsDuration(), 20s);
    EXPECT_TRUE(timers[0]->isActive());
    QMetaObject::invokeMethod(timers[0], "timeout", Qt::DirectConnection);
    EXPECT_TRUE(ended);
}

TEST_F(RefreshTest, ClaudeWithoutASessionMakesNoRequest) {
    KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");  // no organisation
    addProvider(ProviderKind::subscription, "claude-subscription");
    useProviders();
    refreshOnce();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(store->providers().at(0).windowStates.empty());
}

// An identity token whose claims carry the account id.
std::string idTokenFor(const std::string& claims) {
    auto part = [](const std::string& s) { return OpenAiOAuth::base64URL(std::vector<std::uint8_t>(s.begin(), s.end())); };
    return part(R"({"alg":"none"})") + "." + part(claims) + ".sig";
}

TEST_F(RefreshTest, ChatGptRenewsOnceStoresRotatedCredentialsInOrderAndRetries) {
    server.onSequence("GET", kChatUsage, {ScriptedResponse::json(401, "{}"), ScriptedResponse::json(200, kChatBody)});
    server.on("POST", "/oauth/token",
              ScriptedResponse::json(200, R"({"access_token":"at-2","refresh_token":"rt-2","id_token":")" +
                                              idTokenFor(R"({"chatgpt_account_id":" acct-2\n"})") + R"("})"));
    KeychainVault::write("chatgpt_access_token", "at-1");
    KeychainVault::write("chatgpt_refresh_token", "rt-1");
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    useProviders();
    refreshOnce();

    ASSERT_EQ(server.requestsFor("/oauth/token").size(), 1u);
    EXPECT_EQ(server.requestsFor("/oauth/token")[0].body,
              "grant_type=refresh_token&refresh_token=rt-1&client_id=" + OAuthConfig::fromBuild().clientID);
    const auto fetches = server.requestsFor(kChatUsage);
    ASSERT_EQ(fetches.size(), 2u);
    EXPECT_EQ(fetches[1].header("Authorization"), "Bearer at-2");
    EXPECT_EQ(writtenKeys(),
              (std::vector<std::string>{"chatgpt_access_token", "chatgpt_refresh_token", "chatgpt_account_id"}));
    EXPECT_EQ(KeychainVault::read("chatgpt_access_token"), "at-2");
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), "rt-2");
    EXPECT_EQ(KeychainVault::read("chatgpt_account_id"), "acct-2");
    const auto& chat = store->providers().at(0);
    EXPECT_FALSE(chat.chatgptUsageError);
    EXPECT_EQ(chat.windowStates.at("Current session (5h)").current, 12);
}

TEST_F(RefreshTest, ChatGptNeverRenewsTwice) {
    server.on("GET", kChatUsage, ScriptedResponse::json(401, "{}"));
    server.on("POST", "/oauth/token", ScriptedResponse::json(200, R"({"access_token":"at-2"})"));
    KeychainVault::write("chatgpt_access_token", "at-1");
    KeychainVault::write("chatgpt_refresh_token", "rt-1");
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    useProviders();
    refreshOnce();
    EXPECT_EQ(server.requestsFor("/oauth/token").size(), 1u);
    EXPECT_EQ(server.requestsFor(kChatUsage).size(), 2u);
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), "rt-1");  // none returned: kept
    EXPECT_EQ(store->providers().at(0).chatgptUsageError,
              "Could not fetch current usage — token may have expired (~1h TTL) or there are network issues. "
              "Reconnect OpenAI.");
}

TEST_F(RefreshTest, ChatGptFailedKeychainWriteStillRetriesAndShowsTheRotationNote) {
    server.onSequence("GET", kChatUsage, {ScriptedResponse::json(401, "{}"), ScriptedResponse::json(200, kChatBody)});
    server.on("POST", "/oauth/token", ScriptedResponse::json(200, R"({"access_token":"at-2","refresh_token":"rt-2"})"));
    KeychainVault::write("chatgpt_access_token", "at-1");
    KeychainVault::write("chatgpt_refresh_token", "rt-1");
    secrets.failWrites = true;
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    useProviders();
    refreshOnce();
    ASSERT_EQ(server.requestsFor(kChatUsage).size(), 2u);
    EXPECT_EQ(server.requestsFor(kChatUsage)[1].header("Authorization"), "Bearer at-2");
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), "rt-1");
    EXPECT_EQ(store->providers().at(0).chatgptUsageError,
              "OpenAI session refreshed, but Corvane could not save the rotated credentials. Reconnect OpenAI.");
}

TEST_F(RefreshTest, ApiKeys) {
    server.on("GET", "/v1/organization/costs",
              ScriptedResponse::json(200, R"({"object":"page","data":[],"has_more":false})"));
    KeychainVault::write("openai_api_key", "sk-fallback");
    addProvider(ProviderKind::api, "openai-api", "openai_admin_key");          // empty own item: fallback
    addProvider(ProviderKind::api, "anthropic-api", "anthropic_admin_key");    // no fallback
    addProvider(ProviderKind::api, "deepseek-api", "deepseek_key");            // no connector
    providers[1].apiSpendMTD = 4;
    providers[1].apiSpendError = "old";
    useProviders();
    const Date now = refreshOnce();
    ASSERT_EQ(server.requestsFor("/v1/organization/costs").size(), 1u);
    EXPECT_EQ(server.requestsFor("/v1/organization/costs")[0].header("Authorization"), "Bearer sk-fallback");
    EXPECT_EQ(store->providers()[0].apiSpendFetchedAt, now);
    EXPECT_FALSE(store->providers()[1].apiSpendMTD);
    EXPECT_FALSE(store->providers()[1].apiSpendError);
    EXPECT_EQ(server.requestsFor("/v1/organizations/cost_report").size(), 0u);
}

}  // namespace
}  // namespace corvane
