#pragma once
// What the usage refresh reaches outside itself, as small interfaces handed
// to UsageRefresher's constructor. The composition root passes the real
// program parts; the services of subsystems that are not in this build yet
// (browser cookie store, OpenAI token renewal, connection audit log,
// first-generation notification checks) have "not available" stand-ins.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/refresh/ProviderFamily.h"
#include "app/refresh/RefreshAsync.h"
#include "app/services/NotAvailable.h"
#include "shared/analytics/WindowBurnRate.h"
#include "shared/bindings/BridgeMirrors.h"
#include "shared/privacy/ConnectionAudit.h"
#include "shared/model/JsonCoding.h"
#include "shared/snapshot/SpendSnapshot.h"

namespace corvane {

class HourlyUsageStore;
class ProviderStore;
class MenuBarPreferences;

struct WebViewCookie {
    std::string name;
    std::string value;
    std::string domain;
    bool operator==(const WebViewCookie&) const = default;
};

// The OAuth renewal's answer.
struct RefreshTokenResult {
    std::string accessToken;
    std::optional<std::string> refreshToken;
    std::optional<std::string> accountId;
};

// The core's calls the refresh makes besides the families' own, blocking;
// run only in hops.
struct RefreshCoreCalls {
    std::function<ConnectionTestResult(const std::string& providerSlug, const std::string& apiKey)> testApiKey;
    std::function<UsageTruthV2BuildResult(const std::string& legacyStateJson, const std::string& contentAtIso,
                                          const std::string& transportAtIso)>
        buildUsageTruth;
    // Ends the connectors' requests under way and every later one; returns at once.
    std::function<void()> cancelRequests;

    // The bindings' wrappers.
    static RefreshCoreCalls bindings();
};

// Keychain items by key; both throw on a keychain failure. Blocking: the
// refresh calls them only in hops.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual std::optional<std::string> read(const std::string& key) = 0;
    virtual void write(const std::string& key, const std::string& value) = 0;
    // At the start of a refresh: a refused unlock or a keyring that did not
    // answer is asked again.
    virtual void askAgain() {}
};

class KeychainSecretStore final : public SecretStore {
public:
    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& value) override;
    void askAgain() override;
};

// The embedded browser's cookies; main thread.
class WebCookieSource {
public:
    virtual ~WebCookieSource() = default;
    virtual std::vector<WebViewCookie> allCookies() = 0;
};

class WebCookieSourceNotAvailable final : public WebCookieSource {
public:
    std::vector<WebViewCookie> allCookies() override;

private:
    NotAvailableNotice notice_{"refresh: embedded browser store is not part of this build; no browser session is read", "refresh"};
};

// Reads a web service's documents through the embedded browser, the way
// the person's browser would load them (a bot check that a browser answers
// passes), for when the service turns the connector away. Main thread.
class BrowserDocumentReader {
public:
    struct Request {
        std::vector<std::string> urls;  // read in this order, of one origin
        // Set into the browser's profile for that origin first.
        std::vector<WebViewCookie> cookies;
        std::chrono::milliseconds timeLimit{20000};
    };
    struct Outcome {
        std::vector<std::optional<std::string>> bodies;  // per address; none where not read
        std::string problem;  // why not, for the log; empty when all were read
    };
    virtual ~BrowserDocumentReader() = default;
    // `done` runs once, later, on the main thread.
    virtual void read(Request request, std::function<void(Outcome)> done) = 0;
};

// Renews an OpenAI session from its refresh token. Blocking; runs in a hop.
// Any failure gives no result.
class ChatGptTokenRenewal {
public:
    virtual ~ChatGptTokenRenewal() = default;
    virtual std::optional<RefreshTokenResult> renew(const std::string& refreshToken) = 0;
    // The end of the process: a renewal under way ends now, later ones at once.
    virtual void cancel() = 0;
};

class ChatGptTokenRenewalNotAvailable final : public ChatGptTokenRenewal {
public:
    std::optional<RefreshTokenResult> renew(const std::string& refreshToken) override;
    void cancel() override {}

private:
    NotAvailableNotice notice_{"refresh: OpenAI token renewal is not part of this build; an expired token is not renewed", "refresh"};
};

// One entry per provider fetch; main thread, fire and forget.
class ConnectionAuditLog {
public:
    virtual ~ConnectionAuditLog() = default;
    virtual void record(const std::string& host, const std::string& purpose, const std::string& outcome) = 0;
};

class ConnectionAuditLogNotAvailable final : public ConnectionAuditLog {
public:
    void record(const std::string& host, const std::string& purpose, const std::string& outcome) override;

private:
    NotAvailableNotice notice_{"refresh: connection audit log is not part of this build; fetches are not recorded", "refresh"};
};

