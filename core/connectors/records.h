// Usage and cost records that connectors produce. Kept here until the models
// library carries its own; the fields match what the connectors fill.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <date/date.h>

namespace corvane_connectors {

enum class Confidence { Official, Estimated, Imported };

// Optional detail of a usage record; no connector fills it today.
struct UsageRecordDetail {
    bool operator==(const UsageRecordDetail&) const = default;
};

struct UsageRecord {
    std::optional<double> costUsd;
    std::string providerId;
    std::string model;
    std::optional<UsageRecordDetail> detail;
    std::chrono::sys_time<std::chrono::microseconds> timestamp{};
    std::uint32_t inputTokens = 0;
    std::uint32_t outputTokens = 0;
    Confidence confidence = Confidence::Estimated;
    bool operator==(const UsageRecord&) const = default;
};

struct CostRecord {
    std::string providerId;
    date::year_month_day day{};
    double amountUsd = 0.0;
    Confidence confidence = Confidence::Official;
    bool operator==(const CostRecord&) const = default;
};

// Both ends are calendar dates; nothing checks their order.
struct DateRange {
    date::year_month_day start{};
    date::year_month_day end{};
    bool operator==(const DateRange&) const = default;
};

}  // namespace corvane_connectors
