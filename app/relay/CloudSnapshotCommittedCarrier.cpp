/*
 * Turns the committed state file into the state one relay publication sends: prepare() resolves
 * the path, reads and decodes the file, and sends a usage-truth sidecar through the core before
 * putting it back, and a failure at any of these steps returns an empty Preparation.
 */
#include "app/relay/CloudSnapshotCommittedCarrier.h"

#include "app/relay/RelayUpload.h"
#include "platform/base/atomic_file.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane::relay {

namespace {
// A 64 MiB limit handed to the file read.
constexpr std::size_t kMaxStateBytes = 64 * 1024 * 1024;
}

CarrierCoreCalls CarrierCoreCalls::bindings() {
    return CarrierCoreCalls{
        [](const std::string& raw, const std::string& at) { return advanceUsageTruthV2Transport(raw, at); },
        [](const std::string& raw) { return backfillCarrierMobileSnapshotV3(raw); },
    };
}

CloudSnapshotCommittedCarrier::Preparation CloudSnapshotCommittedCarrier::prepare(
    const std::filesystem::path& stateURL, std::chrono::system_clock::time_point transportAt,
    const CarrierCoreCalls& core) {
    std::filesystem::path location;
    try {
        location = CorvaneStorageContext::current().validatedStorageURLForIO(stateURL);
    } catch (const CorvaneStorageContext::ResolutionError&) {
        return {};
    }
    const auto bytes = platform::readFile(location, kMaxStateBytes);
    if (!bytes) return {};
    auto decoded = decodePersistedState(bytes.value());
    if (!decoded) return {};
    CorvanePersistedState state = std::move(*decoded.state);
    // A state without the sidecar still counts as prepared; there is nothing to stamp, so the core
    // isn't called and no content id is set.
    if (!state.usageTruthV2) return Preparation{std::move(state), std::nullopt};

    const auto advanced = core.advanceUsageTruth(state.usageTruthV2->dump(), isoMillisecondsText(transportAt));
    if (!advanced.is<UsageTruthV2TransportResult::Advanced>()) return {};
    const auto& result = advanced.as<UsageTruthV2TransportResult::Advanced>();
    auto sidecar = CorvaneOpaqueJSONValue::parse(result.rawJson);
    if (!sidecar) return {};
    return Preparation{state.replacingUsageTruthV2(std::move(*sidecar.value)), result.contentId};
}

}  // namespace corvane::relay
