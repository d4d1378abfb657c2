/*
 * Turns calls made on the GUI thread into tasks for one worker queue and carries the outcome back
 * as property changes. Worker holds what the tasks use: the daemon, the credential store and a
 * copy of the launch settings. A start runs through performStart, which readies the folder and the
 * stored credentials, then startDaemonWithRetries, whose status comes back through onOwnerThread
 * and apply. A stop generation under a mutex and an atomic running flag are shared between the
 * threads directly; the generation lets stop() and the destructor end a backoff wait that is
 * holding up the queue.
 */
#include "app/sync/SyncDaemonController.h"

#include "app/sync/SyncHostNames.h"
#include "platform/base/kept_aside.h"
#include "platform/base/serial_queue.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/DeviceIdentity.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <system_error>
#include <variant>

namespace corvane::sync {
namespace {

namespace fs = std::filesystem;

// One retry per backoff entry, on top of the first try: three entries give at most four calls of
// daemon->start() in a sequence.
constexpr int kMaxRetries = static_cast<int>(kSyncStartBackoffSeconds.size());
// 5 + 15 + 45 = 65 seconds. It goes into the log only; the real waits come from retryWait, which
// may answer with other lengths.
constexpr int kBackoffTotalSeconds =
    std::accumulate(kSyncStartBackoffSeconds.begin(), kSyncStartBackoffSeconds.end(), 0);

const char* flag(bool value) { return value ? "true" : "false"; }

// False as well when the resolver turns the path down. With the error_code overload of exists(), a
// path that cannot be examined reads as absent instead of throwing.
bool fileAccepted(const StoragePathResolver& resolve, const fs::path& path) {
    const auto resolved = resolve(path);
    std::error_code ec;
    return resolved && fs::exists(*resolved, ec);
}

// Fills every empty member, so the code below calls them without testing first. Worker
// dereferences `defaults` in its constructor, which makes this step a precondition for building
// one.
SyncDaemonControllerServices withDefaults(SyncDaemonControllerServices s) {
    if (!s.makeDaemon) {
        s.makeDaemon = [](const SyncDaemonLaunch& l) -> std::unique_ptr<SyncDaemonProtocol> {
            return std::make_unique<SyncDaemon>(l.statePath.string(), l.hostLabel, l.stateDirectory.string(), l.port);
        };
    }
    if (!s.keychain) s.keychain = makeVaultCredentialKeychain();
    if (!s.resolveStoragePath) s.resolveStoragePath = storageContextPathResolver();
    if (!s.defaults) s.defaults = CorvaneStorageContext::current().standardDefaults();
    if (!s.log) {
        s.log = [](AppLogLevel level, const std::string& message, const std::string& category) {
            AppLog::log(level, message, category);
        };
    }
    if (!s.retryWait) s.retryWait = [](std::chrono::seconds backoff) { return std::chrono::milliseconds(backoff); };
    if (!s.makeAdvertisement) {
        s.makeAdvertisement = [](const std::string& domain, const std::string& type, const std::string& name,
                                 std::uint16_t port) {
            return std::make_unique<platform::ZeroconfService>(domain, type, name, port);
        };
    }
    if (!s.hostName) s.hostName = [] { return hostNameOffMain().get(); };
    return s;
}

}  // namespace

// Compares in lower case and returns the kind of the first table row whose text occurs anywhere in
// the message. Row order decides when several match: "certificate generation failed: permission
// denied" gives permission_denied, as that row comes earlier. The panel gets this kind, while the
// raw message goes to the log only.
std::string syncStartErrorKind(const std::string& message) {
    static const std::pair<const char*, const char*> kinds[] = {
        {"address already in use", "address_in_use"},
        {"permission denied", "permission_denied"},
        {"certificate generation", "certificate"},
        {"certificate pem", "certificate"},
        {"server did not start listening", "server_not_listening"},
        {"free mdns hostname", "hostname_unavailable"},
        {"mdns error", "mdns"},
        {"no such file", "filesystem_io"},
        {"i/o error", "io"},
    };
    const std::string lower = QString::fromStdString(message).toLower().toStdString();
    for (const auto& [piece, kind] : kinds) {
        if (lower.find(piece) != std::string::npos) return kind;
    }
    return "start_failed";
}

// startDaemonWithRetries deals with StartFailed and AlreadyRunning before it asks here; both would
// come out as "other".
std::string syncStartErrorKind(const SyncDaemonFfiError& error) {
    if (std::holds_alternative<SyncDaemonFfiError::Io>(error.value)) return "io";
    if (std::holds_alternative<SyncDaemonFfiError::NotRunning>(error.value)) return "not_running";
    return "other";
}

std::string describeSyncDaemonError(const SyncDaemonFfiError& error) {
    if (std::holds_alternative<SyncDaemonFfiError::AlreadyRunning>(error.value)) return "daemon is already running";
    if (std::holds_alternative<SyncDaemonFfiError::NotRunning>(error.value)) return "daemon is not running";
    if (const auto* failed = std::get_if<SyncDaemonFfiError::StartFailed>(&error.value)) {
        return "daemon failed to start: " + failed->message;
    }
    // std::get throws std::bad_variant_access for an alternative not tested above, so a new kind
    // of error needs its own line before this one.
    return "io error: " + std::get<SyncDaemonFfiError::Io>(error.value).message;
}

SyncDaemonLaunch SyncDaemonLaunch::fromStorageContext(const CorvaneStorageContext& context,
                                                      const std::string& hostName) {
    const bool test = context.mode() == CorvaneStorageContext::Mode::test;
    SyncDaemonLaunch launch;
    launch.stateDirectory = context.applicationSupportURL({"dev.fennory.corvane.mac", "syncd"});
    launch.statePath = context.providerStateURL();
    // `hostName` plays no part in test mode, so the overload below can pass an empty one and keep
    // the resulting label.
    launch.hostLabel = test ? testDaemonHostLabel(context.testSessionRootURL()) : productionDaemonHostLabel(hostName);
    launch.port = test ? 0 : kSyncDaemonPort;
    return launch;
}

SyncDaemonLaunch SyncDaemonLaunch::fromStorageContext(const CorvaneStorageContext& context) {
    SyncDaemonLaunch launch = fromStorageContext(context, std::string());
    if (context.mode() != CorvaneStorageContext::Mode::test) {
        // The label just made from the empty name is dropped; ensureDaemon fills it in later. In
        // test mode the label is already final and no lookup is asked for.
        launch.hostLabel.clear();
        launch.labelFromHostName = true;
    }
    return launch;
}

// The worker side. Queued blocks hold it weakly. `owner` stays valid while
// the queue runs, because the controller drains the queue before it goes.
struct SyncDaemonController::Worker {
    SyncDaemonController* owner;
    QPointer<SyncDaemonController> ownerAlive;  // made on the owner's thread
    // Set by the controller right after construction and before the first task is queued.
    platform::SerialQueue* queue = nullptr;
    // A copy: ensureDaemon fills in hostLabel here, while the controller's launch_ keeps what it
    // was built with.
    SyncDaemonLaunch launch;
    std::unique_ptr<SyncDaemonProtocol> daemon;
    SyncDaemonCredentials credentials;
    SyncDaemonControllerServices::Log log;
    std::function<std::chrono::milliseconds(std::chrono::seconds)> retryWait;
    StoragePathResolver resolve;
    std::function<std::unique_ptr<SyncDaemonProtocol>(const SyncDaemonLaunch&)> makeDaemon;
    std::function<std::string()> hostName;
    // Written by publishStatus on the owner's thread and read by credentialDiagnostics on the
    // queue, hence atomic. It is the state last published, not a fresh answer from the daemon.
    std::atomic<bool> lastPublishedRunning{false};

