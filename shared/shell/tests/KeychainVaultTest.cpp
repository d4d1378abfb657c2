#include "shared/shell/DeviceIdentity.h"
#include "shared/shell/KeychainVault.h"
#include "shared/shell/tests/test_storage.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

using namespace corvane;
using Vault = KeychainVault;
using Scope = KeychainVault::GenericPasswordScope;
using Access = KeychainVault::GenericPasswordAccessibility;

namespace {

class InMemoryVault : public ::testing::Test {
protected:
    void SetUp() override {
        shell_test::useIsolatedStorage();
        ASSERT_EQ(CorvaneStorageContext::current().keychainBackend(), CorvaneStorageContext::KeychainBackend::inMemory);
        Vault::resetInMemoryStores();
    }
};

TEST(KeychainErrorText, ReadsAsTheStatus) {
    EXPECT_STREQ(Vault::KeychainError::unhandled(-34018).what(), "Keyring status -34018");
    EXPECT_EQ(Vault::KeychainError::unhandled(-25291).text(), "Keyring status -25291");
    EXPECT_STREQ(Vault::KeychainError::encoding().what(), "Could not encode secret as UTF-8");
    EXPECT_EQ(Vault::KeychainError::unhandled(-1), Vault::KeychainError::unhandled(-1));
    EXPECT_FALSE(Vault::KeychainError::unhandled(-1) == Vault::KeychainError::encoding());
    EXPECT_EQ(Vault::label("openai_api_key"), "Corvane - openai_api_key");
}

TEST(SharedAccessGroup, Resolution) {
    namespace G = CorvaneKeychainAccessGroup;
    EXPECT_EQ(G::resolve({"AAAA.other.group", "ZZ99.dev.fennory.corvane.shared"}), "ZZ99.dev.fennory.corvane.shared");
    EXPECT_EQ(G::resolve({"dev.fennory.corvane.shared"}), "dev.fennory.corvane.shared");
    EXPECT_EQ(G::resolve({"Xdev.fennory.corvane.shared"}), "K7QX2ZR4PN.dev.fennory.corvane.shared");
    EXPECT_EQ(G::resolve({}), "K7QX2ZR4PN.dev.fennory.corvane.shared");
    EXPECT_EQ(G::shared(), "K7QX2ZR4PN.dev.fennory.corvane.shared");
}

TEST_F(InMemoryVault, KeyFamily) {
    EXPECT_EQ(Vault::read("missing"), std::nullopt);
    EXPECT_NO_THROW(Vault::remove("missing"));
    EXPECT_TRUE(Vault::list().empty());

    Vault::write("openai_api_key", "first");
    Vault::write("openai_api_key", "second");
    EXPECT_EQ(Vault::read("openai_api_key"), "second");
    EXPECT_EQ(Vault::list(), std::vector<std::string>{"openai_api_key"});

    EXPECT_EQ(Vault::readOffMain("openai_api_key").get(), "second");
    Vault::removeOffMain("openai_api_key").get();
    EXPECT_EQ(Vault::read("openai_api_key"), std::nullopt);
}

TEST_F(InMemoryVault, RefusesSecretThatIsNotUtf8) {
    try {
        Vault::write("k", std::string("\xff\xfe", 2));
        FAIL() << "expected an encoding error";
    } catch (const Vault::KeychainError& e) {
        EXPECT_EQ(e.kind(), Vault::KeychainError::Kind::encoding);
    }
    EXPECT_THROW(Vault::writeOffMain("k", std::string("\xc3", 1)).get(), Vault::KeychainError);
    EXPECT_EQ(Vault::read("k"), std::nullopt);
}

TEST_F(InMemoryVault, GenericFamily) {
    const std::vector<std::uint8_t> cert = {0x30, 0x82, 0xff};
    Vault::writeGenericPasswordData("corvane_syncd_cert", "default", cert, Scope::sharedAccessGroup,
                                    Access::afterFirstUnlockThisDeviceOnly);
    EXPECT_EQ(Vault::readGenericPasswordData("corvane_syncd_cert", "default", Scope::sharedAccessGroup), cert);
    // Scopes are separate items in the process store.
    EXPECT_EQ(Vault::readGenericPasswordData("corvane_syncd_cert", "default", Scope::defaultAccessGroup), std::nullopt);
    // Not UTF-8: no text and not listed.
    EXPECT_EQ(Vault::readGenericPassword("corvane_syncd_cert", "default"), std::nullopt);

    const std::string secret = "s3cret";
    Vault::writeGenericPasswordData("corvane_syncd_secret", "default", {secret.begin(), secret.end()},
                                    Scope::defaultAccessGroup, Access::whenUnlocked);
    EXPECT_EQ(Vault::readGenericPassword("corvane_syncd_secret", "default"), "s3cret");

    // Falls back to the key store's value for the service name.
    Vault::write("corvane_syncd_fp", "ab:cd");
    EXPECT_EQ(Vault::readGenericPassword("corvane_syncd_fp", "whatever"), "ab:cd");

    auto items = Vault::listGenericPasswords({"corvane_syncd_"});
    std::sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.service < b.service; });
    const std::vector<Vault::GenericPasswordItem> expected = {{"corvane_syncd_fp", "default", "ab:cd"},
                                                             {"corvane_syncd_secret", "default", "s3cret"}};
    EXPECT_EQ(items, expected);

    Vault::deleteGenericPassword("corvane_syncd_secret", "default", Scope::defaultAccessGroup);
    Vault::deleteGenericPassword("corvane_syncd_secret", "default", Scope::defaultAccessGroup);
    EXPECT_EQ(Vault::readGenericPassword("corvane_syncd_secret", "default"), std::nullopt);
}

