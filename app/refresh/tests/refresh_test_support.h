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
#include "app/refresh/SchemaDrift.h"
#include "app/refresh/UsageRefresher.h"
#include "app/signin/OpenAiTokenRenewal.h"
#include "platform/base/notification_center.h"
#include "testing/https_test_server.h"
#include "testing/test_root.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/shell/KeychainVault.h"
#include "shared/store/ProviderStore.h"

namespace corvane::testing {

// The keychain, with every write recorded; `failWrites` makes them throw
// "keychain locked", `failReads` the vault's error of a locked keyring.
struct RecordingSecrets final : SecretStore {
    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& value) override;
    KeychainSecretStore keychain;
    std::atomic<bool> failWrites{false};
    std::atomic<bool> failReads{false};
    std::mutex lock;
    std::vector<std::string> writtenKeys;
};

// The real snapshot file; the widget reload counted and, with
// `signalsTheHost`, sent to the widget host on the session bus.
struct CountingSnapshots final : SnapshotPublisher {
    bool write(const SpendSnapshot& snapshot, SpendSnapshot::Write kind) override {
        ++writes;
        return SpendSnapshot::write(snapshot, kind);
    }
    bool reloadWidgetTimelines() override {
        ++reloads;
        return !signalsTheHost || WidgetSnapshotPublisher().reloadWidgetTimelines();
    }
    std::atomic<int> writes{0};
    int reloads = 0;
    bool signalsTheHost = false;
};

// The connection audit log: "host purpose outcome", one line per entry.
struct RecordingAuditLog final : ConnectionAuditLog {
    void record(const std::string& host, const std::string& purpose, const std::string& outcome) override {
        entries.push_back(host + " " + purpose + " " + outcome);
    }
    std::vector<std::string> entries;
};

// The notification step of the finish: what each check was handed, in the
// order they were called.
struct RecordingNotificationChecks final : RefreshNotificationChecks {
    struct StaleCheck {
        std::optional<Date> lastSuccessAt;
        bool suppressed = false;
        Date now;
        double staleAfter = 0;
    };
    void evaluateAfterRefresh(ProviderStore& store, const std::map<std::string, double>& previousPercents) override;
    void checkStaleData(std::optional<Date> lastSuccessAt, bool suppressed, Date now, double staleAfter) override {
        calls.push_back("stale");
        staleChecks.push_back({lastSuccessAt, suppressed, now, staleAfter});
    }
    std::vector<std::string> calls;
    // The store's providers and the previous percents at each evaluation.
    std::vector<std::pair<std::vector<Provider>, std::map<std::string, double>>> evaluations;
    std::vector<StaleCheck> staleChecks;
};

// Records each pause's length and ends it at once, or, with `hold`, when
// the test says the time has come (release()).
struct RecordingPauses final : refresh::PauseTimer {
    void start(std::chrono::milliseconds length, std::function<void()> done) override;
    void release();
    std::vector<std::chrono::milliseconds> lengths;
    bool hold = false;
    std::vector<std::function<void()>> held;
};

class RefreshTest : public IsolatedStorageTest {
protected:
    void SetUp() override;
    void TearDown() override;

    Provider& addProvider(ProviderKind kind, const std::string& slug, std::optional<std::string> vaultKey = {},
                          bool enabled = true);
    void useProviders();  // hands the added providers to the store
    // Runs one refresh through the gate and waits for it, and for a retry
    // it asked for unless its pause is held.
    Date refreshOnce();
    // What the fixture's refresher is built with; tests may change the families.
    RefreshDependencies dependencies(ProviderFamilyRegistry families = standardProviderFamilies());
    // Spins the event loop until `done` or 60 s.
    void spinUntil(const std::function<bool()>& done);
    // Spins until no refresh runs and no pause waits.
    void settle();

    HttpsTestServer server;
    std::unique_ptr<ProviderStore> store;
    std::unique_ptr<MenuBarPreferences> menuBar;
    std::vector<Provider> providers;
    std::atomic<int> stateWrites{0};
    std::atomic<int> committedPosts{0};
    std::filesystem::path stateFile;

    RecordingSecrets secrets;
    CountingSnapshots snapshots;
    // The real refresh-token grant against the loopback token endpoint.
    std::unique_ptr<OpenAiTokenRenewal> tokenRenewal;
    RecordingPauses pauses;
    WebCookieSourceNotAvailable cookies;
    // The browser cookies and the keyring the refresher reads instead, when
    // set before `dependencies()` builds it.
    WebCookieSource* browserCookies = nullptr;
    SecretStore* keyring = nullptr;
    RecordingAuditLog audit;
    RecordingNotificationChecks notifications;
    // Earlier readings for the forecast; in memory, filled by tests.
    HourlyUsageStore hourlyUsage{std::nullopt, HourlyUsageStore::defaultMaxSamples};
    HourlyUsageReadings previousReadings{hourlyUsage};
    std::unique_ptr<UsageRefresher> refresher;

    const std::vector<std::string>& writtenKeys() const { return secrets.writtenKeys; }

private:
    std::unique_ptr<QCoreApplication> app_;
    platform::ObserverToken committed_;
};

}  // namespace corvane::testing
