#pragma once
// What the History screen shows, without a display: the range and view
// choices, the names the current snapshot gives each window, which load's
// result applies, the content state, the subtitle, the statistics of a
// series, the reset rules of its chart, its observation table, the forecast
// texts and the chart's accessible description ranges.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/history/UsageHistoryChartModel.h"
#include "shared/history/UsageHistoryProjection.h"

namespace corvane {

class SpendSnapshot;
class UsageHistoryRepository;

namespace HistoryView {

enum class HistoryRange { day, week, month, quarter, year };
const std::vector<HistoryRange>& allRanges();
const char* rawValue(HistoryRange range);
std::optional<HistoryRange> historyRange(std::string_view raw);
// "24h", "7d", "30d", "90d", "12m" (shown as they are).
QString segmentLabel(HistoryRange range);
int spanDays(HistoryRange range);
double fixedLengthSeconds(HistoryRange range);
// "No samples in the last 24 hours."
QString emptySpanText(HistoryRange range);

enum class DisplayMode { chart, table };
const char* rawValue(DisplayMode mode);
std::optional<DisplayMode> displayMode(std::string_view raw);
QString segmentLabel(DisplayMode mode);

// Series identifier, "slug|key" and "slug|key|seconds" → window name.
UsageHistoryProjection::LiveNames liveNames(const SpendSnapshot& snapshot);

// The state with the data age moved on by the time since it was loaded.
std::optional<UsageHistoryScreenState> displayState(const std::optional<UsageHistoryScreenState>& state, Date now,
                                                    Date loadedAt);
// The start of a range ending at `now`: calendar days back in local time.
Date rangeStart(HistoryRange range, Date now);
std::vector<UsageHistorySeries> visibleSeries(const UsageHistorySummary& summary, HistoryRange range, Date now);

enum class Content { progress, unavailable, noUsage, emptySpan, series };
Content content(const std::optional<UsageHistoryScreenState>& displayed, HistoryRange range, Date now);

// Plain texts, not translated.
std::string subtitle(const std::optional<UsageHistoryScreenState>& displayed);
QString unavailableTitle();
std::string unavailableExplanation(UsageHistoryUnavailableKind kind);
QString noUsageTitle();
QString noUsageText();

struct Statistic {
    QString label;
    std::string value;
    bool operator==(const Statistic&) const = default;
};
std::vector<Statistic> statistics(const UsageHistorySeries& series);
std::string rangeText(const UsageHistorySeries& series);

struct ResetAnnotation {
    std::int64_t id = 0;  // bucket 0…5 of the range
    Date at{};            // earliest reset of the bucket
    std::int64_t count = 0;
    bool operator==(const ResetAnnotation&) const = default;
};
std::vector<ResetAnnotation> resetAnnotations(const UsageHistorySeries& series, HistoryRange range, Date now);
// "Cycles: 3".
QString cyclesText(std::int64_t count);
// 25 → "25%"; a value that is not a whole number has no label.
std::optional<QString> percentAxisLabel(double value);

// The dashed line from the last reading up to 100 % at the projected time,
// or, when the window resets first, up to where the use has got at the reset:
// past the reset the window starts again and the projection means nothing.
struct ForecastSegment {
    Date from{};
    double fromPercent = 0;
    Date to{};
    double toPercent = 100;
    bool operator==(const ForecastSegment&) const = default;
};
std::optional<ForecastSegment> forecastSegment(const UsageHistorySeries& series);

// The chart's time span: the whole selected range up to now, whatever part of
// it has readings, so a month with one hour of readings still reads as a month.
struct ChartTimeSpan {
    Date lower{};
    Date upper{};
    bool operator==(const ChartTimeSpan&) const = default;
};
ChartTimeSpan chartTimeSpan(HistoryRange range, Date now);

inline constexpr int initialTableRows = 40;
inline constexpr int tableRowsPerPress = 100;

struct TableRow {
    enum class Kind { cycleHeader, dateHeader, observation };
    Kind kind = Kind::observation;
    std::int64_t segment = 0;
    Date at{};                       // dateHeader, observation
    std::int64_t usedBasisPoints = 0;  // observation
    bool operator==(const TableRow&) const = default;
};
struct ObservationTable {
    std::int64_t visibleCount = 0;
    std::int64_t totalCount = 0;
    bool showsOlderButton = false;
    std::vector<TableRow> rows;
};
ObservationTable observationTable(const UsageHistorySeries& series, int limit);
// "Showing 40 of 41 observations".
QString showingText(std::int64_t visible, std::int64_t total);
QString cycleHeaderText(std::int64_t segment);
QString dateText(Date at);
QString timeText(Date at);

// The window's burn rate in the words of every other surface
// (WindowBurnRate::Result::displayText): "12%/h · ~3h left · out 15:40 (1h
// 20m early)", "idle - no meaningful burn"; `now` only chooses how the
// moment it runs out is written.
std::string burnText(const UsageHistoryForecast& forecast, Date now);
// "from 18 samples in this reset cycle".
QString samplesText(std::int64_t count);

// The accessible description of a chart: title, summary and axis ranges.
struct ChartDescriptor {
    std::string title;
    std::string summary;
    double xLower = 0;
    double xUpper = 1;
    double yLower = 0;
    double yUpper = 100;
    std::vector<std::string> seriesNames;  // "Cycle 1", …
};
ChartDescriptor chartDescriptor(const UsageHistorySeries& series, const UsageHistorySummary& summary);
// 49.5 → "50%".
std::string yValueDescription(double value);
// Seconds since 1970 → short date and time.
QString xValueDescription(double seconds);

// A mark of the time axis on a local calendar boundary.
struct TimeAxisTick {
    Date at;
    QString label;
    bool operator==(const TimeAxisTick&) const = default;
};
enum class TimeAxisUnit { hours, days, weeks, months };
struct TimeAxisScale {
    TimeAxisUnit unit = TimeAxisUnit::days;
    int step = 1;
    bool operator==(const TimeAxisScale&) const = default;
};
// The calendar unit that gives a span of `seconds` a handful of marks.
TimeAxisScale timeAxisScale(double seconds);
// Marks from `lower` to `upper` (both included when on a boundary), in the
// local zone: whole hours (midnight named by its date), midnights, the
// locale's first weekday, or first days of months.
// With `maxTicks`, the next coarser calendar unit while there would be more marks.
std::vector<TimeAxisTick> timeAxisTicks(Date lower, Date upper, int maxTicks = 0);

// Produces the screen's state for one request time; runs off the GUI thread.
using StateProvider = std::function<UsageHistoryScreenState(Date)>;
// The repository's document, named from the current spend snapshot;
// `memo` keeps the series of an unchanged document.
StateProvider repositoryStateProvider(UsageHistoryRepository& repository,
                                      std::function<SpendSnapshot()> snapshot,
                                      std::shared_ptr<UsageHistoryProjection::SummaryMemo> memo);
UsageHistoryScreenState stateFrom(const UsageHistoryFileResult& result, Date at,
                                  const UsageHistoryProjection::LiveNames& names,
                                  UsageHistoryProjection::SummaryMemo* memo = nullptr);

// The screen's own state and which load result applies: a load carries the
// generation and request id it began with; only the newest request of the
// current generation is applied.
class ScreenModel {
public:
    explicit ScreenModel(Date created) : now_(created), loadedAt_(created) {}

