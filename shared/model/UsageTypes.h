#pragma once
// Readings, limits and usage lines of the application's usage model. These are
// the app's own types; the core's records of similar names live in its own
// namespaces.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QUuid>
#include <nlohmann/json.hpp>

#include "shared/model/JsonCoding.h"

namespace corvane {

enum class UsageLimitKind { messages, tokens };

namespace usage_limit_kind {
std::vector<UsageLimitKind> allCases();
std::string rawValue(UsageLimitKind kind);
std::string label(UsageLimitKind kind);
std::optional<UsageLimitKind> fromRawValue(const std::string& text);
// Lenient reader: also accepts "sessions" and "events" as messages; anything
// else throws DecodingError "Unknown UsageLimitKind: <text>".
UsageLimitKind fromJson(const nlohmann::json& value);
}  // namespace usage_limit_kind

enum class Confidence { official, estimated, imported };

namespace confidence {
std::vector<Confidence> allCases();
std::string rawValue(Confidence value);  // "Official", "Estimated", "Imported"
std::optional<Confidence> fromRawValue(const std::string& text);  // strict
// Any string reads; unknown texts read as estimated. Non-strings throw.
Confidence fromJson(const nlohmann::json& value);
}  // namespace confidence

struct UsageLimit {
    UsageLimitKind kind = UsageLimitKind::messages;
    std::int64_t limit = 0;
    std::int64_t windowHours = 0;
    std::optional<std::string> note;

    bool operator==(const UsageLimit&) const = default;
    nlohmann::json toJson() const;
    static UsageLimit fromJson(const nlohmann::json& value);
    std::size_t hash() const;
};

struct UsageState {
    std::int64_t current = 0;
    Date lastReadAt{};
    Confidence confidence = Confidence::estimated;
    std::optional<std::string> sourceNote;
    std::optional<Date> resetAt;
    std::optional<double> directPercent;
    std::optional<std::string> scopeModelDisplayName;
    std::optional<std::string> windowKey;
    std::optional<std::int64_t> limitWindowSeconds;
    std::optional<std::string> usageTruthStableWindowID;

    UsageState() = default;
    // Initialiser order differs from storage order on purpose.
    UsageState(std::int64_t current, Date lastReadAt, Confidence confidence,
               std::optional<std::string> sourceNote = std::nullopt, std::optional<Date> resetAt = std::nullopt,
               std::optional<double> directPercent = std::nullopt,
               std::optional<std::string> windowKey = std::nullopt,
               std::optional<std::int64_t> limitWindowSeconds = std::nullopt,
               std::optional<std::string> usageTruthStableWindowID = std::nullopt,
               std::optional<std::string> scopeModelDisplayName = std::nullopt);
    // Compiled once, in UsageTypes.cpp: providers carry many of these.
    UsageState(const UsageState&);
    UsageState(UsageState&&) noexcept;
    UsageState& operator=(const UsageState&);
    UsageState& operator=(UsageState&&) noexcept;
    ~UsageState();

    // Share of the window used, 0…1.
    double percent(const UsageLimit& limit) const;
    // Seconds until reset, never negative; nothing without a reset time.
    std::optional<double> timeUntilReset(Date now) const;

    bool operator==(const UsageState&) const;
    nlohmann::json toJson() const;
    static UsageState fromJson(const nlohmann::json& value);
    std::size_t hash() const;
};

struct UsageRecord {
    QUuid id;
    std::string provider;
    std::string model;
    Date timestamp{};
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;
    std::optional<double> costUSD;
    Confidence confidence = Confidence::estimated;

    bool operator==(const UsageRecord&) const = default;
    nlohmann::json toJson() const;
    static UsageRecord fromJson(const nlohmann::json& value);
    std::size_t hash() const;
};

// Sample figures; no feature reads them.
namespace mock_data {
const std::vector<UsageRecord>& records();
double totalSpendUSD();
constexpr double monthlyBudgetUSD = 100;
}  // namespace mock_data

// Upper-case, hyphenated, without braces.
std::string uuidString(const QUuid& id);
// Either letter case; throws DecodingError for anything else.
QUuid uuidFromJson(const nlohmann::json& value, const char* key);

std::size_t hashOf(const std::string& text);
std::size_t hashOf(double value);
std::size_t hashOf(std::int64_t value);
std::size_t hashOf(Date value);
template <typename T>
std::size_t hashOfOpt(const std::optional<T>& value) {
    return value ? hashOf(*value) * 31 + 1 : 0;
}

}  // namespace corvane
