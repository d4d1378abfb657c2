/*
 * Loads and saves the provider state file and runs the coordinator's saves in the background. The
 * free functions check the location, then either read and decode or encode and replace the file.
 * The coordinator numbers each request, queues it, and on the queue combines the caller's state
 * with a usage-truth sidecar before calling the writer. After a successful write it records the
 * generation and the sidecar and posts the notification. stateLock_ guards that shared record; it
 * is held while a job is queued, but not while a document is built or written.
 */
#include "shared/store/PersistenceCoordinator.h"

#include <sys/stat.h>

#include <cstring>
#include <exception>
#include <system_error>

#include "platform/base/atomic_file.h"
#include "platform/base/kept_aside.h"
#include "platform/base/notification_center.h"
#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"
#include "shared/shell/AppLog.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

namespace fs = std::filesystem;

namespace ProviderStorePersistence {

void logFailure(const std::string& description) {
    AppLog::systemOnly(platform::LogLevel::Error, "dev.fennory.corvane.mac", "provider-persistence",
                       "save failed: " + description);
}

namespace {

// A state file is a few hundred kilobytes at most; refuse absurd ones.
constexpr std::size_t maximumStateFileBytes = 64u << 20;

void logSaveFailure(const std::string& description) { logFailure(description); }

// The state holds usage and spend figures: keep its folder private.
std::optional<std::string> ensurePrivateFolder(const fs::path& folder) {
    // An engaged result means failure even if the text is empty, so callers must test the optional
    // and not its content.
    std::string failure;
    if (!platform::ensurePrivateFolder(folder, &failure)) return failure;
    return std::nullopt;
}

}  // namespace

fs::path storeURL() { return CorvaneStorageContext::current().providerStateURL(); }

// The location is checked before the disk is touched, and the path read is the one the check
// returned, not url.
LoadResult loadDetailed(const fs::path& url) {
    fs::path resolved;
    try {
        resolved = CorvaneStorageContext::current().validatedStorageURLForIO(url);
    } catch (const CorvaneStorageContext::ResolutionError& e) {
        return {std::nullopt, StateFileError{StateFileError::Kind::refusedLocation, e.description()}};
    }
    // The cap is 64 shifted left by 20 bits, 67,108,864 bytes.
    auto bytes = platform::readFile(resolved, maximumStateFileBytes);
    if (!bytes) {
        // A missing file is an ordinary first start, so it carries no error and
        // ProviderStore::startUp() keeps nothing aside for it.
        if (bytes.error().code == platform::FileErrorCode::NotFound) return {std::nullopt, std::nullopt};
        return {std::nullopt, StateFileError{StateFileError::Kind::io, bytes.error().message}};
    }
    auto decoded = decodePersistedState(bytes.value());
    return {std::move(decoded.state), std::move(decoded.error)};
}

std::optional<CorvanePersistedState> load(const fs::path& url) { return loadDetailed(url).state; }
std::optional<CorvanePersistedState> load() { return load(storeURL()); }

// Encoding comes before the folder and the file are touched, so a state that cannot be encoded
// leaves the existing file as it was.
bool save(const CorvanePersistedState& state, const fs::path& url) {
    fs::path resolved;
    try {
        resolved = CorvaneStorageContext::current().validatedStorageURLForIO(url);
    } catch (const CorvaneStorageContext::ResolutionError& e) {
        logSaveFailure(e.description());
        return false;
    }
    auto encoded = encodePersistedState(state);
    if (!encoded) {
        logSaveFailure(encoded.error->message);
        return false;
    }
    if (auto problem = ensurePrivateFolder(resolved.parent_path())) {
        logSaveFailure(*problem);
        return false;
    }
    auto written = platform::writeFileAtomically(resolved, *encoded.bytes, 0600);
    if (!written) {
        logSaveFailure(written.error().message);
        return false;
    }
    return true;
}

// Looking up the default location can throw; catching that here turns it into false, like the
// other failed saves.
bool save(const CorvanePersistedState& state) {
    fs::path url;
    try {
        url = storeURL();
    } catch (const std::exception& e) {
        logSaveFailure(e.what());
        return false;
    }
    return save(state, url);
}

}  // namespace ProviderStorePersistence

ProviderStorePersistenceCoordinator::ProviderStorePersistenceCoordinator(
    std::optional<CorvaneOpaqueJSONValue> initialUsageTruthV2, UsageTruthSidecarBuilder defaultTruthBuilder,
    Writer writer)
    : defaultTruthBuilder_(std::move(defaultTruthBuilder)),
      writer_(std::move(writer)),
      queue_(std::make_unique<platform::SerialQueue>(queueLabel)) {
    coordination_.usageTruthV2 = std::move(initialUsageTruthV2);
}

// Jobs hold a raw this, so the queue has to finish while the lock, the writer and the coordination
// state still exist.
ProviderStorePersistenceCoordinator::~ProviderStorePersistenceCoordinator() { queue_.reset(); }

