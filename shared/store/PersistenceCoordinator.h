#pragma once
// The one writer of state.json: numbered requests, written one at a time in
// order on a background queue, each successful write announced.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shared/store/PersistedState.h"
#include "shared/store/UsageTruthAdapter.h"

namespace corvane::platform {
class SerialQueue;
}

namespace corvane {

inline constexpr const char* providerStateCommittedNotification = "dev.fennory.corvane.provider-state-committed";

namespace ProviderStorePersistence {

struct LoadResult {
    std::optional<CorvanePersistedState> state;
    // Absent with no state: there is no file.
    std::optional<StateFileError> error;
};

std::filesystem::path storeURL();
// Silent: no document for any failure, a missing file included.
std::optional<CorvanePersistedState> load();
std::optional<CorvanePersistedState> load(const std::filesystem::path& url);
// Tells a missing file from one that exists but cannot be used.
LoadResult loadDetailed(const std::filesystem::path& url);
// Atomic replace (0600 in a 0700 folder); logs "save failed: ..." to the
// system log and returns false on any failure.
bool save(const CorvanePersistedState& state);
bool save(const CorvanePersistedState& state, const std::filesystem::path& url);
// The system-log line every failed save writes.
void logFailure(const std::string& description);

}  // namespace ProviderStorePersistence

class ProviderStorePersistenceCoordinator {
public:
    using Writer = std::function<bool(const CorvanePersistedState&)>;
    static constexpr const char* queueLabel = "dev.fennory.corvane.provider-persistence-coordinator";

    ProviderStorePersistenceCoordinator(std::optional<CorvaneOpaqueJSONValue> initialUsageTruthV2,
                                        UsageTruthSidecarBuilder defaultTruthBuilder, Writer writer);
    // Finishes every queued job first.
    ~ProviderStorePersistenceCoordinator();
    ProviderStorePersistenceCoordinator(const ProviderStorePersistenceCoordinator&) = delete;
    ProviderStorePersistenceCoordinator& operator=(const ProviderStorePersistenceCoordinator&) = delete;

    void seedUsageTruthV2(std::optional<CorvaneOpaqueJSONValue> sidecar);
    // Both return the request's generation at once; the write happens later.
    std::uint64_t enqueuePreservingUsageTruth(CorvanePersistedState state);
    std::uint64_t enqueueRefresh(CorvanePersistedState state, Date snapshotContentAt, Date snapshotTransportAt,
                                 UsageTruthSidecarBuilder truthBuilder = {});

    std::uint64_t lastReservedGeneration() const;
    std::uint64_t lastCommittedGeneration() const;
    std::optional<CorvaneOpaqueJSONValue> currentUsageTruthV2() const;

    // Returns once every job queued before the call has finished.
    void drain();

private:
    struct CoordinationState {
        std::uint64_t nextGeneration = 0;
        std::uint64_t committedGeneration = 0;
        std::optional<CorvaneOpaqueJSONValue> usageTruthV2;
    };

    void commit(std::uint64_t generation, std::optional<CorvaneOpaqueJSONValue> sidecar);
    template <class Job>
    std::uint64_t reserveAndQueue(Job job);

    mutable std::mutex stateLock_;
    CoordinationState coordination_;
    UsageTruthSidecarBuilder defaultTruthBuilder_;
    Writer writer_;
    std::unique_ptr<platform::SerialQueue> queue_;  // last: destroyed (drained) first
};

}  // namespace corvane