    // stop() moves the generation on; a start queued before it stops waiting.
    std::mutex stopLock;
    std::condition_variable stopSignal;
    std::uint64_t stopGeneration = 0;

    Worker(SyncDaemonController* o, const SyncDaemonLaunch& l, const SyncDaemonControllerServices& s)
        : owner(o),
          ownerAlive(o),
          launch(l),
          credentials(s.keychain, s.resolveStoragePath, *s.defaults),
          log(s.log),
          retryWait(s.retryWait),
          resolve(s.resolveStoragePath),
          makeDaemon(s.makeDaemon),
          hostName(s.hostName) {}

    // The publisher account last handed in, for a daemon made after it.
    std::optional<std::optional<std::string>> publisherAccountId;

    // Makes the daemon when there is none yet: the first task on the queue,
    // and again before any call that needs it, after a failed try. A failure
    // is logged and published, so the pairing panel says why sharing could
    // not start and offers to try again.
    bool ensureDaemon() {
        if (daemon) return true;
        std::string failure;
        try {
            // The flag is cleared only after the label is made. If the lookup throws, the next
            // call looks up again; if only makeDaemon fails, the next call reuses the label.
            if (launch.labelFromHostName) {
                launch.hostLabel = productionDaemonHostLabel(hostName());
                launch.labelFromHostName = false;
            }
            daemon = makeDaemon(launch);
            // A factory that returns null is treated like one that throws, so both reach the
            // report below.
            if (!daemon) failure = "no daemon was made";
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!daemon) {
            log(AppLogLevel::error, "syncd daemon could not be created: " + failure, "syncd");
            onOwnerThread([o = owner, text = QString::fromStdString(failure)] { o->setSetUpFailure(text); });
            return false;
        }
        onOwnerThread([o = owner] { o->setSetUpFailure(QString()); });
        // The outer optional says whether setPublisherAccountId has run at all; the inner one is
        // the account, empty for none. With one level, "never set" and "set to no account" would
        // look the same. An error here is swallowed, and the daemon still counts as made.
        if (publisherAccountId) {
            try {
                daemon->setPublisherAccountId(*publisherAccountId);
            } catch (...) {
            }
        }
        return true;
    }
    // For the calls the person asked for: the daemon, or the reason there is
    // none on the panel.
    bool daemonOrReport() {
        if (ensureDaemon()) return true;
        // ensureDaemon has already sent the detailed reason to setUpFailure; this adds a general
        // lastError for the action that could not go on.
        publishError(QCoreApplication::translate("SyncDaemonController", "Sharing could not start.").toStdString());
        return false;
    }

