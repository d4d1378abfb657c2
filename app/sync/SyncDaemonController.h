#pragma once
// The application's owner of the core's LAN sync daemon. Every daemon call
// (start with its retries, status, PIN refresh, credential reset, shutdown,
// publisher account) runs on one serial worker queue, in the order queued;
// the published properties change only on the thread the controller lives
// on (the GUI thread), through queued calls. None of the operations blocks
// or throws: results arrive through the properties and the log.
//
// When the daemon runs without its own mDNS responder the controller
// advertises the service itself (the fallback advertisement).

#include "app/services/ShellServices.h"
#include "app/sync/SyncDaemonCredentials.h"
#include "app/sync/SyncDaemonPublisherAccountBinding.h"
#include "platform/qt/zeroconf/zeroconf_service.h"
#include "shared/bindings/SyncDaemon.h"
#include "shared/shell/AppLogLevel.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace corvane {
class CorvaneStorageContext;
namespace platform {
class SerialQueue;
}
}  // namespace corvane

Q_DECLARE_METATYPE(corvane::SyncDaemonStatus)

namespace corvane::sync {

inline constexpr std::uint32_t kSyncDaemonPort = 7642;
inline constexpr const char* kSyncWorkerQueueLabel = "dev.fennory.corvane.syncd.controller";
inline constexpr std::array<int, 3> kSyncStartBackoffSeconds = {5, 15, 45};

// What the daemon object is created with.
struct SyncDaemonLaunch {
    std::filesystem::path stateDirectory;  // credentials, chosen name and PIN live here
    std::filesystem::path statePath;       // the provider state file the daemon serves
    std::string hostLabel;
    std::uint32_t port = kSyncDaemonPort;  // 0: any free port
    // The label is made from this computer's host name, which the controller
    // looks up on its worker queue before it creates the daemon: the lookup
    // may wait for the system's resolver, so never on the GUI thread.
    bool labelFromHostName = false;

    // Application Support/dev.fennory.corvane.mac/syncd, the provider state
    // file, the label from `hostName`; port 0 and the test label in test mode.
    static SyncDaemonLaunch fromStorageContext(const CorvaneStorageContext& context, const std::string& hostName);
    // The same with the host name looked up later, by the controller.
    static SyncDaemonLaunch fromStorageContext(const CorvaneStorageContext& context);
};

// What the controller works with; an empty member takes the application's own.
struct SyncDaemonControllerServices {
    std::function<std::unique_ptr<SyncDaemonProtocol>(const SyncDaemonLaunch&)> makeDaemon;
    std::shared_ptr<SyncCredentialKeychain> keychain;
    StoragePathResolver resolveStoragePath;
    std::optional<platform::UserDefaults> defaults;  // holds the keychain migration flag
    using Log = std::function<void(AppLogLevel level, const std::string& message, const std::string& category)>;
    Log log;
    // How long the worker really waits for a backoff entry (tests shorten it);
    // a stop() cuts any wait short.
    std::function<std::chrono::milliseconds(std::chrono::seconds backoff)> retryWait;
    std::function<std::unique_ptr<platform::ZeroconfService>(const std::string& domain, const std::string& type,
                                                             const std::string& name, std::uint16_t port)>
        makeAdvertisement;
    // The process's cached host name.
    std::function<std::string()> hostName;
};

// The kind key of a start failure's message ("address_in_use", ...).
std::string syncStartErrorKind(const std::string& message);
// The kind key of any other start error.
std::string syncStartErrorKind(const SyncDaemonFfiError& error);
// "daemon is already running", "daemon failed to start: <message>", ...
std::string describeSyncDaemonError(const SyncDaemonFfiError& error);

// Also the shell's start and stop of the local sync daemon.
class SyncDaemonController : public QObject, public ::corvane::SyncDaemonController {
    Q_OBJECT
    Q_PROPERTY(corvane::SyncDaemonStatus status READ status NOTIFY statusChanged)
    // A null string is no error.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(QString pairPin READ pairPin NOTIFY pairPinChanged)
    // Invalid when the PIN has no expiry.
    Q_PROPERTY(QDateTime pairPinExpiresAt READ pairPinExpiresAt NOTIFY pairPinExpiresAtChanged)
    Q_PROPERTY(bool nativeBonjourActive READ nativeBonjourActive NOTIFY nativeBonjourActiveChanged)
    // A null string is no error.
    Q_PROPERTY(QString nativeBonjourError READ nativeBonjourError NOTIFY nativeBonjourErrorChanged)
    // Why the daemon could not be made; null once it is. Each start,
    // PIN refresh and reset tries to make it again first.
    Q_PROPERTY(QString setUpFailure READ setUpFailure NOTIFY setUpFailureChanged)

public:
    explicit SyncDaemonController(SyncDaemonLaunch launch, SyncDaemonControllerServices services = {},
                                  QObject* parent = nullptr);
    // Cuts a retry wait short and runs what is still queued (a queued
    // shutdown included) before returning.
    ~SyncDaemonController() override;

