#pragma once
// The sentences and figures the history screen speaks and shows for a series:
// the spoken summary of a series, the chart's label, a percentage, a signed
// change in percentage points and a short age. The copy's texts are English
// whatever the interface language (they serve assistive technologies);
// number texts follow the current locale's decimal separator.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/history/UsageHistoryChartModel.h"

namespace corvane {

struct UsageHistoryCopy {
    std::function<std::string(const std::string&)> latest;
    std::function<std::string(const std::string&)> delta;
    std::function<std::string(const std::string&)> deltaSinceReset;  // a change counted from a reset in the range
    std::function<std::string(const std::string&, const std::string&)> range;
    std::function<std::string(std::int64_t, std::int64_t)> coverage;
    std::function<std::string(const std::string&)> dataAge;
    std::function<std::string(std::int64_t)> resets;
    std::function<std::string(std::int64_t)> forecast;
    std::string imported;
    std::function<std::string(const std::string&)> noData;
    std::function<std::string(const std::string&)> chart;

    // Built once, on first use; handed out by value.
    static UsageHistoryCopy standard();
};

namespace UsageHistoryDescription {

std::string describe(const UsageHistorySeries& series, const UsageHistorySummary& summary,
                     const UsageHistoryCopy& copy);
std::string describeAll(const std::vector<UsageHistorySeries>& series, const UsageHistorySummary& summary,
                        const UsageHistoryCopy& copy);
std::string describeChart(const std::vector<UsageHistorySeries>& series, const UsageHistoryCopy& copy);
// 3750 → "38%": every percentage of the history as every other surface
// writes it (shownPercentText), the table's readings too.
std::string percentText(std::int64_t basisPoints);
// The series' change in whole percentage points, as the two percentages
// shown for its ends differ (37.5 % after 28 % reads +10: 38 % and 28 %);
// none without a change.
std::optional<std::int64_t> shownChangePoints(const UsageHistorySeries& series);
// 3 → "+3", -2 → "-2", 0 → "0".
std::string deltaPointsText(std::int64_t points);
// 5400 → "1h 30m", 90060 → "1d 1h", negative → "0m".
std::string ageText(double seconds);

}  // namespace UsageHistoryDescription

}  // namespace corvane