    // start() and regenerateCredentials() read this when they are called, not when their task
    // runs. With generation 4, start() then stop() leaves the start holding 4 against a current 5,
    // so it will not wait; a start() made after that stop() holds 5 and retries as usual.
    std::uint64_t generation() {
        std::lock_guard g(stopLock);
        return stopGeneration;
    }
    void interruptWaits() {
        {
            // Changed under the lock, so a waiter that has tested the condition but not yet fallen
            // asleep cannot miss it.
            std::lock_guard g(stopLock);
            ++stopGeneration;
        }
        stopSignal.notify_all();
    }
    // False when a stop came first.
    bool waitUnlessStopped(std::chrono::milliseconds duration, std::uint64_t generation) {
        std::unique_lock l(stopLock);
        // wait_for gives back the condition's value: true once the generation has moved, false
        // when the time ran out, hence the negation. It tests before sleeping, so a stop that came
        // earlier ends the wait at once.
        return !stopSignal.wait_for(l, duration, [&] { return stopGeneration != generation; });
    }

    // Dropped once the owner is gone (its destructor runs what is still
    // queued here, whose results then have no one to go to).
    template <class F>
    void onOwnerThread(F f) {
        // The QPointer is tested when the closure runs, not when it is posted. That happens on the
        // owner's own thread, so the owner cannot go away between the test and the call.
        postToGuiThread([alive = ownerAlive, f = std::move(f)]() mutable {
            if (alive) f();
        });
    }
    void apply(const SyncDaemonStatus& status, bool clearLastError) {
        onOwnerThread([o = owner, status, clearLastError] { o->apply(status, clearLastError); });
    }
    void publishError(const std::string& text) {
        onOwnerThread([o = owner, text = QString::fromStdString(text)] { o->setLastError(text); });
    }

    // Presence flags only, with no credential contents, because the text goes into the log. The
    // files are looked for anew at each failed try.
    std::string credentialDiagnostics(const fs::path& dir, bool restoreFailed) const {
        return "port=" + std::to_string(launch.port) + " daemon_running=" + flag(lastPublishedRunning) +
               " cert_present=" + flag(fileAccepted(resolve, dir / "cert.pem")) +
               " key_present=" + flag(fileAccepted(resolve, dir / "key.pem")) +
               " secret_present=" + flag(fileAccepted(resolve, dir / "shared_secret.txt")) +
               " keychain_restore_failed=" + flag(restoreFailed);
    }

