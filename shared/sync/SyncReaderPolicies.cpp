/*
 * Answers questions about sync from the values passed in: nothing is stored, and the present time
 * arrives as an argument. shouldAttemptLAN is the base rule for the network part, since
 * isLANCapable, the request time-out and the path-change action all call it. The repair texts in
 * Reason are handed out by recordFailure and, for a stale pairing, by the card selector. Several
 * functions are ordered chains of early returns, so moving a line changes which answer wins.
 */
#include "shared/sync/SyncReaderPolicies.h"

#include <QCoreApplication>

#include <algorithm>

namespace corvane {

namespace SyncWireNegotiationPolicy {
// An empty status code gives false, and the left operand keeps it from being dereferenced.
bool isUpgradeRequired(std::optional<int> statusCode) { return statusCode && *statusCode == upgradeRequiredStatusCode; }
}  // namespace SyncWireNegotiationPolicy

namespace CloudSnapshotTransportSelector {
CloudSnapshotTransport select(bool lanReachable, bool relayConfigured, bool hasSharedSecret) {
    // A reachable LAN wins even without a shared secret. The secret is checked before the relay,
    // so a configured relay with no secret gives needsReconnect, not relay.
    if (lanReachable) return CloudSnapshotTransport::lan;
    if (!hasSharedSecret) return CloudSnapshotTransport::needsReconnect;
    if (relayConfigured) return CloudSnapshotTransport::relay;
    return CloudSnapshotTransport::unavailable;
}
}  // namespace CloudSnapshotTransportSelector

bool SyncNetworkSnapshot::isLANCapable() const { return SyncRefreshPolicy::shouldAttemptLAN(*this); }

namespace SyncRefreshPolicy {

bool shouldAttemptLAN(const SyncNetworkSnapshot& p) {
    using S = SyncNetworkSnapshot::Status;
    // An unknown status passes so that a path nobody has described yet is still tried; unsatisfied
    // and requiresConnection stop here.
    if (p.status != S::satisfied && p.status != S::unknown) return false;
    // Either flag vetoes the LAN, even when usesWiFi is set as well.
    if (p.isExpensive || p.usesCellular) return false;
    // A satisfied path must name Wi-Fi or Ethernet. An unknown one need not, so a
    // default-constructed snapshot gives true.
    return p.usesWiFi || p.usesWiredEthernet || p.status == S::unknown;
}

double lanRequestTimeout(const SyncNetworkSnapshot& p) { return shouldAttemptLAN(p) ? lanTimeout : offLANTimeout; }

double retryBackoffDelay(std::int64_t attempt) { return static_cast<double>(std::clamp<std::int64_t>(attempt, 1, 2)); }

bool shouldReportRefreshFailureToCrashReporter(const std::vector<CloudSnapshotTransport>& attempted,
                                               const std::vector<CloudSnapshotTransport>& remaining, bool) {
    // True once something was tried and no transport is left. Two empty lists give false, because
    // nothing was attempted.
    return !attempted.empty() && remaining.empty();
}

SyncPathChangeAction pathChangeAction(const std::optional<SyncNetworkSnapshot>& previous,
                                      const SyncNetworkSnapshot& current) {
    // The first snapshot has nothing to be compared with, so it asks for nothing.
    if (!previous) return {};
    const bool was = shouldAttemptLAN(*previous);
    const bool is = shouldAttemptLAN(current);
    if (was && is) return {};
    if (was && !is) return {true, true, false};
    // Gaining the LAN also cancels requests already in flight, and is the one change that asks for
    // a new probe.
    if (!was && is) return {true, true, true};
    // Reached only when neither path allows the LAN. Going from unsatisfied to satisfied cellular
    // gives a refresh and nothing else.
    if (!previous->isSatisfied() && current.isSatisfied()) return {false, true, false};
    return {};
}

namespace {
bool intervalPassed(const std::optional<QDateTime>& previous, const QDateTime& now, double minimumInterval) {
    if (!previous) return true;
    // Dividing by 1000.0 keeps the fraction: 4999 ms is 4.999 s and does not pass an interval of
    // 5, while 5000 ms does.
    return previous->msecsTo(now) / 1000.0 >= minimumInterval;
}
}  // namespace

bool shouldRefreshAfterLANBrowse(const std::optional<QDateTime>& previous, const QDateTime& now, double minimumInterval) {
    return intervalPassed(previous, now, minimumInterval);
}
bool shouldRecordLANPresence(const std::optional<QDateTime>& previous, const QDateTime& now, double minimumInterval) {
    return intervalPassed(previous, now, minimumInterval);
}

}  // namespace SyncRefreshPolicy

namespace SyncRepairPolicy {

namespace Reason {
namespace {
QString t(const char* english) { return QCoreApplication::translate("SyncRepairPolicy", english); }
}  // namespace
QString certificateMismatch() { return t("Pairing is no longer valid - the desktop was re-keyed."); }
QString invalidSession() { return t("Pairing authorization expired - pair again."); }
QString relayMigrationRequired() {
    return t("Relay authorization is no longer valid - pair again to migrate this device.");
}
QString repeatedFailures() { return t("Desktop connection failed repeatedly - pair again."); }
QString stalePairing() { return t("Pairing has not produced a snapshot - pair again or forget this desktop."); }
}  // namespace Reason

bool needsRepair(const QString& fingerprintHex, const std::optional<QString>& repairReason) {
    // A non-empty reason is enough by itself; without one, a fingerprint that is empty or only
    // white space still means repair.
    if (repairReason && !repairReason->isEmpty()) return true;
    return fingerprintHex.trimmed().isEmpty();
}

Result recordFailure(std::int64_t previousFailureCount, FailureKind kind, bool hostResolvedOnLAN) {
    const std::int64_t count = previousFailureCount + 1;
    switch (kind) {
        case FailureKind::tlsPinningMismatch: return {count, Reason::certificateMismatch()};
        case FailureKind::unauthorized: return {count, Reason::invalidSession()};
        case FailureKind::other:
            // Needs the host to have resolved on the LAN: a previous count of 4 becomes 5 and
            // gives the reason. Unresolved, the count still rises, so the next failure with a
            // resolved host can give it at once.
            if (hostResolvedOnLAN && count >= repeatedFailureThreshold) return {count, Reason::repeatedFailures()};
            return {count, std::nullopt};
    }
    return {count, std::nullopt};
}

}  // namespace SyncRepairPolicy

namespace RelayRefreshPolicy {
Decision decision(const std::vector<PairingState>& pairings) {
    for (const auto& p : pairings)
        if (!p.isTerminalRepair && p.hasUsableCredentials) return Decision::read;
    // The loop found no pairing to read with, so an empty list means unpaired and a filled one
    // means that each pairing needs repair.
    return pairings.empty() ? Decision::skipUnpaired : Decision::skipNeedsRepair;
}
}  // namespace RelayRefreshPolicy

namespace MobileSnapshotCardSelector {
MobileSnapshotCardState select(bool hasPairings, bool hasUsablePairing, bool everPaired,
                               const std::optional<QString>& repairReason, const std::optional<QString>& repairHostname,
                               const std::optional<QDateTime>& latestSnapshotFetchAt,
                               const std::optional<QDateTime>& latestPairingActivityAt, const QDateTime& now,
                               const std::optional<QDateTime>& staleDisconnectedSince, double staleAfter) {
    using K = MobileSnapshotCardState::Kind;
    // Must come before the prompt below: a device that was paired once is told that it lost its
    // pairing, not asked to pair as if new.
    if (everPaired && (!hasPairings || !hasUsablePairing)) return {K::lostPairing, repairHostname, std::nullopt, {}};
    if (!everPaired && !hasPairings) return {K::pairPrompt, std::nullopt, std::nullopt, {}};
    if (repairReason && !repairReason->isEmpty()) return {K::repairCTA, repairHostname, std::nullopt, *repairReason};
    if (staleDisconnectedSince) return {K::staleDisconnected, std::nullopt, staleDisconnectedSince, {}};
    // The activity time counts only when there was no fetch at all, even if it is the later of the
    // two.
    const auto& latest = latestSnapshotFetchAt ? latestSnapshotFetchAt : latestPairingActivityAt;
    if (latest && latest->msecsTo(now) / 1000.0 <= staleAfter) return {K::connecting, std::nullopt, std::nullopt, {}};
    // Also reached when neither time is known, since then nothing shows that a connection is under
    // way.
    return {K::repairCTA, repairHostname, std::nullopt, SyncRepairPolicy::Reason::stalePairing()};
}
}  // namespace MobileSnapshotCardSelector

}  // namespace corvane
