// The paste sheet's save against a real Secret Service (scripts/with-keyring).
#include "shared/connect/PasteChatGptToken.h"
#include "shared/connect/PasteKey.h"
#include "shared/connect/tests/connect_test_support.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <cstdlib>

namespace corvane {
namespace {

TEST(PasteTokenKeyring, SaveWritesTokenAndAccountAndRemovesTheRefreshToken) {
    const char* home = std::getenv("HOME");
    if (!home || std::string(home).find("corvane-keyring.") == std::string::npos)
        GTEST_SKIP() << "needs scripts/with-keyring (private HOME and keyring)";
    // Production storage: the keychain path is the point; with-keyring's
    // private HOME keeps its files away from real ones.
    ::unsetenv("CORVANE_TEST_ROOT");
    ::unsetenv("XCTestSessionIdentifier");
    ::unsetenv("XCTestConfigurationFilePath");
    ASSERT_EQ(CorvaneStorageContext::current().keychainBackend(),
              CorvaneStorageContext::KeychainBackend::securityFramework);
    static int argc = 1;
    static char name[] = "connect_tests";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    KeychainVault::write("chatgpt_refresh_token", "stale-refresh");
    int refreshes = 0;
    PasteCredentialModel model(chatGptTokenPaste(), std::make_shared<KeychainCredentialStore>(),
                                 [&](std::function<void()> done) {
                                     ++refreshes;
                                     done();
                                 },
                                 [](int, std::function<void()>) {});
    const QString token = QString(90, 'k');
    model.setCredential(token);
    model.setOwnerId(QStringLiteral("a1b2c3d4-0000-4abc-9def-0123456789ab"));
    model.save();
    QDeadlineTimer deadline(30'000);
    while (refreshes == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(model.status(), PasteStatus::savedSuccess());
    EXPECT_EQ(KeychainVault::read("chatgpt_access_token"), token.toStdString());
    EXPECT_EQ(KeychainVault::read("chatgpt_account_id"), "a1b2c3d4-0000-4abc-9def-0123456789ab");
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), std::nullopt);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The API key sheet's save through the real keychain, found by secret-tool.
TEST(PasteKeyKeyring, SaveIsFoundBySecretTool) {
    const char* home = std::getenv("HOME");
    if (!home || std::string(home).find("corvane-keyring.") == std::string::npos)
        GTEST_SKIP() << "needs scripts/with-keyring (private HOME and keyring)";
    ::unsetenv("CORVANE_TEST_ROOT");
    ::unsetenv("XCTestSessionIdentifier");
    ::unsetenv("XCTestConfigurationFilePath");
    static int argc = 1;
    static char name[] = "connect_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = "openai-api";
    init.displayName = "OpenAI";
    init.vaultKey = "openai_admin_api_key";
    KeySheetServices s;
    s.credentials = std::make_shared<KeychainCredentialStore>();
    s.testKey = [](const std::string&, const std::string&) { return ConnectionTestResult{true, std::nullopt, "ok"}; };
    int refreshes = 0;
    s.refresh = [&](std::function<void()> done) {
        ++refreshes;
        done();
    };
    s.delayedCall = [](int, std::function<void()>) {};
    PasteKeyModel model(Provider(init), s);
    model.setSecret(QStringLiteral(" sk-secret-tool-check \n"));
    model.saveAndFetch();
    QDeadlineTimer deadline(30'000);
    while (refreshes == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(model.saved());
    FILE* p = ::popen("secret-tool lookup service dev.fennory.corvane account openai_admin_api_key", "r");
    char buffer[128] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, p);
    ::pclose(p);
    EXPECT_EQ(std::string(buffer, n), "sk-secret-tool-check");
}

}  // namespace
}  // namespace corvane