    void performStart(std::uint64_t generation, bool afterReset) {
        // Neither the daemon nor the credential files have a lock here; running on the one queue
        // is what keeps two sequences apart.
        if (!queue->isCurrent()) {
            std::fputs("syncd start sequence ran off its worker queue\n", stderr);
            std::abort();
        }
        const fs::path dir = launch.stateDirectory;
        platform::ensurePrivateFolder(dir);  // a failure shows up in the start itself
        // Comes before the restore, which looks in the shared group first and then finds the moved
        // items there.
        credentials.migrateKeychainAccessGroupIfNeeded();
        // Right after a reset the keychain must not bring the old pairing back.
        std::optional<std::string> restoreFailure;
        if (!afterReset) restoreFailure = credentials.restoreCredentials(dir);
        // Published but not fatal: the daemon is started anyway, and the flag handed on appears as
        // keychain_restore_failed in the log of a failed try.
        if (restoreFailure) publishError(*restoreFailure);
        startDaemonWithRetries(dir, restoreFailure.has_value(), generation);
    }

    // Only StartFailed is tried again; the other errors handled here end the sequence. `retry`
    // counts the failures so far: 0, 1 and 2 are followed by the 5, 15 and 45 second entries, and
    // a failure at 3 is final. The waits block the queue, so a PIN refresh queued meanwhile runs
    // after the sequence.
    void startDaemonWithRetries(const fs::path& dir, bool restoreFailed, std::uint64_t generation) {
        for (int retry = 0;; ++retry) {
            try {
                const SyncDaemonStatus status = daemon->start();
                // Posted before the keychain copy, so the panel need not wait for the keychain to
                // show the running daemon.
                apply(status, true);
                for (const std::string& failure : credentials.persistCredentials(dir)) {
                    log(AppLogLevel::notice, "syncd keychain copy failed " + failure, "syncd");
                }
                log(AppLogLevel::info,
                    std::string("syncd started hostname_present=") + flag(!status.hostname.empty()) +
                        " port=" + std::to_string(status.port) + " pin_present=" + flag(!status.pairPin.empty()) +
                        " retry_count=" + std::to_string(retry),
                    "syncd");
                return;
            } catch (const SyncDaemonFfiError& error) {
                if (const auto* failed = std::get_if<SyncDaemonFfiError::StartFailed>(&error.value)) {
                    const std::string kind = syncStartErrorKind(failed->message);
                    const std::string diagnostics = credentialDiagnostics(dir, restoreFailed);
                    if (retry == kMaxRetries) {
                        publishError(QCoreApplication::translate("SyncDaemonController",
                                                                 "Sync daemon failed to start (%1).")
                                         .arg(QString::fromStdString(kind))
                                         .toStdString());
                        log(AppLogLevel::error,
                            "syncd start failed after retries max_retries=" + std::to_string(kMaxRetries) +
                                " attempts_total=" + std::to_string(kMaxRetries + 1) +
                                " retry_backoff_total_seconds=" + std::to_string(kBackoffTotalSeconds) +
                                " error_kind=" + kind + " " + diagnostics + " detail=" + failed->message,
                            "syncd");
                        return;
                    }
                    // `retry` is at most 2 here, as 3 has returned above, so the index stays
                    // within the three entries.
                    const int backoff = kSyncStartBackoffSeconds[static_cast<std::size_t>(retry)];
                    log(AppLogLevel::notice,
                        "syncd start failed; retry_attempt=" + std::to_string(retry + 1) +
                            " max_retries=" + std::to_string(kMaxRetries) +
                            " attempts_total=" + std::to_string(kMaxRetries + 1) +
                            " backoff_seconds=" + std::to_string(backoff) + " error_kind=" + kind + " " +
                            diagnostics + " detail=" + failed->message,
                        "syncd");
                    // Returning frees the queue for the shutdown task that stop() puts behind this
                    // one. No error is published, since giving up was asked for.
                    if (!waitUnlessStopped(retryWait(std::chrono::seconds(backoff)), generation)) {
                        log(AppLogLevel::notice,
                            "syncd start retries cancelled by shutdown retry_attempt=" + std::to_string(retry + 1),
                            "syncd");
                        return;
                    }
                    continue;
                }
                // Not treated as a failure: the running daemon's status is shown. An earlier
                // lastError is kept, unlike after a fresh start.
                if (std::holds_alternative<SyncDaemonFfiError::AlreadyRunning>(error.value)) {
                    apply(daemon->status(), false);
                    return;
                }
                publishError(describeSyncDaemonError(error));
                log(AppLogLevel::error, "syncd start failed error_kind=" + syncStartErrorKind(error), "syncd");
                return;
            } catch (const std::exception& error) {
                publishError(error.what());
                log(AppLogLevel::error, "syncd start failed error_kind=other", "syncd");
                return;
            }
        }
    }

