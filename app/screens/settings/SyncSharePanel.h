#pragma once
// The panel with which a phone is paired over the local network: while the
// daemon runs, the pair link as a QR code, the advertised name and port, the
// shortened fingerprint, the manual PIN with its expiry and the buttons to
// refresh the PIN and reset the pairing code (after a confirmation); while
// it does not, why, and a button to start sharing again. It follows the
// controller's published state; while shown it redraws the expiry every
// second and asks for a fresh status a second after the PIN expired (and at
// once when it opens over an expired one), so the daemon's new PIN replaces
// the old one without a click; an expired PIN is never shown.
//
// The pair link carries the pairing secret: it is drawn, never logged.

#include "shared/sync/SyncSharePresentation.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace corvane {

namespace sync {
class SyncDaemonController;
}

class SyncSharePanel : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // An empty clock reads the system's.
    explicit SyncSharePanel(sync::SyncDaemonController& controller, QWidget* parent = nullptr, Clock clock = {});

    // The QR image as drawn (null on the not-running face or when the link
    // cannot be encoded).
    QImage qrImage() const { return qrShown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SyncSharePanelState state() const;
    void refresh();
    void tick();
    void confirmReset();
    void showQr(const QString& pairUrl);
    QDateTime now() const;
    // Asks the daemon for its status now, noting an ask past an expired PIN.
    void askForStatus(const QDateTime& now);

    sync::SyncDaemonController& controller_;
    Clock clock_;
    QTimer* ticker_ = nullptr;

    QWidget* pairingFace_ = nullptr;
    QWidget* notRunningFace_ = nullptr;
    QLabel* qr_ = nullptr;
    QLabel* host_ = nullptr;
    QLabel* fingerprint_ = nullptr;
    QWidget* discovery_ = nullptr;
    QLabel* discoveryIcon_ = nullptr;
    QLabel* discoveryText_ = nullptr;
    QString discoveryLook_;  // the symbol and colour shown
    QPushButton* reset_ = nullptr;
    QLabel* pin_ = nullptr;
    QPushButton* refreshPin_ = nullptr;
    QLabel* expiry_ = nullptr;
    QLabel* pinPause_ = nullptr;
    QLabel* pairingFailure_ = nullptr;
    QLabel* notRunningDetail_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* restart_ = nullptr;

    QString qrKey_;
    QImage qrShown_;
    std::optional<QDateTime> lastStatusAsk_;
    // The expired PIN's expiry the panel asks the daemon past, and since when.
    QDateTime askedPastExpiry_;
    QDateTime currentPinAskedSince_;
    int ticksSincePoll_ = 0;
    bool resetInFlight_ = false;
    QString fingerprintAtReset_;
};

}  // namespace corvane
