#include "app/refresh/UsageRefresher.h"

#include <algorithm>
#include <utility>

#include "app/refresh/UsageRefreshSingleFlight.h"
#include "platform/base/system_log.h"
#include "shared/model/ProviderFailure.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/snapshot/SnapshotPublicationPolicy.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace refresh {

namespace {
UsageTruthV2LegacyAdapter::BuildOutcome outcomeOf(const UsageTruthV2BuildResult& result) {
    using Outcome = UsageTruthV2LegacyAdapter::BuildOutcome;
    if (auto built = std::get_if<UsageTruthV2BuildResult::Built>(&result.value)) return Outcome::built(built->rawJson);
    if (std::holds_alternative<UsageTruthV2BuildResult::NoProjectableContent>(result.value))
        return Outcome::noProjectableContent();
    return Outcome::invalid();
}
}  // namespace

UsageTruthV2LegacyAdapter::BuildOutcome makeUsageTruthV2(const std::string& legacyStateJson,
                                                         const std::string& snapshotContentAtIso,
                                                         const std::string& snapshotTransportAtIso) {
    return outcomeOf(RefreshCoreCalls::bindings().buildUsageTruth(legacyStateJson, snapshotContentAtIso,
                                                                  snapshotTransportAtIso));
}

std::vector<Provider> mergeRefreshedFields(const std::vector<Provider>& current, const std::vector<Provider>& results,
                                           const std::vector<Provider>& refreshedFrom) {
    std::vector<Provider> merged;
    for (const auto& result : results) {
        auto live = std::find_if(current.begin(), current.end(), [&](const Provider& p) { return p.id() == result.id(); });
        if (live == current.end()) continue;  // removed while the refresh ran
        Provider record = *live;
        record.windowStates = result.windowStates;
        record.extraUsage = result.extraUsage;
        record.quotaWallet = result.quotaWallet;
        record.apiSpendMTD = result.apiSpendMTD;
        record.apiSpendFetchedAt = result.apiSpendFetchedAt;
        record.apiSpendError = result.apiSpendError;
        record.claudeAiUsageError = result.claudeAiUsageError;
        record.chatgptUsageError = result.chatgptUsageError;
        // A connection found for an offer takes it up, unless the person
        // decided about the record while the refresh ran.
        if (record.catalogueOffer && !result.catalogueOffer) record.takeUp();
        // Plan and price only when the refresh itself changed them, so a price
        // the user set meanwhile is not reverted.
        auto before = std::find_if(refreshedFrom.begin(), refreshedFrom.end(),
                                   [&](const Provider& p) { return p.id() == result.id(); });
        const bool planChanged = before == refreshedFrom.end() || before->planTier != result.planTier ||
                                 before->monthlyPriceUSD != result.monthlyPriceUSD ||
                                 before->priceCurrency != result.priceCurrency ||
                                 before->monthlyPriceSource != result.monthlyPriceSource;
        if (planChanged) {
            record.planTier = result.planTier;
            record.monthlyPriceUSD = result.monthlyPriceUSD;
            record.priceCurrency = result.priceCurrency;
            record.monthlyPriceSource = result.monthlyPriceSource;
        }
        merged.push_back(std::move(record));
    }
    return merged;
}

}  // namespace refresh

using refresh::mergeRefreshedFields;

namespace {

// A walk in which the keyring kept some provider from being read and no
// provider was read at all: the figures shown are those of the walk before,
// and so is the time the header gives them.
bool keyringKeptEverything(const std::vector<Provider>& results, Date observedAt) {
    bool keyring = false;
    for (const auto& p : results) {
        if (auto failure = ProviderFailure::of(p); failure && failure->isKeyringProblem()) keyring = true;
        for (Date d : SnapshotFreshness::contentReadDates(p))
            if (d >= observedAt) return false;
    }
    return keyring;
}

// The snapshot as the file gives it back (whole seconds), so that it compares
// with what was read from there; itself when it cannot be coded (its write
// then fails and says so).
SpendSnapshot asFileHolds(const SpendSnapshot& snapshot) {
    try {
        return SpendSnapshot::decode(snapshot.encoded());
    } catch (const std::exception&) {
        return snapshot;
    }
}

}  // namespace

