#pragma once

// Which wire version a phone gets, and how the committed carrier read from the
// provider state file is checked and prepared for one delivery.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/syncd/syncd_http.h"
#include "core/syncd/syncd_records.h"

namespace corvane_syncd {

inline constexpr std::string_view kWireVersionHeader = "x-corvane-wire-version";
inline constexpr std::string_view kSupportedWireVersionsHeader = "x-corvane-supported-wire-versions";
inline constexpr std::string_view kBackfillProducerVersion = "0.1.0";
inline constexpr std::string_view kRejectedSidecarMessage =
    "corvane-syncd: rejected snapshot sidecar for this delivery; serving the carrier without it";

using DeliveryInstant = std::chrono::system_clock::time_point;

// One version of the state file as the file system describes it: any write,
// in place or by rename, gives another.
struct StateFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const StateFileIdentity&) const = default;
};

// The file's identity once its last change lies far enough in the past that a
// later write cannot carry the same times (file times are coarser than the
// clock); nullopt when it is missing or too fresh.
std::optional<StateFileIdentity> settled_state_file_identity(const std::filesystem::path& path);

// What the daemon borrows from host sync and the mobile snapshot model. Host
// sync and the v3 transport re-stamp live outside this module; until they are
// wired in, default_carrier_services() supplies the stand-ins described below.
struct CarrierServices {
    // Host sync's back-fill of the committed v3 sidecar; returns the carrier,
    // unchanged when it refuses. Stand-in: returns the carrier unchanged.
    std::function<nlohmann::json(nlohmann::json carrier, std::string_view producerVersion)> backfillMobileSnapshotV3;
    // The v3 sidecar's transport re-stamp: new raw JSON, or nullopt when it
    // refuses. Stand-in: the shared clock rules on snapshotContentAt and
    // snapshotTransportAt of an object, without the full v3 contract check.
    std::function<std::optional<std::string>(std::string_view rawJson, DeliveryInstant transportAt,
                                              DeliveryInstant now)>
        advanceMobileSnapshotV3;
    // Whole-file read of the provider state file; nullopt when unreadable.
    std::function<std::optional<std::string>(const std::filesystem::path&)> readStateFile;
    // The settled identity of what readStateFile reads; an unchanged identity
    // lets a prepared delivery be reused without reading the file. Unset:
    // the bytes are read and compared every time.
    std::function<std::optional<StateFileIdentity>(const std::filesystem::path&)> stateFileIdentity;
};

CarrierServices default_carrier_services();

std::optional<std::string> requested_wire_version(const HeaderList& headers);
std::optional<SnapshotWireVersion> negotiate_snapshot_wire_version(const std::optional<std::string>& requested,
                                                                   LegacyWireCompatibility state);
HeaderList wire_response_headers(std::optional<SnapshotWireVersion> version, LegacyWireCompatibility state);
HttpResponse upgrade_required_response(LegacyWireCompatibility state);

std::optional<std::string> carrier_desktop_version(const nlohmann::json& carrier);
bool carrier_permits(const nlohmann::json& carrier, SnapshotWireVersion version);
bool carries_mobile_snapshot_v3(const nlohmann::json& carrier);
nlohmann::json backfill_mobile_snapshot_v3(nlohmann::json carrier, const CarrierServices& services);
nlohmann::json prepare_snapshot_for_delivery(nlohmann::json carrier, DeliveryInstant now,
                                             const std::optional<std::string>& accountId,
                                             SnapshotWireVersion version, const CarrierServices& services);

enum class DeliveryOutcome { Unreadable, Refused, Delivered };

struct Delivery {
    DeliveryOutcome outcome = DeliveryOutcome::Unreadable;
    std::string body;  // the prepared carrier as compact, key-sorted JSON when delivered
};

// Prepared deliveries of the file bytes last read, per wire version and
// account, so a delivery of an unchanged file only writes its transport time.
class DeliveryCache {
public:
    struct Entry;
    static constexpr std::size_t kMaxEntries = 4;

    std::shared_ptr<const Entry> find(std::string_view text, SnapshotWireVersion version,
                                      const std::optional<std::string>& accountId) const;
    std::shared_ptr<const Entry> find(const StateFileIdentity& identity, SnapshotWireVersion version,
                                      const std::optional<std::string>& accountId) const;
    // The entry's text is what the file of this identity holds.
    void remember(const std::shared_ptr<const Entry>& entry, const StateFileIdentity& identity);
    void store(std::shared_ptr<const Entry> entry);
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<const Entry>> entries_;
};

// Steps 5-12 of the delivery sequence: fresh account id, clock and file read.
// Blocking (reads the file); the server runs it off its network threads.
// With the state's delivery cache, an unchanged file is prepared once.
// `seen` is the file's identity looked up for this request a moment before
// (by delivery_is_prepared); given, the file is not looked up again first.
Delivery deliver_snapshot(const AppState& state, SnapshotWireVersion version, const CarrierServices& services,
                          const std::optional<StateFileIdentity>& seen = std::nullopt);
// Whether deliver_snapshot would now answer from a prepared delivery without
// reading the file (so it does not block); no side effects. When it would,
// `seen` receives the identity it looked up.
bool delivery_is_prepared(const AppState& state, SnapshotWireVersion version, const CarrierServices& services,
                          std::optional<StateFileIdentity>* seen = nullptr);

// Copies legacy_wire under its read lock.
LegacyWireCompatibility copy_legacy_wire(const AppState& state);

}  // namespace corvane_syncd
