#pragma once
// How pairing with the desktop, or reading usage from it, fails as the
// companion sees it: each failure signal's class and call to action, the
// signals behind transport errors, HTTP statuses and relay reads, and the
// repair state of the saved pairing. Shared with the companion; pure.

#include "shared/sync/SyncDiagnosticsVocabulary.h"

#include <QNetworkReply>

#include <curl/curl.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace corvane {

enum class RelayReadOutcome { success, notFound, unauthorized, notReadable, rateLimited, unavailable, corrupt };
inline constexpr auto kAllRelayReadOutcomes = allCasesOf<RelayReadOutcome, 7>();

// Every case but notNeeded asks for a repair.
constexpr bool requiresRepair(PairingRepairSignal signal) { return signal != PairingRepairSignal::notNeeded; }

struct PairingClassification {
    PairingSignal signal;
    PairingFailureClass failureClass;
    PairingCta cta;
    bool operator==(const PairingClassification&) const = default;
};

// An error that already knows its signal.
class PairingSignalError : public std::runtime_error {
public:
    explicit PairingSignalError(PairingSignal signal) : std::runtime_error("pairing signal"), signal_(signal) {}
    PairingSignal signal() const { return signal_; }

private:
    PairingSignal signal_;
};

// A failed transfer as the two HTTP stacks here report it (libcurl in the
// core and the relay upload, Qt's network access in the shell).
using TransportErrorCode = std::variant<CURLcode, QNetworkReply::NetworkError>;

class TransportError : public std::runtime_error {
public:
    explicit TransportError(TransportErrorCode code) : std::runtime_error("transport error"), code_(code) {}
    const TransportErrorCode& code() const { return code_; }

private:
    TransportErrorCode code_;
};

struct PairingRepairInputs {
    bool hasPairing = false;
    bool anyPairingMissingCredentials = false;
    std::optional<PairingSignal> lastSignal;
    bool operator==(const PairingRepairInputs&) const = default;
};

namespace PairingFailureClassifier {
PairingClassification classify(PairingSignal signal);
}

namespace PairingSignalSource {
// A PairingSignalError gives its signal, a TransportError its code's signal,
// anything else networkDropped.
PairingSignal signal(const std::exception& error);
// Host not found, unreachable and certificate problems of either stack;
// every other code is networkDropped.
PairingSignal signalForTransportError(const TransportErrorCode& code);
PairingSignal signalForPairStatus(int status);
PairingSignal signalForSnapshotStatus(int status);
std::optional<PairingSignal> signalForRelayRead(RelayReadOutcome outcome);
}  // namespace PairingSignalSource

namespace PairingRepairSignalSource {
// The signals that mean the other side refuses the saved identity.
bool isIdentityRejection(PairingSignal signal);
PairingRepairSignal signal(const PairingRepairInputs& inputs);
}  // namespace PairingRepairSignalSource

}  // namespace corvane
