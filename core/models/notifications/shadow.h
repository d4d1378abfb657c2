#pragma once
// Comparison of one evaluation's decisions with what the first-generation
// path did for the same event keys. Judges posting only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/notifications/evaluator.h"

namespace corvane_notifications {

struct LegacyEngineDecisionV2 {
    NotificationEventV2 event = NotificationEventV2::UsageThreshold;
    std::string keyDigest;  // formed as the engine forms it; not checked
    bool posted = false;
    bool operator==(const LegacyEngineDecisionV2&) const = default;
};

enum class ShadowDivergenceKindV2 : std::uint8_t { LegacyOnly, CanonicalOnly };

struct ShadowDivergenceV2 {
    NotificationEventV2 event = NotificationEventV2::UsageThreshold;
    std::string keyDigest;
    ShadowDivergenceKindV2 kind = ShadowDivergenceKindV2::LegacyOnly;
    // Absent when the engine made no decision for the key.
    std::optional<NotificationDecisionOutcomeV2> canonicalOutcome;
    bool operator==(const ShadowDivergenceV2&) const = default;
};

struct ShadowComparisonV2 {
    std::uint32_t compared = 0;
    std::uint32_t agreements = 0;
    std::vector<ShadowDivergenceV2> divergences;  // ascending key digest
    bool operator==(const ShadowComparisonV2&) const = default;
};

class NotificationShadowRunV2 {
public:
    explicit NotificationShadowRunV2(std::vector<NotificationDecisionV2> decisions)
        : decisions_(std::move(decisions)) {}

    // A Post counts as posted whether or not it is marked shadow. Never fails.
    ShadowComparisonV2 compare(const std::vector<LegacyEngineDecisionV2>& legacy) const;
    // Post and not shadow.
    std::size_t deliverableCount() const;

    const std::vector<NotificationDecisionV2>& decisions() const { return decisions_; }

private:
    std::vector<NotificationDecisionV2> decisions_;
};

}  // namespace corvane_notifications
