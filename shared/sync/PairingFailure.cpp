/*
 * Reduces the different ways a transfer can fail to one PairingSignal, then derives from it what
 * to tell the user and whether the saved pairing needs repair. Exceptions, libcurl and Qt codes,
 * HTTP statuses and relay outcomes each have their own mapping into signals. classify() turns a
 * signal into a failure class and call to action, and the repair functions test it for a refused
 * identity. All of these are stateless functions, and codes without a specific meaning fall back
 * to a general signal.
 */
#include "shared/sync/PairingFailure.h"

namespace corvane {

namespace PairingFailureClassifier {

// Class and call to action are chosen separately, so neither can be derived from the other:
// relayIdentityRefused is a relay failure yet asks to pair again, just like the auth signal
// sessionTokenRejected.
PairingClassification classify(PairingSignal s) {
    using S = PairingSignal;
    using F = PairingFailureClass;
    using C = PairingCta;
    auto c = [s](F f, C cta) { return PairingClassification{s, f, cta}; };
    switch (s) {
        case S::desktopNotFoundOnNetwork:
        case S::desktopUnreachable:
        case S::networkDropped: return c(F::network, C::retryOnSameWifi);
        case S::localNetworkPermissionDenied: return c(F::network, C::allowLocalNetworkAccess);
        case S::pairingProofRejected:
        case S::pairingPinWrong:
        case S::pairingPinExpired: return c(F::auth, C::refreshPairCodeOnDesktop);
        case S::pairingRateLimited: return c(F::auth, C::waitAndRetry);
        case S::sessionTokenRejected:
        case S::certificateIdentityRejected: return c(F::auth, C::pairAgain);
        case S::pairCodeNotCorvane:
        case S::pairCodeIncomplete: return c(F::schema, C::refreshPairCodeOnDesktop);
        case S::pairingResponseUnreadable:
        case S::snapshotUnreadable: return c(F::schema, C::updateDesktopApp);
        case S::relayIdentityRefused: return c(F::relay, C::pairAgain);
        case S::relaySnapshotNotFound: return c(F::relay, C::refreshOnDesktop);
        case S::relayRateLimited: return c(F::relay, C::waitAndRetry);
        case S::relayUnavailable: return c(F::relay, C::openRelaySettings);
        case S::relayTemporarilyUnreadable: return c(F::relay, C::waitAndRetry);
        case S::relaySnapshotCorrupt: return c(F::relay, C::pairAgain);
        case S::desktopWireTooOld: return c(F::desktopUpgradeRequired, C::updateDesktopApp);
    }
    // Only a value outside the enum gets here. Leaving out a default lets compilers warn when a
    // new signal has no case.
    return c(F::network, C::retryOnSameWifi);
}

}  // namespace PairingFailureClassifier

namespace PairingSignalSource {

namespace {
using S = PairingSignal;

// Expects a failure code: CURLE_OK has no case and would come out as networkDropped.
S forCurl(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return S::desktopNotFoundOnNetwork;
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_COULDNT_CONNECT:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR: return S::desktopUnreachable;
        // All TLS failures count as a rejected identity, and isIdentityRejection() accepts that
        // signal. Adding a code to this group can therefore make the app ask for a new pairing
        // instead of a retry.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS: return S::certificateIdentityRejected;
        default: return S::networkDropped;
    }
}

// Yields the same four signals as forCurl(), so callers need not know which stack failed. Keep the
// two tables in step. NoError also ends in the default.
S forQt(QNetworkReply::NetworkError code) {
    switch (code) {
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ProxyNotFoundError: return S::desktopNotFoundOnNetwork;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError: return S::desktopUnreachable;
        case QNetworkReply::SslHandshakeFailedError: return S::certificateIdentityRejected;
        default: return S::networkDropped;
    }
}
}  // namespace

// Relies on the dynamic type, so pass the exception as caught by reference. A copy made as plain
// std::exception loses its type and gives networkDropped.
PairingSignal signal(const std::exception& error) {
    if (auto* e = dynamic_cast<const PairingSignalError*>(&error)) return e->signal();
    if (auto* e = dynamic_cast<const TransportError*>(&error)) return signalForTransportError(e->code());
    return S::networkDropped;
}

PairingSignal signalForTransportError(const TransportErrorCode& code) {
    if (auto* curl = std::get_if<CURLcode>(&code)) return forCurl(*curl);
    // Not being a CURLcode means it is a Qt code, as the variant has two alternatives. With a
    // third one, std::get would throw here.
    return forQt(std::get<QNetworkReply::NetworkError>(code));
}

// Statuses without a rule, such as 404 or even 200, mean the reply could not be used as a pairing
// answer, hence pairingResponseUnreadable.
PairingSignal signalForPairStatus(int status) {
    if (status == 401 || status == 403) return S::pairingProofRejected;
    if (status == 410) return S::pairingPinExpired;
    if (status == 429) return S::pairingRateLimited;
    if (status >= 500 && status <= 599) return S::desktopUnreachable;
    return S::pairingResponseUnreadable;
}

// The same status can mean something else here than while pairing: 401 concerns the session token
// rather than the pairing proof, and 426 says the desktop is too old. Anything unlisted, 404 and
// 429 included, becomes networkDropped, which leads to a retry.
PairingSignal signalForSnapshotStatus(int status) {
    if (status == 401 || status == 403) return S::sessionTokenRejected;
    if (status == 426) return S::desktopWireTooOld;
    if (status >= 500 && status <= 599) return S::desktopUnreachable;
    return S::networkDropped;
}

// An empty result means there is no failure to report, so callers must test it before classifying.
std::optional<PairingSignal> signalForRelayRead(RelayReadOutcome outcome) {
    switch (outcome) {
        case RelayReadOutcome::success: return std::nullopt;
        case RelayReadOutcome::notFound: return S::relaySnapshotNotFound;
        case RelayReadOutcome::unauthorized: return S::relayIdentityRefused;
        case RelayReadOutcome::notReadable: return S::relayTemporarilyUnreadable;
        case RelayReadOutcome::rateLimited: return S::relayRateLimited;
        case RelayReadOutcome::unavailable: return S::relayUnavailable;
        case RelayReadOutcome::corrupt: return S::relaySnapshotCorrupt;
    }
    return std::nullopt;
}

}  // namespace PairingSignalSource

namespace PairingRepairSignalSource {

// Not the same set as the signals whose call to action is pairAgain: pairingProofRejected is
// included although it asks for a fresh pair code, and relaySnapshotCorrupt is left out although
// it asks to pair again.
bool isIdentityRejection(PairingSignal s) {
    return s == PairingSignal::pairingProofRejected || s == PairingSignal::sessionTokenRejected ||
           s == PairingSignal::certificateIdentityRejected || s == PairingSignal::relayIdentityRefused;
}

// The order matters. Without a pairing there is nothing to repair, whatever signal remains, and
// missing credentials outrank a rejection because they hold regardless of what the last attempt
// returned.
PairingRepairSignal signal(const PairingRepairInputs& in) {
    if (!in.hasPairing) return PairingRepairSignal::notNeeded;
    if (in.anyPairingMissingCredentials) return PairingRepairSignal::credentialsIncomplete;
    if (in.lastSignal && isIdentityRejection(*in.lastSignal)) return PairingRepairSignal::identityRejected;
    return PairingRepairSignal::notNeeded;
}

}  // namespace PairingRepairSignalSource

}  // namespace corvane
