#pragma once
// The one place where the history stores join the spend-snapshot writer:
// after every successful write, still under the app-group lock, the writer
// hands the snapshot to the day store, the hourly usage store and the
// usage-history repository, in that order. The day store and the repository
// only queue the work there. The composition root calls this once per
// process with all three; a store left out records nothing.

#include <functional>
#include <optional>

namespace corvane {

class HourlyUsageStore;
class UsageHistoryRepository;
class UsageHistoryStore;

struct SnapshotHistoryStores {
    template <class Store>
    using Optional = std::optional<std::reference_wrapper<Store>>;

    Optional<UsageHistoryStore> days;
    Optional<HourlyUsageStore> hourly;
    Optional<UsageHistoryRepository> repository;
};

void installSnapshotHistoryRecorders(SnapshotHistoryStores stores);

}  // namespace corvane
