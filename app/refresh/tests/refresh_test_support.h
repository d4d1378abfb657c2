#pragma once
// A refresh against fake provider servers on loopback, the real core (test
// variant), the in-memory keychain and isolated storage.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <atomic>
#include <memory>
#include <mutex>

#include "app/refresh/UsageRefreshSingleFlight.h"
#include "app/refresh/UsageRefresher.h"
#include "platform/base/notification_center.h"
#include "testing/https_test_server.h"
#include "testing/test_root.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/shell/KeychainVault.h"
#include "shared/store/ProviderStore.h"

namespace corvane::testing {

// An OAuth refresh-token grant against a loopback token endpoint.
std::optional<RefreshTokenResult> postRefreshGrant(const std::string& url, const std::string& caFile,
                                                   const std::string& refreshToken);

class RefreshTest : public IsolatedStorageTest {
protected:
    void SetUp() override;
    void TearDown() override;

    Provider& addProvider(ProviderKind kind, const std::string& slug, std::optional<std::string> vaultKey = {},
                          bool enabled = true);
    void useProviders();  // hands the added providers to the store
    // Runs one refresh through the gate and waits for it.
    Date refreshOnce();
    // Spins the event loop until `done` or 60 s.
    void spinUntil(const std::function<bool()>& done);

    HttpsTestServer server;
    std::unique_ptr<ProviderStore> store;
    std::unique_ptr<MenuBarPreferences> menuBar;
    std::vector<Provider> providers;
    std::atomic<int> stateWrites{0};
    std::atomic<int> snapshotWrites{0};
    int widgetReloads = 0;
    std::atomic<int> committedPosts{0};
    std::vector<std::chrono::milliseconds> pauses;
    std::mutex keyLock;
    std::vector<std::string> writtenKeys;
    std::filesystem::path stateFile;

private:
    std::unique_ptr<QCoreApplication> app_;
    platform::ObserverToken committed_;
};

}  // namespace corvane::testing
