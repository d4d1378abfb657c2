// The refresh against fake providers on loopback while the desktop's keyring
// will not give the keys, each set-up a real process (scripts/with-keyring):
// the login keyring locked (its unlock prompt has no display here, so it is
// dismissed at once, as a cancel), no Secret Service on the bus, and one that
// never answers. The provider that needs no keyring (Claude, signed in in the
// embedded browser) is refreshed all the same, the others say what the
// keyring did, and the refresh that follows an unlock reads the key.
#include "app/refresh/tests/refresh_test_support.h"

#include "app/refresh/UsageRefreshSingleFlight.h"
#include "app/services/KeyringUnlockFollow.h"
#include "app/services/StandardServices.h"
#include "platform/qt/keychain/secret_service_keychain.h"
#include "shared/model/ProviderFailure.h"
#include "testing/build_paths.h"
#include "testing/time_scale.h"
#include "testing/event_wait.h"
#include "testing/keyring_setups.h"

#include <chrono>
#include <memory>
#include <optional>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace corvane {
namespace {

using testing::ScriptedResponse;
using platform::SecretServiceKeychain;
namespace ks = platform::keychain_status;

// The keyring of the session bus, as the vault reads and writes keys (the
// vault itself keeps them in memory under isolated test storage).
struct SecretServiceSecrets final : SecretStore {
    std::optional<std::string> read(const std::string& key) override {
        std::vector<std::uint8_t> data;
        const std::int32_t status = SecretServiceKeychain::copyData(KeychainVault::service, key, data);
        if (status == ks::itemNotFound) return std::nullopt;
        if (status != ks::success) throw KeychainVault::KeychainError::unhandled(status);
        return std::string(data.begin(), data.end());
    }
    void write(const std::string& key, const std::string& value) override {
        const std::vector<std::uint8_t> data(value.begin(), value.end());
        std::int32_t status = SecretServiceKeychain::add(KeychainVault::service, key, KeychainVault::label(key), data);
        if (status == ks::duplicateItem)
            status = SecretServiceKeychain::update(KeychainVault::service, key, KeychainVault::label(key), data);
        if (status != ks::success) throw KeychainVault::KeychainError::unhandled(status);
    }
    void askAgain() override { KeychainVault::askAgain(); }
};

// Claude's session as the embedded browser holds it.
struct SignedInBrowser final : WebCookieSource {
    std::vector<WebViewCookie> allCookies() override {
        return {{"sessionKey", "sk-ant-sid-browser", ".claude.ai"}, {"lastActiveOrg", "org-1", "claude.ai"}};
    }
};

class KeyringRefreshTest : public testing::RefreshTest {
protected:
    void TearDown() override {
        refresher.reset();  // it holds the browser and the keyring
        RefreshTest::TearDown();
    }
    void SetUp() override {
        if (!std::getenv("HOME") || std::string(std::getenv("HOME")).find("corvane-keyring.") == std::string::npos)
            GTEST_SKIP() << "needs scripts/with-keyring";
        RefreshTest::SetUp();
        server.on("GET", "/api/organizations/org-1/usage",
                  ScriptedResponse::json(200, R"({"five_hour":{"utilization":30}})"));
        server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
        server.on("GET", "/v1/organization/costs",
                  ScriptedResponse::json(200, R"({"data":[{"start_time":1735689600,"results":[{"amount":{"value":)"
                                              R"(1.25,"currency":"usd"}}]}]})"));
        addProvider(ProviderKind::subscription, "claude-subscription");
        addProvider(ProviderKind::api, "openai-api", "openai_admin_key");
        useProviders();
        keyring = &desktopKeyring;
        browserCookies = &browser;
        refresher = std::make_unique<UsageRefresher>(dependencies());
    }

    const Provider& claude() const { return store->providers().at(0); }
    const Provider& openai() const { return store->providers().at(1); }
    std::optional<ProviderFailureKind> openaiFailure() const {
        if (const auto f = ProviderFailure::of(openai())) return f->kind;
        return std::nullopt;
    }
    // Claude answered this refresh, whatever the keyring did.
    void expectClaudeRefreshed() const {
        EXPECT_FALSE(claude().claudeAiUsageError);
        EXPECT_FALSE(claude().windowStates.empty());
    }