// Also reaches preserving saves that are queued but have not started, as they read the sidecar
// when they run. No generation is used up and nothing is written.
void ProviderStorePersistenceCoordinator::seedUsageTruthV2(std::optional<CorvaneOpaqueJSONValue> sidecar) {
    std::lock_guard lock(stateLock_);
    coordination_.usageTruthV2 = std::move(sidecar);
}

template <class Job>
std::uint64_t ProviderStorePersistenceCoordinator::reserveAndQueue(Job job) {
    // Reserving and queueing under one lock keeps generation order equal to
    // queue order even when several threads make requests.
    std::lock_guard lock(stateLock_);
    // Counting starts at 0, so the first request gets 1 and a committed generation of 0 means
    // nothing has been written yet.
    const std::uint64_t generation = ++coordination_.nextGeneration;
    // The job has to run on the queue and not inside post(): it takes stateLock_, which is held
    // here and is not recursive.
    queue_->post([generation, job = std::move(job)]() mutable {
        // An exception is stopped here, so it ends this request alone. Its number stays used: if
        // the second of three requests fails, the committed generation goes from 1 to 3.
        try {
            job(generation);
        } catch (const std::exception& e) {
            // Counts as a failed write: nothing committed, nothing announced.
            ProviderStorePersistence::logFailure(e.what());
        } catch (...) {
            ProviderStorePersistence::logFailure("unknown error");
        }
    });
    return generation;
}

std::uint64_t ProviderStorePersistenceCoordinator::enqueuePreservingUsageTruth(CorvanePersistedState state) {
    return reserveAndQueue([this, state = std::move(state)](std::uint64_t generation) {
        std::optional<CorvaneOpaqueJSONValue> sidecar;
        {
            // Read when the job runs, so a save queued behind a refresh
            // carries the sidecar that refresh wrote.
            std::lock_guard lock(stateLock_);
            sidecar = coordination_.usageTruthV2;
        }
        // The lock is released by now, so a slow write does not block callers that queue more work
        // or ask for generations.
        CorvanePersistedState document = state.replacingUsageTruthV2(std::move(sidecar));
        // An empty writer, or one that returns false, leaves the remembered sidecar and the
        // committed generation alone. The sidecar is moved out only after the writer has seen the
        // whole document.
        if (writer_ && writer_(document)) commit(generation, std::move(document.usageTruthV2));
    });
}

std::uint64_t ProviderStorePersistenceCoordinator::enqueueRefresh(CorvanePersistedState state, Date snapshotContentAt,
                                                                  Date snapshotTransportAt,
                                                                  UsageTruthSidecarBuilder truthBuilder) {
    return reserveAndQueue([this, state = std::move(state), snapshotContentAt, snapshotTransportAt,
                            truthBuilder = std::move(truthBuilder)](std::uint64_t generation) {
        // An empty std::function tests false, so a refresh without its own builder uses the
        // default one. The sidecar made here is what later preserving saves carry, once it is
        // committed.
        const UsageTruthSidecarBuilder& builder = truthBuilder ? truthBuilder : defaultTruthBuilder_;
        CorvanePersistedState document = UsageTruthV2LegacyAdapter::rebuildingUsageTruthV2(
            state, snapshotContentAt, snapshotTransportAt, builder);
        if (writer_ && writer_(document)) commit(generation, std::move(document.usageTruthV2));
    });
}

void ProviderStorePersistenceCoordinator::commit(std::uint64_t generation,
                                                 std::optional<CorvaneOpaqueJSONValue> sidecar) {
    {
        std::lock_guard lock(stateLock_);
        // Jobs run one at a time in generation order, so this value only grows.
        coordination_.committedGeneration = generation;
        coordination_.usageTruthV2 = std::move(sidecar);
    }
    // Posted after the lock is released, so an observer called directly can use the getters
    // without deadlock and already sees the new values.
    platform::NotificationCenter::defaultCenter().post(providerStateCommittedNotification);
}

std::uint64_t ProviderStorePersistenceCoordinator::lastReservedGeneration() const {
    std::lock_guard lock(stateLock_);
    return coordination_.nextGeneration;
}

// Lags behind lastReservedGeneration() while writes are pending, and stays behind if the newest
// one failed.
std::uint64_t ProviderStorePersistenceCoordinator::lastCommittedGeneration() const {
    std::lock_guard lock(stateLock_);
    return coordination_.committedGeneration;
}

std::optional<CorvaneOpaqueJSONValue> ProviderStorePersistenceCoordinator::currentUsageTruthV2() const {
    std::lock_guard lock(stateLock_);
    return coordination_.usageTruthV2;
}

// stateLock_ must not be held here, because the jobs being waited for need it.
void ProviderStorePersistenceCoordinator::drain() { queue_->drain(); }

}  // namespace corvane
