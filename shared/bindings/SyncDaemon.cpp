/*
 * Wraps a reference-counted core object in a C++ class. Each operation first clones the instance's
 * handle and gives the clone to the core, so the instance's own reference lasts until the
 * destructor frees it. Failures take two paths: refreshPin, regenerate, shutdown and start throw
 * to the caller, while construction, cloning, freeing, status and setPublisherAccountId stop the
 * process. The converter at the end moves references across the bridge, either as a handle or as
 * an integer within a buffer.
 */
#include "shared/bindings/SyncDaemon.h"

#include "shared/bindings/BridgeConverters.h"

#include <memory>

namespace corvane {

namespace {

// The non-throwing operations: any failure of the call is fatal.
template <class Call>
auto fatalOnFailure(const char* name, Call&& call) {
    try {
        return call();
    } catch (const BridgeInternalError& error) {
        bridgeFatal(std::string("SyncDaemon.") + name + ": " + error.what());
    }
}

// Turns the daemon's encoded error into a C++ exception. The handler is built once, on first use,
// and stays valid for later calls, so returning a reference is fine.
const ErrorHandler& daemonErrorHandler() {
    static const ErrorHandler handler = [](ByteBuffer buffer) {
        throw FfiConverterTypeSyncDaemonFfiError::lift(buffer);
    };
    return handler;
}

// Catches instances made with NoPointer whose subclass left an operation unreplaced, before a null
// handle can reach the core.
CorvaneSyncDaemonHandle requireHandle(CorvaneSyncDaemonHandle handle) {
    if (handle == nullptr) bridgeFatal("SyncDaemon: an instance without a core object was called");
    return handle;
}

}  // namespace

SyncDaemon::SyncDaemon(const std::string& statePath, const std::string& hostname, const std::string& certDir,
                       std::uint32_t port) {
    // The three texts are lowered in separate statements to fix their order; the port passes as a
    // number.
    handle_ = fatalOnFailure("new", [&] {
        return coreCall([&](CallStatus* s) {
            ByteBuffer a = FfiConverterString::lower(statePath);
            ByteBuffer b = FfiConverterString::lower(hostname);
            ByteBuffer c = FfiConverterString::lower(certDir);
            return corvane_ffi_fn_constructor_syncdaemon_new(a, b, c, port, s);
        });
    });
}

SyncDaemon::~SyncDaemon() {
    // Placeholder instances own no reference, so there is nothing to free.
    if (handle_ == nullptr) return;
    // Gives up only this instance's reference; clones already passed to running calls are
    // unaffected. Making a failure fatal here also keeps BridgeInternalError from leaving a
    // destructor.
    fatalOnFailure("free", [&] { coreCall([&](CallStatus* s) { corvane_ffi_fn_free_syncdaemon(handle_, s); }); });
}

// The caller must pass the result on to something that consumes it, or the reference is never
// released.
CorvaneSyncDaemonHandle SyncDaemon::clonePointer() const {
    const CorvaneSyncDaemonHandle handle = requireHandle(handle_);
    return fatalOnFailure("clone", [&] {
        return coreCall([&](CallStatus* s) { return corvane_ffi_fn_clone_syncdaemon(handle, s); });
    });
}

SyncDaemonStatus SyncDaemon::refreshPin() {
    assertNotOnGuiThread("SyncDaemon.refreshPin");
    ensureBridgeInitialized();
    // Cloned last, after the thread check and the initialisation, so neither can stop the call
    // with a reference already taken. A failed clone is fatal even in the throwing operations.
    const CorvaneSyncDaemonHandle ref = clonePointer();
    return FfiConverterTypeSyncDaemonStatus::lift(coreCallWithError(
        daemonErrorHandler(), [&](CallStatus* s) { return corvane_ffi_fn_method_syncdaemon_refresh_pin(ref, s); }));
}

void SyncDaemon::regenerate() {
    assertNotOnGuiThread("SyncDaemon.regenerate");
    ensureBridgeInitialized();
    const CorvaneSyncDaemonHandle ref = clonePointer();
    coreCallWithError(daemonErrorHandler(),
                      [&](CallStatus* s) { corvane_ffi_fn_method_syncdaemon_regenerate(ref, s); });
}

void SyncDaemon::setPublisherAccountId(const std::optional<std::string>& accountId) {
    assertNotOnGuiThread("SyncDaemon.setPublisherAccountId");
    // Initialisation, cloning and the call all sit inside the guard, so no BridgeInternalError
    // reaches the caller. An empty account id is passed on as absent.
    fatalOnFailure("set_publisher_account_id", [&] {
        ensureBridgeInitialized();
        const CorvaneSyncDaemonHandle ref = clonePointer();
        coreCall([&](CallStatus* s) {
            ByteBuffer account = FfiConverter<std::optional<std::string>>::lower(accountId);
            corvane_ffi_fn_method_syncdaemon_set_publisher_account_id(ref, account, s);
        });
    });
}

// Does not clear the handle: the instance still owns its reference afterwards, and the destructor
// frees it.
void SyncDaemon::shutdown() {
    assertNotOnGuiThread("SyncDaemon.shutdown");
    ensureBridgeInitialized();
    const CorvaneSyncDaemonHandle ref = clonePointer();
    coreCallWithError(daemonErrorHandler(), [&](CallStatus* s) { corvane_ffi_fn_method_syncdaemon_shutdown(ref, s); });
}

SyncDaemonStatus SyncDaemon::start() {
    assertNotOnGuiThread("SyncDaemon.start");
    ensureBridgeInitialized();
    const CorvaneSyncDaemonHandle ref = clonePointer();
    return FfiConverterTypeSyncDaemonStatus::lift(coreCallWithError(
        daemonErrorHandler(), [&](CallStatus* s) { return corvane_ffi_fn_method_syncdaemon_start(ref, s); }));
}

// The only operation of the protocol without a thread check.
SyncDaemonStatus SyncDaemon::status() {
    return fatalOnFailure("status", [&] {
        ensureBridgeInitialized();
        const CorvaneSyncDaemonHandle ref = clonePointer();
        return FfiConverterTypeSyncDaemonStatus::lift(
            coreCall([&](CallStatus* s) { return corvane_ffi_fn_method_syncdaemon_status(ref, s); }));
    });
}

// Adopts the reference without cloning, so a handle may be lifted only once; a second instance
// would free it again. Null is not rejected here and yields an instance that is fatal on first
// use.
std::unique_ptr<SyncDaemon> FfiConverterTypeSyncDaemon::lift(CorvaneSyncDaemonHandle handle) {
    return std::make_unique<SyncDaemon>(SyncDaemon::UnsafeFromRawPointer{}, handle);
}

std::unique_ptr<SyncDaemon> FfiConverterTypeSyncDaemon::read(BufferReader& reader) {
    // Eight bytes whatever the pointer width, so a 4-byte handle on a 32-bit platform is widened
    // on writing and narrowed back here.
    const auto value = reader.readInteger<std::uint64_t>();
    if (value == 0) throw BridgeInternalError::unexpectedNullPointer();
    return lift(reinterpret_cast<CorvaneSyncDaemonHandle>(static_cast<std::uintptr_t>(value)));
}

void FfiConverterTypeSyncDaemon::write(const SyncDaemon& daemon, BufferWriter& writer) {
    // lower makes a new reference, so the buffer carries one of its own, which whoever reads it
    // takes over; the daemon passed in keeps its own.
    writer.appendInteger<std::uint64_t>(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(lower(daemon))));
}

std::unique_ptr<SyncDaemon> FfiConverterTypeSyncDaemon_lift(CorvaneSyncDaemonHandle handle) {
    return FfiConverterTypeSyncDaemon::lift(handle);
}

CorvaneSyncDaemonHandle FfiConverterTypeSyncDaemon_lower(const SyncDaemon& daemon) {
    return FfiConverterTypeSyncDaemon::lower(daemon);
}

}  // namespace corvane