    SecretServiceSecrets desktopKeyring;
    SignedInBrowser browser;
};

TEST_F(KeyringRefreshTest, ALockedKeyringIsSaidAndTheRefreshAfterItsUnlockReadsTheKey) {
    desktopKeyring.write("openai_admin_key", "sk-admin");
    ASSERT_TRUE(testing::lockDefaultKeyring());
    refreshOnce();
    expectClaudeRefreshed();
    EXPECT_EQ(openaiFailure(), ProviderFailureKind::keyringLocked);
    EXPECT_TRUE(server.requestsFor("/v1/organization/costs").empty());

    // The person unlocks the keyring and clicks Retry.
    ASSERT_TRUE(testing::unlockDefaultKeyring(testing::kKeyringPassword));
    refreshOnce();
    EXPECT_FALSE(openai().apiSpendError);
    EXPECT_EQ(openai().apiSpendMTD, 1.25);
    ASSERT_EQ(server.requestsFor("/v1/organization/costs").size(), 1u);
    EXPECT_EQ(server.requestsFor("/v1/organization/costs")[0].header("Authorization"), "Bearer sk-admin");
}

// The person leaves the keyring's unlock prompt open past its limit: the
// refresh ends saying the prompt waits, the API row keeps its month's figure
// and the time it was read, and the header keeps the time of the figures it
// shows. The password typed into the prompt starts the refresh that reads
// the key at once, nobody clicking anything; Escape says the keyring stays
// locked and asks nobody again.
class KeyringPromptLeftOpen : public KeyringRefreshTest {
protected:
    void SetUp() override {
        KeyringRefreshTest::SetUp();
        if (IsSkipped()) return;
        if (::access("/usr/libexec/gcr-prompter", X_OK) != 0) GTEST_SKIP() << "no gcr-prompter (package gcr)";
        display = std::make_unique<testing::PromptDisplay>();
        if (display->display().empty()) GTEST_SKIP() << "no Xvfb, or the bus took no display";
        desktopKeyring.write("openai_admin_key", "sk-admin");
        // Only the key the keyring holds: nothing else is read in the walk.
        Provider claudeOff = claude();
        claudeOff.enabled = false;
        store->setProviders({claudeOff, openai()});
        first = refreshOnce();
        ASSERT_EQ(openai().apiSpendMTD, 1.25);
        ASSERT_EQ(store->lastRefreshedAt(), first);
        gated = std::make_unique<GatedRefresh>(*refresher);
        follow = std::make_unique<KeyringUnlockFollow>(*store, *gated);

        ASSERT_TRUE(testing::lockDefaultKeyring());
        limits = SecretServiceKeychain::timeLimits();
        SecretServiceKeychain::setTimeLimits(
            {testing::scaled(std::chrono::milliseconds(10'000)), testing::scaled(std::chrono::milliseconds(1'000))});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        refreshOnce();
        EXPECT_EQ(openaiFailure(), ProviderFailureKind::keyringWaiting);
        EXPECT_EQ(openai().apiSpendMTD, 1.25);
        EXPECT_EQ(openai().apiSpendFetchedAt, first);
        EXPECT_EQ(store->lastRefreshedAt(), first);
        EXPECT_EQ(server.requestsFor("/v1/organization/costs").size(), 1u);
        EXPECT_TRUE(follow->watch().watching());
        // The prompter's window is mapped a moment after the call is left to
        // it (later than the refresh's end on a busy machine).
        spinUntil([&] { return display->windows("Unlock Login Keyring") == 1; });
    }
    void TearDown() override {
        follow.reset();
        gated.reset();
        if (limits) SecretServiceKeychain::setTimeLimits(*limits);
        KeyringRefreshTest::TearDown();
    }

