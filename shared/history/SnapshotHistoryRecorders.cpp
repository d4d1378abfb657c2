/*
 * Wraps each store that was passed in as a callback taking a snapshot and a time, then hands the
 * whole set to SpendSnapshot in one call at the end.
 */
#include "shared/history/SnapshotHistoryRecorders.h"

#include "shared/history/HourlyUsageStore.h"
#include "shared/history/UsageHistoryRepository.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/snapshot/SpendSnapshot.h"

namespace corvane {

void installSnapshotHistoryRecorders(SnapshotHistoryStores stores) {
    SpendSnapshot::HistoryRecorders recorders;
    // The callback keeps a pointer to the store itself, not to the `stores` parameter, which ends
    // with this call; the store must outlive the callback.
    if (stores.days)
        recorders.dayStore = [days = &stores.days->get()](const SpendSnapshot& snapshot, Date now) {
            days->record(snapshot, now);
        };
    if (stores.hourly)
        recorders.hourlyStore = [hourly = &stores.hourly->get()](const SpendSnapshot& snapshot, Date now) {
            hourly->record(snapshot, now);
        };
    if (stores.repository)
        recorders.repository = [repository = &stores.repository->get()](const SpendSnapshot& snapshot, Date now) {
            repository->ingestAsync(snapshot, now);
        };
    SpendSnapshot::setHistoryRecorders(std::move(recorders));
}

}  // namespace corvane
