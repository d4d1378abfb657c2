/*
 * Turns a usage-history file and the live spend snapshot into what a history screen shows: its
 * state, texts, statistics, chart data, table rows and time marks. A load starts with a ticket
 * from ScreenModel, the state provider reads the repository and summarizes it under the live
 * names, and apply() takes the result only while that ticket is the newest. The free functions
 * derive the display values from that state and from a time passed in by the caller. Range lengths
 * come in two forms, calendar days for choosing the data and fixed seconds for the chart's span.
 */
#include "shared/history/HistoryViewModel.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_set>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>

#include "shared/history/UsageHistoryCalendar.h"
#include "shared/history/UsageHistoryDescription.h"
#include "shared/history/UsageHistoryRepository.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/CurrencyFX.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/snapshot/SpendSnapshot.h"

namespace corvane::HistoryView {

namespace {

// Looks texts up under one fixed context, so translations must be filed under the name
// HistoryView. A text without a translation comes back as it was passed in.
QString tr(const char* text) { return QCoreApplication::translate("HistoryView", text); }

// Date counts milliseconds, hence the division; fractions of a second are kept.
double secondsOf(Date date) { return static_cast<double>(date.time_since_epoch().count()) / 1000.0; }
// Negative when the second time is the earlier one. resetAnnotations relies on that sign.
double between(Date from, Date to) { return static_cast<double>((to - from).count()) / 1000.0; }

QDateTime local(Date date) { return QDateTime::fromMSecsSinceEpoch(date.time_since_epoch().count(), Qt::LocalTime); }

const char* const kDash = "\u2014";

}  // namespace

// The order runs from the shortest range to the longest.
const std::vector<HistoryRange>& allRanges() {
    static const std::vector<HistoryRange> ranges{HistoryRange::day, HistoryRange::week, HistoryRange::month,
                                                  HistoryRange::quarter, HistoryRange::year};
    return ranges;
}

const char* rawValue(HistoryRange range) {
    switch (range) {
        case HistoryRange::day: return "day";
        case HistoryRange::week: return "week";
        case HistoryRange::month: return "month";
        case HistoryRange::quarter: return "quarter";
        case HistoryRange::year: return "year";
    }
    // Reached only for a value outside the enumeration; it is then treated as a month, as spanDays
    // does.
    return "month";
}

// The reverse of rawValue: the match is exact and case-sensitive, and unknown text gives no value,
// so the caller picks the default.
std::optional<HistoryRange> historyRange(std::string_view raw) {
    for (auto range : allRanges())
        if (raw == rawValue(range)) return range;
    return std::nullopt;
}

QString segmentLabel(HistoryRange range) {
    switch (range) {
        case HistoryRange::day: return QStringLiteral("24h");
        case HistoryRange::week: return QStringLiteral("7d");
        case HistoryRange::month: return QStringLiteral("30d");
        case HistoryRange::quarter: return QStringLiteral("90d");
        case HistoryRange::year: return QStringLiteral("12m");
    }
    return {};
}

int spanDays(HistoryRange range) {
    switch (range) {
        case HistoryRange::day: return 1;
        case HistoryRange::week: return 7;
        case HistoryRange::month: return 30;
        case HistoryRange::quarter: return 90;
        // A year is 365 days even when it contains a leap day.
        case HistoryRange::year: return 365;
    }
    return 30;
}

// Every day counts as 86400 seconds, so a week is 604800 whatever the clocks do. rangeStart steps
// by calendar days instead, and the two can differ by the length of a clock change.
double fixedLengthSeconds(HistoryRange range) { return 86400.0 * spanDays(range); }

QString emptySpanText(HistoryRange range) {
    switch (range) {
        case HistoryRange::day: return tr("No samples in the last 24 hours.");
        case HistoryRange::week: return tr("No samples in the last 7 days.");
        case HistoryRange::month: return tr("No samples in the last 30 days.");
        case HistoryRange::quarter: return tr("No samples in the last 90 days.");
        case HistoryRange::year: return tr("No samples in the last 12 months.");
    }
    return {};
}

const char* rawValue(DisplayMode mode) { return mode == DisplayMode::chart ? "chart" : "table"; }

std::optional<DisplayMode> displayMode(std::string_view raw) {
    if (raw == "chart") return DisplayMode::chart;
    if (raw == "table") return DisplayMode::table;
    return std::nullopt;
}

QString segmentLabel(DisplayMode mode) {
    return mode == DisplayMode::chart ? QStringLiteral("Chart") : QStringLiteral("Table");
}

// Files one window name under several keys, so a stored series can be matched by whichever
// identity it carries. Slug "a" with key "w" and a length of 3600 gives "a" for the provider, then
// "a|w" and "a|w|3600" for the window. If two windows share slug and key, the later one takes
// "a|w", and the key with the length still tells them apart.
UsageHistoryProjection::LiveNames liveNames(const SpendSnapshot& snapshot) {
    UsageHistoryProjection::LiveNames names;
    for (const auto& provider : snapshot.providers()) {
        const std::string providerLabel = WindowLabelTaxonomy::providerLabel(provider.displayName(), provider.slug());
        names[provider.slug()] = providerLabel;
        for (const auto& window : provider.windows()) {
            const std::string name = WindowLabelTaxonomy::joinedLabel(
                providerLabel,
                WindowLabelTaxonomy::windowLabel(window.label(), window.windowKey(), window.limitWindowSeconds()));
            // An empty id is skipped, as is an empty key below; otherwise unrelated windows would
            // overwrite each other under the same entry.
            if (const auto& id = window.usageTruthStableWindowID(); id && !id->empty()) names[*id] = name;
            if (const auto& key = window.windowKey(); key && !key->empty()) {
                names[provider.slug() + "|" + *key] = name;
                if (const auto& length = window.limitWindowSeconds(); length && *length >= 1)
                    names[provider.slug() + "|" + *key + "|" + std::to_string(*length)] = name;
            }
        }
    }
    return names;
}

std::optional<UsageHistoryScreenState> displayState(const std::optional<UsageHistoryScreenState>& state, Date now,
                                                    Date loadedAt) {
    // Without a state, a readable history or a known age there is nothing to advance, so the input
    // is returned unchanged.
    if (!state || !state->isAvailable() || !state->summary().dataAge) return state;
    // Works on a copy, so the age is counted from the loaded value at each call and does not add
    // up. An age of 30 s shown two minutes after loading becomes 150 s. A clock set back before
    // the loading time adds nothing.
    auto moved = *state;
    *moved.summary().dataAge += std::max(0.0, between(loadedAt, now));
    return moved;
}

Date rangeStart(HistoryRange range, Date now) {
    // Steps back by local calendar days and so keeps the time of day: across a clock change the
    // one-day range covers 23 or 25 hours.
    const QDateTime start = local(now).addDays(-spanDays(range));
    // With no valid local time the start falls back to now, which leaves a range of no length.
    if (!start.isValid()) return now;
    return Date(std::chrono::milliseconds(start.toMSecsSinceEpoch()));
}

std::vector<UsageHistorySeries> visibleSeries(const UsageHistorySummary& summary, HistoryRange range, Date now) {
    const Date start = rangeStart(range, now);
    std::vector<UsageHistorySeries> visible;
    // A series for which the cut returns nothing is left out, so the result may be shorter than
    // the summary's list or empty.
    for (const auto& series : summary.series)
        if (auto cut = UsageHistoryProjection::windowed(series, start, now)) visible.push_back(std::move(*cut));
    return visible;
}

// The order of the checks matters: summary() is read only after the state is known to be
// available. A history without any series is told apart from one whose series all lie outside the
// chosen range, because the screen explains the two differently.
Content content(const std::optional<UsageHistoryScreenState>& displayed, HistoryRange range, Date now) {
    if (!displayed) return Content::progress;
    if (!displayed->isAvailable()) return Content::unavailable;
    if (displayed->summary().series.empty()) return Content::noUsage;
    if (visibleSeries(displayed->summary(), range, now).empty()) return Content::emptySpan;
    return Content::series;
}

std::string subtitle(const std::optional<UsageHistoryScreenState>& displayed) {
    if (!displayed) return "Reading history\u2026";
    // Any kind other than unreadable is described as a file from a newer version, the same split
    // that unavailableExplanation makes.
    if (!displayed->isAvailable())
        return displayed->kind() == UsageHistoryUnavailableKind::unreadable
                   ? "History file could not be read on this device"
                   : "Written by a newer version of Corvane";
    const auto& summary = displayed->summary();
    // With 12 captured days in a window of 30 this reads "12 of 30 days captured". The age follows
    // only when it is known.
    std::string text = std::to_string(summary.capturedDays) + " of " + std::to_string(summary.coverageWindowDays) +
                       " days captured";
    if (summary.dataAge) text += " \u00b7 updated " + UsageHistoryDescription::ageText(*summary.dataAge) + " ago";
    const bool anyImported = std::any_of(summary.series.begin(), summary.series.end(), [](const auto& s) {
        return s.origin == UsageHistorySampleOrigin::importedLocalHistory;
    });
    // The migration flag alone is not enough: at least one series must still come from imported
    // data, or the note would describe something no longer in the summary.
    if (summary.migratedLocalHistory && anyImported) text += " \u00b7 includes imported local history";
    return text;
}

QString unavailableTitle() { return tr("History unavailable"); }

std::string unavailableExplanation(UsageHistoryUnavailableKind kind) {
    if (kind == UsageHistoryUnavailableKind::unreadable)
        return "The history file on this device could not be read. Nothing has been overwritten \u2014 Corvane will "
               "try again on the next update.";
    return "This device's history file was written by a newer version of Corvane. It is kept untouched so the newer "
           "version can still read it. No usage data has been lost.";
}

QString noUsageTitle() { return tr("No usage recorded yet"); }

QString noUsageText() {
    return tr("History is built from the snapshots this device accepts. The first points appear after the next "
              "refresh.");
}

std::string rangeText(const UsageHistorySeries& series) {
    // Both ends are needed; with one missing the whole range is shown as a dash.
    if (!series.minUsedBasisPoints || !series.maxUsedBasisPoints) return kDash;
    return UsageHistoryDescription::percentText(*series.minUsedBasisPoints) + "\u2013" +
           UsageHistoryDescription::percentText(*series.maxUsedBasisPoints);
}

// Always returns four entries in a fixed order, with a dash where a value is missing. The second
// label changes with the series: a change measured since a reset says so.
std::vector<Statistic> statistics(const UsageHistorySeries& series) {
    using UsageHistoryDescription::percentText;
    const auto change = UsageHistoryDescription::shownChangePoints(series);
    return {
        {tr("Latest"), series.latestUsedBasisPoints ? percentText(*series.latestUsedBasisPoints) : kDash},
        {series.deltaSinceReset ? tr("Change since reset") : tr("Change"),
         change ? UsageHistoryDescription::deltaPointsText(*change) + " pp" : kDash},
        {tr("Range"), rangeText(series)},
        {tr("Samples"), std::to_string(series.sampleCount)},
    };
}

// Groups reset markers into at most six equal parts of the range, so that close resets share one
// annotation. For a week each part is 604800 / 6 = 100800 s, or 28 hours. A reset 30 hours ago has
// the offset 604800 - 108000 = 496800, and 496800 / 100800 is about 4.9, so it goes into part 4.
std::vector<ResetAnnotation> resetAnnotations(const UsageHistorySeries& series, HistoryRange range, Date now) {
    const double length = fixedLengthSeconds(range);
    const double width = std::max(length / 6, 1.0);
    std::vector<ResetAnnotation> buckets;
    for (const auto& marker : series.resetMarkers) {
        const double offset = between(now, marker.at) + length;
        // A marker exactly at now works out as 6 and is pulled back into the last part, 5. Markers
        // older than the range go into part 0.
        const auto bucket = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::trunc(offset / width)), 0, 5);
        auto it = std::find_if(buckets.begin(), buckets.end(), [&](const auto& b) { return b.id == bucket; });
        if (it == buckets.end()) {
            buckets.push_back({bucket, marker.at, 1});
        } else {
            // The annotation stands at the earliest reset of its part, whatever order the markers
            // come in.
            if (marker.at < it->at) it->at = marker.at;
            ++it->count;
        }
    }
    // Parts were added in the order the markers met them, so they are sorted from oldest to newest
    // here.
    std::sort(buckets.begin(), buckets.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return buckets;
}

