// The ChatGPT usage backend's document: plan, rate-limit windows, further
// metered limits, paid credits and banked resets. Pure functions, no I/O.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/connectors/connector_error.h"
#include "core/connectors/record_reading.h"
#include "core/connectors/schema_drift.h"

namespace corvane_connectors::chatgpt_official {

struct RateLimitWindowSnapshot {
    double usedPercent = 0.0;  // as reported, never rescaled or clamped
    std::int64_t limitWindowSeconds = 0;
    std::int64_t resetAfterSeconds = 0;
    std::int64_t resetAt = 0;  // UNIX seconds

    // None for a reset time at or before the epoch or beyond year 262143.
    std::optional<std::chrono::sys_seconds> reset_at_utc() const;
    bool operator==(const RateLimitWindowSnapshot&) const = default;
};

struct RateLimitStatusDetails {
    std::optional<RateLimitWindowSnapshot> primaryWindow;
    std::optional<RateLimitWindowSnapshot> secondaryWindow;
    bool operator==(const RateLimitStatusDetails&) const = default;
};

struct AdditionalRateLimitDetails {
    std::string limitName;
    std::string meteredFeature;
    std::optional<RateLimitStatusDetails> rateLimit;
    bool operator==(const AdditionalRateLimitDetails&) const = default;
};

struct CreditStatusDetails {
    bool hasCredits = false;
    bool unlimited = false;
    std::optional<std::string> balance;  // a number of credits, as text: not money
    bool operator==(const CreditStatusDetails&) const = default;
};

struct RateLimitResetCredit {
    std::string id;
    std::string resetType;
    std::string status;
    std::int64_t grantedAt = 0;
    std::optional<std::int64_t> expiresAt;
    std::optional<std::string> title;
    std::optional<std::string> description;
    bool operator==(const RateLimitResetCredit&) const = default;
};

struct RateLimitResetCreditsSummary {
    std::optional<std::int64_t> availableCount;
    std::optional<std::vector<RateLimitResetCredit>> credits;
    bool operator==(const RateLimitResetCreditsSummary&) const = default;
};

struct ChatGptUsageResponse {
    std::optional<std::string> planType;
    std::optional<RateLimitStatusDetails> rateLimit;
    std::vector<AdditionalRateLimitDetails> additionalRateLimits;
    std::optional<CreditStatusDetails> credits;
    std::optional<Json> rateLimitReachedType;  // kept whole
    std::optional<RateLimitResetCreditsSummary> rateLimitResetCredits;
    DriftNotes schemaDriftNotes;
    bool operator==(const ChatGptUsageResponse&) const = default;
};

// Body to record with drift notes; ResponseParse (reader's text, no notes) on failure.
ConnectorResult<ChatGptUsageResponse> parse_usage_response(std::string_view body);

// The record reader without drift notes.
ConnectorResult<ChatGptUsageResponse> read_usage_record(const Json& tree);
DriftNotes usage_drift_notes(const Json& tree);

}  // namespace corvane_connectors::chatgpt_official
