// Credential handling: the Claude retry after a pause, the ChatGPT silent
// renewal with rotated credentials, and API keys.
#include "app/refresh/tests/refresh_test_support.h"

#include <QTimer>

#include "app/refresh/ClaudeSubscriptionRefresh.h"
#include "app/webview/BrowserCookieSource.h"
#include "app/webview/EmbeddedBrowser.h"

namespace corvane {
namespace {

using testing::RefreshTest;
using testing::ScriptedResponse;
using namespace std::chrono_literals;

constexpr const char* kClaudeUsagePath = "/api/organizations/org-1/usage";
constexpr const char* kChatUsagePath = "/backend-api/wham/usage";
constexpr const char* kChatUsageBody =
    R"({"plan_type":"plus","rate_limit":{"primary_window":{"used_percent":12,"limit_window_seconds":18000}}})";

TEST_F(RefreshTest, ClaudeAuthFailureIsRetriedOnceAfterThePause) {
    server.onSequence("GET", kClaudeUsagePath,
                      {ScriptedResponse::json(401, "{}"),
                       ScriptedResponse::json(200, R"({"five_hour":{"utilization":30}})")});
    server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
    KeychainVault::write("claude_ai_org_id", "org-1");
    addProvider(ProviderKind::subscription, "claude-subscription");
    useProviders();
    refreshOnce();
    EXPECT_EQ(server.requestsFor(kClaudeUsagePath).size(), 2u);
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

// The program's persistent browser profile as the refresh's cookie source
// sees it: a profile a sheet has opened in this process, or none.
class SignedInProfile final : public webview::Module {
public:
    class Session final : public webview::BrowserSession {
    public:
        std::vector<BrowserCookieRecord> cookies() const override { return records; }
        void clearDomains(const QStringList&, std::function<void()> done) override { done(); }
        void whenCookiesLoaded(std::function<void()> done) override { done(); }
        std::vector<BrowserCookieRecord> records;
    };
    webview::BrowserSession& persistentSession(const QString&) override { return session; }
    webview::BrowserSession* openedPersistentSession() override { return opened ? &session : nullptr; }
    std::unique_ptr<webview::BrowserSession> offTheRecordSession() override { return std::make_unique<Session>(); }
    std::unique_ptr<webview::BrowserView> createView(webview::BrowserSession&, webview::ViewOptions, QWidget*) override {
        return nullptr;
    }
    void setLog(std::function<void(AppLogLevel, const std::string&, const std::string&)>) override {}
    Session session;
    bool opened = true;
};

// A sign-in in the embedded browser: the refresh takes the session from the
// profile, rewrites the two items (cookie first) only when they differ from
// it, and fetches with it.
TEST_F(RefreshTest, ClaudeTakesTheBrowserSessionAndRewritesTheItemsWhenTheyDiffer) {
    struct Case {
        const char* name;
        bool opened;
        std::vector<BrowserCookieRecord> cookies;
        std::vector<std::string> written;
        std::string usedCookie, usedOrg;
    };
    const auto session = [](const char* value, const char* domain = ".claude.ai") {
        return BrowserCookieRecord{"sessionKey", value, domain, "/"};
    };
    const auto org = [](const char* value, const char* domain = "claude.ai") {
        return BrowserCookieRecord{"lastActiveOrg", value, domain, "/"};
    };
    const Case cases[] = {
        {"changed session", true, {session("sk-ant-sid-new"), org("org-1")},
         {"claude_ai_session_cookie", "claude_ai_org_id"}, "sk-ant-sid-new", "org-1"},
        {"changed organisation only", true, {session("sk-ant-sid-old"), org("org-1")},
         {"claude_ai_session_cookie", "claude_ai_org_id"}, "sk-ant-sid-old", "org-1"},
        {"same as the vault", true, {session("sk-ant-sid-old"), org("org-old")}, {}, "sk-ant-sid-old", "org-old"},
        {"look-alike host", true, {session("sk-ant-sid-new", "xclaude.ai"), org("org-1", "claude.ai.evil")}, {},
         "sk-ant-sid-old", "org-old"},
        {"profile not opened", false, {session("sk-ant-sid-new"), org("org-1")}, {}, "sk-ant-sid-old", "org-old"},
    };
    const std::string body = R"({"five_hour":{"utilization":30}})";
    server.on("GET", "/api/organizations/org-1/usage", ScriptedResponse::json(200, body));
    server.on("GET", "/api/organizations/org-old/usage", ScriptedResponse::json(200, body));
    server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    addProvider(ProviderKind::subscription, "claude-subscription");
    useProviders();
    SignedInProfile profile;
    BrowserCookieSource source([&profile]() -> webview::Module* { return &profile; });
    browserCookies = &source;
    refresher = std::make_unique<UsageRefresher>(dependencies());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-old");
        KeychainVault::write("claude_ai_org_id", "org-old");
        secrets.writtenKeys.clear();
        profile.opened = c.opened;
        profile.session.records = c.cookies;
        const std::string usage = "/api/organizations/" + c.usedOrg + "/usage";
        const std::size_t before = server.requestsFor(usage).size();
        refreshOnce();
        EXPECT_EQ(writtenKeys(), c.written);
        const auto stored = [&](const char* key) { return KeychainVault::read(key).value_or(""); };
        EXPECT_EQ(stored("claude_ai_session_cookie"), c.written.empty() ? "sk-ant-sid-old" : c.usedCookie);
        EXPECT_EQ(stored("claude_ai_org_id"), c.written.empty() ? "org-old" : c.usedOrg);
        const auto requests = server.requestsFor(usage);
        if (requests.size() != before + 1) {
            ADD_FAILURE() << "expected one usage request for " << c.usedOrg << ", got " << requests.size() - before;
            continue;
        }
        EXPECT_EQ(requests.back().header("Cookie"), "sessionKey=" + c.usedCookie + "; lastActiveOrg=" + c.usedOrg);
        EXPECT_FALSE(store->providers().at(0).claudeAiUsageError);
    }
    refresher.reset();  // it holds the profile's source
    browserCookies = nullptr;
}

// An identity token whose claims carry the account id.
std::string idTokenFor(const std::string& claims) {
    auto part = [](const std::string& s) { return OpenAiOAuth::base64URL(std::vector<std::uint8_t>(s.begin(), s.end())); };
    return part(R"({"alg":"none"})") + "." + part(claims) + ".sig";
}

TEST_F(RefreshTest, ChatGptRenewsOnceStoresRotatedCredentialsInOrderAndRetries) {
    server.onSequence("GET", kChatUsagePath, {ScriptedResponse::json(401, "{}"), ScriptedResponse::json(200, kChatUsageBody)});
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
    const auto fetches = server.requestsFor(kChatUsagePath);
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
    server.on("GET", kChatUsagePath, ScriptedResponse::json(401, "{}"));
    server.on("POST", "/oauth/token", ScriptedResponse::json(200, R"({"access_token":"at-2"})"));
    KeychainVault::write("chatgpt_access_token", "at-1");
    KeychainVault::write("chatgpt_refresh_token", "rt-1");
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    useProviders();
    refreshOnce();
    EXPECT_EQ(server.requestsFor("/oauth/token").size(), 1u);
    EXPECT_EQ(server.requestsFor(kChatUsagePath).size(), 2u);
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), "rt-1");  // none returned: kept
    EXPECT_EQ(store->providers().at(0).chatgptUsageError,
              "Could not fetch current usage — token may have expired (~1h TTL) or there are network issues. "
              "Reconnect OpenAI.");
}

TEST_F(RefreshTest, ChatGptFailedKeychainWriteStillRetriesAndShowsTheRotationNote) {
    server.onSequence("GET", kChatUsagePath, {ScriptedResponse::json(401, "{}"), ScriptedResponse::json(200, kChatUsageBody)});
    server.on("POST", "/oauth/token", ScriptedResponse::json(200, R"({"access_token":"at-2","refresh_token":"rt-2"})"));
    KeychainVault::write("chatgpt_access_token", "at-1");
    KeychainVault::write("chatgpt_refresh_token", "rt-1");
    secrets.failWrites = true;
    addProvider(ProviderKind::subscription, "chatgpt-subscription");
    useProviders();
    refreshOnce();
    ASSERT_EQ(server.requestsFor(kChatUsagePath).size(), 2u);
    EXPECT_EQ(server.requestsFor(kChatUsagePath)[1].header("Authorization"), "Bearer at-2");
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
