#pragma once
// What the pairing panel shows, from the sync daemon controller's published
// state and the present time: which face, the host line, the shortened
// fingerprint, the grouped PIN, the expiry text, the discovery line, which
// buttons work, the key of the cached QR image, and when to ask the daemon
// for a fresh status after the PIN expired. Pure values; the panel draws
// them.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace corvane {

struct SyncSharePanelState {
    bool running = false;
    bool mdnsActive = false;
    std::uint32_t port = 0;
    QString fingerprintHex;
    bool hasLastError = false;
    QString pairPin;
    QDateTime pairPinExpiresAt;  // invalid: no expiry
    bool nativeBonjourActive = false;
    QString nativeBonjourError;  // null: none
    QString displayHostName;     // the advertised host name as people read it
    QString pairUrl;             // the advertised pair link
    // A reset was asked for and its new status has not arrived yet.
    bool resetInFlight = false;
    // PIN pairing is paused after wrong guesses until then (invalid: not paused).
    QDateTime pinPausedUntil;
    // Why the daemon refused the last pairing: its session could not be saved (empty: it did not).
    QString pairingSaveFailure;
    // Why the sharing service could not be set up; null: it was.
    QString setUpFailure;
    // Since when the panel has been asking the daemon for the PIN that
    // replaced an expired one (invalid: it is not).
    QDateTime currentPinAskedSince;
};

struct SyncShareDiscoveryLine {
    QString symbol;
    QString text;
    bool warning = false;  // orange
};

struct SyncSharePanelPresentation {
    enum class Face { pairing, notRunning };
    Face face = Face::notRunning;

    // Pairing face.
    QString hostLine;  // "Corvane · Studio:7642"
    QString fingerprint;
    QString pin;  // empty: no PIN to give (the shown one expired)
    std::optional<QString> expiry;
    std::optional<SyncShareDiscoveryLine> discovery;
    QString qrCacheKey;  // the pair link text itself
    bool resetEnabled = false;
    bool refreshPinEnabled = false;
    // Warnings under the PIN, in orange.
    std::optional<QString> pinPause;
    std::optional<QString> pairingSaveFailure;

    // Not-running face.
    QString detail;        // what to do, or why sharing could not start
    QString restartLabel;  // "Restart sharing", or "Try Again" after a failed set-up
    bool showDiagnosticsHint = false;
    bool restartEnabled = false;
};

namespace SyncSharePresentation {

inline constexpr int kQrScale = 8;
inline constexpr int kQrSide = 180;         // points the code is shown in
inline constexpr int kQrCacheLimit = 8;     // images kept, by link text
inline constexpr int kStatusAskDelaySecs = 1;   // after the PIN's expiry
inline constexpr int kStatusAskRepeatSecs = 10; // while the daemon still reports the old PIN
// While shown the panel also asks every few seconds: guessing can replace the
// PIN and pause PIN pairing at any moment.
inline constexpr int kStatusPollSecs = 5;
// How long the panel waits for the daemon's new PIN after an expiry before
// it offers to make one.
inline constexpr int kCurrentPinWaitSecs = 10;

// An expired PIN is never shown (nobody asked for it): while the panel asks
// the daemon for the one that replaced it, "Getting the current PIN…"; when
// none comes, the offer to make one with Refresh PIN.
SyncSharePanelPresentation make(const SyncSharePanelState& state, const QDateTime& now);
// Whether the PIN of `expiresAt` has expired at `now` (an expiry equal to now has).
bool pinExpired(const QDateTime& expiresAt, const QDateTime& now);

// More than 15 characters: the first 8, "..." and the last 8.
QString shortFingerprint(const QString& fingerprintHex);
// Six characters as "012 345"; anything else unchanged.
QString formattedPin(const QString& pin);
// "Expires in 9 min", "Expired 2 min ago"; an expiry equal to now has expired.
QString expiryText(const QDateTime& expiresAt, const QDateTime& now);
// "Someone on this network is trying PINs; pairing by PIN is paused for 3 min":
// whole minutes left, rounded up.
QString pinPauseText(const QDateTime& pausedUntil, const QDateTime& now);
// "A phone could not be paired: the desktop could not save its session (<reason>)".
QString pairingSaveFailureText(const QString& reason);
// "in 9 min", "2 min ago", "now" (under a second either way).
QString relativeText(const QDateTime& target, const QDateTime& now);
// The daemon replaces an expired PIN on its own; the panel asks for the new
// one a second after the expiry, and again every ten seconds while the
// status still carries the old expiry.
bool shouldAskForFreshStatus(const QDateTime& expiresAt, const QDateTime& now,
                             const std::optional<QDateTime>& lastAskedAt);

// Fixed texts.
QString title();
QString fingerprintLabel();
QString scanInstructions();
QString resetButton();
QString manualPinLabel();
QString refreshPinButton();
QString gettingCurrentPin();
QString noCurrentPin();
QString notRunningTitle();
QString notRunningDetail();
QString diagnosticsHint();
QString restartButton();
// "Sharing could not start: <why>".
QString setUpFailureDetail(const QString& why);
QString tryAgainButton();
QString resetConfirmationTitle();
QString resetConfirmationMessage();
QString resetConfirmationCancel();
QString resetConfirmationReset();

}  // namespace SyncSharePresentation

}  // namespace corvane