    // The daemon's own errors in their description; anything else as it reads.
    template <class F>
    bool callReportingFailure(F call) {
        // Turns an exception into lastError and a false result, so a task can end at its first
        // failed step. regenerateCredentials relies on this to leave the keychain alone when
        // regenerate() fails.
        try {
            call();
            return true;
        } catch (const SyncDaemonFfiError& error) {
            publishError(describeSyncDaemonError(error));
        } catch (const std::exception& error) {
            publishError(error.what());
        }
        return false;
    }
};

SyncDaemonController::SyncDaemonController(SyncDaemonLaunch launch, SyncDaemonControllerServices services,
                                           QObject* parent)
    : QObject(parent), launch_(std::move(launch)), services_(withDefaults(std::move(services))) {
    // The queue comes first because the worker needs its address, and that must be in place before
    // the first post: a task may begin on the queue's thread at once.
    workerQueue_ = std::make_unique<platform::SerialQueue>(kSyncWorkerQueueLabel);
    worker_ = std::make_shared<Worker>(this, launch_, services_);
    worker_->queue = workerQueue_.get();
    // Before anything else is queued: every later task finds the daemon, or
    // tries once more to make it.
    enqueue([](Worker& w) { w.ensureDaemon(); });
}

SyncDaemonController::~SyncDaemonController() {
    // Without this the drain below could sit through the rest of a backoff. Starts still queued
    // hold an older generation, so each tries once and does not wait. worker_ is still held here,
    // which lets the queued tasks lock it and run.
    worker_->interruptWaits();
    workerQueue_.reset();  // runs what is queued, then joins
    stopNativeBonjour();
}

template <class F>
void SyncDaemonController::enqueue(F work) {
    workerQueue_->post([weak = std::weak_ptr<Worker>(worker_), work = std::move(work)] {
        auto worker = weak.lock();
        if (!worker) return;
        try {
            work(*worker);
        } catch (const std::exception& error) {
            // Nothing may leave the queue's thread.
            worker->log(AppLogLevel::error, std::string("syncd worker task failed: ") + error.what(), "syncd");
        }
    });
}

void SyncDaemonController::start() {
    const std::uint64_t generation = worker_->generation();
    enqueue([generation](Worker& w) {
        if (w.daemonOrReport()) w.performStart(generation, false);
    });
}

void SyncDaemonController::stop() {
    // Comes ahead of the enqueue because the shutdown has to wait for the task now running: a
    // start in its last wait would hold it up for as long as 45 seconds. A daemon->start() already
    // under way is not cut short.
    worker_->interruptWaits();
    enqueue([](Worker& w) {
        w.log(AppLogLevel::notice, "syncd shutdown requested", "sync-lifecycle");
        try {
            // didShutdown is posted even with no daemon, or when its shutdown throws, so the panel
            // shows a stopped state in each case.
            if (w.daemon) w.daemon->shutdown();
        } catch (...) {
        }
        w.onOwnerThread([o = w.owner] { o->didShutdown(); });
    });
}

void SyncDaemonController::stopThen(std::function<void()> stopped) {
    stop();
    // Queued behind the shutdown, so it runs once that is done.
    enqueue([stopped = std::move(stopped)](Worker& w) { w.onOwnerThread(stopped); });
}

void SyncDaemonController::refreshPairingPin() {
    enqueue([](Worker& w) {
        if (!w.daemonOrReport()) return;
        SyncDaemonStatus status{};
        // `status` is filled only when refreshPin() returns; after a failure the status published
        // before stays, next to the new lastError.
        if (w.callReportingFailure([&] { status = w.daemon->refreshPin(); })) w.apply(status, true);
    });
}

void SyncDaemonController::refreshStatus() {
    enqueue([](Worker& w) {
        // No daemon is made for this, so asking for the status leaves setUpFailure as it was.
        if (!w.daemon) return;
        SyncDaemonStatus status{};
        try {
            status = w.daemon->status();
        } catch (const std::exception&) {
            return;  // the next start or refresh reports what is wrong
        }
        w.apply(status, false);
    });
}

void SyncDaemonController::regenerateCredentials() {
    // The order below matters. The daemon resets first, and if that fails the keychain copies are
    // kept. Then they are deleted, and the start is told of the reset, so a copy that could not be
    // deleted is not restored by it. persistCredentials stores the new credentials once the daemon
    // has started.
    const std::uint64_t generation = worker_->generation();
    enqueue([generation](Worker& w) {
        if (!w.daemonOrReport()) return;
        if (!w.callReportingFailure([&] { w.daemon->regenerate(); })) return;
        if (!w.credentials.deleteStoredCredentials()) {
            w.log(AppLogLevel::error, "syncd credential reset could not delete every keychain item", "syncd");
        }
        w.performStart(generation, true);
    });
}

void SyncDaemonController::setPublisherAccountId(const std::optional<std::string>& accountId) {
    enqueue([accountId](Worker& w) {
        // Kept before the daemon is looked for, so that ensureDaemon can hand the latest account
        // to a daemon made afterwards.
        w.publisherAccountId = accountId;
        if (!w.daemon) return;  // handed over once one is made
        try {
            w.daemon->setPublisherAccountId(accountId);
        } catch (...) {
        }
    });
}

void SyncDaemonController::setPublisherAccountIdTrimming(std::string_view accountId) {
    setPublisherAccountId(trimmedPublisherAccountId(accountId));
}

std::shared_ptr<SyncDaemonPublisherAccountBinding> SyncDaemonController::publisherAccountBinding() {
    if (!publisherAccountBinding_) {
        // The binding is shared and can outlive the controller, hence the weak pointer: changes
        // that arrive later are ignored.
        publisherAccountBinding_ = std::make_shared<SyncDaemonPublisherAccountBinding>(
            [weak = QPointer<SyncDaemonController>(this)](const std::optional<std::string>& accountId) {
                if (weak) weak->setPublisherAccountId(accountId);
            });
    }
    return publisherAccountBinding_;
}

bool SyncDaemonController::fallbackCarriesService() const { return status_.running && !status_.mdnsActive; }

std::string SyncDaemonController::advertisedHostname() const {
    if (fallbackCarriesService()) return localHostLabel(services_.hostName());
    return status_.hostname;
}

std::string SyncDaemonController::advertisedPairURL() const {
    if (fallbackCarriesService()) return replacingHostQueryItem(status_.pairUrl, localHostLabel(services_.hostName()));
    return status_.pairUrl;
}

void SyncDaemonController::publishStatus(const SyncDaemonStatus& status) {
    worker_->lastPublishedRunning = status.running;
    // Each signal goes out on a real change only, after its own field is stored. statusChanged
    // comes before the separate PIN and expiry fields are updated, so its handlers should read
    // those from status().
    if (!(status_ == status)) {
        status_ = status;
        emit statusChanged();
    }
    const QString pin = QString::fromStdString(status.pairPin);
    if (pin != pairPin_) {
        pairPin_ = pin;
        emit pairPinChanged();
    }
    // 0 means no expiry and becomes an invalid QDateTime. Other values are seconds since the epoch
    // in UTC, so 3600 is one hour after it.
    const QDateTime expiry = status.pairPinExpiresAt == 0
                                 ? QDateTime()
                                 : QDateTime::fromSecsSinceEpoch(static_cast<qint64>(status.pairPinExpiresAt),
                                                                 QTimeZone::utc());
    if (expiry != pairPinExpiresAt_) {
        pairPinExpiresAt_ = expiry;
        emit pairPinExpiresAtChanged();
    }
}

void SyncDaemonController::apply(const SyncDaemonStatus& status, bool clearLastError) {
    publishStatus(status);
    updateNativeBonjour(status);
    // Not asked for by refreshStatus or an already running daemon, so an error shown earlier stays
    // on the panel there.
    if (clearLastError) setLastError(QString());
}

void SyncDaemonController::setSetUpFailure(const QString& text) {
    // Qt compares a null and an empty QString as equal, yet null alone means no error here, so
    // nullness is compared too. Without that, a change from null to an empty text would go
    // unannounced.
    if (text.isNull() == setUpFailure_.isNull() && text == setUpFailure_) return;
    setUpFailure_ = text;
    emit setUpFailureChanged();
}

void SyncDaemonController::setLastError(const QString& text) {
    if (text.isNull() == lastError_.isNull() && text == lastError_) return;
    lastError_ = text;
    emit lastErrorChanged();
}

void SyncDaemonController::didShutdown() {
    stopNativeBonjour();
    // A default status passes through the same comparisons, so stopping twice emits nothing the
    // second time. lastError_ is left alone and stays readable after the stop.
    publishStatus(SyncDaemonStatus{});
}

void SyncDaemonController::log(AppLogLevel level, const std::string& message, const std::string& category) const {
    services_.log(level, message, category);
}

}  // namespace corvane::sync

#include "moc_SyncDaemonController.cpp"