QString cyclesText(std::int64_t count) { return tr("Cycles: %1").arg(count); }

std::optional<QString> percentAxisLabel(double value) {
    // The finite check comes first, because casting NaN or infinity to an integer is undefined. A
    // mark at 25 is labelled, and one at 12.5 gets no label.
    if (!std::isfinite(value) || value != std::floor(value)) return std::nullopt;
    return tr("%1%").arg(static_cast<long long>(value));
}

// Builds the straight line from the last observation to the projected moment of 100 percent. There
// is none without a projection, without points, or when the projected time is not later than the
// last point.
std::optional<ForecastSegment> forecastSegment(const UsageHistorySeries& series) {
    if (!series.forecast || !series.forecast->projectedExhaustionAt) return std::nullopt;
    const auto points = series.points();
    if (points.empty() || !(*series.forecast->projectedExhaustionAt > points.back().observedAt)) return std::nullopt;
    ForecastSegment segment{points.back().observedAt, points.back().usedPercentPoints(),
                            *series.forecast->projectedExhaustionAt};
    // A window that resets before it runs out ends the line early. From 40 percent, with
    // exhaustion 10 hours away and a reset after 5, the part is 0.5 and the line stops at 40 + 60
    // * 0.5 = 70 percent.
    if (const auto& reset = series.forecast->windowResetAt; reset && *reset < segment.to) {
        // A reset at or before the last point leaves nothing to draw. Without this check the part
        // below would be zero or negative and the line would run backwards.
        if (!(*reset > segment.from)) return std::nullopt;
        // The same line, cut at the reset.
        const double part = std::chrono::duration<double>(*reset - segment.from).count() /
                            std::chrono::duration<double>(segment.to - segment.from).count();
        segment.toPercent = segment.fromPercent + (100 - segment.fromPercent) * part;
        segment.to = *reset;
    }
    return segment;
}

