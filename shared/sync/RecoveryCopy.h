#pragma once
// The words of the connection diagnostics and of the guidance shown when a
// received carrier is not admitted, written from the receiving device's
// point of view. Every text is an English key looked up in the translations
// at call time (the English text is the fallback); placeholders are filled
// after the lookup. No state, no failure.

#include "shared/mobile/MobileCarrierAdmission.h"
#include "shared/sync/SyncDiagnosticsVocabulary.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace corvane {

namespace RecoveryCopy {

QString screenTitle();
QString chainSectionTitle();
QString repairSectionTitle();
QString withheld();
QString notPairedTitle();
QString notPairedDetail();
QString everythingWorkingTitle();
QString everythingWorkingDetail();
QString confirmationTitle();
QString confirmationRemovesTitle();
QString confirmationPreservesTitle();
QString confirmationConfirm();
QString confirmationCancel();

// "The chain stops at: <stage name>".
QString firstProblemSummary(DiagnosticsStage stage);
QString stageName(DiagnosticsStage stage);
QString status(DiagnosticsStatus status);
QString detail(DiagnosticsDetail detail);
QString channel(TransportChannel channel);
QString statusClass(HttpStatusClass statusClass);
QString signal(PairingSignal signal);
QString repairSignal(PairingRepairSignal signal);
QString failureClass(PairingFailureClass failureClass);
QString cta(PairingCta cta);
QString repairAction(PairingRepairAction action);
QString repairActionDetail(PairingRepairAction action);
QString store(RecoveryStore store);

// The format of an age in `unit`: "%1 min ago" and so on; "just now" has no
// placeholder.
QString ageUnitFormat(RecoveryAgeUnit unit);
// The format with `count` in its placeholder ("just now" stays as it is).
QString formatAge(RecoveryAgeUnit unit, std::int64_t count);

}  // namespace RecoveryCopy

namespace CarrierMismatchCopy {

struct Guidance {
    QString headline;
    QString detail;
    QString action;
    std::optional<QString> degradedNote;  // only while an older reading is shown

    // The present fields in order, joined with single spaces.
    QString accessibilityLabel() const;
    bool operator==(const Guidance&) const = default;
};

// The reported desktop version is read only for desktopBuildBelowMinimum
// (absent or empty gives the "older than" wording); this device's version
// only for missingV3Sidecar.
Guidance guidance(MobileCarrierAdmissionFailure failure, const std::optional<QString>& reportedDesktopVersion,
                  const QString& minimumDesktopVersion, const QString& thisDeviceVersion, bool hasLastGoodReading);

// The application's version, or "unknown" when it has none.
QString thisDeviceVersion();

}  // namespace CarrierMismatchCopy

}  // namespace corvane