UsageRefresher::UsageRefresher(RefreshDependencies dependencies)
    : deps_(std::move(dependencies)), context_(deps_) {}

refresh::Task<ConnectionTestResult> UsageRefresher::testAPIKeyConnection(std::string providerSlug, std::string apiKey) {
    auto call = deps_.core.testApiKey;
    auto connectionTest = refresh::hop([call, providerSlug, apiKey] { return call(providerSlug, apiKey); });
    co_return co_await connectionTest;
}

void UsageRefresher::cancelRequests() {
    if (deps_.core.cancelRequests) deps_.core.cancelRequests();
    deps_.tokenRenewal.cancel();
}

refresh::Task<void> UsageRefresher::finishRefresh(std::vector<Provider> results, std::map<std::string, double> previousPercents,
                                  Date observedAt, std::vector<Provider> refreshedFrom) {
    auto& store = deps_.store;
    auto& menuBar = deps_.menuBar;
    if (refreshedFrom.empty()) refreshedFrom = results;

    store.setLastWalkAt(observedAt);
    merging_ = true;
    store.applyCompletedRefresh(mergeRefreshedFields(store.providers(), results, refreshedFrom), previousPercents,
                                observedAt);
    merging_ = false;
    menuBar.recordRefresh(store.providers(), observedAt);

    SpendSnapshot snapshot = makeSpendSnapshot(store, previousPercents);
    co_await refresh::yieldMain();

    auto snapshotWrite = refresh::hop(
        [publisher = &deps_.snapshots, snapshot] { return publisher->write(snapshot, SpendSnapshot::Write::reading); });
    reloadWidgetsAfterWrite(co_await snapshotWrite, snapshot, "provider refresh");
    co_await refresh::yieldMain();

    // The rules preferences are read under the app-group lock, which another
    // process may hold for a while: on a worker.
    co_await refresh::hop([checks = &deps_.notifications] {
        checks->readBeforeChecks();
        return true;
    });
    deps_.notifications.evaluateAfterRefresh(store, previousPercents);
    deps_.notifications.checkStaleData(SnapshotFreshness::latestEnabledContentReadAt(store.providers()), false,
                                       observedAt,
                                       std::max(store.refreshIntervalMin() * 60, 60.0));
    co_await refresh::yieldMain();

    menuBar.applyConditionalSwitch(store.providers());
    const auto generation = store.commit(observedAt, usageTruthBuilder());
    if (deps_.afterCommit) deps_.afterCommit->stateCommitted(store, generation);
    if (!keyringKeptEverything(results, observedAt)) {
        store.setLastRefreshedAt(observedAt);
    } else if (const auto shown = SnapshotFreshness::latestEnabledContentReadAt(store.providers());
               shown && (!store.lastRefreshedAt() || *shown >= *store.lastRefreshedAt())) {
        // The time of the figures still shown (a start gives none yet); set
        // again when it is the same, so the end of the walk is announced
        // like any other.
        store.setLastRefreshedAt(shown);
    }
}

void UsageRefresher::reloadWidgetsAfterWrite(bool written, const SpendSnapshot& snapshot, const std::string& after) {
    if (written) {
        deps_.snapshots.reloadWidgetTimelines();
        platform::SystemLog::write(platform::LogLevel::Info, "corvane.widget", "mac-refresh",
                                   "reloaded widget timelines after " + after +
                                       ": providers=" + std::to_string(snapshot.providers().size()));
    } else {
        platform::SystemLog::write(platform::LogLevel::Error, "corvane.widget", "mac-refresh",
                                   "skipped widget timeline reload after " + after +
                                       " because snapshot write failed");
    }
}

