// The SyncDaemon object behind the bridge: it owns the LAN daemon for the
// application, starts and stops it and builds its status. Its methods raise
// SyncDaemonFfiError through throw_declared(), so they run inside a call frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/ffi/ffi_connector_records.h"

namespace corvane_syncd {
class SyncdHandle;
}

namespace corvane_ffi {

// The credential files in cert_dir, in the order regenerate() removes them.
inline constexpr const char* kSyncDaemonCredentialFiles[] = {"cert.pem", "key.pem", "shared_secret.txt",
                                                             "chosen_hostname.txt", "pair_pin.txt"};

class SyncDaemon {
public:
    // Keeps the values; touches no file. A port above 65535 is refused by start().
    SyncDaemon(std::string statePath, std::string hostname, std::string certDir, std::uint32_t port);
    // Stops a running daemon so its listener and tasks do not outlive the object.
    ~SyncDaemon();
    SyncDaemon(const SyncDaemon&) = delete;
    SyncDaemon& operator=(const SyncDaemon&) = delete;

    SyncDaemonStatus start();        // AlreadyRunning, Io, StartFailed
    SyncDaemonStatus status();
    SyncDaemonStatus refresh_pin();  // NotRunning, Io
    void set_publisher_account_id(std::optional<std::string> accountId);
    void shutdown();
    void regenerate();  // Io when a credential file exists but cannot be removed

private:
    SyncDaemonStatus runningStatus() const;  // daemonMutex_ held

    const std::string statePath_;
    const std::string hostname_;
    const std::filesystem::path certDir_;
    const std::uint32_t port_;

    std::mutex accountMutex_;
    std::optional<std::string> publisherAccountId_;

    std::mutex daemonMutex_;  // taken before accountMutex_ when both are needed
    std::unique_ptr<corvane_syncd::SyncdHandle> daemon_;
};

}  // namespace corvane_ffi