ChartTimeSpan chartTimeSpan(HistoryRange range, Date now) {
    // Uses the fixed length, the same one resetAnnotations divides into parts, so annotations and
    // chart share one scale.
    const auto length = std::chrono::milliseconds(std::llround(fixedLengthSeconds(range) * 1000));
    return {now - length, now};
}

// Shows the last limit points of the series and lays them out by reset cycle, with headers for
// cycles and dates. With 10 points and a limit of 3, the points at index 7 to 9 are shown, the
// counts read 3 of 10 and the button for older rows is on.
ObservationTable observationTable(const UsageHistorySeries& series, int limit) {
    const auto points = series.points();
    ObservationTable table;
    table.totalCount = static_cast<std::int64_t>(points.size());
    // A negative limit counts as zero; converted directly to an unsigned size it would become huge
    // and show everything.
    const std::size_t shown = std::min<std::size_t>(points.size(), static_cast<std::size_t>(std::max(limit, 0)));
    table.visibleCount = static_cast<std::int64_t>(shown);
    table.showsOlderButton = shown < points.size();
    // The cut is made on the flat list, while the rows are built from the segments, so the ids
    // carry the choice from one to the other.
    std::unordered_set<std::string> visibleIDs;
    for (std::size_t i = points.size() - shown; i < points.size(); ++i) visibleIDs.insert(points[i].id());
    for (const auto& segment : series.segments) {
        std::vector<const UsageHistoryPoint*> rows;
        for (const auto& p : segment.points)
            if (visibleIDs.count(p.id())) rows.push_back(&p);
        // A cycle with no visible point gets no header either.
        if (rows.empty()) continue;
        table.rows.push_back({TableRow::Kind::cycleHeader, segment.segment, {}, 0});
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A date header opens each cycle and returns whenever the local date changes, so a
            // cycle that starts on the same day as the previous one ended repeats the date.
            if (i == 0 || usage_history_calendar::localDate(rows[i]->observedAt) !=
                              usage_history_calendar::localDate(rows[i - 1]->observedAt))
                table.rows.push_back({TableRow::Kind::dateHeader, segment.segment, rows[i]->observedAt, 0});
            table.rows.push_back(
                {TableRow::Kind::observation, segment.segment, rows[i]->observedAt, rows[i]->usedBasisPoints});
        }
    }
    return table;
}

