// Keychain presence, connection states and routing of provider rows.
#include "shared/providers/ProviderConnectionRouting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdlib>
#include <thread>

#include "shared/shell/KeychainVault.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "testing/test_root.h"

namespace corvane::provider_connection {
namespace {

// The kind follows from the slug's ending: "openai-api" is an API provider, while "custom" and
// "grok-subscription" are subscriptions.
Provider make(const std::string& slug, std::optional<std::string> vaultKey = std::nullopt) {
    ProviderInit init;
    init.slug = slug;
    init.kind = slug.ends_with("-api") ? ProviderKind::api : ProviderKind::subscription;
    init.vaultKey = std::move(vaultKey);
    return Provider(init);
}

// QCoreApplication keeps references to argc and argv, so they are static and outlive it. An
// instance made elsewhere in the test program is reused, as there may be only one.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "providers_tests";
    static char* argv[] = {name, nullptr};
    [[maybe_unused]] static QCoreApplication* a = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// Turns the asynchronous probeOffMain into a blocking call by running this thread's event loop
// until the callback has set the result. The reader is wrapped to check that it runs on a thread
// other than the caller's.
Presence probe(std::set<std::string> accounts, SecretReader read) {
    app();
    std::optional<Presence> result;
    const auto gui = std::this_thread::get_id();
    probeOffMain(std::move(accounts),
                 [read, gui](const std::string& name) {
                     EXPECT_NE(std::this_thread::get_id(), gui);
                     return read(name);
                 },
                 [&](Presence p) { result = std::move(p); });
    QDeadlineTimer deadline(20'000);
    while (!result && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // After 20 s without an answer an empty Presence is returned, so a stuck probe shows up as
    // failed expectations and not as a hang.
    return result.value_or(Presence{});
}

TEST(ProviderConnectionProbe, PresenceTable) {
    // "x-api" has no vault key and adds no name, hence 6 + 1 = 7.
    const auto accounts = probeAccounts({make("openai-api", "openai_admin"), make("x-api")});
    EXPECT_EQ(accounts.size(), 7u);  // six fixed names and one key id
    // A web-view connector's provider adds the session account its sheet stores.
    const auto withBeta = probeAccounts({make("gemini-subscription"), make("acme-subscription")});
    // Again 6 + 1: "gemini-subscription" adds its session account, "acme-subscription" adds
    // nothing.
    EXPECT_EQ(withBeta.size(), 7u);
    EXPECT_TRUE(withBeta.contains("gemini_subscription_session_cookie"));
    // The fake reader gives each kind of answer: a text, an empty text, an exception and nullopt.
    // The exception must count as absent for that one name without spoiling the results of the
    // others.
    const Presence p = probe(accounts, [](const std::string& name) -> std::optional<std::string> {
        if (name == "claude_ai_session_cookie") return "c";
        if (name == "claude_ai_org_id") return "";  // empty counts as absent
        if (name == "chatgpt_access_token") return "t";
        if (name == "openai_api_key") return "k";
        if (name == "openai_admin") throw KeychainVault::KeychainError::unhandled(-1);
        return std::nullopt;
    });
    EXPECT_FALSE(p.isStored("claude_ai_org_id"));
    EXPECT_FALSE(p.isStored("openai_admin"));
    // The cookie is stored but the organisation id is empty, and the cookie alone does not make a
    // connection.
    EXPECT_FALSE(p.claudeAiConnected);
    EXPECT_TRUE(p.chatGptConnected);
    // "openai_api_key" serves the "openai-api" provider whose own key is absent.
    EXPECT_TRUE(hasStoredKey(make("openai-api", "openai_admin"), p));
    // The shared "openai_api_key" does not serve another vendor's slug.
    EXPECT_FALSE(hasStoredKey(make("anthropic-api", "openai_admin"), p));
    // Nor does it serve an "openai-api" provider that names no vault key of its own, although the
    // key is stored.
    EXPECT_FALSE(hasStoredKey(make("openai-api"), p));
}

TEST(ProviderConnectionProbe, StatesAndRoutes) {
    // The session of a web-view connector lies where its connect
    // configuration stores it; a shorter name of the slug counts for nothing.
    const Presence p = Presence::from({{"claude_ai_session_cookie", true},
                                       {"claude_ai_org_id", true},
                                       {"perplexity_subscription_session_cookie", true},
                                       {"grok_session_cookie", true},
                                       {"anthropic_admin", true}});
    using S = ProviderConnectionState;
    using K = Route::Kind;
    // State and route are checked side by side because they are independent: route() is not given
    // the Presence. Perplexity is connected and still routes to comingSoon, while openrouter has
    // no stored key and still routes to its key entry, named by the slug without "-api". A stored
    // API key reads as reconnect, not connected.
    struct Case {
        Provider provider;
        S state;
        Route route;
    } cases[] = {
        {make("claude-subscription"), S::connected, {K::claudeAi, {}}},
        {make("chatgpt-subscription"), S::connect, {K::chatGpt, {}}},
        {make("perplexity-subscription"), S::connected, {K::comingSoon, {}}},
        {make("grok-subscription"), S::connect, {K::comingSoon, {}}},
        {make("github-copilot-subscription"), S::connect, {K::comingSoon, {}}},
        {make("anthropic-api", "anthropic_admin"), S::reconnect, {K::apiKey, "anthropic"}},
        {make("openrouter-api", "or_key"), S::connect, {K::apiKey, "openrouter"}},
        {make("gemini-api", "anthropic_admin"), S::reconnect, {K::comingSoon, {}}},
        {make("custom"), S::connect, {K::comingSoon, {}}},
        // A stored sign-in the service refused reads as the row's text does.
        {[] {
             // Both Claude accounts are in the Presence, so without the error text this row would
             // be connected like the first case; the wording of the error decides.
             Provider p = make("claude-subscription");
             p.claudeAiUsageError = "Claude session expired or unauthorized. Reconnect Claude.ai.";
             return p;
         }(),
         S::signInExpired, {K::claudeAi, {}}},
        // A passing failure (the network) is still a connection.
        {[] {
             Provider p = make("claude-subscription");
             p.claudeAiUsageError = "Claude is unreachable: network error. Will retry automatically.";
             return p;
         }(),
         S::connected, {K::claudeAi, {}}},
    };
    for (const auto& c : cases) {
        // Three cases share the slug "claude-subscription", so a failure message has to be told
        // apart by its expected state as well.
        EXPECT_EQ(connectionState(c.provider, p), c.state) << c.provider.slug;
        EXPECT_EQ(route(c.provider), c.route) << c.provider.slug;
    }
}

TEST(ProviderConnectionProbe, RealSecretService) {
    // Runs only when HOME lies in a keyring directory made for the test, because the test writes a
    // secret through secret-tool.
    const char* home = std::getenv("HOME");
    if (!home || std::string(home).find("corvane-keyring.") == std::string::npos)
        GTEST_SKIP() << "needs scripts/with-keyring";
    ::unsetenv("CORVANE_TEST_ROOT");
    ::unsetenv("XCTestSessionIdentifier");
    ::unsetenv("XCTestConfigurationFilePath");
    // Asserted after the variables are cleared and before anything is stored, so the test ends
    // here if another backend is selected.
    ASSERT_EQ(CorvaneStorageContext::current().keychainBackend(),
              CorvaneStorageContext::KeychainBackend::securityFramework);
    // The account attribute must equal the vault key id given to make() below, or the read would
    // find nothing. The shell reports the status of the last command in the pipe, so a missing
    // secret-tool fails here.
    ASSERT_EQ(std::system("printf sk-stored | secret-tool store --label='Corvane - probe_key' service "
                          "dev.fennory.corvane account probe_key"),
              0);
    const Provider provider = make("openai-api", "probe_key");
    // Here the real vault is read, on the worker thread that probe() checks for.
    const Presence p = probe(probeAccounts({provider}), [](const std::string& k) { return KeychainVault::read(k); });
    EXPECT_EQ(connectionState(provider, p), ProviderConnectionState::reconnect);
}

}  // namespace
}  // namespace corvane::provider_connection
