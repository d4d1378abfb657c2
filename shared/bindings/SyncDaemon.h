#pragma once
// The application's handle on the core's LAN sync daemon. Each instance owns
// one reference to the core object and passes a fresh reference to every call,
// so a call in flight keeps the object alive even if the instance goes away.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/ffi/ffi_syncd_abi.h"
#include "shared/bindings/BridgeMirrors.h"
#include "shared/bindings/BridgeRuntime.h"

namespace corvane {

class SyncDaemonProtocol {
public:
    virtual ~SyncDaemonProtocol() = default;
    // The throwing operations raise SyncDaemonFfiError for the daemon's own
    // errors and BridgeInternalError for a broken call.
    virtual SyncDaemonStatus refreshPin() = 0;
    virtual void regenerate() = 0;
    virtual void setPublisherAccountId(const std::optional<std::string>& accountId) = 0;
    virtual void shutdown() = 0;
    virtual SyncDaemonStatus start() = 0;
    virtual SyncDaemonStatus status() = 0;
};

class SyncDaemon : public SyncDaemonProtocol {
public:
    struct NoPointer {};
    struct UnsafeFromRawPointer {};

    SyncDaemon(const std::string& statePath, const std::string& hostname, const std::string& certDir,
               std::uint32_t port);
    // Takes over the reference the handle carries.
    SyncDaemon(UnsafeFromRawPointer, CorvaneSyncDaemonHandle handle) : handle_(handle) {}
    // A placeholder for subclasses that replace every operation.
    explicit SyncDaemon(NoPointer) {}
    ~SyncDaemon() override;
    SyncDaemon(const SyncDaemon&) = delete;
    SyncDaemon& operator=(const SyncDaemon&) = delete;

    // A new reference to the same core object, for the core to consume.
    virtual CorvaneSyncDaemonHandle clonePointer() const;

    SyncDaemonStatus refreshPin() override;
    void regenerate() override;
    void setPublisherAccountId(const std::optional<std::string>& accountId) override;
    void shutdown() override;
    SyncDaemonStatus start() override;
    SyncDaemonStatus status() override;

private:
    CorvaneSyncDaemonHandle handle_ = nullptr;
};

// The object's converter: the handle itself at the top level, a big-endian
// u64 inside a buffer.
struct FfiConverterTypeSyncDaemon {
    static std::unique_ptr<SyncDaemon> lift(CorvaneSyncDaemonHandle handle);
    static CorvaneSyncDaemonHandle lower(const SyncDaemon& daemon) { return daemon.clonePointer(); }
    static std::unique_ptr<SyncDaemon> read(BufferReader& reader);
    static void write(const SyncDaemon& daemon, BufferWriter& writer);
};

std::unique_ptr<SyncDaemon> FfiConverterTypeSyncDaemon_lift(CorvaneSyncDaemonHandle handle);
CorvaneSyncDaemonHandle FfiConverterTypeSyncDaemon_lower(const SyncDaemon& daemon);

}  // namespace corvane