QString showingText(std::int64_t visible, std::int64_t total) {
    return tr("Showing %1 of %2 observations").arg(visible).arg(total);
}

// Segments are numbered from 0 and shown from 1, here and in chartDescriptor.
QString cycleHeaderText(std::int64_t segment) { return tr("Cycle %1").arg(segment + 1); }

QString dateText(Date at) { return QLocale().toString(local(at).date(), QLocale::ShortFormat); }

QString timeText(Date at) { return QLocale().toString(local(at).time(), QLocale::ShortFormat); }

std::string burnText(const UsageHistoryForecast& forecast, Date now) { return forecast.burnRate().displayText(now); }

QString samplesText(std::int64_t count) {
    // English writes one out; Polish takes its forms from %n.
    if (count == 1) return tr("from 1 sample in this reset cycle");
    return QCoreApplication::translate("HistoryView", "from %n samples in this reset cycle", nullptr, int(count));
}

ChartDescriptor chartDescriptor(const UsageHistorySeries& series, const UsageHistorySummary& summary) {
    ChartDescriptor descriptor;
    descriptor.title = series.displayName;
    descriptor.summary = UsageHistoryDescription::describe(series, summary, UsageHistoryCopy::standard());
    const auto points = series.points();
    if (!points.empty()) {
        // Finds both ends by comparing times, so the bounds do not depend on the order of the
        // points.
        auto [low, high] = std::minmax_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
            return a.observedAt < b.observedAt;
        });
        descriptor.xLower = secondsOf(low->observedAt);
        descriptor.xUpper = secondsOf(high->observedAt);
    } else {
        descriptor.xLower = 0;
        descriptor.xUpper = 0;
    }
    // Keeps the axis at least one second wide. A single observation at x gives x to x + 1, and an
    // empty series gives 0 to 1.
    if (descriptor.xUpper <= descriptor.xLower + 1) descriptor.xUpper = descriptor.xLower + 1;
    for (const auto& segment : series.segments)
        descriptor.seriesNames.push_back("Cycle " + std::to_string(segment.segment + 1));
    return descriptor;
}