// The refresh's entries in the program's connection audit log.
class RecordedConnectionAuditLog final : public ConnectionAuditLog {
public:
    explicit RecordedConnectionAuditLog(ConnectionAuditRecorder& recorder) : recorder_(recorder) {}
    void record(const std::string& host, const std::string& purpose, const std::string& outcome) override {
        recorder_.record(host, purpose, outcome, std::nullopt);
    }

private:
    ConnectionAuditRecorder& recorder_;
};

// The first-generation notification checks run after each refresh.
class RefreshNotificationChecks {
public:
    virtual ~RefreshNotificationChecks() = default;
    // On a worker, before the checks of a refresh: reads what they need from
    // files (the rules preferences, under the app-group lock), so the checks
    // themselves, on the GUI thread, read none.
    virtual void readBeforeChecks() {}
    virtual void evaluateAfterRefresh(ProviderStore& store, const std::map<std::string, double>& previousPercents) = 0;
    virtual void checkStaleData(std::optional<Date> lastSuccessAt, bool suppressed, Date now, double staleAfter) = 0;
};

class RefreshNotificationChecksNotAvailable final : public RefreshNotificationChecks {
public:
    void evaluateAfterRefresh(ProviderStore& store, const std::map<std::string, double>& previousPercents) override;
    void checkStaleData(std::optional<Date> lastSuccessAt, bool suppressed, Date now, double staleAfter) override;

private:
    NotAvailableNotice notice_{"refresh: notification checks after refresh are not part of this build; the step does nothing", "refresh"};
};

// What follows the refresh's state commit: the second-generation rules run
// on the committed carrier. Main thread; must not block.
class RefreshCommitFollowUp {
public:
    virtual ~RefreshCommitFollowUp() = default;
    // `generation`: the commit's request number in the store's coordinator.
    virtual void stateCommitted(ProviderStore& store, std::uint64_t generation) = 0;
};

// Where the spend snapshot goes after each refresh.
class SnapshotPublisher {
public:
    virtual ~SnapshotPublisher() = default;
    // Blocking; run in hops.
    virtual bool write(const SpendSnapshot& snapshot, SpendSnapshot::Write kind) = 0;
    virtual SpendSnapshot read() { return SpendSnapshot::load(); }
    // Main thread; after a successful write.
    virtual bool reloadWidgetTimelines() = 0;
};

// The shared container's snapshot file and the session-bus widget host.
class WidgetSnapshotPublisher final : public SnapshotPublisher {
public:
    bool write(const SpendSnapshot& snapshot, SpendSnapshot::Write kind) override;
    bool reloadWidgetTimelines() override;
};

// When each window was last read, so the forecast knows the real time
// between the previous reading and this one.
class PreviousWindowReadings {
public:
    virtual ~PreviousWindowReadings() = default;
    // The window's reading a forecast starts from (WindowForecast::spacedReading);
    // none without one 15 minutes to six hours old.
    virtual std::optional<WindowBurnRate::Sample> spacedReading(const std::string& providerSlug,
                                                                const std::string& label,
                                                                const std::optional<std::string>& windowKey,
                                                                std::optional<std::int64_t> limitWindowSeconds,
                                                                Date now) = 0;
};

// The hourly usage store: every written snapshot is one reading, also those
// of earlier runs and of the background instance.
class HourlyUsageReadings final : public PreviousWindowReadings {
public:
    explicit HourlyUsageReadings(HourlyUsageStore& store) : store_(store) {}
    std::optional<WindowBurnRate::Sample> spacedReading(const std::string& providerSlug, const std::string& label,
                                                        const std::optional<std::string>& windowKey,
                                                        std::optional<std::int64_t> limitWindowSeconds,
                                                        Date now) override;

private:
    HourlyUsageStore& store_;
};

// Everything one UsageRefresher works with. The referenced services outlive it.
struct RefreshDependencies {
    ProviderStore& store;
    MenuBarPreferences& menuBar;
    SecretStore& secrets;
    WebCookieSource& cookies;
    ChatGptTokenRenewal& tokenRenewal;
    ConnectionAuditLog& audit;
    RefreshNotificationChecks& notifications;
    SnapshotPublisher& snapshots;
    PreviousWindowReadings& previousReadings;
    refresh::PauseTimer& pauses;
    // Which family refreshes which provider.
    ProviderFamilyRegistry families = standardProviderFamilies();
    RefreshCoreCalls core = RefreshCoreCalls::bindings();
    std::function<Date()> clock = [] { return dateNow(); };
    // The program's short version and build; absent parts read "?".
    std::optional<std::string> bundleShortVersion = defaultBundleShortVersion();
    std::optional<std::string> bundleVersion = defaultBundleVersion();
    // None: nothing follows the commit.
    RefreshCommitFollowUp* afterCommit = nullptr;
    // None: no embedded browser can read what a connector was refused.
    BrowserDocumentReader* browserDocuments = nullptr;

    static std::optional<std::string> defaultBundleShortVersion();
    static std::optional<std::string> defaultBundleVersion();
};

}  // namespace corvane
