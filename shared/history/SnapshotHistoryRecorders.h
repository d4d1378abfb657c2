#pragma once
// The one place where the history stores join the spend-snapshot writer:
// after every successful write, still under the app-group lock, the writer
// hands the snapshot to the day store, the hourly usage store and the
// usage-history repository, in that order. The composition root calls this
// once per process; stores built later join here.

namespace corvane {

class HourlyUsageStore;

struct SnapshotHistoryStores {
    HourlyUsageStore& hourly;
};

void installSnapshotHistoryRecorders(SnapshotHistoryStores stores);

}  // namespace corvane
