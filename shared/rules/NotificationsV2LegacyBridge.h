#pragma once
// The comparison of the second-generation rules with the first-generation
// posts: what each legacy post means in catalogue terms, which canonical
// key digest it stands for, and the shadow record a comparison leaves in the
// ledger document. Also the small outcome and timestamp helpers the audit
// rows share. Pure functions, any thread; only eventID(for:) calls the core.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/model/JsonCoding.h"
#include "shared/notifications/CentralPostRules.h"
#include "shared/rules/NotificationsV2Document.h"

namespace corvane {

// One first-generation post in second-generation terms.
struct NotificationsV2LegacyPost {
    NotificationsV2Event event = NotificationsV2Event::usageThreshold;
    std::optional<std::string> providerKey;

    // Zero or one post per observation.
    static std::vector<NotificationsV2LegacyPost> posts(const LegacyShadowObservation& observation);
    // Every observation's posts, in the observations' order (newest first).
    static std::vector<NotificationsV2LegacyPost> posts(const std::vector<LegacyShadowObservation>& observations);

    bool operator==(const NotificationsV2LegacyPost&) const = default;
};

namespace NotificationsV2LegacyBridge {

struct Mapping {
    std::vector<NotificationsV2LegacyDecision> decisions;
    std::int64_t unmapped = 0;
    bool operator==(const Mapping&) const = default;
};

// Each post finds the canonical decision of its event and provider key; a
// post with none or with several stays unmapped.
Mapping map(const std::vector<NotificationsV2LegacyPost>& posts, const std::vector<NotificationsV2Decision>& canonical);
// Key digest -> event id; the first decision of a digest wins.
std::map<std::string, std::string> eventIDsByKeyDigest(const std::vector<NotificationsV2Decision>& decisions);
// The catalogue id of an event (fetched from the core each call); "" when none.
std::string eventID(NotificationsV2Event event);
NotificationsV2ShadowRecord::Divergence divergence(const NotificationsV2Divergence& divergence,
                                                   const std::map<std::string, std::string>& eventIDsByKeyDigest);
NotificationsV2ShadowRecord shadowRecord(const NotificationsV2ShadowComparison& comparison,
                                         const std::vector<NotificationsV2Decision>& decisions,
                                         std::int64_t unmappedLegacy, Date recordedAt);

}  // namespace NotificationsV2LegacyBridge

namespace NotificationsV2ShadowComparability {
// The events whose divergences count as real disagreements.
const std::set<std::string>& comparableEventIDs();
bool isComparable(const std::string& eventID);
}  // namespace NotificationsV2ShadowComparability

namespace NotificationsV2Outcomes {
NotificationsV2AuditRow::Outcome auditOutcome(const NotificationsV2Outcome& outcome);
// The level of a post; none otherwise.
std::optional<std::int64_t> escalationLevel(const NotificationsV2Outcome& outcome);
// The end of the quiet hours of a deferred decision, when it parses.
std::optional<Date> deferredUntil(const NotificationsV2Outcome& outcome);
bool isPost(const NotificationsV2Outcome& outcome);
}  // namespace NotificationsV2Outcomes

namespace NotificationsV2Timestamps {
// UTC, whole seconds, "Z": 2025-03-01T07:05:09Z.
std::string isoString(Date date);
// An internet date-time with or without a fraction; none otherwise.
std::optional<Date> date(const std::string& iso);
}  // namespace NotificationsV2Timestamps

}  // namespace corvane
