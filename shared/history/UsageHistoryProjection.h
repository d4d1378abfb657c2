#pragma once
// The usage-history document projected for the history screen: one series per
// provider window (identifier spellings of one window joined), readings that
// still name an older window's reset dropped, segments renumbered at detected
// resets with their markers, the current segment's figures and forecast; the
// summary of the header; the chart's runs cut at long gaps and thinned to a
// point budget; a series cut to a time range. Pure, any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shared/history/UsageHistoryChartModel.h"
#include "shared/history/UsageHistoryDocument.h"

namespace corvane::UsageHistoryProjection {

// Series identifier or provider key → the name the current snapshot gives.
using LiveNames = std::map<std::string, std::string>;

inline constexpr std::int64_t chartPointBudget = 480;
inline constexpr double minimumChartGap = 10800;  // seconds

std::vector<UsageHistorySeries> buildSeries(const UsageHistoryFile& file, Date now, const LiveNames& liveNames);
UsageHistorySummary summarize(const UsageHistoryFile& file, Date now, const LiveNames& liveNames);

// The grouping key of a sample's series identifier.
std::string seriesKey(const std::string& seriesID);

std::vector<UsageHistoryChartRun> chartRuns(const std::vector<UsageHistorySegment>& segments, std::int64_t budget);
std::vector<UsageHistorySegment> chartSegments(const std::vector<UsageHistorySegment>& segments, std::int64_t budget);
// First and last point, and per bucket its first highest and first lowest.
std::vector<UsageHistoryPoint> downsample(const std::vector<UsageHistoryPoint>& points, std::int64_t budget);

// The series within [since, until], figures recomputed; none when no point
// lies there.
std::optional<UsageHistorySeries> windowed(const UsageHistorySeries& series, Date since, Date until);

// summarize() whose series are remembered for one document, name map and
// minute, so a redraw does not rebuild up to 20,000 samples; the header
// figures are always computed for the given time. Thread-safe.
class SummaryMemo {
public:
    UsageHistorySummary summarize(const UsageHistoryFile& file, Date now, const LiveNames& liveNames);
    // How many times the series were actually built, for tests.
    int builds() const;

private:
    struct Key {
        UsageHistoryFile file;
        LiveNames names;
        std::int64_t minute = 0;
        bool operator==(const Key&) const = default;
    };
    mutable std::mutex lock_;
    std::optional<Key> key_;
    std::vector<UsageHistorySeries> series_;
    int builds_ = 0;
};

}  // namespace corvane::UsageHistoryProjection
