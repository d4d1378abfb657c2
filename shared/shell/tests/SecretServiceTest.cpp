// Runs under scripts/with-keyring: a private session bus with an unlocked
// gnome-keyring and a throw-away HOME, so the production keychain path is
// exercised without touching anyone's real keyring or settings.
#include "platform/base/system_log.h"
#include "platform/qt/keychain/secret_service_keychain.h"
#include "shared/shell/DeviceIdentity.h"
#include "shared/shell/KeychainVault.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "testing/private_keyring.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

using namespace corvane;
using Vault = KeychainVault;
namespace ks = platform::keychain_status;

namespace {

// A test is skipped with the returned reason when the private keyring cannot be used. It fails
// here when the storage context chose another backend, so no test body runs against a substitute.
class RealSecretService : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = corvane::testing::usePrivateKeyringStorage(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(CorvaneStorageContext::current().keychainBackend(),
                  CorvaneStorageContext::KeychainBackend::securityFramework);
    }
};

// Asks the Secret Service layer below the vault, because the vault's reads give the value without
// its label. A failed search and an unknown account both give nullopt, so a comparison with an
// expected label fails in either case.
std::optional<std::string> labelOf(const std::string& service, const std::string& account) {
    std::vector<platform::KeychainFoundItem> items;
    if (platform::SecretServiceKeychain::search(service, false, items) != ks::success) return std::nullopt;
    for (const auto& i : items) {
        if (i.account == account) return i.label;
    }
    return std::nullopt;
}

TEST_F(RealSecretService, KeyFamilyRoundTrip) {
    // An absent key is an ordinary state: reading it gives nullopt and removing it does not throw.
    EXPECT_EQ(Vault::read("openai_api_key"), std::nullopt);
    EXPECT_NO_THROW(Vault::remove("openai_api_key"));

    // The second write must replace the first, not add an item beside it: the read gives
    // "sk-second" and the list names the account once.
    Vault::write("openai_api_key", "sk-first");
    Vault::write("openai_api_key", "sk-second");
    EXPECT_EQ(Vault::read("openai_api_key"), "sk-second");
    EXPECT_EQ(labelOf(Vault::service, "openai_api_key"), "Corvane - openai_api_key");
    EXPECT_EQ(Vault::list(), std::vector<std::string>{"openai_api_key"});

    // The first keychain access recorded the (no-op) access-group step.
    EXPECT_EQ(CorvaneStorageContext::current().standardDefaults().boolValue(Vault::accessGroupMigratedKey), true);

    Vault::remove("openai_api_key");
    EXPECT_EQ(Vault::read("openai_api_key"), std::nullopt);
    EXPECT_TRUE(Vault::list().empty());
}

TEST_F(RealSecretService, ValueThatIsNotUtf8ReadsAsNone) {
    // 0xff and 0xfe cannot occur in UTF-8, and the zero byte would cut the value short if it were
    // handled as a C string. The data read must return all four bytes, while both text reads give
    // nullopt.
    const std::vector<std::uint8_t> bad = {0xff, 0xfe, 0x00, 0x41};
    Vault::writeGenericPasswordData(Vault::service, "broken", bad, Vault::GenericPasswordScope::sharedAccessGroup,
                                    Vault::GenericPasswordAccessibility::afterFirstUnlockThisDeviceOnly);
    EXPECT_EQ(Vault::readGenericPasswordData(Vault::service, "broken", Vault::GenericPasswordScope::sharedAccessGroup),
              bad);
    EXPECT_EQ(Vault::read("broken"), std::nullopt);
    EXPECT_EQ(Vault::readGenericPassword(Vault::service, "broken"), std::nullopt);
}

TEST_F(RealSecretService, GenericPasswordsListedByPrefix) {
    auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    Vault::writeGenericPasswordData("corvane_syncd_secret", "default", bytes("one"),
                                    Vault::GenericPasswordScope::sharedAccessGroup,
                                    Vault::GenericPasswordAccessibility::whenUnlocked);
    // Same service, account and scope as the write before, so this one has to overwrite "one". Had
    // it added an item, the list below would hold two.
    Vault::writeGenericPasswordData("corvane_syncd_secret", "default", bytes("two"),
                                    Vault::GenericPasswordScope::sharedAccessGroup,
                                    Vault::GenericPasswordAccessibility::whenUnlocked);
    Vault::writeGenericPasswordData("unrelated", "default", bytes("x"), Vault::GenericPasswordScope::sharedAccessGroup,
                                    Vault::GenericPasswordAccessibility::whenUnlocked);
    // The argument is a set of prefixes for the service name: "corvane_syncd_secret" matches and
    // "unrelated" does not, which leaves one item.
    const auto items = Vault::listGenericPasswords({"corvane_syncd_"});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], (Vault::GenericPasswordItem{"corvane_syncd_secret", "default", "two"}));
    Vault::deleteGenericPassword("corvane_syncd_secret", "default", Vault::GenericPasswordScope::sharedAccessGroup);
    EXPECT_EQ(Vault::readGenericPassword("corvane_syncd_secret", "default"), std::nullopt);
}