// The chart's value is in percent points, while the shared formatter is given a fraction: 45 is
// passed as 0.45.
std::string yValueDescription(double value) { return shownPercentText(value / 100).toStdString(); }

QString xValueDescription(double seconds) {
    // Undoes secondsOf. Rounding to the nearest millisecond avoids losing one to the
    // floating-point value.
    const auto at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000)), Qt::LocalTime);
    return QLocale().toString(at, QLocale::ShortFormat);
}

// Picks the first step for a span of this length, each limit inclusive: 7 days gives daily marks,
// 30 days weekly ones, 90 days monthly ones and 365 days one every two months. Every result must
// also appear in scaleLadder, because timeAxisTicks looks it up there and uses what it finds
// without a check.
TimeAxisScale timeAxisScale(double seconds) {
    const double hour = 3600, day = 86400;
    if (seconds <= 6 * hour) return {TimeAxisUnit::hours, 1};
    if (seconds <= 12 * hour) return {TimeAxisUnit::hours, 2};
    if (seconds <= 24 * hour) return {TimeAxisUnit::hours, 4};
    if (seconds <= 2 * day) return {TimeAxisUnit::hours, 6};
    if (seconds <= 3 * day) return {TimeAxisUnit::hours, 12};
    if (seconds <= 8 * day) return {TimeAxisUnit::days, 1};
    if (seconds <= 16 * day) return {TimeAxisUnit::days, 2};
    if (seconds <= 60 * day) return {TimeAxisUnit::weeks, 1};
    if (seconds <= 240 * day) return {TimeAxisUnit::months, 1};
    if (seconds <= 400 * day) return {TimeAxisUnit::months, 2};
    return {TimeAxisUnit::months, 3};
}

namespace {

// Calendar steps from fine to coarse.
const std::vector<TimeAxisScale>& scaleLadder() {
    using U = TimeAxisUnit;
    // Goes on to steps of 6 and 12 months, which timeAxisScale does not choose itself;
    // timeAxisTicks reaches them when it has to thin out the marks.
    static const std::vector<TimeAxisScale> ladder = {
        {U::hours, 1}, {U::hours, 2},  {U::hours, 4},  {U::hours, 6},  {U::hours, 12}, {U::days, 1},
        {U::days, 2},  {U::weeks, 1},  {U::months, 1}, {U::months, 2}, {U::months, 3}, {U::months, 6},
        {U::months, 12}};
    return ladder;
}

// Declared ahead because timeAxisTicks below calls it and its definition comes later in the file.
std::vector<TimeAxisTick> ticksAt(const QDateTime& from, const QDateTime& to, TimeAxisScale scale);

}  // namespace

