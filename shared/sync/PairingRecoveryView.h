#pragma once
// Draws a pairing-recovery presentation: headline, one card per stage, the
// failure card, and one button per offered action. An action that deletes
// local data is confirmed first; only the confirmation's destructive button
// emits it.

#include "shared/sync/PairingRepair.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace corvane {

class PairingRecoveryView : public QWidget {
    Q_OBJECT
public:
    explicit PairingRecoveryView(PairingRecoveryPresentation presentation, QWidget* parent = nullptr);

    // The confirmation box while one is asked (for tests), else null.
    QMessageBox* pendingConfirmation() const { return pending_; }

signals:
    void repairPairing(corvane::PairingRepairAction action);

private:
    void choose(PairingRepairAction action);

    PairingRecoveryPresentation presentation_;
    // A guarded pointer, not a slot on the box's destruction: the box is a
    // child and goes after this object's own destructor has run.
    QPointer<QMessageBox> pending_;
};

}  // namespace corvane
