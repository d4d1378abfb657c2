#pragma once
// How far the latest usage has travelled from the providers to a paired
// companion, stage by stage: the inputs the companion collects, the chain of
// four rows the builder makes of them with the first failing stage, the
// failure they imply and the saved pairing's repair state; short age texts;
// and plain-text lines screened for identifiers before they are shown.
// Shared with the companion; pure.

#include "shared/sync/PairingFailure.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

enum class TransportOutcome { unknown, ok, refused, retryable, failed, disabled };
inline constexpr auto kAllTransportOutcomes = allCasesOf<TransportOutcome, 6>();

enum class RecoveryRedactionViolation { longHexRun, urlScheme, bearerToken, apiKeyPrefix, mdnsHostname, filePath };

// The class of an HTTP status; anything outside 100-599 is none.
HttpStatusClass httpStatusClassOf(int status);

struct TransportObservation {
    TransportChannel channel = TransportChannel::none;
    TransportOutcome outcome = TransportOutcome::unknown;
    HttpStatusClass statusClass = HttpStatusClass::none;
    std::optional<PairingSignal> lastSignal;
    std::optional<QDateTime> lastAttemptAt;
    std::optional<QDateTime> lastSuccessAt;

    // This observation after one more attempt: the success time moves only
    // on an ok outcome; the signal is kept as given, also on ok.
    TransportObservation observing(TransportChannel channel, TransportOutcome outcome, HttpStatusClass statusClass,
                                   std::optional<PairingSignal> signal, const QDateTime& at) const;
    bool operator==(const TransportObservation&) const = default;
};

struct DiagnosticsInputs {
    static constexpr double defaultStaleAfter = 1800;

    bool hasPairing;
    std::optional<double> providerContentAge;
    std::optional<double> desktopSnapshotAge;
    TransportObservation transport;
    std::optional<double> deviceReceivedAge;
    bool desktopUpgradeRequired;
    PairingRepairSignal repairSignal;
    bool relayEnabled;  // the builder's rules do not read it
    bool localNetworkDenied;
    double staleAfter;
    bool operator==(const DiagnosticsInputs&) const = default;
};

struct DiagnosticsStageRow {
    DiagnosticsStage stage;
    DiagnosticsStatus status;
    std::optional<double> age;
    DiagnosticsDetail detail;
    HttpStatusClass statusClass = HttpStatusClass::none;
    TransportChannel channel = TransportChannel::none;
    bool operator==(const DiagnosticsStageRow&) const = default;
};

struct DiagnosticsChain {
    std::vector<DiagnosticsStageRow> stages;  // always four, in stage order
    std::optional<DiagnosticsStage> firstProblem;
    std::optional<PairingClassification> impliedFailure;
    PairingRepairSignal repairSignal = PairingRepairSignal::notNeeded;
    bool operator==(const DiagnosticsChain&) const = default;
};

struct RecoveryAge {
    std::int64_t count;
    RecoveryAgeUnit unit;
    bool operator==(const RecoveryAge&) const = default;
};

namespace DiagnosticsChainBuilder {
DiagnosticsChain build(const DiagnosticsInputs& inputs);
}

namespace RecoveryAgeFormatter {
// Negative and not-a-number ages count as 0 s.
std::optional<RecoveryAge> age(std::optional<double> seconds);
QString text(const RecoveryAge& age);
}  // namespace RecoveryAgeFormatter

namespace DiagnosticsChainRenderer {
// Stage, status, detail, then channel, reply class and age when present,
// joined with " · "; a line that would show an identifier becomes the stage
// name and the withheld text.
QString line(const DiagnosticsStageRow& row);
QStringList lines(const DiagnosticsChain& chain);
// Every kind found, each once, in declaration order.
std::vector<RecoveryRedactionViolation> redactionViolations(const QString& text);
}  // namespace DiagnosticsChainRenderer

}  // namespace corvane
