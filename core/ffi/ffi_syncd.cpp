/*
 * Offers a sync daemon that can be started and stopped to foreign callers as a reference-counted
 * handle. The exported functions decode their arguments, call a SyncDaemon method inside guarded
 * and lower what it returns. The methods work on the one SyncdHandle in daemon_, which is empty
 * while the daemon is stopped; daemonMutex_ guards it, and accountMutex_ guards the account id
 * kept for the next start. A method call uses up one reference, so a caller clones the handle
 * first, and losing the last reference stops a daemon that still runs.
 */
#include "core/ffi/ffi_syncd.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/ffi/ffi_frame.h"
#include "core/ffi/ffi_runtime.h"
#include "core/ffi/ffi_syncd_abi.h"
#include "core/syncd/syncd_daemon.h"
#include "platform/base/system_error_text.h"
#include "platform/base/kept_aside.h"

namespace corvane_ffi {

namespace {

// Being noreturn lets callers go on as if their check had passed, for example using daemon_ after
// the NotRunning test; locks they hold are released by the unwinding.
[[noreturn]] void fail(SyncDaemonFfiError error) { throw_declared(error); }

SyncDaemonFfiError io_error(std::string message) {
    return SyncDaemonFfiError(SyncDaemonFfiError::Io{std::move(message)});
}

}  // namespace

SyncDaemon::SyncDaemon(std::string statePath, std::string hostname, std::string certDir, std::uint32_t port)
    : statePath_(std::move(statePath)), hostname_(std::move(hostname)), certDir_(std::move(certDir)), port_(port) {}

SyncDaemon::~SyncDaemon() {
    std::unique_ptr<corvane_syncd::SyncdHandle> running;
    {
        // The handle is moved out in a short scope of its own, so the mutex is free again before
        // the stop begins.
        std::lock_guard lock(daemonMutex_);
        running = std::move(daemon_);
    }
    if (!running) return;
    if (in_async_context()) {
        // The last reference went away on a runtime thread: as every blocking
        // call there, the stop runs on a thread of its own, and that thread
        // is joined, so nothing of the daemon outlives its object.
        try {
            // Capturing the local by reference works because the join below comes before running
            // goes out of scope.
            std::thread relay([&running] { running->shutdown(); });
            relay.join();
            return;
        } catch (const std::system_error&) {
            // No thread to be had: stop here rather than leave it serving.
        }
    }
    running->shutdown();
}

// Takes no lock and does not test daemon_: the caller must hold daemonMutex_ and know that the
// daemon runs, as start, status and refresh_pin do.
SyncDaemonStatus SyncDaemon::runningStatus() const {
    SyncDaemonStatus s;
    s.running = true;
    s.mdnsActive = daemon_->mdns_active();
    s.port = daemon_->port();
    s.hostname = daemon_->hostname();
    s.fingerprintHex = daemon_->fingerprint_sha256();
    s.pairUrl = daemon_->pair_url();
    // Taken once, so the pin and its expiry belong to the same state; two separate reads could
    // straddle a refresh. The device summary below is read the same way.
    const corvane_syncd::PinState pin = daemon_->pair_pin();
    s.pairPin = pin.pin;
    s.pairPinExpiresAt = pin.expiresAt();
    const auto summary = daemon_->paired_device_summary();
    s.pairedDeviceCount = summary.count;
    s.lastDeviceFetchAt = summary.lastFetchAt;
    s.pairPinPausedUntil = daemon_->pair_pin_paused_until();
    s.pairingSaveFailure = daemon_->pairing_save_failure();
    return s;
}

// The handle is stored only after a successful start, so a failure at any step leaves the object
// stopped and start can be called again.
SyncDaemonStatus SyncDaemon::start() {
    std::lock_guard lock(daemonMutex_);
    if (daemon_) fail(SyncDaemonFfiError(SyncDaemonFfiError::AlreadyRunning{}));
    // The port arrives as 32 bits and is narrowed below. Without this check 70000 would silently
    // become 4464.
    if (port_ > std::numeric_limits<std::uint16_t>::max()) {
        fail(SyncDaemonFfiError(SyncDaemonFfiError::StartFailed{"port " + std::to_string(port_) +
                                                                " is outside 0-65535"}));
    }
    std::string folderFailure;
    if (!corvane::platform::ensurePrivateFolder(certDir_, &folderFailure)) fail(io_error(folderFailure));

    std::optional<std::string> account;
    {
        // Here accountMutex_ is taken while daemonMutex_ is held. No method may nest them the
        // other way round, or two threads could wait for each other.
        std::lock_guard accountLock(accountMutex_);
        account = publisherAccountId_;
    }
    corvane_syncd::SyncdConfig config = corvane_syncd::SyncdConfig::forCertDir(
        statePath_, hostname_, certDir_, static_cast<std::uint16_t>(port_), std::move(account));
    config.mdnsEnabled = false;

    auto started = corvane_syncd::SyncdHandle::start(std::move(config));
    if (!started) fail(SyncDaemonFfiError(SyncDaemonFfiError::StartFailed{started.error().text()}));
    daemon_ = std::move(started).value();
    return runningStatus();
}

SyncDaemonStatus SyncDaemon::status() {
    std::lock_guard lock(daemonMutex_);
    if (daemon_) return runningStatus();
    // While stopped, the port and hostname are the configured ones and the remaining fields keep
    // their defaults.
    SyncDaemonStatus s;
    s.port = port_;
    s.hostname = hostname_;
    return s;
}

SyncDaemonStatus SyncDaemon::refresh_pin() {
    std::lock_guard lock(daemonMutex_);
    if (!daemon_) fail(SyncDaemonFfiError(SyncDaemonFfiError::NotRunning{}));
    if (auto refreshed = daemon_->refresh_pair_pin(); !refreshed) fail(io_error(refreshed.error().detail()));
    return runningStatus();
}

void SyncDaemon::set_publisher_account_id(std::optional<std::string> accountId) {
    auto normalized = corvane_syncd::normalize_publisher_account_id(std::move(accountId));
    {
        // Released before daemonMutex_ is taken, which keeps to the lock order of start().
        std::lock_guard accountLock(accountMutex_);
        publisherAccountId_ = normalized;
    }
    // Storing first and updating second covers a start in progress: it either copies the new id,
    // or finishes with the old one and is then updated here.
    std::lock_guard lock(daemonMutex_);
    if (daemon_) daemon_->set_publisher_account_id(normalized);
}

// Does nothing when already stopped. Clearing daemon_ is what allows a later start().
void SyncDaemon::shutdown() {
    std::lock_guard lock(daemonMutex_);
    if (!daemon_) return;
    daemon_->shutdown();
    daemon_.reset();
}

void SyncDaemon::regenerate() {
    // Stops the daemon before its credential files go; it is not started again here.
    shutdown();
    // A file that stays behind would keep the old credentials valid, so every
    // failure but "already gone" is reported; the remaining files are still removed.
    std::optional<SyncDaemonFfiError> first;
    for (const char* name : kSyncDaemonCredentialFiles) {
        const std::filesystem::path file = certDir_ / name;
        if (::unlink(file.c_str()) == 0 || errno == ENOENT) continue;
        // Saved at once, because building the message may change errno.
        const int err = errno;
        if (!first) first = io_error("remove " + file.native() + ": " + corvane::platform::systemErrorText(err));
    }
    if (first) fail(*first);
}

}  // namespace corvane_ffi

