#pragma once
// The second-generation evaluator: one mobile snapshot v3, one device, one
// hashed account, the settings and the ledger at an instant the caller
// passes in, giving the decisions and the next ledger. Pure: no clock, file or
// setting is read and nothing is kept between calls.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/models/mobile/mobile_snapshot.h"
#include "core/models/notifications/catalog.h"
#include "core/models/notifications/decision_ledger.h"
#include "core/models/notifications/delivery_settings.h"
#include "core/models/notifications/event_keys.h"
#include "core/models/notifications/notifications_error.h"

namespace corvane_notifications {

// One event occurrence waiting for a decision.
struct Candidate {
    NotificationEventKeyV2 key;
    bool stale = false;
    // Only on the 100 % rung of usage.threshold.
    bool suppressedByLimitReached = false;
    // Only on the three connection-problem candidates.
    std::optional<Instant> episodeStart;
};

// What the decision phase applies to the working ledger besides posts.
struct CandidateWorkLists {
    struct NewSample {
        std::string windowDigest;
        Instant observedAt{};
        std::uint16_t basisPoints = 0;
        std::optional<Instant> resetAt;
    };
    struct GroupRef {
        std::string groupDigest;
        NotificationEventV2 event = NotificationEventV2::UsageForecastRisk;
    };
    struct EpisodeOpen {
        std::string groupDigest;
        NotificationEventV2 event = NotificationEventV2::ConnectionAuthExpired;
        Instant start{};
    };
    std::vector<NewSample> newSamples;
    std::vector<GroupRef> forecastRearms;
    std::vector<EpisodeOpen> episodesToOpen;
    std::vector<GroupRef> episodesToClose;
};

struct CandidatePass {
    std::vector<Candidate> candidates;
    CandidateWorkLists lists;
    // Windows left out because their identifier breaks the key rules.
    std::uint32_t skippedWindows = 0;
};

// Declaration order is the engine's order of the outcomes.
struct NotificationDecisionOutcomeV2 {
    struct Post {
        std::uint8_t escalationLevel = 0;
        bool operator==(const Post&) const = default;
    };
    struct Deduped {
        bool operator==(const Deduped&) const = default;
    };
    struct QuietHours {
        Instant deferredUntil{};
        bool operator==(const QuietHours&) const = default;
    };
    struct Stale {
        bool operator==(const Stale&) const = default;
    };
    struct SuppressedByLimitReached {
        bool operator==(const SuppressedByLimitReached&) const = default;
    };
    struct PermissionDenied {
        bool operator==(const PermissionDenied&) const = default;
    };
    struct Capped {
        bool operator==(const Capped&) const = default;
    };
    std::variant<Post, Deduped, QuietHours, Stale, SuppressedByLimitReached, PermissionDenied, Capped> value;

    bool isPost() const { return std::holds_alternative<Post>(value); }
    bool operator==(const NotificationDecisionOutcomeV2&) const = default;
};

struct NotificationDecisionV2 {
    NotificationEventKeyV2 key;
    std::string keyDigest;
    Instant decidedAt{};
    NotificationDecisionOutcomeV2 outcome;
    bool shadow = false;

    NotificationEventV2 event() const { return key.event(); }
    // Post and not a shadow decision: the only thing a delivery layer acts on.
    bool deliverable() const { return outcome.isPost() && !shadow; }
};

struct NotificationEvaluationV2 {
    std::vector<NotificationDecisionV2> decisions;
    NotificationDecisionLedgerV2 ledger;
    // Windows whose identifier broke the key rules; evaluated without them.
    std::uint32_t skippedWindows = 0;
};

// Phase one: candidates and the prepared ledger changes. The ledger is the
// pruned working copy.
CandidatePass build_candidates(const NotificationDecisionLedgerV2& workingLedger,
                               const corvane_models::mobile_snapshot_v3::MobileSnapshotV3Wire& snapshot,
                               const NotificationAccountScopeV2& accountScope,
                               const NotificationSettingsV2& settings, const NotificationDeviceScopeV2& device,
                               Instant now);

// Stable sort into plan order, then drop consecutive repeats of a key.
std::vector<Candidate> build_plan(std::vector<Candidate> candidates);

// InvalidSettings for settings that fail validation; InvalidLedger for a
// ledger of another device. Nothing partial is returned.
NotificationsV2Result<NotificationEvaluationV2> evaluate_notifications_v2(
    const NotificationCatalogV2& catalog, const NotificationDecisionLedgerV2& ledger,
    const corvane_models::mobile_snapshot_v3::MobileSnapshotV3& snapshot,
    const NotificationAccountScopeV2& accountScope, const NotificationSettingsV2& settings,
    const NotificationDeviceScopeV2& device, Instant now);

// The same over the snapshot's records as they stand, for callers that
// checked the snapshot themselves (and for tests of records a check refuses).
NotificationsV2Result<NotificationEvaluationV2> evaluate_notifications_v2_records(
    const NotificationCatalogV2& catalog, const NotificationDecisionLedgerV2& ledger,
    const corvane_models::mobile_snapshot_v3::MobileSnapshotV3Wire& snapshot,
    const NotificationAccountScopeV2& accountScope, const NotificationSettingsV2& settings,
    const NotificationDeviceScopeV2& device, Instant now);

}  // namespace corvane_notifications