// Starts with the step that suits the span and moves to coarser ones while there are too many
// marks. A week from noon to noon has 7 midnights; with maxTicks 5 the two-day step is tried next
// and leaves 3 or 4.
std::vector<TimeAxisTick> timeAxisTicks(Date lower, Date upper, int maxTicks) {
    if (upper < lower) return {};
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(lower.time_since_epoch().count(), Qt::LocalTime);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(upper.time_since_epoch().count(), Qt::LocalTime);
    const auto scale = timeAxisScale(static_cast<double>(from.secsTo(to)));
    const auto& ladder = scaleLadder();
    auto step = std::find(ladder.begin(), ladder.end(), scale);
    auto ticks = ticksAt(from, to, *step);
    // Zero or a negative maxTicks means no limit. At the coarsest step the loop ends even if the
    // count is still too high, so the limit is not a guarantee.
    while (maxTicks > 0 && static_cast<int>(ticks.size()) > maxTicks && std::next(step) != ladder.end())
        ticks = ticksAt(from, to, *++step);
    return ticks;
}

namespace {

// How the locale writes a day of a month ("Apr 9", "9 kwi", "9. Apr."),
// whatever language the program's texts are in: the dates follow the
// person's region settings, as every other date does.
QString dayMonthFormat(const QLocale& locale) {
    // The lock covers the two cached strings, so calls from several threads do not collide. The
    // cache holds one locale, and a different locale name replaces it.
    static std::mutex lock;
    static QString cachedName, cachedFormat;
    const std::lock_guard guard(lock);
    if (cachedName == locale.name() && !cachedFormat.isEmpty()) return cachedFormat;
    QString format = QStringLiteral("MMM d");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale region(locale.name().toStdString().c_str());
    // The generator returned by ICU belongs to the caller, hence the unique_ptr. It is used only
    // after the status has been checked, because creation can fail.
    std::unique_ptr<icu::DateTimePatternGenerator> patterns(icu::DateTimePatternGenerator::createInstance(region, status));
    if (U_SUCCESS(status)) {
        const icu::UnicodeString best = patterns->getBestPattern(icu::UnicodeString("MMMd"), status);
        std::string text;
        // ICU's pattern is handed on as a Qt date format. If ICU fails or returns nothing, "MMM d"
        // stays in place.
        if (U_SUCCESS(status) && !best.isEmpty()) format = QString::fromStdString(best.toUTF8String(text));
    }
    // The fallback is cached as well, so a failed lookup is not repeated until the locale changes.
    cachedName = locale.name();
    cachedFormat = format;
    return format;
}

std::vector<TimeAxisTick> ticksAt(const QDateTime& from, const QDateTime& to, TimeAxisScale scale) {
    std::vector<TimeAxisTick> ticks;
    const QLocale locale;
    const QString dayFormat = dayMonthFormat(locale);
    const auto add = [&](const QDateTime& at, const QString& label) {
        // Drops marks outside the range, both ends inclusive. The walks below depend on this,
        // since they begin at the start of a day, week or month that may lie before the range.
        if (at < from || at > to) return;
        ticks.push_back({Date(std::chrono::milliseconds(at.toMSecsSinceEpoch())), label});
    };
    // Walks calendar dates (never adds seconds), so a day of 23 or 25 hours keeps its midnight marks.
    QDate day = from.date();
    switch (scale.unit) {
        case TimeAxisUnit::hours:
            for (; day <= to.date(); day = day.addDays(1)) {
                // Hours count from midnight, so a step of 6 marks 0, 6, 12 and 18 o'clock local
                // time wherever the range begins.
                for (int hour = 0; hour < 24; hour += scale.step) {
                    const QDateTime at(day, QTime(hour, 0), Qt::LocalTime);
                    if (at.time().hour() != hour) continue;  // skipped by a clock change
                    // Midnight carries the date in place of the time, which shows where a new day
                    // starts.
                    add(at, hour == 0 ? locale.toString(day, dayFormat) : locale.toString(at.time(), QLocale::ShortFormat));
                }
            }
            break;
        case TimeAxisUnit::days: {
            // Even steps counted from a fixed day, so the marks do not move as the range slides.
            for (; day <= to.date(); day = day.addDays(1))
                if (day.toJulianDay() % scale.step == 0) add(day.startOfDay(Qt::LocalTime), locale.toString(day, dayFormat));
            break;
        }
        case TimeAxisUnit::weeks: {
            // Qt numbers weekdays from Monday as 1 to Sunday as 7 in both calls, so the values
            // compare directly. Going back to the region's first weekday puts every weekly mark on
            // that day.
            const int first = static_cast<int>(locale.firstDayOfWeek());
            while (day.dayOfWeek() != first) day = day.addDays(-1);
            for (; day <= to.date(); day = day.addDays(7))
                if ((day.toJulianDay() / 7) % scale.step == 0)
                    add(day.startOfDay(Qt::LocalTime), locale.toString(day, dayFormat));
            break;
        }
        case TimeAxisUnit::months: {
            // Starting on the first of the month also keeps addMonths from shortening a date such
            // as the 31st.
            day = QDate(day.year(), day.month(), 1);
            // Months are counted from January: a step of 3 marks January, April, July and October,
            // and a step of 12 January alone. January shows the year, so a range that crosses it
            // can be read.
            for (; day <= to.date(); day = day.addMonths(1))
                if ((day.month() - 1) % scale.step == 0)
                    add(day.startOfDay(Qt::LocalTime),
                        locale.toString(day, day.month() == 1 ? QStringLiteral("MMM yyyy") : QStringLiteral("MMM")));
            break;
        }
    }
    return ticks;
}

}  // namespace

