#include "shared/history/SnapshotHistoryRecorders.h"

#include "shared/history/HourlyUsageStore.h"
#include "shared/snapshot/SpendSnapshot.h"

namespace corvane {

void installSnapshotHistoryRecorders(SnapshotHistoryStores stores) {
    SpendSnapshot::HistoryRecorders recorders;
    // The day store and the usage-history repository are not built yet.
    recorders.hourlyStore = [hourly = &stores.hourly](const SpendSnapshot& snapshot, Date now) {
        hourly->record(snapshot, now);
    };
    SpendSnapshot::setHistoryRecorders(std::move(recorders));
}

}  // namespace corvane