    std::unique_ptr<testing::PromptDisplay> display;
    std::unique_ptr<GatedRefresh> gated;
    std::unique_ptr<KeyringUnlockFollow> follow;
    std::optional<SecretServiceKeychain::TimeLimits> limits;
    Date first{};
};

TEST_F(KeyringPromptLeftOpen, ThePasswordTypedStartsTheRefreshThatReadsTheKey) {
    ASSERT_TRUE(display->answer("Unlock Login Keyring", testing::kKeyringPassword, "Return", 10));
    // No refresh is started here: the answer starts it.
    spinUntil([&] { return server.requestsFor("/v1/organization/costs").size() == 2 && !follow->watch().watching(); });
    settle();
    EXPECT_FALSE(openaiFailure());
    EXPECT_EQ(openai().apiSpendMTD, 1.25);
    EXPECT_GT(openai().apiSpendFetchedAt, first);
    EXPECT_EQ(store->lastRefreshedAt(), openai().apiSpendFetchedAt);
    EXPECT_EQ(server.requestsFor("/v1/organization/costs")[1].header("Authorization"), "Bearer sk-admin");
}

TEST_F(KeyringPromptLeftOpen, ARefusalIsSaidAsLockedAndAsksNobodyAgain) {
    const testing::UnlockRequests unlocks;
    ASSERT_TRUE(display->answer("Unlock Login Keyring", "", "Escape", 10));
    spinUntil([&] { return openaiFailure() != ProviderFailureKind::keyringWaiting; });
    EXPECT_EQ(openaiFailure(), ProviderFailureKind::keyringLocked);
    EXPECT_FALSE(follow->watch().watching());
    // The figures and their time stay; no refresh, no second prompt.
    testing::runEventsFor(std::chrono::milliseconds(1'500));
    EXPECT_FALSE(UsageRefreshSingleFlight::shared().isBusy());
    EXPECT_EQ(server.requestsFor("/v1/organization/costs").size(), 1u);
    EXPECT_EQ(openai().apiSpendMTD, 1.25);
    EXPECT_EQ(openai().apiSpendFetchedAt, first);
    EXPECT_EQ(store->lastRefreshedAt(), first);
    EXPECT_EQ(unlocks.count(), 0);
    EXPECT_EQ(display->windows("Unlock Login Keyring"), 0);
}

// gnome-keyring is killed with the prompt still open: within a second or two
// the wait reads as the keyring service stopped, the figures and their time
// stay, and nothing asks again by itself. Started again, the Retry's refresh
// asks it once, and the password typed into its prompt reads the key.
TEST_F(KeyringPromptLeftOpen, AKeyringKilledUnderThePromptIsSaidStoppedAndTheRetryAfterItsRestartReadsTheKey) {
    ASSERT_EQ(display->windows("Unlock Login Keyring"), 1);
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(testing::killSecretServiceOwner());
    spinUntil([&] { return openaiFailure() != ProviderFailureKind::keyringWaiting; });
    EXPECT_LT(std::chrono::steady_clock::now() - killed, testing::scaled(std::chrono::seconds(3)));
    EXPECT_EQ(openaiFailure(), ProviderFailureKind::keyringStopped);
    EXPECT_FALSE(follow->watch().watching());
    EXPECT_FALSE(follow->watch().open());
    EXPECT_EQ(openai().apiSpendMTD, 1.25);
    EXPECT_EQ(openai().apiSpendFetchedAt, first);
    EXPECT_EQ(store->lastRefreshedAt(), first);
    testing::runEventsFor(std::chrono::milliseconds(1'200));
    EXPECT_FALSE(UsageRefreshSingleFlight::shared().isBusy());

    const testing::KeyringStartedAgain again;
    ASSERT_TRUE(again.started());
    const testing::UnlockRequests unlocks;
    SecretServiceKeychain::setTimeLimits({std::chrono::milliseconds(10'000), std::chrono::minutes(2)});
    std::thread person([&] { display->answer("Unlock Login Keyring", testing::kKeyringPassword, "Return", 30); });
    refreshOnce();  // Retry
    person.join();
    EXPECT_FALSE(openaiFailure());
    EXPECT_GT(openai().apiSpendFetchedAt, first);
    ASSERT_EQ(server.requestsFor("/v1/organization/costs").size(), 2u);
    EXPECT_EQ(server.requestsFor("/v1/organization/costs")[1].header("Authorization"), "Bearer sk-admin");
    EXPECT_EQ(unlocks.count(), 1);
}

TEST_F(KeyringRefreshTest, NoSecretServiceIsSaidAndTheOthersAreRefreshed) {
    const testing::BusWithoutServices bus;
    ASSERT_FALSE(bus.address().empty());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    refreshOnce();
    expectClaudeRefreshed();
    EXPECT_EQ(openaiFailure(), ProviderFailureKind::keyringAbsent);
}

// The keyring's first call gives up at its limit and the rest of the walk
// goes on at once; the next refresh asks the keyring again.
TEST_F(KeyringRefreshTest, AKeyringThatNeverAnswersHoldsTheRefreshNoLongerThanItsLimit) {
    testing::BusWithoutServices bus;
    ASSERT_TRUE(bus.startService(testing::buildPath("silent_secret_service")));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    const auto limits = SecretServiceKeychain::timeLimits();
    SecretServiceKeychain::setTimeLimits({std::chrono::milliseconds(1'000), std::chrono::milliseconds(2'000)});
    const auto started = std::chrono::steady_clock::now();
    refreshOnce();
    // The limit, its cancellation's grace, the rest of the refresh on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, testing::scaled(std::chrono::seconds(10)));
    expectClaudeRefreshed();
    EXPECT_EQ(openaiFailure(), ProviderFailureKind::keyringNotAnswering);
    const std::string asked = bus.serviceOutput();
    refreshOnce();
    EXPECT_NE(bus.serviceOutput(), asked) << "the next refresh did not ask the keyring again";
    EXPECT_EQ(openaiFailure(), ProviderFailureKind::keyringNotAnswering);
    SecretServiceKeychain::setTimeLimits(limits);
}

}  // namespace
}  // namespace corvane
