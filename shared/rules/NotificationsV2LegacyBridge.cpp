/*
 * Translates first-generation observations into catalogue events, pairs them with the canonical
 * decisions and packs a finished comparison into a ledger record. posts() yields an event and a
 * provider key, map() replaces that pair with the key digest of the one decision it fits, and
 * shadowRecord() later labels the divergences of a comparison with event ids, outcomes and
 * comparability. The outcome and timestamp helpers at the end turn core values into the forms the
 * audit rows use. Nothing here keeps mutable state between calls.
 */
#include "shared/rules/NotificationsV2LegacyBridge.h"

#include "shared/bindings/NotificationsFunctions.h"
#include "shared/mobile/MobilePresentationSnapshot.h"
#include "shared/naming/CanonicalWindowIdentity.h"

namespace corvane {

std::vector<NotificationsV2LegacyPost> NotificationsV2LegacyPost::posts(const LegacyShadowObservation& observation) {
    using E = NotificationsV2Event;
    std::optional<std::string> key;
    if (observation.slug) key = CanonicalWindowIdentity::providerKey(*observation.slug);
    switch (observation.category) {
        // The provider key is left out even when the observation has a slug, so in map() a budget
        // post pairs only with a decision that has no provider key either.
        case NotificationCategory::budgetThreshold: return {{E::spendBudgetThreshold, std::nullopt}};
        case NotificationCategory::windowThreshold: {
            // The limit is 1.0 here, not 100: 0.8 stays a threshold post, while 1.0 and 1.2 become
            // limit-reached posts. A missing percentage counts as a threshold post.
            const bool reached = observation.windowPercent && *observation.windowPercent >= 1.0;
            return {{reached ? E::usageLimitReached : E::usageThreshold, key}};
        }
        case NotificationCategory::limitRenewed: return {{E::usageLimitRenewed, key}};
        case NotificationCategory::unexpectedReset: return {{E::usageProviderReset, key}};
        case NotificationCategory::bankedResetGranted: return {{E::walletResetGranted, key}};
        // A category without a counterpart gives no post at all, so it never reaches map() and
        // does not raise the unmapped count.
        default: return {};
    }
}

std::vector<NotificationsV2LegacyPost> NotificationsV2LegacyPost::posts(
    const std::vector<LegacyShadowObservation>& observations) {
    std::vector<NotificationsV2LegacyPost> out;
    for (const auto& observation : observations)
        for (auto& post : posts(observation)) out.push_back(std::move(post));
    return out;
}

namespace NotificationsV2LegacyBridge {

Mapping map(const std::vector<NotificationsV2LegacyPost>& posts, const std::vector<NotificationsV2Decision>& canonical) {
    Mapping mapping;
    for (const auto& post : posts) {
        const NotificationsV2Decision* match = nullptr;
        int matches = 0;
        for (const auto& decision : canonical) {
            // Both sides are compared as optionals: two absent keys are equal, but an absent key
            // does not fit a named provider.
            if (decision.event != post.event || decision.providerKey != post.providerKey) continue;
            match = &decision;
            ++matches;
        }
        // With several fitting decisions there is no telling which digest the post stood for, so
        // none is picked. Posts with one, zero and two matches give one decision and unmapped = 2.
        // The pointer is read only in the branch where it was set.
        if (matches == 1)
            mapping.decisions.push_back(NotificationsV2LegacyDecision{post.event, match->keyDigest, true});
        else
            ++mapping.unmapped;
    }
    return mapping;
}

std::map<std::string, std::string> eventIDsByKeyDigest(const std::vector<NotificationsV2Decision>& decisions) {
    std::map<std::string, std::string> table;
    for (const auto& decision : decisions) table.emplace(decision.keyDigest, decision.eventId);
    return table;
}

std::string eventID(NotificationsV2Event event) {
    for (const auto& entry : notificationsV2Catalog())
        if (entry.event == event) return entry.id;
    return {};
}

NotificationsV2ShadowRecord::Divergence divergence(const NotificationsV2Divergence& divergence,
                                                   const std::map<std::string, std::string>& eventIDsByKeyDigest) {
    NotificationsV2ShadowRecord::Divergence out;
    const auto known = eventIDsByKeyDigest.find(divergence.keyDigest);
    // A digest that none of the decisions carried, as can happen for a legacy-only divergence,
    // falls back to the catalogue id of its event. If the catalogue has no such event either, the
    // id is empty and the divergence is not comparable.
    out.eventID = known != eventIDsByKeyDigest.end() ? known->second : eventID(divergence.event);
    out.kind = divergence.kind == NotificationsV2DivergenceKind::legacyOnly
                   ? NotificationsV2ShadowRecord::Divergence::Kind::legacyOnly
                   : NotificationsV2ShadowRecord::Divergence::Kind::canonicalOnly;
    out.keyDigestPrefix = NotificationsV2AuditRow::keyDigestPrefixOf(divergence.keyDigest);
    if (divergence.canonicalOutcome) out.canonicalOutcome = NotificationsV2Outcomes::auditOutcome(*divergence.canonicalOutcome);
    // Reads the id chosen above, so it must stay after that assignment.
    out.comparable = NotificationsV2ShadowComparability::isComparable(out.eventID);
    return out;
}

NotificationsV2ShadowRecord shadowRecord(const NotificationsV2ShadowComparison& comparison,
                                         const std::vector<NotificationsV2Decision>& decisions,
                                         std::int64_t unmappedLegacy, Date recordedAt) {
    NotificationsV2ShadowRecord record;
    record.recordedAt = recordedAt;
    record.compared = comparison.compared;
    record.agreements = comparison.agreements;
    // Built once and shared by all divergences of this record, instead of scanning the decisions
    // again for each one.
    const auto table = eventIDsByKeyDigest(decisions);
    for (const auto& d : comparison.divergences) record.divergences.push_back(divergence(d, table));
    record.unmappedLegacy = unmappedLegacy;
    return record;
}

}  // namespace NotificationsV2LegacyBridge

namespace NotificationsV2ShadowComparability {

// An id outside this set is still recorded as a divergence, with comparable set to false. The set
// is built on first use and lives until the program ends, so the returned reference stays valid.
const std::set<std::string>& comparableEventIDs() {
    static const std::set<std::string> ids{"usage.threshold", "usage.limitReached", "usage.limitRenewed",
                                           "usage.providerReset", "spend.budgetThreshold"};
    return ids;
}

bool isComparable(const std::string& eventID) { return comparableEventIDs().contains(eventID); }

}  // namespace NotificationsV2ShadowComparability

namespace NotificationsV2Outcomes {

using O = NotificationsV2Outcome;
using A = NotificationsV2AuditRow::Outcome;

// The last return takes whatever the tests above did not recognise. A new outcome alternative
// needs its own test before it, or it would be logged as suppressed by a reached limit.
A auditOutcome(const NotificationsV2Outcome& outcome) {
    if (outcome.is<O::Post>()) return A::posted;
    if (outcome.is<O::Deduped>()) return A::deduped;
    if (outcome.is<O::QuietHours>()) return A::quietHours;
    if (outcome.is<O::Stale>()) return A::stale;
    if (outcome.is<O::PermissionDenied>()) return A::permissionDenied;
    if (outcome.is<O::Capped>()) return A::capped;
    return A::suppressedByLimitReached;
}

std::optional<std::int64_t> escalationLevel(const NotificationsV2Outcome& outcome) {
    if (!outcome.is<O::Post>()) return std::nullopt;
    return std::int64_t(outcome.as<O::Post>().escalationLevel);
}

// None has two meanings for the caller: the outcome was not a quiet-hours deferral, or its end
// time could not be parsed.
std::optional<Date> deferredUntil(const NotificationsV2Outcome& outcome) {
    if (!outcome.is<O::QuietHours>()) return std::nullopt;
    return NotificationsV2Timestamps::date(outcome.as<O::QuietHours>().deferredUntilIso);
}

bool isPost(const NotificationsV2Outcome& outcome) { return outcome.is<O::Post>(); }

}  // namespace NotificationsV2Outcomes

namespace NotificationsV2Timestamps {

// floor rounds towards the past on both sides of 1970: 07:05:09.900 becomes 07:05:09, and half a
// second before the epoch becomes one full second before it. A plain duration cast would round the
// latter up to the epoch.
std::string isoString(Date date) {
    return notifications_v2_coding::dateString(std::chrono::floor<std::chrono::seconds>(date));
}

std::optional<Date> date(const std::string& iso) { return mobile_presentation::readWireDate(iso); }

}  // namespace NotificationsV2Timestamps

}  // namespace corvane
