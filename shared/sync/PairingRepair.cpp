/*
 * Works out what each repair action would delete and keep, then turns a chain into the texts of
 * the recovery screen. plan() is the single source of the removal list: authorize() reads it to
 * ask for confirmation, action() to mark a button destructive, and confirmation() to fill the
 * dialog, so the three agree. present() is the entry point for a whole screen: it runs each stage
 * through row() and each action from offered() through action(). Apart from the table that all()
 * builds once, results are made afresh on each call, with wording taken from RecoveryCopy.
 */
#include "shared/sync/PairingRepair.h"

#include "shared/sync/RecoveryCopy.h"

#include <algorithm>

namespace corvane {

// The five stores here and the four that plan() removes make up the nine in kAllRecoveryStores,
// with no overlap. plan() does not call this function, so a change to either list has to be
// checked against the other. A store added to the enumeration counts as unprotected until it gets
// a case here.
bool isProtectedStore(RecoveryStore s) {
    switch (s) {
        case RecoveryStore::usageHistory:
        case RecoveryStore::notificationLedger:
        case RecoveryStore::notificationSettings:
        case RecoveryStore::notificationAuditTrail:
        case RecoveryStore::notificationShadowLog: return true;
        default: return false;
    }
}

namespace PairingRepairPlans {

// The order built here is the order of the buttons, since present() copies it unchanged. The first
// two actions do not depend on the chain; repairPairing comes last and needs a repair signal that
// asks for it.
std::vector<PairingRepairAction> offered(const DiagnosticsChain& chain, bool relayEnabled) {
    std::vector<PairingRepairAction> out{PairingRepairAction::retryNow, PairingRepairAction::restartDiscovery};
    if (relayEnabled) out.push_back(PairingRepairAction::reconnectRelay);
    if (requiresRepair(chain.repairSignal)) out.push_back(PairingRepairAction::repairPairing);
    return out;
}

PairingRepairPlan plan(PairingRepairAction action) {
    // Both lists start empty, so an action without a branch below removes nothing and therefore
    // needs no confirmation.
    PairingRepairPlan p{action, {}, {}};
    if (action == PairingRepairAction::repairPairing)
        p.removes = {RecoveryStore::pairingCredentials, RecoveryStore::cachedSnapshot,
                     RecoveryStore::widgetPresentationCache, RecoveryStore::discoveryCache};
    // Preserved stores are computed as the complement of the removed ones, so a store cannot land
    // in both lists or be left out of both. repairPairing removes 4 of the 9 and preserves 5;
    // retryNow removes none and preserves 9.
    for (auto s : kAllRecoveryStores)
        if (std::find(p.removes.begin(), p.removes.end(), s) == p.removes.end()) p.preserves.push_back(s);
    return p;
}

PairingRepairAuthorization authorize(PairingRepairAction action, bool confirmed) {
    auto p = plan(action);
    // Worked out before p is moved into the result. For retryNow the answer is allowed even with
    // confirmed false; for repairPairing it follows confirmed. The plan is returned in both
    // outcomes, so a refused caller still has the lists to show.
    const bool allowed = p.removes.empty() || confirmed;
    return {allowed ? PairingRepairAuthorization::Kind::allowed : PairingRepairAuthorization::Kind::confirmationRequired,
            std::move(p)};
}

const std::vector<PairingRepairPlan>& all() {
    // Built on the first call, with initialisation that the language makes thread-safe, and kept
    // until the program ends, so callers may hold the reference. Plans follow the declaration
    // order of the actions.
    static const std::vector<PairingRepairPlan> plans = [] {
        std::vector<PairingRepairPlan> v;
        for (auto a : kAllPairingRepairActions) v.push_back(plan(a));
        return v;
    }();
    return plans;
}

}  // namespace PairingRepairPlans

QString rawValue(DiagnosticsStage stage) {
    switch (stage) {
        case DiagnosticsStage::providerContent: return QStringLiteral("providerContent");
        case DiagnosticsStage::desktopSnapshot: return QStringLiteral("desktopSnapshot");
        case DiagnosticsStage::transport: return QStringLiteral("transport");
        case DiagnosticsStage::deviceReceived: return QStringLiteral("deviceReceived");
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets the
    // compiler warn when a new case is not handled.
    return {};
}

QString rawValue(PairingRepairAction action) {
    switch (action) {
        case PairingRepairAction::retryNow: return QStringLiteral("retryNow");
        case PairingRepairAction::restartDiscovery: return QStringLiteral("restartDiscovery");
        case PairingRepairAction::reconnectRelay: return QStringLiteral("reconnectRelay");
        case PairingRepairAction::repairPairing: return QStringLiteral("repairPairing");
    }
    return {};
}

QString RecoveryConfirmationPresentation::message() const {
    return removesTitle + QStringLiteral(": ") + removes.join(QStringLiteral(", ")) + QStringLiteral(".\n") +
           preservesTitle + QStringLiteral(": ") + preserves.join(QStringLiteral(", ")) + QStringLiteral(".");
}

bool PairingRecoveryPresentation::offersDestructiveAction() const {
    return std::any_of(actions.begin(), actions.end(), [](const auto& a) { return a.isDestructive; });
}

namespace PairingRecoveryPresenter {

namespace {
const QString kDot = QStringLiteral(" \u00B7 ");
const QString kStop = QStringLiteral(". ");

// Keeps the order of the stores given, so the dialog lists them in the order of the plan.
QStringList storeNames(const std::vector<RecoveryStore>& stores) {
    QStringList out;
    for (auto s : stores) out << RecoveryCopy::store(s);
    return out;
}
}  // namespace

RecoveryRowPresentation row(const DiagnosticsStageRow& r) {
    // Positional initialisation: the values must follow the field order of
    // RecoveryRowPresentation. The meta text and the accessibility label start empty and are
    // filled below; the identifier uses the untranslated raw name, as in
    // "recovery-stage-transport", so it is the same in every language.
    RecoveryRowPresentation p{r.stage,
                              r.status,
                              RecoveryCopy::stageName(r.stage),
                              RecoveryCopy::status(r.status),
                              RecoveryCopy::detail(r.detail),
                              std::nullopt,
                              {},
                              QStringLiteral("recovery-stage-") + rawValue(r.stage)};
    QStringList meta;
    // Absent facts are skipped instead of being shown as "No path" or "No reply recorded". A relay
    // channel with a success class and no age gives "Encrypted relay · Successful reply"; with all
    // three absent, metaText stays unset.
    if (r.channel != TransportChannel::none) meta << RecoveryCopy::channel(r.channel);
    if (r.statusClass != HttpStatusClass::none) meta << RecoveryCopy::statusClass(r.statusClass);
    if (auto a = RecoveryAgeFormatter::age(r.age)) meta << RecoveryAgeFormatter::text(*a);
    if (!meta.isEmpty()) p.metaText = meta.join(kDot);
    QStringList label{p.title, p.statusText, p.detailText};
    if (p.metaText) label << *p.metaText;
    p.accessibilityLabel = label.join(kStop);
    // The check runs on the joined label, so it covers title, status, detail and meta together.
    // One violation replaces the whole label with the title and a fixed sentence.
    if (!DiagnosticsChainRenderer::redactionViolations(p.accessibilityLabel).empty())
        p.accessibilityLabel = p.title + kStop + RecoveryCopy::withheld();
    return p;
}

RecoveryActionPresentation action(PairingRepairAction a) {
    const QString title = RecoveryCopy::repairAction(a);
    const QString detail = RecoveryCopy::repairActionDetail(a);
    return {a, title, detail, PairingRepairPlans::plan(a).isDestructive(), title + kStop + detail,
            QStringLiteral("recovery-action-") + rawValue(a)};
}

std::optional<RecoveryConfirmationPresentation> confirmation(PairingRepairAction a) {
    const auto plan = PairingRepairPlans::plan(a);
    // An empty result tells the caller that there is nothing to ask, matching authorize(), which
    // allows such an action without confirmation.
    if (plan.removes.empty()) return std::nullopt;
    RecoveryConfirmationPresentation c{a,
                                       RecoveryCopy::confirmationTitle(),
                                       RecoveryCopy::confirmationRemovesTitle(),
                                       storeNames(plan.removes),
                                       RecoveryCopy::confirmationPreservesTitle(),
                                       storeNames(plan.preserves),
                                       RecoveryCopy::confirmationConfirm(),
                                       RecoveryCopy::confirmationCancel(),
                                       {}};
    c.accessibilityLabel = QStringList{c.title, c.removesTitle + QStringLiteral(": ") + c.removes.join(QStringLiteral(", ")),
                                       c.preservesTitle + QStringLiteral(": ") + c.preserves.join(QStringLiteral(", "))}
                               .join(kStop);
    return c;
}

PairingRecoveryPresentation present(const DiagnosticsChain& chain, bool hasPairing, bool relayEnabled) {
    PairingRecoveryPresentation p;
    // Rows are built without regard to hasPairing, in the order the chain holds its stages.
    for (const auto& r : chain.stages) p.rows.push_back(row(r));
    if (!hasPairing) p.headline = RecoveryCopy::notPairedTitle();
    else if (!chain.firstProblem) p.headline = RecoveryCopy::everythingWorkingTitle();
    else p.headline = RecoveryCopy::firstProblemSummary(*chain.firstProblem);

    // An implied failure outranks the first problem here, because its sentence is more specific
    // than the repair signal. With a pairing, a first problem at transport and an implied failure,
    // the headline names the stage and this line gives the failure's sentence.
    if (!hasPairing) p.headlineDetail = RecoveryCopy::notPairedDetail();
    else if (chain.impliedFailure) p.headlineDetail = RecoveryCopy::signal(chain.impliedFailure->signal);
    else if (chain.firstProblem) p.headlineDetail = RecoveryCopy::repairSignal(chain.repairSignal);
    else p.headlineDetail = RecoveryCopy::everythingWorkingDetail();

    p.chainSectionTitle = RecoveryCopy::chainSectionTitle();
    // Copied whenever the chain implies a failure, even with no pairing, when the headline texts
    // ignore it.
    if (const auto& f = chain.impliedFailure) {
        RecoveryFailurePresentation fp{f->failureClass, RecoveryCopy::failureClass(f->failureClass),
                                       RecoveryCopy::signal(f->signal), RecoveryCopy::cta(f->cta), {}};
        fp.accessibilityLabel = fp.classText + kStop + fp.sentence + kStop + fp.ctaText;
        p.failure = fp;
    }
    p.repairSectionTitle = RecoveryCopy::repairSectionTitle();
    for (auto a : PairingRepairPlans::offered(chain, relayEnabled)) p.actions.push_back(action(a));
    return p;
}

}  // namespace PairingRecoveryPresenter

}  // namespace corvane
