#pragma once
// One refresh of every enabled provider and the fixed finish that follows:
// merge, menu-bar change tracking, spend snapshot, widget reload,
// notification checks, label switch, commit, last-refreshed time. Each
// provider is refreshed by its family (ProviderFamily.h). Log lines carry
// presence flags, never secrets.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/refresh/RefreshAsync.h"
#include "app/refresh/RefreshContext.h"
#include "app/refresh/RefreshServices.h"
#include "shared/bindings/BridgeMirrors.h"
#include "shared/model/Provider.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/store/UsageTruthAdapter.h"

namespace corvane {

class ProviderStore;

namespace refresh {

// The store records with only the refresh-owned fields taken from the
// results, so edits made while the refresh ran survive the merge.
std::vector<Provider> mergeRefreshedFields(const std::vector<Provider>& current, const std::vector<Provider>& results,
                                           const std::vector<Provider>& refreshedFrom);

// Usage truth for the commit (any thread).
UsageTruthV2LegacyAdapter::BuildOutcome makeUsageTruthV2(const std::string& legacyStateJson,
                                                         const std::string& snapshotContentAtIso,
                                                         const std::string& snapshotTransportAtIso);

}  // namespace refresh

class UsageRefresher {
public:
    explicit UsageRefresher(RefreshDependencies dependencies);
    UsageRefresher(const UsageRefresher&) = delete;
    UsageRefresher& operator=(const UsageRefresher&) = delete;

    // ---- the walk and the finish (main thread) ----
    // Every enabled provider, one after another, then the finish. A retry a
    // provider asks for (RefreshContext::requestRetry) comes later, through
    // the gate, as a refresh of that provider alone.
    refresh::Task<Date> refreshAll();
    // refreshAll through the gate.
    refresh::Task<Date> refreshAllSingleFlight();
    // A connection sheet stored credentials: the next walk that starts also
    // looks at the catalogue offers, and one whose credentials it finds is
    // taken up. Every other walk passes over them as over any provider that
    // is switched off.
    void lookAtOffersNext() { offersWanted_ = true; }
    // Asked for and no walk has started since.
    bool offersStillWanted() const { return offersWanted_; }
    // `refreshedFrom` are the records the walk started from (same ids); fields
    // the refresh did not change are then left as the store holds them.
    refresh::Task<void> finishRefresh(std::vector<Provider> results, std::map<std::string, double> previousPercents,
                                      Date observedAt, std::vector<Provider> refreshedFrom = {});

    // After a person's change (a provider switched on or off, a price, the
    // budget, privacy, a window choice), without reading any provider: when
    // the figures differ from the written snapshot, the snapshot is written
    // again (the same readings, so the history records nothing), the widget
    // host is told and the state the phone reads is committed. A window
    // choice changes no figure; `reloadWidgets` then tells the host anyway.
    // True when the snapshot was written.
    refresh::Task<bool> publishChange(bool reloadWidgets);
    // While the finish hands the refresh's results to the store: the store's
    // signals then tell of the refresh, not of a person's change.
    bool isMergingResults() const { return merging_; }

    refresh::Task<ConnectionTestResult> testAPIKeyConnection(std::string providerSlug, std::string apiKey);

    // The end of the process: the provider requests under way (the token
    // renewal's too) end now and later ones at once; any thread.
    void cancelRequests();

    // ---- spend snapshot (main thread) ----
    // The widget's snapshot of the store, written at the refresher's clock.
    // A window with a previous value and a recorded previous reading gets a
    // time-to-limit forecast over the real time between the two. Over the
    // `written` snapshot of the same readings instead (no provider read
    // since), each window keeps the forecast written for its reading.
    SpendSnapshot makeSpendSnapshot(const ProviderStore& store, const std::map<std::string, double>& previousPercents,
                                    const SpendSnapshot* written = nullptr) const;

private:
    // The walk over the enabled providers among `only` (all when empty).
    refresh::Task<Date> walk(std::vector<QUuid> only, bool retry);
    // `after` names the cause in the log line.
    void reloadWidgetsAfterWrite(bool written, const SpendSnapshot& snapshot, const std::string& after);
    UsageTruthSidecarBuilder usageTruthBuilder() const;
    void scheduleRetries(const std::vector<RefreshContext::RetryRequest>& requests);

    RefreshDependencies deps_;
    RefreshContext context_;
    // Retries waiting for their pause, by provider; a later walk that reads
    // the provider again supersedes its retry.
    std::map<QUuid, std::uint64_t> pendingRetries_;
    std::uint64_t retryTokens_ = 0;
    bool offersWanted_ = false;
    bool merging_ = false;
    // Held by the pauses' callbacks, which may outlive the refresher.
    std::shared_ptr<UsageRefresher*> self_ = std::make_shared<UsageRefresher*>(this);
};

}  // namespace corvane