using namespace corvane_ffi;

namespace {

struct SyncDaemonObject {
    // Starts at 1 for the handle that the constructor function returns.
    std::atomic<std::uint64_t> refs{1};
    SyncDaemon daemon;

    template <class... A>
    explicit SyncDaemonObject(A&&... args) : daemon(std::forward<A>(args)...) {}
};

SyncDaemonObject* object_of(CorvaneSyncDaemonHandle handle) {
    if (handle == nullptr) throw std::runtime_error("assertion failed: !ptr.is_null()");
    return static_cast<SyncDaemonObject*>(handle);
}

void release(SyncDaemonObject* object) noexcept {
    // fetch_sub returns the old count, so 1 means this was the last reference. The acquire-release
    // order makes the work of other threads on the object visible before it is deleted.
    if (object->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
}

// The reference a method call was handed, given back when the call ends.
class CallReference {
public:
    // Accepts null without throwing, because it runs outside guarded; daemon() reports the null
    // later, inside it.
    explicit CallReference(CorvaneSyncDaemonHandle handle) : object_(static_cast<SyncDaemonObject*>(handle)) {}
    ~CallReference() {
        if (object_) release(object_);
    }
    CallReference(const CallReference&) = delete;
    CallReference& operator=(const CallReference&) = delete;
    SyncDaemon& daemon() {
        if (!object_) throw std::runtime_error("assertion failed: !ptr.is_null()");
        return object_->daemon;
    }

private:
    SyncDaemonObject* object_;
};

}  // namespace

extern "C" {

CORVANE_FFI_EXPORT CorvaneSyncDaemonHandle corvane_ffi_fn_constructor_syncdaemon_new(ByteBuffer state_path,
                                                                                    ByteBuffer hostname,
                                                                                    ByteBuffer cert_dir, uint32_t port,
                                                                                    CallStatus* status) {
    // All three buffers are wrapped before the first is decoded, so a bad text in one does not
    // leave the others unwrapped.
    ArgBuffer statePathArg(state_path), hostnameArg(hostname), certDirArg(cert_dir);
    return guarded(status, [&]() -> CorvaneSyncDaemonHandle {
        std::string statePath = ArgText(statePathArg).str();
        std::string host = ArgText(hostnameArg).str();
        std::string certDir = ArgText(certDirArg).str();
        return new SyncDaemonObject(std::move(statePath), std::move(host), std::move(certDir), port);
    });
}

CORVANE_FFI_EXPORT CorvaneSyncDaemonHandle corvane_ffi_fn_clone_syncdaemon(CorvaneSyncDaemonHandle handle,
                                                                          CallStatus* status) {
    return guarded(status, [&]() -> CorvaneSyncDaemonHandle {
        SyncDaemonObject* object = object_of(handle);
        // Relaxed order is enough, since the caller already holds a reference. A count that
        // wrapped to 0 could free the object while in use, hence the abort.
        if (object->refs.fetch_add(1, std::memory_order_relaxed) == std::numeric_limits<std::uint64_t>::max()) {
            std::abort();
        }
        return handle;
    });
}

// Drops one reference; the daemon goes on running while other handles remain.
CORVANE_FFI_EXPORT void corvane_ffi_fn_free_syncdaemon(CorvaneSyncDaemonHandle handle, CallStatus* status) {
    guarded(status, [&] { release(object_of(handle)); });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_method_syncdaemon_refresh_pin(CorvaneSyncDaemonHandle handle,
                                                                          CallStatus* status) {
    CallReference ref(handle);
    return guarded(status, [&] { return lower(ref.daemon().refresh_pin()); });
}

CORVANE_FFI_EXPORT void corvane_ffi_fn_method_syncdaemon_regenerate(CorvaneSyncDaemonHandle handle,
                                                                   CallStatus* status) {
    CallReference ref(handle);
    guarded(status, [&] { ref.daemon().regenerate(); });
}

CORVANE_FFI_EXPORT void corvane_ffi_fn_method_syncdaemon_set_publisher_account_id(CorvaneSyncDaemonHandle handle,
                                                                                 ByteBuffer account_id,
                                                                                 CallStatus* status) {
    // Built before the account is decoded, so the reference is given back even when decoding
    // fails.
    CallReference ref(handle);
    ArgBuffer accountArg(account_id);
    guarded(status, [&] {
        auto account = lift<std::optional<std::string>>("account_id", accountArg);
        ref.daemon().set_publisher_account_id(std::move(account));
    });
}

// Stops the daemon but keeps the object, so a clone of the handle can start it again.
CORVANE_FFI_EXPORT void corvane_ffi_fn_method_syncdaemon_shutdown(CorvaneSyncDaemonHandle handle,
                                                                 CallStatus* status) {
    CallReference ref(handle);
    guarded(status, [&] { ref.daemon().shutdown(); });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_method_syncdaemon_start(CorvaneSyncDaemonHandle handle,
                                                                    CallStatus* status) {
    CallReference ref(handle);
    return guarded(status, [&] { return lower(ref.daemon().start()); });
}

CORVANE_FFI_EXPORT ByteBuffer corvane_ffi_fn_method_syncdaemon_status(CorvaneSyncDaemonHandle handle,
                                                                     CallStatus* status) {
    CallReference ref(handle);
    // Lowering happens inside guarded too, so a failure there also ends up in the call status.
    return guarded(status, [&] { return lower(ref.daemon().status()); });
}

}  // extern "C"
