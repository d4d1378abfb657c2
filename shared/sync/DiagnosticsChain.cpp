/*
 * Turns readings about how far usage data has travelled into four status rows, a first problem and
 * an implied failure, then into display text. Callers fold each transfer attempt into a
 * TransportObservation and pass it with the ages and flags to build(). The resulting chain goes to
 * lines(), which formats one row at a time and passes the text through redactionViolations()
 * before returning it. Nothing here reads a clock or keeps state between calls, so equal inputs
 * give equal chains.
 */
#include "shared/sync/DiagnosticsChain.h"

#include "shared/sync/RecoveryCopy.h"

#include <cmath>

namespace corvane {

// 204 gives success and 426 clientError, while 0 or 600 gives none, which line() takes as the sign
// to leave the reply class out.
HttpStatusClass httpStatusClassOf(int status) {
    if (status >= 100 && status <= 199) return HttpStatusClass::informational;
    if (status >= 200 && status <= 299) return HttpStatusClass::success;
    if (status >= 300 && status <= 399) return HttpStatusClass::redirect;
    if (status >= 400 && status <= 499) return HttpStatusClass::clientError;
    if (status >= 500 && status <= 599) return HttpStatusClass::serverError;
    return HttpStatusClass::none;
}

TransportObservation TransportObservation::observing(TransportChannel channel_, TransportOutcome outcome_,
                                                     HttpStatusClass statusClass_,
                                                     std::optional<PairingSignal> signal, const QDateTime& at) const {
    // Starting from a copy carries the earlier success time across failed attempts. After an ok at
    // 10:00 and a failure at 10:05, the attempt time is 10:05 and the success time still 10:00,
    // and transportRow() turns that gap into an age of 300 s.
    TransportObservation next = *this;
    next.channel = channel_;
    next.outcome = outcome_;
    next.statusClass = statusClass_;
    next.lastSignal = signal;
    next.lastAttemptAt = at;
    if (outcome_ == TransportOutcome::ok) next.lastSuccessAt = at;
    return next;
}

namespace DiagnosticsChainBuilder {

namespace {
using St = DiagnosticsStatus;
using D = DiagnosticsDetail;

// Leaves reply class and channel at none, so line() prints neither. Only transportRow() fills them
// in.
DiagnosticsStageRow row(DiagnosticsStage stage, St status, std::optional<double> age, D detail) {
    return {stage, status, age, detail, HttpStatusClass::none, TransportChannel::none};
}

// Absent: waiting; older than staleAfter (strictly): stale; else ok.
DiagnosticsStageRow aged(DiagnosticsStage stage, std::optional<double> age, double staleAfter, D waiting, D stale,
                         D fresh) {
    if (!age) return row(stage, St::waiting, std::nullopt, waiting);
    // With a staleAfter of 1800, an age of 1800 is still ok and 1801 is stale.
    if (*age > staleAfter) return row(stage, St::stale, age, stale);
    return row(stage, St::ok, age, fresh);
}

// Picks the transport row from the denied flag first and the last outcome second. Channel and
// reply class go along in every case, so a blocked or failed row still shows how the last attempt
// was made.
DiagnosticsStageRow transportRow(const DiagnosticsInputs& in) {
    const auto& t = in.transport;
    std::optional<double> age;
    // This age is the gap between the last success and the last attempt, not the time since now.
    // It is 0 right after an ok outcome and stays empty until there has been a success.
    if (t.lastAttemptAt && t.lastSuccessAt) age = t.lastSuccessAt->msecsTo(*t.lastAttemptAt) / 1000.0;
    auto r = [&](St s, D d) { return DiagnosticsStageRow{DiagnosticsStage::transport, s, age, d, t.statusClass, t.channel}; };
    // Must come before the switch: a denied permission blocks the stage whatever the last outcome
    // was, even ok.
    if (in.localNetworkDenied) return r(St::blocked, D::transportLocalNetworkDenied);
    switch (t.outcome) {
        case TransportOutcome::unknown: return r(St::waiting, D::transportIdle);
        case TransportOutcome::ok:
            if (t.channel == TransportChannel::lanStream) return r(St::ok, D::transportLanStreamOk);
            if (t.channel == TransportChannel::relay) return r(St::ok, D::transportRelayOk);
            // An ok on a channel other than lanStream or relay, none included, is reported as a
            // plain LAN fetch.
            return r(St::ok, D::transportLanGetOk);
        case TransportOutcome::refused: return r(St::error, D::transportIdentityRefused);
        case TransportOutcome::retryable: return r(St::waiting, D::transportTemporarilyUnreadable);
        case TransportOutcome::failed: return r(St::error, D::transportFailed);
        case TransportOutcome::disabled: return r(St::blocked, D::transportRelayDisabled);
    }
    // Reached only if the outcome holds a value outside the enum. The switch has no default, so
    // compilers that check enum switches can point out a newly added outcome.
    return r(St::waiting, D::transportIdle);
}

// Chooses one failure to explain, the first match winning: required upgrade, repair state, denied
// local network, then the last transport signal. The first three hold even when the last transfer
// was ok. The order decides which call to action the user sees, so moving a check changes the
// advice.
std::optional<PairingClassification> impliedFailure(const DiagnosticsInputs& in) {
    using S = PairingSignal;
    using F = PairingFailureClass;
    using C = PairingCta;
    if (!in.hasPairing) return std::nullopt;
    if (in.desktopUpgradeRequired) return PairingClassification{S::desktopWireTooOld, F::desktopUpgradeRequired, C::updateDesktopApp};
    // The repair states are not signals themselves, so each is given a representative signal. The
    // class and call to action written here match what classify() returns for that signal and
    // should be kept in step with it.
    if (in.repairSignal == PairingRepairSignal::credentialsIncomplete)
        return PairingClassification{S::certificateIdentityRejected, F::auth, C::pairAgain};
    if (in.repairSignal == PairingRepairSignal::identityRejected)
        return PairingClassification{S::sessionTokenRejected, F::auth, C::pairAgain};
    if (in.localNetworkDenied)
        return PairingClassification{S::localNetworkPermissionDenied, F::network, C::allowLocalNetworkAccess};
    // An observation can carry a signal even when its outcome is ok, so without this check a
    // working transfer could still be explained as a failure.
    if (in.transport.outcome == TransportOutcome::ok) return std::nullopt;
    if (!in.transport.lastSignal) return std::nullopt;
    return PairingFailureClassifier::classify(*in.transport.lastSignal);
}
}  // namespace

// Adds the rows in the order the data travels, which matters because the first row that is not ok
// becomes firstProblem. An explicit fault, such as a required upgrade or a repair state, replaces
// the age-based verdict for its stage but keeps the age for display.
DiagnosticsChain build(const DiagnosticsInputs& in) {
    DiagnosticsChain chain;
    // Without a pairing the other inputs are ignored: all stages wait, the first one is named as
    // the problem, and the implied failure and repair state keep their defaults, empty and
    // notNeeded.
    if (!in.hasPairing) {
        for (auto stage : kAllDiagnosticsStages) chain.stages.push_back(row(stage, St::waiting, std::nullopt, D::noDesktopPaired));
        chain.firstProblem = DiagnosticsStage::providerContent;
        return chain;
    }
    chain.stages.push_back(aged(DiagnosticsStage::providerContent, in.providerContentAge, in.staleAfter,
                                D::providerContentUnknown, D::providerContentAgeing, D::providerContentFresh));
    if (in.desktopUpgradeRequired)
        chain.stages.push_back(row(DiagnosticsStage::desktopSnapshot, St::blocked, in.desktopSnapshotAge, D::desktopWireTooOld));
    else
        chain.stages.push_back(aged(DiagnosticsStage::desktopSnapshot, in.desktopSnapshotAge, in.staleAfter,
                                    D::desktopSnapshotWaiting, D::desktopSnapshotAgeing, D::desktopSnapshotFresh));
    chain.stages.push_back(transportRow(in));
    if (in.repairSignal == PairingRepairSignal::credentialsIncomplete)
        chain.stages.push_back(row(DiagnosticsStage::deviceReceived, St::error, in.deviceReceivedAge, D::pairingCredentialsIncomplete));
    else if (in.repairSignal == PairingRepairSignal::identityRejected)
        chain.stages.push_back(row(DiagnosticsStage::deviceReceived, St::error, in.deviceReceivedAge, D::pairingIdentityRejected));
    else
        chain.stages.push_back(aged(DiagnosticsStage::deviceReceived, in.deviceReceivedAge, in.staleAfter,
                                    D::deviceWaitingForFirstSnapshot, D::deviceReceivedAgeing, D::deviceReceivedRecently));

    // Waiting and stale count as problems too, not just error and blocked. If all rows are ok,
    // firstProblem stays empty.
    for (const auto& r : chain.stages) {
        if (r.status != St::ok) {
            chain.firstProblem = r.stage;
            break;
        }
    }
    // Worked out separately from firstProblem, so the two need not agree: a chain whose only
    // trouble is a stale provider row has a first problem but may have no implied failure.
    chain.impliedFailure = impliedFailure(in);
    chain.repairSignal = in.repairSignal;
    return chain;
}

}  // namespace DiagnosticsChainBuilder

namespace RecoveryAgeFormatter {

// Gives one whole number in the largest fitting unit, always rounding down. 59 s is justNow, 3599
// s is 59 minutes, 3600 s is 1 hour, 86399 s is 23 hours and 86400 s is 1 day. No age gives no
// result, which line() uses to leave the part out.
std::optional<RecoveryAge> age(std::optional<double> seconds) {
    if (!seconds) return std::nullopt;
    double s = *seconds;
    // NaN needs its own test because comparing it with 0 is false.
    if (std::isnan(s) || s < 0) s = 0;
    // Ages past the 64-bit minute range are outside the domain; clamp them.
    const double minutesD = std::trunc(s / 60);
    // Converting a double that does not fit into a 64-bit integer is undefined, so the limit is
    // tested on the double, before the cast. Infinity takes the clamped branch as well.
    const std::int64_t minutes =
        minutesD >= 9.2e18 ? std::int64_t{9'000'000'000'000'000'000} : static_cast<std::int64_t>(minutesD);
    if (minutes < 1) return RecoveryAge{0, RecoveryAgeUnit::justNow};
    if (minutes < 60) return RecoveryAge{minutes, RecoveryAgeUnit::minutes};
    if (minutes <= 1439) return RecoveryAge{minutes / 60, RecoveryAgeUnit::hours};
    return RecoveryAge{minutes / 1440, RecoveryAgeUnit::days};
}

QString text(const RecoveryAge& age) { return RecoveryCopy::formatAge(age.unit, age.count); }

}  // namespace RecoveryAgeFormatter

namespace DiagnosticsChainRenderer {

namespace {
const QString kSeparator = QStringLiteral(" \u00B7 ");

// Accepts ASCII digits and letters only; other Unicode digits end a run.
bool isHex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}
}  // namespace

// Works on plain substrings, without parsing, so harmless wording that contains one of the
// patterns is reported as well. Keep that in mind when changing the texts in RecoveryCopy, since a
// hit withholds the whole line.
std::vector<RecoveryRedactionViolation> redactionViolations(const QString& text) {
    using V = RecoveryRedactionViolation;
    std::vector<V> found;
    int run = 0;
    bool longHex = false;
    for (QChar c : text) {
        // Any other character resets the count, so 16 hex digits split by a dash into two groups
        // of 8 are not a long run.
        run = isHex(c) ? run + 1 : 0;
        if (run >= 16) {
            longHex = true;
            break;
        }
    }
    if (longHex) found.push_back(V::longHexRun);
    if (text.contains(QStringLiteral("://"))) found.push_back(V::urlScheme);
    if (text.contains(QStringLiteral("bearer"), Qt::CaseInsensitive)) found.push_back(V::bearerToken);
    if (text.contains(QStringLiteral("sk-")) || text.contains(QStringLiteral("pk_"))) found.push_back(V::apiKeyPrefix);
    if (text.contains(QStringLiteral(".local"))) found.push_back(V::mdnsHostname);
    // Lower-casing once lets the lower-case patterns below match "/Users/" and "C:\" as well.
    const QString lower = text.toLower();
    // "/home/" beside "/users/": where user paths live on this platform.
    static const char* const kPaths[] = {"/data/", "/users/", "/home/", "/storage/", "c:\\", "/var/", "/library/"};
    for (const char* p : kPaths) {
        if (lower.contains(QLatin1String(p))) {
            found.push_back(V::filePath);
            // One path is enough; stopping here keeps filePath from being listed twice.
            break;
        }
    }
    return found;
}

QString line(const DiagnosticsStageRow& row) {
    QStringList parts{RecoveryCopy::stageName(row.stage), RecoveryCopy::status(row.status), RecoveryCopy::detail(row.detail)};
    if (row.channel != TransportChannel::none) parts << RecoveryCopy::channel(row.channel);
    if (row.statusClass != HttpStatusClass::none) parts << RecoveryCopy::statusClass(row.statusClass);
    if (auto a = RecoveryAgeFormatter::age(row.age)) parts << RecoveryAgeFormatter::text(*a);
    const QString joined = parts.join(kSeparator);
    // The screening runs on the joined text, so every part is covered, including any added later.
    // The fallback drops all details and keeps just the stage name.
    if (!redactionViolations(joined).empty()) return RecoveryCopy::stageName(row.stage) + kSeparator + RecoveryCopy::withheld();
    return joined;
}

QStringList lines(const DiagnosticsChain& chain) {
    QStringList out;
    for (const auto& r : chain.stages) out << line(r);
    return out;
}

}  // namespace DiagnosticsChainRenderer

}  // namespace corvane