UsageHistoryScreenState stateFrom(const UsageHistoryFileResult& result, Date at,
                                  const UsageHistoryProjection::LiveNames& names,
                                  UsageHistoryProjection::SummaryMemo* memo) {
    // Only a newer schema is reported as such; every other error becomes unreadable. file() is
    // reached only after this check.
    if (!result.ok())
        return UsageHistoryScreenState::unavailable(result.error().kind() == UsageHistoryDecodeError::Kind::futureSchema
                                                        ? UsageHistoryUnavailableKind::futureSchema
                                                        : UsageHistoryUnavailableKind::unreadable);
    // The memo is optional; without one the summary is computed directly from the same inputs.
    return UsageHistoryScreenState::available(memo ? memo->summarize(result.file(), at, names)
                                                   : UsageHistoryProjection::summarize(result.file(), at, names));
}

// The returned function holds the repository by reference, so the repository must outlive it. The
// snapshot is fetched again at each call, so names follow the live data, and the shared memo is
// kept alive between calls.
StateProvider repositoryStateProvider(UsageHistoryRepository& repository, std::function<SpendSnapshot()> snapshot,
                                      std::shared_ptr<UsageHistoryProjection::SummaryMemo> memo) {
    return [&repository, snapshot = std::move(snapshot), memo = std::move(memo)](Date at) {
        const auto names = liveNames(snapshot());
        return stateFrom(repository.availability(), at, names, memo.get());
    };
}

// ---- screen state ----

ScreenModel::Ticket ScreenModel::beginLoad(Date requestTime) { return {generation_, ++requestID_, requestTime}; }

bool ScreenModel::apply(const Ticket& ticket, UsageHistoryScreenState state) {
    // Accepts a result only for the latest request of the current generation. If load 2 begins
    // before load 1 returns, the result of load 1 is dropped and the caller gets false, so a slow
    // old read cannot replace a newer one.
    if (ticket.generation != generation_ || ticket.requestID != requestID_) return false;
    // Both times take the moment of the request, not of the arrival, which matches the time the
    // state was asked for.
    now_ = ticket.requestTime;
    loadedAt_ = ticket.requestTime;
    state_ = std::move(state);
    return true;
}

void ScreenModel::setRange(HistoryRange range) {
    // Choosing the same range again keeps the rows already opened; a real change sets every table
    // back to its first rows.
    if (range == range_) return;
    range_ = range;
    tableLimits_.clear();
}

int ScreenModel::tableLimit(const std::string& seriesID) const {
    auto it = tableLimits_.find(seriesID);
    return it == tableLimits_.end() ? initialTableRows : it->second;
}

void ScreenModel::showOlderObservations(const std::string& seriesID, int currentLimit) {
    // Counts from the limit the caller has on screen, not from the stored one, so two calls with
    // the same currentLimit add one step and not two.
    tableLimits_[seriesID] = currentLimit + tableRowsPerPress;
}

std::vector<UsageHistorySeries> ScreenModel::visible() const {
    const auto shown = displayed();
    // Gives an empty list while loading or when the history is unavailable, so callers must use
    // content() to tell these cases from an empty range.
    if (!shown || !shown->isAvailable()) return {};
    return visibleSeries(shown->summary(), range_, now_);
}

}  // namespace corvane::HistoryView