    struct Ticket {
        std::uint64_t generation = 0;
        std::uint64_t requestID = 0;
        Date requestTime{};
    };
    // A reload trigger: cancels the running load.
    void bumpGeneration() { ++generation_; }
    std::uint64_t generation() const { return generation_; }
    Ticket beginLoad(Date requestTime);
    // False, and nothing changes, for a superseded or cancelled load.
    bool apply(const Ticket& ticket, UsageHistoryScreenState state);

    void tick(Date now) { now_ = now; }
    void setRange(HistoryRange range);
    void setMode(DisplayMode mode) { mode_ = mode; }
    int tableLimit(const std::string& seriesID) const;
    void showOlderObservations(const std::string& seriesID, int currentLimit);

    HistoryRange range() const { return range_; }
    DisplayMode mode() const { return mode_; }
    Date now() const { return now_; }
    Date loadedAt() const { return loadedAt_; }
    const std::optional<UsageHistoryScreenState>& state() const { return state_; }
    std::optional<UsageHistoryScreenState> displayed() const { return displayState(state_, now_, loadedAt_); }
    std::vector<UsageHistorySeries> visible() const;
    Content content() const { return HistoryView::content(displayed(), range_, now_); }
    std::string subtitle() const { return HistoryView::subtitle(displayed()); }

private:
    std::map<std::string, int> tableLimits_;
    std::uint64_t generation_ = 0;
    std::uint64_t requestID_ = 0;
    std::optional<UsageHistoryScreenState> state_;
    HistoryRange range_ = HistoryRange::month;
    DisplayMode mode_ = DisplayMode::chart;
    Date now_;
    Date loadedAt_;
};

}  // namespace HistoryView
}  // namespace corvane