UsageTruthSidecarBuilder UsageRefresher::usageTruthBuilder() const {
    return [build = deps_.core.buildUsageTruth](const std::string& json, const std::string& content,
                                                const std::string& transport) {
        if (!build) return UsageTruthV2LegacyAdapter::BuildOutcome::invalid();
        return refresh::outcomeOf(build(json, content, transport));
    };
}

refresh::Task<bool> UsageRefresher::publishChange(bool reloadWidgets) {
    auto& store = deps_.store;
    auto read = refresh::hop([publisher = &deps_.snapshots] { return publisher->read(); });
    const SpendSnapshot written = co_await read;
    SpendSnapshot snapshot = makeSpendSnapshot(store, written.menuBarPreviousPercents(), &written);
    using SnapshotPublicationPolicy::decision;
    if (!SnapshotPublicationPolicy::shouldPublishContent(decision(written, asFileHolds(snapshot)))) {
        if (reloadWidgets) deps_.snapshots.reloadWidgetTimelines();
        co_return false;
    }
    auto snapshotWrite = refresh::hop([publisher = &deps_.snapshots, snapshot] {
        return publisher->write(snapshot, SpendSnapshot::Write::figuresOnly);
    });
    reloadWidgetsAfterWrite(co_await snapshotWrite, snapshot, "a change in the program");
    // The state the phone reads is committed with its usage truth built
    // anew: the one kept from the last refresh still holds the old figures.
    store.commit(deps_.clock(), usageTruthBuilder());
    co_return true;
}

refresh::Task<Date> UsageRefresher::refreshAll() { return walk({}, false); }

refresh::Task<Date> UsageRefresher::walk(std::vector<QUuid> only, bool retry) {
    const Date now = deps_.clock();
    auto& store = deps_.store;
    const std::vector<Provider> providers = store.providers();
    std::vector<Provider> results;
    std::vector<Provider> inputs;
    const bool offers = !retry && std::exchange(offersWanted_, false);
    context_.beginWalk(retry);
    for (const auto& provider : providers) {
        if (!provider.enabled && !(offers && provider.awaitsConnection())) continue;
        if (!only.empty() && std::find(only.begin(), only.end(), provider.id()) == only.end()) continue;
        inputs.push_back(provider);
        // This reading answers for a retry still waiting.
        pendingRetries_.erase(provider.id());
        // One provider at a time; a provider without a family stays as it is.
        if (ProviderFamily* family = deps_.families.familyFor(provider.kind, provider.slug)) {
            auto providerRefresh = family->refresh(provider, now, context_);
            results.push_back(co_await providerRefresh);
        } else {
            results.push_back(provider);
        }
    }
    const auto retries = context_.endWalk();
    auto previousPercents = deps_.menuBar.previousPercents();
    {
        ProviderStore::SuppressionScope suppressed(store);
        auto finish = finishRefresh(std::move(results), std::move(previousPercents), now, std::move(inputs));
        co_await finish;
    }
    scheduleRetries(retries);
    co_return now;
}

void UsageRefresher::scheduleRetries(const std::vector<RefreshContext::RetryRequest>& requests) {
    for (const auto& request : requests) {
        const std::uint64_t token = ++retryTokens_;
        pendingRetries_[request.providerId] = token;
        std::weak_ptr<UsageRefresher*> self = self_;
        deps_.pauses.start(request.after, [self, id = request.providerId, token] {
            const auto alive = self.lock();
            if (!alive) return;
            UsageRefresher* refresher = *alive;
            const auto pending = refresher->pendingRetries_.find(id);
            if (pending == refresher->pendingRetries_.end() || pending->second != token) return;
            refresher->pendingRetries_.erase(pending);
            // Joins a refresh under way instead, which reads the provider anyway.
            UsageRefreshSingleFlight::shared().run([refresher, id] { return refresher->walk({id}, true); }, nullptr);
        });
    }
}

refresh::Task<Date> UsageRefresher::refreshAllSingleFlight() {
    auto gatedRefresh = UsageRefreshSingleFlight::shared().run([this] { return refreshAll(); });
    co_return co_await gatedRefresh;
}

}  // namespace corvane
