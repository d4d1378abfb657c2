#pragma once
// The repair actions the companion offers for a diagnostics chain, the
// local stores each would delete and keep, and the rule that an action
// deleting anything needs the user's confirmation; and the recovery screen's
// ready-made texts built from a chain. Describes and authorises only:
// carrying an action out is the caller's job. Shared with the companion.

#include "shared/sync/DiagnosticsChain.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

// Stores no plan may remove.
bool isProtectedStore(RecoveryStore store);

struct PairingRepairPlan {
    PairingRepairAction action;
    std::vector<RecoveryStore> removes;
    std::vector<RecoveryStore> preserves;

    bool isDestructive() const { return !removes.empty(); }
    bool requiresConfirmation() const { return isDestructive(); }
    bool operator==(const PairingRepairPlan&) const = default;
};

struct PairingRepairAuthorization {
    enum class Kind { allowed, confirmationRequired };
    Kind kind;
    PairingRepairPlan plan;

    bool isAllowed() const { return kind == Kind::allowed; }
    bool operator==(const PairingRepairAuthorization&) const = default;
};

namespace PairingRepairPlans {
std::vector<PairingRepairAction> offered(const DiagnosticsChain& chain, bool relayEnabled);
PairingRepairPlan plan(PairingRepairAction action);
PairingRepairAuthorization authorize(PairingRepairAction action, bool confirmed);
const std::vector<PairingRepairPlan>& all();
}  // namespace PairingRepairPlans

struct RecoveryRowPresentation {
    DiagnosticsStage stage;
    DiagnosticsStatus status;
    QString title;
    QString statusText;
    QString detailText;
    std::optional<QString> metaText;
    QString accessibilityLabel;
    QString identifier;
    bool operator==(const RecoveryRowPresentation&) const = default;
};

struct RecoveryActionPresentation {
    PairingRepairAction action;
    QString title;
    QString detailText;
    bool isDestructive;
    QString accessibilityLabel;
    QString identifier;
    bool operator==(const RecoveryActionPresentation&) const = default;
};

struct RecoveryConfirmationPresentation {
    PairingRepairAction action;
    QString title;
    QString removesTitle;
    QStringList removes;
    QString preservesTitle;
    QStringList preserves;
    QString confirmTitle;
    QString cancelTitle;
    QString accessibilityLabel;

    // "This removes: a, b.\nThis keeps: c, d."
    QString message() const;
    bool operator==(const RecoveryConfirmationPresentation&) const = default;
};

struct RecoveryFailurePresentation {
    PairingFailureClass failureClass;
    QString classText;
    QString sentence;
    QString ctaText;
    QString accessibilityLabel;
    bool operator==(const RecoveryFailurePresentation&) const = default;
};

struct PairingRecoveryPresentation {
    QString headline;
    QString headlineDetail;
    QString chainSectionTitle;
    std::vector<RecoveryRowPresentation> rows;
    std::optional<RecoveryFailurePresentation> failure;
    QString repairSectionTitle;
    std::vector<RecoveryActionPresentation> actions;

    bool offersDestructiveAction() const;
    bool operator==(const PairingRecoveryPresentation&) const = default;
};

// The raw text of a case, its name.
QString rawValue(DiagnosticsStage stage);
QString rawValue(PairingRepairAction action);

namespace PairingRecoveryPresenter {
// hasPairing decides the headline only; the rows come from the chain.
PairingRecoveryPresentation present(const DiagnosticsChain& chain, bool hasPairing, bool relayEnabled);
RecoveryRowPresentation row(const DiagnosticsStageRow& row);
RecoveryActionPresentation action(PairingRepairAction action);
// None for an action that removes nothing.
std::optional<RecoveryConfirmationPresentation> confirmation(PairingRepairAction action);
}  // namespace PairingRecoveryPresenter

}  // namespace corvane
