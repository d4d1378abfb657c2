/*
 * Turns the panel's state and a given present time into finished texts and flags. make is the
 * centre: it fills either the not-running face and returns early, or the pairing face, using the
 * fingerprint, PIN, expiry and pause helpers. relativeText does the time arithmetic behind
 * expiryText. shouldAskForFreshStatus stands apart from make: it decides when to poll, and relies
 * on the caller to remember when it last asked. Nothing is kept between calls, so time-dependent
 * texts are right only for the `now` they were made with.
 */
#include "shared/sync/SyncSharePresentation.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>

namespace corvane::SyncSharePresentation {

namespace {
// The context name is part of the lookup key: change it and existing translations are no longer
// found, which leaves the English source text.
QString text(const char* english) { return QCoreApplication::translate("SyncSharePanel", english); }
}  // namespace

QString title() { return text("Share with mobile devices"); }
QString fingerprintLabel() { return text("Fingerprint"); }
QString scanInstructions() {
    return text("Scan from Corvane on a mobile device (Settings → Pair with desktop). Stay on the same Wi-Fi network.");
}
QString resetButton() { return text("Reset pairing code"); }
QString manualPinLabel() { return text("Manual PIN"); }
QString refreshPinButton() { return text("Refresh PIN"); }
QString gettingCurrentPin() { return text("Getting the current PIN…"); }
QString noCurrentPin() { return text("No PIN is ready — click Refresh PIN to make one."); }
QString notRunningTitle() { return text("Desktop sharing is not running"); }
QString notRunningDetail() {
    return text("Restart sharing, then pair from Corvane on your phone while both devices are on the same Wi-Fi "
                "network.");
}
QString diagnosticsHint() {
    return text("If this keeps happening, open Diagnostics log from Settings → Privacy & visibility.");
}
QString restartButton() { return text("Restart sharing"); }
QString setUpFailureDetail(const QString& why) { return text("Sharing could not start: %1").arg(why); }
QString tryAgainButton() { return text("Try Again"); }
QString resetConfirmationTitle() { return text("Reset pairing code?"); }
QString resetConfirmationMessage() { return text("Previously paired devices will need to pair again."); }
QString resetConfirmationCancel() { return text("Cancel"); }
QString resetConfirmationReset() { return text("Reset"); }

QString shortFingerprint(const QString& fingerprintHex) {
    if (fingerprintHex.size() <= 15) return fingerprintHex;
    // A fingerprint of 64 characters becomes 19: 8, three dots and 8.
    return fingerprintHex.left(8) + QStringLiteral("...") + fingerprintHex.right(8);
}

QString formattedPin(const QString& pin) {
    // Only the length is tested, so six letters are grouped as well.
    if (pin.size() != 6) return pin;
    return pin.left(3) + QLatin1Char(' ') + pin.right(3);
}

QString relativeText(const QDateTime& target, const QDateTime& now) {
    const qint64 ms = now.msecsTo(target);
    // The sign is dropped here and kept in `future`, and the division cuts off fractions: 999 ms
    // either way becomes 0 and reads as "now".
    const qint64 seconds = std::llabs(ms) / 1000;
    if (seconds < 1) return text("now");
    const bool future = ms > 0;
    // Unit abbreviations read the same for every count, in both languages.
    if (seconds < 60) return (future ? text("in %1 s") : text("%1 s ago")).arg(seconds);
    // Whole units, rounded down: 3599 s is 59 min, and 90 s is 1 min.
    if (seconds < 3600) return (future ? text("in %1 min") : text("%1 min ago")).arg(seconds / 60);
    if (seconds < 86400) return (future ? text("in %1 h") : text("%1 h ago")).arg(seconds / 3600);
    return (future ? text("in %1 d") : text("%1 d ago")).arg(seconds / 86400);
}

QString expiryText(const QDateTime& expiresAt, const QDateTime& now) {
    const QString relative = relativeText(expiresAt, now);
    // The same boundary as pinExpired: at the exact moment of expiry both treat the PIN as
    // expired.
    return expiresAt > now ? text("Expires %1").arg(relative) : text("Expired %1").arg(relative);
}

QString pinPauseText(const QDateTime& pausedUntil, const QDateTime& now) {
    // At least one second, so the text never says 0 min, even if less than a second is left.
    // Adding 59 before dividing rounds up: 60 s gives 1 min and 61 s gives 2.
    const qint64 seconds = std::max<qint64>(1, now.secsTo(pausedUntil));
    return text("Someone on this network is trying PINs; pairing by PIN is paused for %1 min").arg((seconds + 59) / 60);
}

QString pairingSaveFailureText(const QString& reason) {
    return text("A phone could not be paired: the desktop could not save its session (%1)").arg(reason);
}

// An invalid expiry means that the PIN has none, so such a PIN never expires here.
bool pinExpired(const QDateTime& expiresAt, const QDateTime& now) { return expiresAt.isValid() && expiresAt <= now; }

bool shouldAskForFreshStatus(const QDateTime& expiresAt, const QDateTime& now,
                             const std::optional<QDateTime>& lastAskedAt) {
    if (!expiresAt.isValid()) return false;
    const QDateTime due = expiresAt.addSecs(kStatusAskDelaySecs);
    if (now < due) return false;
    // A request made before this expiry fell due does not count, so a new expiry starts afresh.
    // With an expiry at 12:00:00 the first request is due at 12:00:01; asked then, the next
    // follows at 12:00:11.
    if (!lastAskedAt || *lastAskedAt < due) return true;
    return now >= lastAskedAt->addSecs(kStatusAskRepeatSecs);
}

SyncSharePanelPresentation make(const SyncSharePanelState& state, const QDateTime& now) {
    SyncSharePanelPresentation p;
    if (!state.running) {
        p.face = SyncSharePanelPresentation::Face::notRunning;
        // Tests for null, not for empty: an empty but non-null text still counts as a failed
        // set-up.
        const bool setUpFailed = !state.setUpFailure.isNull();
        p.detail = setUpFailed ? setUpFailureDetail(state.setUpFailure) : notRunningDetail();
        p.restartLabel = setUpFailed ? tryAgainButton() : restartButton();
        p.showDiagnosticsHint = state.hasLastError || setUpFailed;
        p.restartEnabled = true;
        // Leaves the pairing fields at their defaults, so both PIN buttons stay disabled on this
        // face.
        return p;
    }
    p.face = SyncSharePanelPresentation::Face::pairing;
    p.hostLine = state.displayHostName + QLatin1Char(':') + QString::number(state.port);
    p.fingerprint = shortFingerprint(state.fingerprintHex);
    // p.pin stays empty in this branch. An invalid currentPinAskedSince counts as waiting, so the
    // offer to make a PIN does not flash up before the panel has begun to ask. Asking since
    // 12:00:05, the panel waits until 12:00:15.
    if (pinExpired(state.pairPinExpiresAt, now)) {
        // The daemon has replaced it by now; the panel asks for that one.
        const bool waiting = !state.currentPinAskedSince.isValid() ||
                             now < state.currentPinAskedSince.addSecs(kCurrentPinWaitSecs);
        p.expiry = waiting ? gettingCurrentPin() : noCurrentPin();
    } else {
        p.pin = formattedPin(state.pairPin);
        if (state.pairPinExpiresAt.isValid()) p.expiry = expiryText(state.pairPinExpiresAt, now);
    }
    // An error is shown even if one kind of discovery is active. Without an error, one active kind
    // is enough to leave the line out.
    if (!state.nativeBonjourError.isNull()) {
        p.discovery = SyncShareDiscoveryLine{QStringLiteral("wifi.exclamationmark"), state.nativeBonjourError, true};
    } else if (!state.mdnsActive && !state.nativeBonjourActive) {
        p.discovery = SyncShareDiscoveryLine{QStringLiteral("wifi"), text("Starting local discovery…"), false};
    }
    p.qrCacheKey = state.pairUrl;
    // A pause that is already over stays hidden, even if the state still carries it.
    if (state.pinPausedUntil.isValid() && state.pinPausedUntil > now) {
        p.pinPause = pinPauseText(state.pinPausedUntil, now);
    }
    if (!state.pairingSaveFailure.isEmpty()) p.pairingSaveFailure = pairingSaveFailureText(state.pairingSaveFailure);
    // A second reset while one runs would stop and start the daemon again.
    p.resetEnabled = !state.resetInFlight;
    // Blocked by the same flag as reset, so the PIN cannot be refreshed while a reset is awaiting
    // its new status.
    p.refreshPinEnabled = !state.resetInFlight;
    return p;
}

}  // namespace corvane::SyncSharePresentation
