#pragma once
// Keeps the off-network relay supplied with the newest committed provider
// snapshot. Every signal that may mean a new committed state (a commit of the
// state file, a refresh-interval change, any change of the provider store, a
// 600-second safety timer) goes through one 2-second debounce; the first
// request follows 5 seconds after observing begins. Publications run one at
// a time, in request order, on the publisher's own low-priority worker; the
// observable fields change only on the GUI thread.
//
// One publication reads the pairing secret and state.json, has the core
// re-stamp and back-fill the carrier's sidecars, seals it and uploads it; a
// 401 leads to one retry under a rotated (or freshly stored) account id.

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/relay/CloudSnapshotCommittedCarrier.h"
#include "app/relay/RelayUpload.h"
#include "app/services/ShellServices.h"
#include "platform/base/notification_center.h"
#include "shared/bindings/BridgeMirrors.h"
#include "shared/shell/AppLogLevel.h"

namespace corvane {
class ProviderStore;
namespace platform {
class SerialQueue;
}
namespace sync {
class SyncDaemonController;
}
}  // namespace corvane

namespace corvane::relay {

// What the last sealed carrier lacked compared with the local state.
struct RelayCarrierLimitation {
    struct Partial {
        std::vector<MobileCarrierNarrowingCode> narrowing;
        bool operator==(const Partial&) const = default;
    };
    struct WithoutMobileSnapshot {
        MobileCarrierBackfillRefusal refusal;
        bool operator==(const WithoutMobileSnapshot&) const = default;
    };
    std::variant<Partial, WithoutMobileSnapshot> value;
    bool operator==(const RelayCarrierLimitation&) const = default;
};

const char* caseName(MobileCarrierNarrowingCode code);
const char* caseName(MobileCarrierBackfillRefusal refusal);

class CloudSnapshotPublisher : public QObject, public RelayPublisher {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds firstRequestDelay{5000};
    static constexpr std::chrono::milliseconds debounceInterval{2000};
    static constexpr std::chrono::milliseconds safetyInterval{600'000};
    static constexpr const char* logCategory = "cloud-snapshot";
    static constexpr const char* turnedOffReason =
        "Off-LAN relay publishing is turned off. Direct LAN sync remains available.";
    static constexpr const char* needsSecretReason =
        "Relay publishing needs a pairing secret. Start the LAN daemon and pair a device first.";
    static constexpr const char* needsAccountReason =
        "Relay publishing needs a publisher account. Pair this desktop again to migrate.";
    static constexpr const char* waitsForPhoneReason =
        "Relay publishing waits for a phone to be paired. Nothing is sent to the relay before that.";
    static constexpr const char* waitsForDaemonReason =
        "Relay publishing waits for the LAN daemon to report its certificate.";
    static constexpr const char* carrierUnavailableError = "The committed provider snapshot is unavailable or invalid.";

    // The LAN daemon as the publisher sees it.
    struct DaemonIdentity {
        std::string hostname;
        std::string fingerprintHex;  // empty until the daemon has reported one
    };

    struct Services {
        // The daemon controller's last status.
        std::function<DaemonIdentity()> daemonIdentity;
        // Hands an account id to the daemon (GUI thread; returns at once).
        std::function<void(const std::optional<std::string>&)> setDaemonAccountId;
        // Loads or creates the relay account id when a publication finds
        // none bound (creating it at start-up failed); may throw. Runs on the
        // publisher's worker. None: such a publication stops early.
        std::function<std::optional<std::string>()> loadAccount;
        std::shared_ptr<ConnectionAuditRecorder> audit;
        ProviderStore* store = nullptr;                         // its will-change signal
        platform::NotificationCenter* notifications = nullptr;  // none: the default centre
        using Log = std::function<void(AppLogLevel level, const std::string& message, const std::string& category)>;
        Log log;                                  // none: the application log
        std::filesystem::path syncdFolder;        // empty: the program's
        std::filesystem::path stateURL;           // empty: the provider state file
        std::function<bool()> relayEnabled;       // none: the relay settings
        std::function<QUrl()> baseURL;            // none: the relay settings
        std::function<RelayClock::time_point()> now;
        RelayUploadOptions upload;
        CarrierCoreCalls core = CarrierCoreCalls::bindings();

        // The controller's status and account setter, the relay account
        // file, the store and the log.
        static Services forController(sync::SyncDaemonController& controller, ProviderStore& store,
                                      std::shared_ptr<ConnectionAuditRecorder> audit);
    };

    explicit CloudSnapshotPublisher(Services services, QObject* parent = nullptr);
    // Queued publications end early; a running one is waited for.
    ~CloudSnapshotPublisher() override;

    // ---- the shell's interface ----
    // The relay account id loaded at start-up: it becomes the publisher
    // account and goes to the daemon (before the daemon starts).
    void bindAccount(const std::optional<std::string>& accountId) override;
    void start() override;
    // Also ends the publications requested before: queued ones do not run,
    // a running one has its upload cut short and changes nothing here, so
    // a quit that follows never waits for the relay.
    void stop() override;

    void schedulePublish();
    void publishNow();
    bool isObserving() const;

    // ---- observable state (GUI thread) ----
    const std::optional<RelayClock::time_point>& lastWriteAt() const { return lastWriteAt_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    const std::optional<std::string>& lastRelayError() const { return lastRelayError_; }
    const std::optional<std::string>& disabledReason() const { return disabledReason_; }
    const std::optional<RelayCarrierLimitation>& carrierLimitation() const { return carrierLimitation_; }
    std::int64_t consecutiveTransientRelayFailures() const { return consecutiveTransientRelayFailures_; }
    const std::optional<std::string>& publisherAccountId() const { return publisherAccountId_; }

    // The timers, for tests that check their set-up and fire them.
    QTimer& firstRequestTimer() { return firstRequest_; }
    QTimer& debounceTimer() { return debounce_; }
    QTimer& safetyTimer() { return safety_; }
    // Blocks until every publication queued so far has ended; GUI events
    // are processed meanwhile.
    void waitForPublications();

signals:
    void stateChanged();

private:
    struct Request {
        RelayClock::time_point writtenAt;
        DaemonIdentity identity;
        std::optional<std::string> publisherAccountId;
        std::uint64_t stops = 0;  // stops_ when requested
    };
    struct Hop;
    class Publication;

    void beginObserving();
    void log(AppLogLevel level, const std::string& message) const;
    // Runs `work` on the GUI thread and waits; false, and `work` never run,
    // when the publisher is going away or was stopped since `stops`.
    bool onMain(std::uint64_t stops, std::function<void()> work);
    // False once the publisher is going away or was stopped since `stops`.
    bool current(std::uint64_t stops) const;
    void recordSuccess(std::size_t envelopeSize, const std::string& accountId, bool rotated,
                       RelayClock::time_point writtenAt);
    void recordFailure(const RelayError& error);
    void forwardAccount(const std::string& accountId);

    Services services_;
    std::optional<RelayClock::time_point> lastWriteAt_;
    std::optional<std::string> lastError_;
    std::optional<std::string> lastRelayError_;
    std::int64_t consecutiveTransientRelayFailures_ = 0;
    std::optional<std::string> disabledReason_;
    std::optional<RelayCarrierLimitation> carrierLimitation_;
    std::optional<std::string> publisherAccountId_;

    platform::ObserverToken refreshObserver_;
    platform::ObserverToken committedStateObserver_;
    QMetaObject::Connection providerStoreObserver_;
    QTimer firstRequest_;
    QTimer debounce_;
    QTimer safety_;

    mutable std::mutex hopsLock_;
    std::condition_variable hopsChanged_;
    bool closing_ = false;
    std::uint64_t stops_ = 0;
    std::unique_ptr<platform::SerialQueue> publishQueue_;
};

}  // namespace corvane::relay
