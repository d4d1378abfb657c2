// Phase two of an evaluation: plan order, one decision per enabled candidate
// against the catalogue, settings and working ledger, and the next ledger.
#include "core/models/notifications/evaluator.h"

#include <algorithm>
#include <chrono>

namespace corvane_notifications {

namespace {

using Outcome = NotificationDecisionOutcomeV2;

// The first check that matches gives the outcome. Only the path that reaches Post writes to the
// ledger, so a candidate held back here can be decided afresh in a later evaluation.
Outcome decide(const NotificationCatalogEntryV2& entry, const Candidate& candidate, const std::string& keyDigest,
               const std::string& groupDigest, NotificationDecisionLedgerV2& ledger,
               const NotificationSettingsV2& settings, const NotificationDeviceScopeV2& device, Instant now) {
    if (candidate.stale && !entry.mayFireOnStaleOrUnknown) return {Outcome::Stale{}};
    if (candidate.suppressedByLimitReached) return {Outcome::SuppressedByLimitReached{}};
    if (!device.permissionGranted()) return {Outcome::PermissionDenied{}};
    if (ledger.hasPost(keyDigest)) return {Outcome::Deduped{}};

    const auto* group = ledger.group(groupDigest);
    const auto level = candidate.key.levelBasisPoints();
    unsigned escalation = 0;
    // Without an earlier level to compare with, escalation stays 0 and the cooldown applies. With
    // a last level of 8000, a candidate at 8000 or less is a duplicate, while 9000 raises
    // escalation level 0 to 1.
    if (entry.escalation == NotificationEscalationPolicyV2::OnLevelIncrease && group && level &&
        group->lastLevelBasisPoints) {
        if (*group->lastLevelBasisPoints >= *level) return {Outcome::Deduped{}};
        escalation = std::min(static_cast<unsigned>(group->escalationLevel) + 1, 255u);
    }
    // With a cooldown of 3600 seconds, a post 3599 seconds ago still holds the candidate; a group
    // without a post time passes.
    if (const auto cooldown = cooldown_seconds(entry.cooldown);
        cooldown && group && group->lastPostedAt && escalation == 0) {
        // An escalation is never held by the cooldown; exactly the cooldown passes.
        if (now - *group->lastPostedAt < std::chrono::seconds(*cooldown)) return {Outcome::Deduped{}};
    }
    // Critical events skip both quiet hours and the daily cap, but not the duplicate and cooldown
    // checks above.
    if (entry.severity != NotificationSeverityV2::Critical) {
        if (settings.isInQuietHours(now)) return {Outcome::QuietHours{settings.quietHoursEnd(now)}};
        // A cap of 3 is reached once three posts are counted on the local day, so the next
        // candidate is capped.
        if (!entry.exemptFromDailyCap && settings.dailyCap &&
            ledger.postsOnLocalDay(now, settings.utcOffsetMinutes) >= *settings.dailyCap)
            return {Outcome::Capped{}};
    }
    const auto escalationLevel = static_cast<std::uint8_t>(escalation);
    // Recorded at once, so later candidates of the same plan are judged against this post too.
    ledger.recordPost(keyDigest, groupDigest, candidate.key.event(), level, escalationLevel, now,
                      candidate.episodeStart);
    return {Outcome::Post{escalationLevel}};
}

}  // namespace

std::vector<Candidate> build_plan(std::vector<Candidate> candidates) {
    // Sorting puts equal keys next to each other, so comparing with the last kept candidate is
    // enough below. Stability keeps them in the order they were produced.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
    std::vector<Candidate> plan;
    plan.reserve(candidates.size());
    for (auto& c : candidates) {
        // The earlier produced of equal keys survives, with its own marks.
        if (!plan.empty() && plan.back().key == c.key) continue;
        plan.push_back(std::move(c));
    }
    return plan;
}

NotificationsV2Result<NotificationEvaluationV2> evaluate_notifications_v2_records(
    const NotificationCatalogV2& catalog, const NotificationDecisionLedgerV2& ledger,
    const corvane_models::mobile_snapshot_v3::MobileSnapshotV3Wire& snapshot,
    const NotificationAccountScopeV2& accountScope, const NotificationSettingsV2& settings,
    const NotificationDeviceScopeV2& device, Instant now) {
    if (!settings.validate().ok()) return NotificationsV2Error::InvalidSettings;
    if (ledger.deviceDigest() != device.deviceDigest()) return NotificationsV2Error::InvalidLedger;

    // All changes go to this copy; the caller's ledger stays as it was.
    NotificationDecisionLedgerV2 working = ledger;
    working.prune(now);

    CandidatePass pass = build_candidates(working, snapshot, accountScope, settings, device, now);
    std::vector<Candidate> plan = build_plan(std::move(pass.candidates));

    // Applied before the decisions so that decide sees the changed groups. Closing goes before
    // opening, so an episode opened for a group in both lists is not closed again.
    for (const auto& r : pass.lists.forecastRearms) working.rearmGroup(r.groupDigest, r.event);
    for (const auto& c : pass.lists.episodesToClose) working.closeEpisode(c.groupDigest, c.event);
    for (const auto& o : pass.lists.episodesToOpen) working.openEpisode(o.groupDigest, o.event, o.start);

    std::vector<NotificationDecisionV2> decisions;
    decisions.reserve(plan.size());
    for (const auto& candidate : plan) {
        const auto* entry = catalog.entry(candidate.key.event());
        // An event without a catalogue entry, or one switched off in the settings, yields no
        // decision at all rather than a held one.
        if (entry == nullptr) continue;
        if (!settings.isEnabled(candidate.key.event())) continue;
        std::string keyDigest = candidate.key.digest();
        // The episode group leaves out the instance, so a new instance stays in the same group;
        // the level group keeps it, so a new reset gets a group of its own.
        const std::string groupDigest = entry->escalation == NotificationEscalationPolicyV2::OnEpisodeChange
                                            ? candidate.key.episodeGroupDigest()
                                            : candidate.key.levelGroupDigest();
        auto outcome = decide(*entry, candidate, keyDigest, groupDigest, working, settings, device, now);
        decisions.push_back(NotificationDecisionV2{candidate.key, std::move(keyDigest), now, std::move(outcome), false});
    }

    // The candidates were built before this point, so they were judged against the samples of
    // earlier evaluations, not these.
    for (auto& s : pass.lists.newSamples)
        working.recordSample(std::move(s.windowDigest), s.basisPoints, s.observedAt, s.resetAt);

    // Posts and groups added after the first prune can pass the reader's
    // limits; a returned ledger must always read back.
    working.prune(now);

    return NotificationEvaluationV2{std::move(decisions), std::move(working), pass.skippedWindows};
}

NotificationsV2Result<NotificationEvaluationV2> evaluate_notifications_v2(
    const NotificationCatalogV2& catalog, const NotificationDecisionLedgerV2& ledger,
    const corvane_models::mobile_snapshot_v3::MobileSnapshotV3& snapshot,
    const NotificationAccountScopeV2& accountScope, const NotificationSettingsV2& settings,
    const NotificationDeviceScopeV2& device, Instant now) {
    return evaluate_notifications_v2_records(catalog, ledger, snapshot.wire(), accountScope, settings, device, now);
}

}  // namespace corvane_notifications