TEST_F(InMemoryVault, DeviceIdIsStableLowerCaseUuid) {
    const std::string id = DeviceIdentity::deviceId();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    EXPECT_EQ(DeviceIdentity::deviceId(), id);
    EXPECT_EQ(DeviceIdentity::deviceIdOffMain().get(), id);
    EXPECT_EQ(Vault::read(DeviceIdentity::key), id);

    // Stored identifiers of any form are kept as they are; empty ones replaced.
    Vault::write(DeviceIdentity::key, "ABC-Upper");
    EXPECT_EQ(DeviceIdentity::deviceId(), "ABC-Upper");
    Vault::write(DeviceIdentity::key, "");
    const std::string replaced = DeviceIdentity::deviceId();
    EXPECT_EQ(replaced.size(), 36u);
    Vault::remove(DeviceIdentity::key);
    EXPECT_NE(DeviceIdentity::deviceId(), replaced);
}

TEST(HostName, CachedAfterFirstAnswer) {
    const std::string first = hostNameOffMain().get();
    EXPECT_FALSE(first.empty());
    auto second = hostNameOffMain();
    // Answered from the cache: the value is ready without a task.
    EXPECT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(second.get(), first);
    EXPECT_EQ(storeHostNameInCache("other"), first);
}

// A listening socket posing as the session bus: any D-Bus use would connect.
TEST_F(InMemoryVault, NothingReachesDBus) {
    const std::string path = shell_test::useIsolatedStorage() + "/fake-bus";
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(fd, 8), 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);

    Vault::write("k", "v");
    Vault::read("k");
    Vault::list();
    Vault::remove("k");
    Vault::writeGenericPasswordData("s", "a", {1}, Scope::sharedAccessGroup, Access::whenUnlocked);
    Vault::listGenericPasswords({"s"});
    Vault::migrateToSharedAccessGroupIfNeeded();
    Vault::migrateAccessibilityIfNeeded();
    DeviceIdentity::deviceId();

    EXPECT_LT(accept(fd, nullptr, nullptr), 0);
    EXPECT_EQ(errno, EAGAIN);
    close(fd);
    // Memory mode leaves the migration flags alone.
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    EXPECT_FALSE(defaults.contains(Vault::accessGroupMigratedKey));
}

}  // namespace
