/*
 * Declares free functions in one namespace per topic, beside the plain value types they take and
 * return. The functions remember nothing between calls, so a caller has to hand earlier results
 * back: the count in a Result becomes the next previousFailureCount, and the last network snapshot
 * becomes `previous`. Time-outs, delays and intervals are plain numbers in seconds, whereas
 * moments are QDateTime values. Several result types are filled by position in the .cpp file,
 * which makes their field order part of the contract.
 */
#pragma once
// The decision rules of the reading side of sync (the companion): wire
// negotiation, which transport to try, time-outs and back-off, what a
// network path change asks for, when a pairing needs repair, whether to read
// the relay, and which state the snapshot card shows. Shared; pure.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

namespace SyncWireNegotiationPolicy {
inline constexpr const char* requestHeader = "X-Corvane-Wire-Version";
inline constexpr int supportedVersion = 3;
// The text form of supportedVersion; the two have to change together, or the header would announce
// another version than the number says.
inline constexpr const char* requestHeaderValue = "3";
// HTTP 426, Upgrade Required.
inline constexpr int upgradeRequiredStatusCode = 426;
bool isUpgradeRequired(std::optional<int> statusCode);
}  // namespace SyncWireNegotiationPolicy

// The last two values name no transport. select gives needsReconnect when the shared secret is
// missing, and unavailable when the secret is there but neither LAN nor relay is.
enum class CloudSnapshotTransport { lan, relay, needsReconnect, unavailable };

namespace CloudSnapshotTransportSelector {
CloudSnapshotTransport select(bool lanReachable, bool relayConfigured, bool hasSharedSecret);
}

struct SyncNetworkSnapshot {
    enum class Status { satisfied, unsatisfied, requiresConnection, unknown };
    // Together with the false flags below, this default makes a fresh snapshot count as both
    // satisfied and LAN-capable.
    Status status = Status::unknown;
    bool isExpensive = false;
    bool isConstrained = false;  // recorded; no rule reads it
    bool usesWiFi = false;
    bool usesWiredEthernet = false;
    bool usesCellular = false;

    static SyncNetworkSnapshot unknown() { return {}; }
    // Unknown counts as satisfied, so a step from unknown to satisfied is not taken for a regained
    // connection.
    bool isSatisfied() const { return status == Status::satisfied || status == Status::unknown; }
    bool isLANCapable() const;
    // Compares isConstrained too, so two snapshots can differ although each rule treats them
    // alike.
    bool operator==(const SyncNetworkSnapshot&) const = default;
};

// pathChangeAction fills this with positional braces such as {false, true, false}. Reordering the
// fields would still compile and silently swap their meaning. The default asks for nothing.
struct SyncPathChangeAction {
    bool cancelInFlightLAN = false;
    bool refreshImmediately = false;
    bool reprobeLAN = false;
    bool operator==(const SyncPathChangeAction&) const = default;
};

namespace SyncRefreshPolicy {
// lanRequestTimeout gives this shorter limit when the path does not look like a LAN, so a request
// made anyway gives up after 1.5 s instead of 8.
inline constexpr double offLANTimeout = 1.5;
inline constexpr double lanTimeout = 8;
inline constexpr double relayTimeout = 8;
inline constexpr int maxLanAttempts = 2;
inline constexpr double lanPresencePublishInterval = 60;
inline constexpr double browseRefreshInterval = 5;

bool shouldAttemptLAN(const SyncNetworkSnapshot& path);
double lanRequestTimeout(const SyncNetworkSnapshot& path);
// Seconds: the attempt number clamped to 1..2.
double retryBackoffDelay(std::int64_t attempt);
bool shouldReportRefreshFailureToCrashReporter(const std::vector<CloudSnapshotTransport>& attempted,
                                               const std::vector<CloudSnapshotTransport>& remaining,
                                               bool lastErrorWasTimeout);
SyncPathChangeAction pathChangeAction(const std::optional<SyncNetworkSnapshot>& previous,
                                      const SyncNetworkSnapshot& current);
bool shouldRefreshAfterLANBrowse(const std::optional<QDateTime>& previous, const QDateTime& now,
                                 double minimumInterval);
bool shouldRecordLANPresence(const std::optional<QDateTime>& previous, const QDateTime& now, double minimumInterval);
}  // namespace SyncRefreshPolicy

namespace SyncRepairPolicy {
// Reached with >=, so the fifth failure in a row is the first that can give the reason.
inline constexpr std::int64_t repeatedFailureThreshold = 5;
enum class FailureKind { tlsPinningMismatch, unauthorized, other };

namespace Reason {
QString certificateMismatch();
QString invalidSession();
QString relayMigrationRequired();
QString repeatedFailures();
QString stalePairing();
}  // namespace Reason

struct Result {
    // recordFailure only ever adds one; going back to zero after a success is left to the caller.
    std::int64_t consecutiveFailureCount;
    // Empty when this failure alone does not call for repair.
    std::optional<QString> repairReason;
    bool operator==(const Result&) const = default;
};

bool needsRepair(const QString& fingerprintHex, const std::optional<QString>& repairReason);
Result recordFailure(std::int64_t previousFailureCount, FailureKind kind, bool hostResolvedOnLAN);
}  // namespace SyncRepairPolicy

namespace RelayRefreshPolicy {
struct PairingState {
    // Rules the pairing out for the relay even when hasUsableCredentials is true.
    bool isTerminalRepair = false;
    bool hasUsableCredentials = false;
};
enum class Decision { read, skipNeedsRepair, skipUnpaired };
Decision decision(const std::vector<PairingState>& pairings);
}  // namespace RelayRefreshPolicy

struct MobileSnapshotCardState {
    enum class Kind { lostPairing, staleDisconnected, repairCTA, pairPrompt, connecting };
    Kind kind = Kind::connecting;
    std::optional<QString> hostname;    // lostPairing, repairCTA
    std::optional<QDateTime> since;     // staleDisconnected
    QString reason;                     // repairCTA
    bool operator==(const MobileSnapshotCardState&) const = default;
};

namespace MobileSnapshotCardSelector {
// staleAfter is in seconds and inclusive: an age exactly equal to it still gives connecting.
MobileSnapshotCardState select(bool hasPairings, bool hasUsablePairing, bool everPaired,
                               const std::optional<QString>& repairReason, const std::optional<QString>& repairHostname,
                               const std::optional<QDateTime>& latestSnapshotFetchAt,
                               const std::optional<QDateTime>& latestPairingActivityAt, const QDateTime& now,
                               const std::optional<QDateTime>& staleDisconnectedSince, double staleAfter);
}

}  // namespace corvane