    // Queue work and return at once.
    void start() override;
    void stop() override;
    // stop(), then `stopped` on this thread once the daemon has shut down.
    void stopThen(std::function<void()> stopped);
    void refreshPairingPin();
    void regenerateCredentials();
    // Asks the daemon for its status and publishes it, keeping lastError
    // (the daemon replaces an expired PIN on its own).
    void refreshStatus();
    void setPublisherAccountId(const std::optional<std::string>& accountId);
    void setPublisherAccountIdTrimming(std::string_view accountId);
    // Created on first use; forwards to setPublisherAccountId().
    std::shared_ptr<SyncDaemonPublisherAccountBinding> publisherAccountBinding();

    const SyncDaemonStatus& status() const { return status_; }
    QString lastError() const { return lastError_; }
    QString pairPin() const { return pairPin_; }
    QDateTime pairPinExpiresAt() const { return pairPinExpiresAt_; }
    bool nativeBonjourActive() const { return nativeBonjourActive_; }
    QString nativeBonjourError() const { return nativeBonjourError_; }
    QString setUpFailure() const { return setUpFailure_; }

    // What the pairing panel shows: with the fallback advertisement carrying
    // the service, the local host label (also as the pair link's "host").
    std::string advertisedHostname() const;
    std::string advertisedPairURL() const;

    const SyncDaemonLaunch& launch() const { return launch_; }
    std::uint32_t port() const { return launch_.port; }

signals:
    void statusChanged();
    void lastErrorChanged();
    void pairPinChanged();
    void pairPinExpiresAtChanged();
    void nativeBonjourActiveChanged();
    void nativeBonjourErrorChanged();
    void setUpFailureChanged();

private:
    struct Worker;

    // GUI thread.
    void apply(const SyncDaemonStatus& status, bool clearLastError);
    void publishStatus(const SyncDaemonStatus& status);
    void setLastError(const QString& text);
    void setSetUpFailure(const QString& text);
    void didShutdown();
    void updateNativeBonjour(const SyncDaemonStatus& status);
    void stopNativeBonjour();
    void setNativeBonjourActive(bool active);
    void setNativeBonjourError(const QString& text);
    void log(AppLogLevel level, const std::string& message, const std::string& category) const;
    bool fallbackCarriesService() const;

    template <class F>
    void enqueue(F work);

    SyncDaemonLaunch launch_;
    SyncDaemonControllerServices services_;

    SyncDaemonStatus status_{};
    QString lastError_;
    QString pairPin_{QStringLiteral("")};
    QDateTime pairPinExpiresAt_;
    bool nativeBonjourActive_ = false;
    QString nativeBonjourError_;
    QString setUpFailure_;

    std::unique_ptr<platform::ZeroconfService> nativeBonjourService_;
    std::optional<std::string> nativeBonjourName_;  // the name it was asked to publish under
    std::optional<std::string> nativeBonjourFingerprint_;
    std::shared_ptr<SyncDaemonPublisherAccountBinding> publisherAccountBinding_;

    std::shared_ptr<Worker> worker_;
    std::unique_ptr<platform::SerialQueue> workerQueue_;
};

}  // namespace corvane::sync
