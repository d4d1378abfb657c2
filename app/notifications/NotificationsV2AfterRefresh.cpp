/*
 * Turns a committed refresh into a launch of the second-generation rules. stateCommitted packs two
 * functions, one that finds the account and one that waits for the commit and reads the state
 * file. The launcher calls them on its worker, so the waiting and the file reading stay off the
 * calling thread. Either may come back empty, and then that run evaluates nothing.
 */
#include "app/notifications/NotificationsV2AfterRefresh.h"

#include "app/relay/RelayAccountIdentity.h"
#include "platform/base/atomic_file.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/rules/NotificationsV2Identity.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/PersistenceCoordinator.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace {
constexpr std::size_t kMaxStateBytes = 64 * 1024 * 1024;
}

NotificationsV2AfterRefresh::NotificationsV2AfterRefresh(Options options) : options_(std::move(options)) {}

std::optional<std::string> NotificationsV2AfterRefresh::storedRelayAccountId() {
    // An exception would otherwise leave the worker's task, so a path check or a read that throws
    // ends as no stored id.
    try {
        const auto file = relay::syncdFolder() / relay::kRelayAccountFileName;
        return relay::readStoredRelayAccountId(CorvaneStorageContext::current().validatedEntryURLForIO(file)).id;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<std::string> NotificationsV2AfterRefresh::carrierBytes(
    const std::filesystem::path& stateURL,
    const std::function<MobileCarrierBackfillResult(const std::string&)>& backfill) {
    std::filesystem::path location;
    try {
        location = CorvaneStorageContext::current().validatedStorageURLForIO(stateURL);
    } catch (const CorvaneStorageContext::ResolutionError&) {
        return std::nullopt;
    }
    // A failed read ends as no carrier, like a refused path; the caller cannot tell the two apart.
    auto bytes = platform::readFile(location, kMaxStateBytes);
    if (!bytes) return std::nullopt;
    const auto filled = backfill ? backfill(bytes.value()) : backfillCarrierMobileSnapshotV3(bytes.value());
    if (filled.is<MobileCarrierBackfillResult::Backfilled>()) return filled.as<MobileCarrierBackfillResult::Backfilled>().rawJson;
    // Already carrying a sidecar, or none to be had: the admission decides.
    return std::move(bytes).value();
}

void NotificationsV2AfterRefresh::stateCommitted(ProviderStore& store, std::uint64_t generation) {
    if (!options_.launcher) return;
    std::function<std::optional<std::string>()> relay = options_.relayAccountId;
    if (!relay) relay = storedRelayAccountId;
    // The relay source and the suite function are captured by value, so the worker does not reach
    // back into options_ for them.
    NotificationsV2Launcher::AccountSource account = [relay = std::move(relay), suite = options_.appGroupDefaults] {
        return NotificationsV2IdentityResolver::accountIdentifier(
            suite ? suite() : NotificationsV2IdentityResolver::defaults(), relay);
    };
    // The worker uses this pointer after stateCommitted has returned, so the store must outlive
    // the run.
    auto* coordinator = &store.persistenceCoordinator();
    NotificationsV2Launcher::CarrierSource carrier = [coordinator, generation, url = options_.stateURL,
                                                      backfill = options_.backfill]() -> std::optional<std::string> {
        // The commit is written on the store's queue; wait for it, and run
        // only on what it committed (a failed write leaves an older file).
        coordinator->drain();
        // With generation 7 asked for, a last commit of 6 gives no carrier, while 7 or 8 lets the
        // file be read.
        if (coordinator->lastCommittedGeneration() < generation) return std::nullopt;
        return carrierBytes(url, backfill);
    };
    // The pairing check and the time are taken now, on the calling thread; the carrier and the
    // account are only worked out when the worker gets to them.
    options_.launcher->launch(std::move(carrier), entryPoint_, std::move(account), options_.needsPairingRepair(),
                              options_.now());
}

}  // namespace corvane
