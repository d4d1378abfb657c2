/*
 * Defines the closed sets of values that the diagnostics code switches on, and an array of all
 * cases for each set. The enumerations hold no text: wording and raw names are supplied by
 * switches elsewhere, which have to grow along with a set. The arrays are compile-time constants
 * made by casting 0 to N-1, so they depend on hand-written counts and on cases numbered without
 * gaps.
 */
#pragma once
// The words of the sync diagnostics, shared with the companion: stages of
// the path from a provider to a paired device, their states and details,
// transport paths and reply classes, pairing failure signals, failure
// classes, calls to action, repair actions, the local stores a repair
// touches and the units of a shown age. Cases keep their declaration order.

#include <array>

namespace corvane {

// Declared in the order in which usage travels, from the provider to the receiving device.
enum class DiagnosticsStage { providerContent, desktopSnapshot, transport, deviceReceived };

enum class DiagnosticsStatus { ok, stale, waiting, blocked, error };

// One set serves the stages together, so the type does not prevent pairing a stage with another
// stage's detail; the code that builds a row has to choose a fitting one.
enum class DiagnosticsDetail {
    noDesktopPaired,
    providerContentFresh,
    providerContentAgeing,
    providerContentUnknown,
    desktopSnapshotFresh,
    desktopSnapshotAgeing,
    desktopSnapshotWaiting,
    desktopWireTooOld,
    transportLanGetOk,
    transportLanStreamOk,
    transportRelayOk,
    transportRelayDisabled,
    transportLocalNetworkDenied,
    transportIdentityRefused,
    transportTemporarilyUnreadable,
    transportFailed,
    transportIdle,
    deviceReceivedRecently,
    deviceReceivedAgeing,
    deviceWaitingForFirstSnapshot,
    pairingCredentialsIncomplete,
    pairingIdentityRejected,
};

// none stands for the absence of a path, and rows test for it to leave the channel out.
enum class TransportChannel { none, lanGet, lanStream, relay };

enum class HttpStatusClass { none, informational, success, redirect, clientError, serverError };

enum class PairingSignal {
    desktopNotFoundOnNetwork,
    desktopUnreachable,
    networkDropped,
    localNetworkPermissionDenied,
    pairingProofRejected,
    pairingPinWrong,
    pairingPinExpired,
    pairingRateLimited,
    sessionTokenRejected,
    certificateIdentityRejected,
    pairCodeNotCorvane,
    pairCodeIncomplete,
    pairingResponseUnreadable,
    snapshotUnreadable,
    relayIdentityRefused,
    relaySnapshotNotFound,
    relayRateLimited,
    relayUnavailable,
    relayTemporarilyUnreadable,
    relaySnapshotCorrupt,
    desktopWireTooOld,
};

enum class PairingRepairSignal { notNeeded, credentialsIncomplete, identityRejected };

enum class PairingFailureClass { network, auth, schema, relay, desktopUpgradeRequired };

enum class PairingCta {
    retryOnSameWifi,
    allowLocalNetworkAccess,
    refreshPairCodeOnDesktop,
    refreshOnDesktop,
    pairAgain,
    waitAndRetry,
    openRelaySettings,
    updateDesktopApp,
};

enum class PairingRepairAction { retryNow, restartDiscovery, reconnectRelay, repairPairing };

// The order reaches the user: plans list preserved stores by walking this set, and the
// confirmation dialog keeps that order.
enum class RecoveryStore {
    pairingCredentials,
    cachedSnapshot,
    widgetPresentationCache,
    discoveryCache,
    usageHistory,
    notificationLedger,
    notificationSettings,
    notificationAuditTrail,
    notificationShadowLog,
};

enum class RecoveryAgeUnit { justNow, minutes, hours, days };

// Every case of an enumeration above, in declaration order.
template <class E, int N>
constexpr std::array<E, N> allCasesOf() {
    // The value initialisation gives each element a value before the loop, as a constexpr function
    // needed before C++20. The cast relies on the cases having no explicit numbers: index 2 of the
    // stages is transport because it is the third one declared.
    std::array<E, N> out{};
    for (int i = 0; i < N; ++i) out[i] = static_cast<E>(i);
    return out;
}
// Each count must equal the number of cases in its enumeration, and the compiler does not check
// it. Too small a count silently leaves the last cases out; too large a count adds values that no
// switch handles.
inline constexpr auto kAllDiagnosticsStages = allCasesOf<DiagnosticsStage, 4>();
inline constexpr auto kAllDiagnosticsStatuses = allCasesOf<DiagnosticsStatus, 5>();
inline constexpr auto kAllDiagnosticsDetails = allCasesOf<DiagnosticsDetail, 22>();
inline constexpr auto kAllTransportChannels = allCasesOf<TransportChannel, 4>();
inline constexpr auto kAllHttpStatusClasses = allCasesOf<HttpStatusClass, 6>();
inline constexpr auto kAllPairingSignals = allCasesOf<PairingSignal, 21>();
inline constexpr auto kAllPairingRepairSignals = allCasesOf<PairingRepairSignal, 3>();
inline constexpr auto kAllPairingFailureClasses = allCasesOf<PairingFailureClass, 5>();
inline constexpr auto kAllPairingCtas = allCasesOf<PairingCta, 8>();
inline constexpr auto kAllPairingRepairActions = allCasesOf<PairingRepairAction, 4>();
// A store missing from this array would also vanish from the preserved list of each plan, and so
// from the confirmation dialog, although nothing deletes it.
inline constexpr auto kAllRecoveryStores = allCasesOf<RecoveryStore, 9>();
inline constexpr auto kAllRecoveryAgeUnits = allCasesOf<RecoveryAgeUnit, 4>();

}  // namespace corvane