// The two scopes are separate items; an item without a scope (written before
// scopes existed, or by another tool) belongs to the default one.
TEST_F(RealSecretService, GenericPasswordScopesAreSeparateItems) {
    using Scope = Vault::GenericPasswordScope;
    auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    const auto access = Vault::GenericPasswordAccessibility::whenUnlocked;
    // Adding the item directly, not through the vault, is what leaves it without a scope. The
    // default scope must find it and the shared scope must not.
    ASSERT_EQ(platform::SecretServiceKeychain::add("svc", "default", "svc", bytes("older")), ks::success);
    EXPECT_EQ(Vault::readGenericPasswordData("svc", "default", Scope::defaultAccessGroup), bytes("older"));
    EXPECT_EQ(Vault::readGenericPasswordData("svc", "default", Scope::sharedAccessGroup), std::nullopt);

    Vault::writeGenericPasswordData("svc", "default", bytes("shared"), Scope::sharedAccessGroup, access);
    EXPECT_EQ(Vault::readGenericPasswordData("svc", "default", Scope::sharedAccessGroup), bytes("shared"));
    EXPECT_EQ(Vault::readGenericPasswordData("svc", "default", Scope::defaultAccessGroup), bytes("older"));

    // A default-scope write replaces the unscoped item; a delete leaves the other scope alone.
    Vault::writeGenericPasswordData("svc", "default", bytes("default"), Scope::defaultAccessGroup, access);
    // Searching below the vault counts the items of both scopes. Two are expected, the shared one
    // and the default one; a third would mean that "older" was still there beside "default".
    std::vector<platform::KeychainFoundItem> items;
    ASSERT_EQ(platform::SecretServiceKeychain::search(std::string("svc"), false, items), ks::success);
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(Vault::readGenericPasswordData("svc", "default", Scope::defaultAccessGroup), bytes("default"));
    Vault::deleteGenericPassword("svc", "default", Scope::sharedAccessGroup);
    EXPECT_EQ(Vault::readGenericPasswordData("svc", "default", Scope::sharedAccessGroup), std::nullopt);
    // This read names no scope. With the shared item deleted it must still find the default one,
    // and after the next delete it finds nothing.
    EXPECT_EQ(Vault::readGenericPassword("svc", "default"), "default");
    Vault::deleteGenericPassword("svc", "default", Scope::defaultAccessGroup);
    EXPECT_EQ(Vault::readGenericPassword("svc", "default"), std::nullopt);
}

TEST_F(RealSecretService, DeviceIdStableAcrossCallsAndProcesses) {
    // A child process makes the identifier first.
    int pipeFd[2];
    // The child is forked before this process has asked for an identifier, so an equal answer here
    // has to come from what the child stored.
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFd[0]);
        const std::string id = DeviceIdentity::deviceId();
        const ssize_t n = write(pipeFd[1], id.data(), id.size());
        // _exit ends the child without running exit handlers or flushing buffers inherited from
        // the test process. A short write gives status 1, which the parent asserts against.
        _exit(n == static_cast<ssize_t>(id.size()) ? 0 : 1);
    }
    // read() reports the end only when no write end is open. If the parent kept its own copy, the
    // loop below would wait for ever after the child had finished.
    close(pipeFd[1]);
    char buf[64] = {};
    // A pipe may deliver the text in pieces, so they are gathered until the end. At most 63 bytes
    // are taken, more than the 36 characters of an identifier.
    ssize_t got = 0, n;
    while ((n = read(pipeFd[0], buf + got, sizeof buf - 1 - got)) > 0) got += n;
    close(pipeFd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string childId(buf, static_cast<std::size_t>(got));

    // Lower-case hexadecimal in groups of 8, 4, 4, 4 and 12: 32 digits and 4 hyphens make 36
    // characters.
    EXPECT_TRUE(std::regex_match(childId, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << childId;
    // Asked twice, so that both the first answer in this process and a repeated one are compared
    // with the child's.
    EXPECT_EQ(DeviceIdentity::deviceId(), childId);
    EXPECT_EQ(DeviceIdentity::deviceId(), childId);
    EXPECT_EQ(labelOf(Vault::service, DeviceIdentity::key), "Corvane - corvane_device_id");
}

// No Secret Service on the bus: typed errors, no file fallback, and the
// device id is never written on a failed read. The access-group step runs
// once all the same: its failure is logged once, not at every key access.
TEST_F(RealSecretService, UnreachableServiceReportsErrors) {
    // Set in the body, after SetUp has checked the keyring. No socket exists at this path, so
    // connecting to the bus fails from here on.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-bus", 1);
    // The capture starts before the first vault call, since that call may already log the
    // migration line counted at the end.
    const platform::ScopedLogCapture log;
    try {
        Vault::read("k");
        FAIL() << "expected a keychain error";
    } catch (const Vault::KeychainError& e) {
        EXPECT_EQ(e.text(), "Keyring status -25291");
    }
    EXPECT_THROW(Vault::write("k", "v"), Vault::KeychainError);
    // With the stored identifier unreadable, each call still returns one of full length. The two
    // differ, so neither was kept for the next call.
    const std::string a = DeviceIdentity::deviceId();
    const std::string b = DeviceIdentity::deviceId();
    EXPECT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
    EXPECT_THROW(Vault::list(), Vault::KeychainError);
    EXPECT_THROW(Vault::remove("k"), Vault::KeychainError);
    // The flag is set although the step failed, which is what keeps later accesses from running it
    // again.
    EXPECT_EQ(CorvaneStorageContext::current().standardDefaults().boolValue(Vault::accessGroupMigratedKey), true);
    std::vector<std::string> migrationLines;
    for (const auto& entry : log.entries())
        if (entry.category == "keychain" && entry.message.starts_with("keychain access-group migration failed: "))
            migrationLines.push_back(entry.message);
    // Several vault calls have failed by now. Comparing the whole vector checks both that there is
    // exactly one line and what it says.
    EXPECT_EQ(migrationLines, std::vector<std::string>{"keychain access-group migration failed: Keyring status -25291"});
}

}  // namespace
