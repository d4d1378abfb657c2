/*
 * Carries one evaluation from a raw carrier to delivered notifications. `run` does the part that
 * needs no transaction: it admits the carrier, loads the preferences, merges the quiet hours and
 * gathers the results in a Prepared. It then gives the store a callback, and `evaluate` works
 * there on the document that the store hands in, changing ledger, audit rows and shadow record
 * together. What the store reports back decides the final status, and delivery follows only a
 * committed result.
 */
#include "shared/rules/NotificationEngineV2.h"

#include "shared/bindings/NotificationsFunctions.h"
#include "shared/mobile/MobilePresentationSnapshot.h"
#include "shared/rules/NotificationsV2Copy.h"
#include "shared/rules/NotificationsV2SettingsBuilder.h"

namespace corvane::NotificationEngineV2 {

namespace {

// Indexed by the enumerator's value, so the order has to match EntryPoint; the search in
// entryPointFromRawValue counts the same four entries.
constexpr const char* kEntryPointRawValues[] = {"foreground", "background", "widgetRefresh", "relaunch"};

using Result = NotificationsV2EvaluationResult;

// The result of a run that decided nothing: no decisions, rows or rendered texts. preferencesRead
// defaults to true because most callers come after the preferences were loaded; the earlier
// refusals in `run` pass false.
Outcome emptyOutcome(Status status, bool deliveryEnabled, bool preferencesRead = true) {
    Outcome outcome;
    outcome.status = std::move(status);
    outcome.deliveryEnabled = deliveryEnabled;
    outcome.preferencesRead = preferencesRead;
    return outcome;
}

}  // namespace

const char* rawValue(EntryPoint entryPoint) { return kEntryPointRawValues[static_cast<int>(entryPoint)]; }

// The match is exact, including case: "widgetRefresh" gives the third enumerator, while
// "widgetrefresh" or an empty text gives none.
std::optional<EntryPoint> entryPointFromRawValue(const std::string& text) {
    for (int i = 0; i < 4; ++i)
        if (text == kEntryPointRawValues[i]) return static_cast<EntryPoint>(i);
    return std::nullopt;
}

Evaluator coreEvaluator() {
    return [](const NotificationsV2EvaluationInput& input) { return evaluateNotificationsV2(input); };
}

// A decision without a window identifier, such as one about a whole provider, has no window switch
// to consult and passes on the first test alone.
bool isSelectedForDelivery(const NotificationsV2Decision& decision, const NotificationsV2Preferences& preferences) {
    if (!decision.deliverable || !NotificationsV2Outcomes::isPost(decision.outcome)) return false;
    return !decision.stableWindowId || preferences.isWindowNotificationEnabled(*decision.stableWindowId);
}

std::vector<NotificationsV2AuditRow> auditRows(const std::vector<NotificationsV2Decision>& decisions,
                                               bool deliveryEnabled, const NotificationsV2Preferences& preferences,
                                               bool noNotificationServer) {
    std::vector<NotificationsV2AuditRow> rows;
    rows.reserve(decisions.size());
    for (const auto& decision : decisions) {
        NotificationsV2AuditRow row;
        row.eventID = decision.eventId;
        row.outcome = NotificationsV2Outcomes::auditOutcome(decision.outcome);
        // A time that cannot be parsed becomes the default Date, so the row is kept and the list
        // stays at one row per decision.
        row.decidedAt = NotificationsV2Timestamps::date(decision.decidedAtIso).value_or(Date{});
        row.keyDigestPrefix = NotificationsV2AuditRow::keyDigestPrefixOf(decision.keyDigest);
        // After the window filter: a muted window's post was never shown.
        row.delivered = deliveryEnabled && isSelectedForDelivery(decision, preferences);
        row.shadow = decision.shadow;
        row.escalationLevel = NotificationsV2Outcomes::escalationLevel(decision.outcome);
        row.deferredUntil = NotificationsV2Outcomes::deferredUntil(decision.outcome);
        row.noNotificationServer =
            noNotificationServer && row.outcome == NotificationsV2AuditRow::Outcome::permissionDenied;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Runs inside the store's transaction. The document stays untouched until the core has returned an
// evaluation, so a rejection or an abandoned run leaves ledger and audit as they were.
std::optional<Outcome> evaluate(const Prepared& prepared, NotificationsV2Document& document,
                                const Evaluator& evaluateInCore) {
    const Input& input = *prepared.input;
    const bool deliveryEnabled = prepared.preferences.deliveryEnabled;

    NotificationsV2EvaluationInput request;
    request.snapshotRawJson = prepared.sidecarText;
    // An empty ledger is left out of the request instead of being sent as an empty text.
    if (!document.ledger.empty()) request.ledgerJson = document.ledger;
    request.accountScopeDigest = input.identity.accountScopeDigest;
    request.device = NotificationsV2DeviceScope{input.identity.deviceDigest, input.permissionGranted,
                                                input.needsPairingRepair};
    request.settings = prepared.settings;
    request.nowIso = prepared.nowIso;

    // A dry run finds the key digests the legacy posts stand for.
    std::int64_t unmapped = 0;
    // The dry run sends no legacy decisions, as its own decisions are what the legacy posts are
    // matched against. Its ledger is dropped, so the second call starts from the same ledger as
    // the first. If the dry run gives no evaluation, the real one goes ahead without legacy
    // decisions and with `unmapped` at 0.
    if (prepared.shadow && !input.legacyPosts.empty()) {
        request.shadow = true;
        request.legacyDecisions.clear();
        const Result dry = evaluateInCore(request);
        if (dry.is<Result::Evaluated>()) {
            auto mapping = NotificationsV2LegacyBridge::map(input.legacyPosts, dry.as<Result::Evaluated>().decisions);
            request.legacyDecisions = std::move(mapping.decisions);
            unmapped = mapping.unmapped;
        }
    }
    request.shadow = prepared.shadow;
    const Result result = evaluateInCore(request);
    // A rejection is returned as an outcome, so the caller learns the code. Returning none, as the
    // next check does, abandons the transaction and is reported by `run` as absentSnapshot.
    if (result.is<Result::Rejected>())
        return emptyOutcome(Status::rejected(result.as<Result::Rejected>().code), deliveryEnabled);
    if (!result.is<Result::Evaluated>()) return std::nullopt;

    const auto& evaluated = result.as<Result::Evaluated>();
    document.ledger = evaluated.ledgerJson;
    Outcome outcome;
    outcome.status = Status::evaluated();
    outcome.decisions = evaluated.decisions;
    outcome.deliveryEnabled = deliveryEnabled;
    outcome.preferencesRead = true;
    outcome.catalogDigest = evaluated.catalogDigest;
    outcome.skippedWindows = evaluated.skippedWindows;
    outcome.auditRows =
        auditRows(evaluated.decisions, deliveryEnabled, prepared.preferences, input.noNotificationServer);
    // Ledger and audit rows go into the same document, so they are stored together or not at all.
    document.appendAudit(outcome.auditRows);
    if (evaluated.shadowComparison) {
        outcome.shadow = NotificationsV2LegacyBridge::shadowRecord(*evaluated.shadowComparison, evaluated.decisions,
                                                                   unmapped, input.now);
        document.appendShadowRecord(*outcome.shadow);
    }
    // Reset times and counts for the texts come from the same admitted snapshot whose sidecar was
    // evaluated, and the same `now` is used throughout, so wording and decisions refer to one
    // moment.
    const NotificationsV2CopyContext context(MobilePresentationSnapshot::from(prepared.snapshot), input.now);
    for (const auto& decision : evaluated.decisions)
        if (isSelectedForDelivery(decision, prepared.preferences))
            outcome.rendered.push_back(NotificationsV2Copy::render(decision, context, input.now));
    return outcome;
}

// The order of the steps is fixed: nothing is read from the store until the carrier is admitted,
// and nothing is delivered until the commit has succeeded.
Outcome run(const Input& input, const NotificationsV2Store& store, const Delivery& deliver,
            const Evaluator& evaluateInCore) {
    auto admission = MobileSnapshotV3WireProjection::admit(input.carrier, requiredWireVersion);
    if (!admission.admission.isAdmitted())
        return emptyOutcome(Status::carrierRefused(*admission.admission.failure()), false, false);
    // An admitted carrier can still lack the sidecar text, which is the very input the core
    // evaluates; this is reported as a carrier refusal of its own kind.
    if (!admission.sidecarJSON)
        return emptyOutcome(Status::carrierRefused(MobileCarrierAdmissionFailure::missingV3Sidecar), false, false);

    // Decisions made with the defaults in place of the user's settings would
    // be committed for good: a read that lost the lock ends the run. Without
    // any location there are no stored settings, and the defaults are them.
    auto preferences = store.loadPreferences(app_group_state_lock::briefWait);
    if (!preferences && store.lockDirectoryURL()) return emptyOutcome(Status::preferencesRefused(), false, false);

    Prepared prepared;
    // A plain pointer to the caller's Input. It stays valid because Prepared lives no longer than
    // this call.
    prepared.input = &input;
    prepared.sidecarText = std::move(*admission.sidecarJSON);
    prepared.snapshot = *admission.admission.snapshot();
    prepared.preferences = preferences.value_or(NotificationsV2Preferences{});
    // The merged quiet hours have to be applied before the settings are built below, or the core
    // would decide by the old ones. They are written to this run's copy of the preferences.
    const auto quietHours = input.quietHours
                                ? QuietHours::reconciled(*input.quietHours, QuietHours::of(prepared.preferences))
                                : QuietHours::of(prepared.preferences);
    QuietHours::apply(quietHours, prepared.preferences);
    prepared.shadow = !prepared.preferences.deliveryEnabled;
    prepared.settings =
        NotificationsV2SettingsBuilder::settings(prepared.preferences, notificationsV2Catalog(), input.utcOffsetMinutes);
    prepared.nowIso = NotificationsV2Timestamps::isoString(input.now);
    const bool deliveryEnabled = prepared.preferences.deliveryEnabled;

    auto committed = store.commit(input.identity.deviceDigest, [&](NotificationsV2Document& document, bool) {
        return evaluate(prepared, document, evaluateInCore);
    });
    // Adds the quiet hours to the outcomes returned from here on. The refusals above leave them
    // unset, since no preferences had been read.
    const auto decidedBy = [&](Outcome outcome) {
        outcome.quietHours = quietHours;
        return outcome;
    };
    // A rejected evaluation can arrive here too; its rendered list is empty, so nothing is
    // delivered. An empty Delivery function is skipped as well, because calling it would throw.
    if (auto outcome = committed.committedResult()) {
        if (!outcome->rendered.empty() && deliver) deliver(outcome->rendered);
        return decidedBy(std::move(*outcome));
    }
    // The remaining cases are told apart from the most specific down: the store refused, the
    // callback returned none, and otherwise the write did not succeed. preferencesRead stays true
    // in all three.
    if (auto refusal = committed.refusal())
        return decidedBy(emptyOutcome(Status::storeRefused(*refusal), deliveryEnabled));
    if (committed.isAbandoned()) return decidedBy(emptyOutcome(Status::absentSnapshot(), deliveryEnabled));
    return decidedBy(emptyOutcome(Status::notPersisted(), deliveryEnabled));
}

}  // namespace corvane::NotificationEngineV2
