// The controller's credentials against a real Secret Service (run under
// scripts/with-keyring: a private session bus, an unlocked gnome-keyring and
// a throw-away HOME), with production storage inside that HOME and the real
// daemon on loopback.

#include "app/sync/SyncDaemonController.h"
#include "app/sync/tests/sync_test_support.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "testing/private_keyring.h"

#include <gtest/gtest.h>


namespace corvane::sync {
namespace {

namespace fs = std::filesystem;
using namespace corvane::sync::testing;
using Scope = KeychainVault::GenericPasswordScope;

std::string secretToolLookup(const std::string& service) {
    return commandOutput("secret-tool lookup service " + service + " account default 2>/dev/null");
}

std::string logText(const LogRecorder& log) {
    std::string out;
    for (const auto& line : log.lines()) out += line.category + ": " + line.message + "\n";
    return out;
}

class SyncKeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = corvane::testing::usePrivateKeyringStorage(); !why.empty()) GTEST_SKIP() << why;
        if (CorvaneStorageContext::current().mode() != CorvaneStorageContext::Mode::production) {
            GTEST_SKIP() << "storage was resolved for tests earlier in this process; run this case alone";
        }
        ensureApplication();
        launch_ = SyncDaemonLaunch::fromStorageContext(CorvaneStorageContext::current(), "Studio.local");
        ASSERT_EQ(launch_.port, kSyncDaemonPort);
        ASSERT_EQ(launch_.hostLabel, "halvorin-Studio");
        ASSERT_EQ(launch_.stateDirectory.filename(), "syncd");
        launch_.port = 0;  // not the real port, on the test machine
    }

    std::unique_ptr<SyncDaemonController> make() {
        SyncDaemonControllerServices s;
        s.log = log_.sink();
        s.makeAdvertisement = ads_.factory();
        s.hostName = [] { return std::string("Studio.local"); };
        return std::make_unique<SyncDaemonController>(launch_, std::move(s));
    }
    // Starts a fresh controller, hands back the status, stops it again.
    SyncDaemonStatus runOnce(const std::function<void(SyncDaemonController&)>& whileRunning = {}) {
        auto controller = make();
        controller->start();
        EXPECT_TRUE(runUntil([&] { return controller->status().running; }));
        if (whileRunning) whileRunning(*controller);
        SyncDaemonStatus status = controller->status();
        controller->stop();
        EXPECT_TRUE(runUntil([&] { return !controller->status().running; }));
        return status;
    }
    std::string file(const char* name) const { return readText(launch_.stateDirectory / name); }
    void removeFiles(std::initializer_list<const char*> names) const {
        for (const char* name : names) fs::remove(launch_.stateDirectory / name);
    }

    SyncDaemonLaunch launch_;
    LogRecorder log_;
    FakeAdvertisements ads_;
};

TEST_F(SyncKeyringTest, LostFilesComeBackFromTheKeychain) {
    const SyncDaemonStatus first = runOnce();
    ASSERT_FALSE(first.fingerprintHex.empty());
    const std::string secret = file("shared_secret.txt");
    EXPECT_EQ(secretToolLookup("corvane_syncd_secret"), secret) << logText(log_);

    removeFiles({"cert.pem", "key.pem", "shared_secret.txt"});
    const SyncDaemonStatus second = runOnce();
    EXPECT_EQ(second.fingerprintHex, first.fingerprintHex);
    EXPECT_EQ(file("shared_secret.txt"), secret);
    for (const char* name : {"cert.pem", "key.pem", "shared_secret.txt"}) {
        EXPECT_EQ(fileMode(launch_.stateDirectory / name), 0600u) << name;
    }

    // Only the key lost: the stored pair still matches the certificate.
    removeFiles({"key.pem"});
    EXPECT_EQ(runOnce().fingerprintHex, first.fingerprintHex);
}

TEST_F(SyncKeyringTest, AResetForgetsEveryStoredPairing) {
    auto controller = make();
    controller->start();
    ASSERT_TRUE(runUntil([&] { return controller->status().running; }));
    const std::string oldFingerprint = controller->status().fingerprintHex;
    const std::string oldSecret = file("shared_secret.txt");
    const std::string oldPair = file("cert.pem") + "\n---KEY---\n" + file("key.pem");
    // What older builds and the other scope may still hold of this pairing.
    const std::vector<std::pair<std::string, Scope>> planted = {
        {"halvorin_syncd_secret", Scope::sharedAccessGroup}, {"halvorin_syncd_secret", Scope::defaultAccessGroup},
        {"corvane_syncd_secret", Scope::defaultAccessGroup}, {"halvorin_syncd_cert", Scope::defaultAccessGroup},
        {"corvane_syncd_cert", Scope::defaultAccessGroup}};
    for (const auto& [service, scope] : planted) {
        const std::string& value = service.find("cert") != std::string::npos ? oldPair : oldSecret;
        KeychainVault::writeGenericPasswordData(service, "default", {value.begin(), value.end()}, scope,
                                                KeychainVault::GenericPasswordAccessibility::whenUnlocked);
    }

    controller->regenerateCredentials();
    // The status turns before the new pair reaches the keychain; the start's log line comes after both.
    ASSERT_TRUE(runUntil([&] {
        return controller->status().running && controller->status().fingerprintHex != oldFingerprint &&
               log_.starting("syncd started").size() >= 2;
    }));
    const std::string newFingerprint = controller->status().fingerprintHex;
    const std::string newSecret = file("shared_secret.txt");
    EXPECT_NE(newSecret, oldSecret);
    // Another process reads the item; give the keyring a moment, and say what the controller logged if it never comes.
    EXPECT_TRUE(runUntil([&] { return secretToolLookup("corvane_syncd_secret") == newSecret; },
                         std::chrono::seconds(10)))
        << "keychain holds \"" << secretToolLookup("corvane_syncd_secret") << "\"\n" << logText(log_);
    EXPECT_TRUE(controller->lastError().isNull());
    controller->stop();
    ASSERT_TRUE(runUntil([&] { return !controller->status().running; }));
    controller.reset();

    for (const auto& [service, scope] : planted) {
        EXPECT_EQ(KeychainVault::readGenericPasswordData(service, "default", scope), std::nullopt) << service;
    }
    removeFiles({"cert.pem", "key.pem", "shared_secret.txt"});
    EXPECT_EQ(runOnce().fingerprintHex, newFingerprint);
    EXPECT_EQ(file("shared_secret.txt"), newSecret);
}

}  // namespace
}  // namespace corvane::sync
