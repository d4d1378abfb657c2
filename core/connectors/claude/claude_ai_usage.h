// The Claude web service's organisation usage document: typed records, window
// labels and the subscription's plan hint. Pure functions, no I/O.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/connectors/connector_error.h"
#include "core/connectors/record_reading.h"
#include "core/connectors/schema_drift.h"
#include "core/models/json/json_dates.h"

namespace corvane_connectors::claude_ai_official {

using UtcInstant = corvane_json::Instant;

// Readings are percentages of the limit used, passed on unclamped.
struct WindowBucket {
    double utilization = 0.0;
    std::optional<UtcInstant> resetsAt;
    bool operator==(const WindowBucket&) const = default;
};

struct OpusWindowBucket {
    double utilization = 0.0;
    std::optional<UtcInstant> resetsAt;
    std::optional<double> monthlyLimit;
    bool operator==(const OpusWindowBucket&) const = default;
};

// Pay-as-you-go spend; amounts in minor units of the currency, of which
// `decimalPlaces` make one major unit (two for cents).
struct ExtraUsageState {
    std::optional<bool> isEnabled;
    std::optional<double> monthlyLimit;
    std::optional<double> usedCredits;
    std::optional<double> utilization;  // percent
    std::string currency = "USD";       // as the document gives it
    std::optional<std::string> disabledReason;
    int decimalPlaces = 2;  // the document's, when it gives a usable one
    bool operator==(const ExtraUsageState&) const = default;
};

struct LimitWindow {
    std::string kind;  // trimmed, never empty
    std::optional<std::string> group;
    std::optional<std::string> scopeModelDisplayName;  // scope.model.display_name, not blank
    std::optional<std::string> severity;
    double percent = 0.0;
    std::optional<UtcInstant> resetsAt;
    bool isActive = false;
    bool operator==(const LimitWindow&) const = default;
};

struct ClaudeAiUsageResponse {
    std::optional<WindowBucket> fiveHour;
    std::optional<WindowBucket> sevenDay;
    std::optional<WindowBucket> sevenDaySonnet;
    std::optional<WindowBucket> sevenDayOauthApps;
    std::optional<WindowBucket> sevenDayCowork;
    std::optional<WindowBucket> sevenDayOmelette;
    std::optional<OpusWindowBucket> sevenDayOpus;
    std::optional<ExtraUsageState> extraUsage;
    std::vector<std::pair<std::string, WindowBucket>> extraWindows;  // by member name, byte order
    std::vector<LimitWindow> limitWindows;                           // array order
    DriftNotes schemaDriftNotes;
    bool operator==(const ClaudeAiUsageResponse&) const = default;
};

struct KnownWindowLabel {
    std::string_view member;
    std::string_view label;
};
// "·" is U+00B7.
inline constexpr KnownWindowLabel KNOWN_WINDOW_LABELS[] = {
    {"five_hour", "Current session (5h)"},
    {"seven_day", "Weekly \u00B7 All models"},
    {"seven_day_sonnet", "Weekly \u00B7 Sonnet only"},
    {"seven_day_opus", "Weekly \u00B7 Opus"},
    {"seven_day_oauth_apps", "Weekly \u00B7 OAuth apps"},
    {"seven_day_cowork", "Weekly \u00B7 Cowork"},
    {"seven_day_omelette", "Weekly \u00B7 Claude Design"},
};

// Body to record with drift notes; ResponseParse (reader's text, no notes) on failure.
ConnectorResult<ClaudeAiUsageResponse> parse_usage_response(std::string_view body);

// The record reader without drift notes, from a tree or from body text.
ConnectorResult<ClaudeAiUsageResponse> read_usage_record(const Json& tree);
ConnectorResult<ClaudeAiUsageResponse> read_usage_record_text(std::string_view body);

// Drift notes for an already parsed usage document.
DriftNotes usage_drift_notes(const Json& tree);

bool has_usage_window_prefix(std::string_view name);
bool is_known_window_key(std::string_view name);
bool looks_like_window(const Json& value);

std::vector<std::pair<std::string, WindowBucket>> collect_extra_windows(const Json& topLevel);
std::vector<LimitWindow> collect_limit_windows(const Json& topLevel);

std::string humanize_word(std::string_view piece, bool capitalise);
std::string humanize_words(std::string_view text, bool capitaliseAll);
std::string humanize_window_key(std::string_view key);
std::string limit_window_label(const LimitWindow& limit);

// "max20x", "max5x", "pro" or "free".
std::optional<std::string> plan_hint_from_rate_limit_tier(std::string_view tier);
std::optional<std::string> infer_plan_hint_from_json(std::string_view body);

}  // namespace corvane_connectors::claude_ai_official
