#pragma once
// Every sync situation the product explains in one sentence, with the
// transport observation that stands behind each and one sample of every
// message. The desktop shows two of them (the upgrade notice of the Today
// banner and the expired sign-in); the rest is shared with the companion.

#include "shared/sync/DiagnosticsChain.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace corvane {

struct SyncStatusMessage {
    enum class Case {
        offline,
        relayRateLimited,
        relayUnavailable,
        syncUnavailable,
        providerAuthenticationExpired,
        ready,
        syncingSoon,
        usingSecureRelay,
        relaySnapshotNotFound,
        relaySnapshotCorrupt,
        desktopUpgradeRequired,
        localNetworkPermissionRequired,
        needsRepair,
        pairingCodeIncomplete,
        pairingRejected,
        pairingResponseIncomplete,
        pairingSnapshotPending,
        pairingCodeExpired,
        pairingRateLimited,
        pairingDesktopNotFound,
        pairingDesktopUnavailable,
        pairingSecurityCheckFailed,
        pairingFailed,
    };

    Case kind = Case::ready;
    // The payload of the first five cases; the others leave them empty.
    bool hasCachedData = false;             // offline, relayUnavailable, syncUnavailable
    std::optional<QDateTime> retryAfter;    // relayRateLimited
    QString providerName;                   // providerAuthenticationExpired

    static SyncStatusMessage offline(bool hasCachedData) { return {Case::offline, hasCachedData, {}, {}}; }
    static SyncStatusMessage relayRateLimited(std::optional<QDateTime> retryAfter) {
        return {Case::relayRateLimited, false, std::move(retryAfter), {}};
    }
    static SyncStatusMessage relayUnavailable(bool hasCachedData) { return {Case::relayUnavailable, hasCachedData, {}, {}}; }
    static SyncStatusMessage syncUnavailable(bool hasCachedData) { return {Case::syncUnavailable, hasCachedData, {}, {}}; }
    static SyncStatusMessage providerAuthenticationExpired(QString name) {
        return {Case::providerAuthenticationExpired, false, {}, std::move(name)};
    }
    static SyncStatusMessage of(Case kind) { return {kind, false, {}, {}}; }

    // The sentence; the relay's retry time in the current locale's short form.
    QString userText() const;
    bool operator==(const SyncStatusMessage&) const = default;
};

struct TransportSeed {
    TransportOutcome outcome;
    TransportChannel channel;
    std::optional<PairingSignal> signal;
    bool operator==(const TransportSeed&) const = default;
};

namespace SyncStatusRecoveryMapping {
// The observation behind a message; its payload does not matter.
TransportSeed seed(const SyncStatusMessage& message);
// One sample of every message (27 in all; the boolean cases once each way).
const std::vector<SyncStatusMessage>& allStatuses();
}  // namespace SyncStatusRecoveryMapping

}  // namespace corvane
