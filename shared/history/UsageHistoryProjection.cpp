/*
 * Turns the flat list of recorded readings into one series per usage window, ready to chart.
 * buildSeries groups samples by seriesKey, then makeSeries sorts a group, drops stale resets,
 * renumbers segments at rollovers and derives markers, extremes, change and forecast, each step
 * working on the result of the one before. summarize puts the header figures in front of those
 * series, and SummaryMemo does the same while keeping the last built series behind a mutex.
 * chartRuns, chartSegments, downsample and windowed work on finished segments and do not go back
 * to the samples.
 */
#include "shared/history/UsageHistoryProjection.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "shared/analytics/WindowBurnRate.h"
#include "shared/history/UsageHistoryRepository.h"
#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane {

using Origin = UsageHistorySampleOrigin;

namespace {

// In seconds, and compared strictly: a carrier reset lying exactly 600 s before the remembered one
// is still kept.
constexpr double kStaleResetTolerance = 600;
// Basis points, where 10000 is the whole limit: low use means at most 10 % used, a large drop a
// fall of at least half the limit.
constexpr std::int64_t kLowUse = 1000;
constexpr std::int64_t kLargeDrop = 5000;
constexpr double kMinimumResetAdvance = 600;
constexpr double kHour = 3600;

// Dividing by 1000 relies on Date counting milliseconds; doing it in double keeps the fraction of
// a second.
double secondsSinceEpoch(Date date) { return static_cast<double>(date.time_since_epoch().count()) / 1000.0; }
// Signed: negative when `to` lies before `from`, which isStale and isRollover count on.
double between(Date from, Date to) { return static_cast<double>((to - from).count()) / 1000.0; }

bool isCarrier(const UsageHistorySample& s) { return s.origin == Origin::carrier; }

// A whole decimal number within the signed 64-bit range.
std::optional<std::int64_t> strictInteger(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // A lone sign has no digits and is no number.
    if (start == text.size()) return std::nullopt;
    for (std::size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    std::int64_t value = 0;
    // from_chars takes a leading minus but no plus, so the plus is stepped over: "+300" gives 300.
    // A second sign, as in "+-5", has already failed the digit check.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // Digits alone do not prove the value fits; one beyond 64 bits ends here through the error
    // code.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Empty pieces are kept, so the number of parts is the number of bars plus one: "a||b" gives three
// parts and an empty text gives one. seriesKey chooses its case by that count.
std::vector<std::string> splitAtBars(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto bar = text.find('|', start);
        if (bar == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
}

// Expects samples in time order. With a remembered reset of 18:00, a run of carrier readings
// naming 13:00 is dropped if the sample right after it is a carrier reading that names 18:00
// again. If the run instead ends the list, or meets a sample that cannot confirm the reset, it is
// kept.
std::vector<UsageHistorySample> dropStaleResetSamples(const std::vector<UsageHistorySample>& samples) {
    std::vector<UsageHistorySample> kept;
    kept.reserve(samples.size());
    // The reset last accepted, not the latest ever seen: it can move back when a run is kept.
    std::optional<Date> remembered;
    auto isStale = [&](const UsageHistorySample& s) {
        return isCarrier(s) && s.resetAt && remembered && between(*s.resetAt, *remembered) > kStaleResetTolerance;
    };
    std::size_t i = 0;
    while (i < samples.size()) {
        if (!isStale(samples[i])) {
            kept.push_back(samples[i]);
            if (isCarrier(samples[i]) && samples[i].resetAt) remembered = samples[i].resetAt;
            ++i;
            continue;
        }
        // samples[i] is stale here, so j ends at least one past i; the loop advances and samples[j
        // - 1] below is valid.
        std::size_t j = i;
        while (j < samples.size() && isStale(samples[j])) ++j;
        // Newer readings name the current reset again: the run was an older
        // window's echo.
        if (j < samples.size() && isCarrier(samples[j]) && samples[j].resetAt) {
            i = j;
            continue;
        }
        kept.insert(kept.end(), samples.begin() + static_cast<std::ptrdiff_t>(i),
                    samples.begin() + static_cast<std::ptrdiff_t>(j));
        // The kept run now counts as the truth, so the readings after it are measured against its
        // earlier reset.
        remembered = samples[j - 1].resetAt;
        i = j;
    }
    return kept;
}

// Both carrier samples, p with a reset time.
bool isRollover(const UsageHistorySample& p, const UsageHistorySample& c) {
    // Readings at the same instant cannot be put in order, so they are no rollover.
    if (!p.resetAt || !(c.observedAt > p.observedAt)) return false;
    const Date pReset = *p.resetAt;
    // With no new reset to compare, either the old reset time has passed or use must have
    // collapsed: 7000 to 800 falls by 6200 and counts, 5500 to 800 falls by 4700 and does not.
    if (!c.resetAt) {
        return c.observedAt >= pReset ||
               (c.usedBasisPoints <= kLowUse && p.usedBasisPoints - c.usedBasisPoints >= kLargeDrop);
    }
    const Date cReset = *c.resetAt;
    // The scheduled case: the old reset has passed and the reading names a later one still ahead.
    // Use is not consulted, so a window that fills up quickly again is still recognised.
    if (c.observedAt >= pReset && cReset > c.observedAt && cReset > pReset) return true;
    // Past this line the reading was taken before the old reset was due, so only an early restart
    // is possible. That needs a reset moved on by ten minutes or more and, below, falling use; a
    // smaller shift counts as jitter of the same window.
    if (!(cReset > c.observedAt) || between(pReset, cReset) < kMinimumResetAdvance) return false;
    if (!(c.usedBasisPoints < p.usedBasisPoints)) return false;
    // Falling a little is not enough: 4000 to 2000 passes as a halving, 4000 to 2500 fails, and
    // 1200 to 900 passes because 900 is low use.
    if (!(c.usedBasisPoints <= kLowUse || p.usedBasisPoints >= 2 * c.usedBasisPoints)) return false;
    const auto length = c.durationSeconds ? c.durationSeconds : p.durationSeconds;
    if (length && *length > 0) {
        // The new window's start, worked back from its reset, must fall between the two readings,
        // give or take an hour. A reset at 20:00 with a length of 18000 s starts at 15:00, which
        // fits readings at 14:30 and 15:10.
        const double start = secondsSinceEpoch(cReset) - static_cast<double>(*length);
        return start >= secondsSinceEpoch(p.observedAt) - kHour && start <= secondsSinceEpoch(c.observedAt) + kHour;
    }
    // Without a length the start cannot be checked, so the reset must have moved by a full hour
    // instead of ten minutes.
    return between(pReset, cReset) >= kHour;
}

// Places the marker between two neighbouring segments. A segment can also begin merely because the
// stored number changed; isRollover is asked again here so that such a border gets no marker.
std::optional<UsageHistoryResetMarker> resetMarker(std::int64_t from, std::int64_t to,
                                                   const std::vector<UsageHistorySample>& earlier,
                                                   const std::vector<UsageHistorySample>& later) {
    if (earlier.empty() || later.empty()) return std::nullopt;
    const auto& f = earlier.back();
    const auto& t = later.front();
    if (!isCarrier(f) || !isCarrier(t) || !f.resetAt) return std::nullopt;
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    for (const auto& s : earlier) highest = std::max(highest, s.usedBasisPoints);
    // A cycle that stayed at zero had nothing to reset, so it gets no marker.
    if (highest <= 0 || !isRollover(f, t)) return std::nullopt;
    Date at;
    const auto length = t.durationSeconds ? t.durationSeconds : f.durationSeconds;
    // A scheduled reset is dated to when it was due, not to the reading that first showed it,
    // which may come hours later.
    if (t.observedAt >= *f.resetAt) {
        at = *f.resetAt;
    } else if (!t.resetAt || !length || *length < 1) {
        at = t.observedAt;
    } else {
        const Date start = *t.resetAt - std::chrono::seconds(*length);
        // The hour of slack in isRollover can put the start outside the two readings, so it is
        // clamped between them: a start of 14:00 with readings at 14:30 and 15:10 becomes 14:30.
        at = std::min(t.observedAt, std::max(f.observedAt, start));
    }
    return UsageHistoryResetMarker{at, from, to};
}

// 8500 becomes 0.85; values above 10000 are held at 1 and negative ones at 0.
double shareOf(std::int64_t basisPoints) { return std::clamp(static_cast<double>(basisPoints) / 10000.0, 0.0, 1.0); }

// The window's burn rate as every surface gives it (WindowBurnRate), as of
// its latest reading: from the reading before it in the cycle, else the
// average since the window began. None without a rate, unless the limit is
// used up before a known reset.
std::optional<UsageHistoryForecast> forecast(const UsageHistorySample& latest,
                                             const std::vector<UsageHistoryPoint>& points) {
    // The points come from the current segment alone, so the rate is not measured across a reset.
    std::vector<WindowBurnRate::Sample> samples;
    samples.reserve(points.size());
    for (const auto& p : points) samples.push_back({p.observedAt, shareOf(p.usedBasisPoints)});
    std::optional<double> length;
    if (latest.durationSeconds) length = static_cast<double>(*latest.durationSeconds);
    const auto rate = WindowBurnRate::evaluate(shareOf(latest.usedBasisPoints), latest.resetAt, length, samples,
                                               latest.observedAt);
    if (!rate.burnRatePercentPerHour && !rate.verdict) return std::nullopt;
    UsageHistoryForecast result;
    result.estimated = true;
    result.verdict = rate.verdict;
    // Counts the segment's points, with the latest reading among them.
    result.sampleCount = static_cast<std::int64_t>(points.size());
    result.burnRatePercentPerHour = rate.burnRatePercentPerHour;
    result.runway = rate.runway;
    result.projectedExhaustionAt = rate.projectedExhaustionAt;
    result.windowResetAt = latest.resetAt;
    return result;
}

// Tries the live name under the full identifier, then under the identifier without its legacy
// prefix, and builds a label from provider and window when neither exists.
std::string displayName(const std::string& seriesID, const UsageHistorySample& latest,
                        const UsageHistoryProjection::LiveNames& liveNames) {
    auto named = [&](const std::string& key) -> std::optional<std::string> {
        auto it = liveNames.find(key);
        // An empty live name counts as missing, so the next source gets its turn.
        if (it != liveNames.end() && !it->second.empty()) return it->second;
        return std::nullopt;
    };
    if (auto name = named(seriesID)) return *name;
    const std::string prefix = UsageHistoryRepository::legacySeriesPrefix;
    if (seriesID.rfind(prefix, 0) == 0)
        if (auto name = named(seriesID.substr(prefix.size()))) return *name;
    const std::string provider = WindowLabelTaxonomy::providerLabel("", latest.providerSlug);
    if (latest.windowKey.empty()) return provider;
    return WindowLabelTaxonomy::joinedLabel(
        provider, WindowLabelTaxonomy::windowLabel("", latest.windowKey, latest.durationSeconds));
}

// Builds the series of one group, whose samples may carry different spellings of the identifier
// and stand in any order. No result means an empty group or imported history of a provider without
// a known key.
std::optional<UsageHistorySeries> makeSeries(const std::vector<UsageHistorySample>& group,
                                             const UsageHistoryProjection::LiveNames& liveNames) {
    if (group.empty()) return std::nullopt;
    // The identifier comes from the newest reading of the whole group, before stale ones are
    // dropped; on equal times the first in the group wins. The other descriptive fields come from
    // the last reading kept.
    const UsageHistorySample* newest = &group.front();
    for (const auto& s : group)
        if (s.observedAt > newest->observedAt) newest = &s;
    const std::string seriesID = newest->seriesID;

    // One sample of another origin is enough to keep the group whatever the provider.
    const bool importedOnly =
        std::all_of(group.begin(), group.end(), [](const auto& s) { return s.origin == Origin::importedLocalHistory; });
    if (importedOnly && !CanonicalWindowIdentity::providerKey(group.front().providerSlug)) return std::nullopt;

    std::vector<UsageHistorySample> sorted = group;
    // Both the stale-run search and the renumbering compare neighbours, so time order must be
    // settled first. Equal times follow the stored segment, and full ties keep the order of the
    // document.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a.observedAt != b.observedAt) return a.observedAt < b.observedAt;
        return a.segment < b.segment;
    });
    std::vector<UsageHistorySample> samples = dropStaleResetSamples(sorted);
    if (samples.empty()) return std::nullopt;

    // Renumbering compares the recorder's stored segment numbers.
    std::vector<std::int64_t> stored;
    stored.reserve(samples.size());
    // Copied out beforehand because the loop below overwrites the segment of the very samples it
    // compares.
    for (const auto& s : samples) stored.push_back(s.segment);
    std::int64_t counter = 0;
    samples[0].segment = 0;
    for (std::size_t k = 1; k < samples.size(); ++k) {
        const auto& p = samples[k - 1];
        const auto& c = samples[k];
        const bool storedDiffers = stored[k] != stored[k - 1];
        // Without two carrier readings and an earlier reset there is nothing to judge a rollover
        // by, so the stored number decides: stored 3, 3, 4 become 0, 0, 1.
        if (!isCarrier(p) || !isCarrier(c) || !p.resetAt) {
            if (storedDiffers) ++counter;
        } else if (isRollover(p, c)) {
            // When both readings name a reset, isRollover has the last word: a changed stored
            // number without a rollover does not start a segment.
            ++counter;
        } else if (!c.resetAt && storedDiffers) {
            ++counter;
        }
        samples[k].segment = counter;
    }
    const UsageHistorySample& latest = samples.back();

    // The counter starts at 0 and rises by at most one per sample, so no number is skipped and
    // every slot gets a sample. The last slot therefore holds the latest reading.
    std::vector<std::vector<UsageHistorySample>> bySegment(static_cast<std::size_t>(counter) + 1);
    for (const auto& s : samples) bySegment[static_cast<std::size_t>(s.segment)].push_back(s);

    UsageHistorySeries series;
    series.seriesID = seriesID;
    series.displayName = displayName(seriesID, latest, liveNames);
    series.providerSlug = latest.providerSlug;
    series.windowKey = latest.windowKey;
    series.durationSeconds = latest.durationSeconds;
    series.origin = latest.origin;
    for (std::size_t k = 0; k < bySegment.size(); ++k) {
        if (bySegment[k].empty()) continue;
        UsageHistorySegment segment{static_cast<std::int64_t>(k), {}};
        for (const auto& s : bySegment[k])
            segment.points.push_back({s.observedAt, s.usedBasisPoints, static_cast<std::int64_t>(k)});
        series.segments.push_back(std::move(segment));
    }
    // Runs over neighbouring pairs, so a single segment yields no marker.
    for (std::size_t k = 1; k < bySegment.size(); ++k)
        if (auto marker = resetMarker(static_cast<std::int64_t>(k - 1), static_cast<std::int64_t>(k),
                                      bySegment[k - 1], bySegment[k]))
            series.resetMarkers.push_back(*marker);

    const auto& current = series.segments.back().points;
    // Taken inside the current segment, so the first reading after a reset has no change instead
    // of a large negative one.
    if (current.size() >= 2)
        series.deltaBasisPoints = current.back().usedBasisPoints - current[current.size() - 2].usedBasisPoints;
    // Lowest and highest describe the current segment, while sampleCount below covers the kept
    // samples of all segments.
    auto [low, high] = std::minmax_element(current.begin(), current.end(), [](const auto& a, const auto& b) {
        return a.usedBasisPoints < b.usedBasisPoints;
    });
    series.minUsedBasisPoints = low->usedBasisPoints;
    series.maxUsedBasisPoints = high->usedBasisPoints;
    series.latestUsedBasisPoints = latest.usedBasisPoints;
    series.latestObservedAt = latest.observedAt;
    series.sampleCount = static_cast<std::int64_t>(samples.size());
    series.forecast = forecast(latest, current);
    return series;
}

// The longest pause a chart line may bridge: four times the median spacing, but not below
// minimumChartGap. Spacings of 3600 s give 14400; spacings of 900, 900 and 7200 have the median
// 900, and the resulting 3600 is raised to 10800. Pauses between segments are not counted.
double chartGap(const std::vector<UsageHistorySegment>& segments) {
    std::vector<double> gaps;
    for (const auto& segment : segments)
        for (std::size_t i = 1; i < segment.points.size(); ++i)
            gaps.push_back(between(segment.points[i - 1].observedAt, segment.points[i].observedAt));
    if (gaps.empty()) return UsageHistoryProjection::minimumChartGap;
    std::sort(gaps.begin(), gaps.end());
    return std::max(4 * gaps[gaps.size() / 2], UsageHistoryProjection::minimumChartGap);
}

// A part's portion of the point budget: 120 of 1200 points under a budget of 480 get 48. The floor
// of 4 leaves small parts their ends and extremes, so many small parts together can exceed the
// budget. The total must not be zero; both callers ask only once it is above 2.
std::int64_t share(std::int64_t budget, std::size_t count, std::size_t total) {
    return std::max<std::int64_t>(4, budget * static_cast<std::int64_t>(count) / static_cast<std::int64_t>(total));
}

}  // namespace

namespace UsageHistoryProjection {

// Samples with equal keys end up in one series. Two parts are looked up without a length and three
// with one; a legacy identifier, another number of parts or an unknown window leaves the
// identifier as its own key.
std::string seriesKey(const std::string& seriesID) {
    if (seriesID.rfind(UsageHistoryRepository::legacySeriesPrefix, 0) == 0) return seriesID;
    const auto parts = splitAtBars(seriesID);
    std::optional<std::string> key;
    if (parts.size() == 2) {
        key = CanonicalWindowIdentity::stableWindowID(parts[0], parts[1], std::nullopt);
    } else if (parts.size() == 3) {
        const auto length = strictInteger(parts[2]);
        // A third part that is no whole number is no length, so the identifier is not split up at
        // all.
        if (!length) return seriesID;
        key = CanonicalWindowIdentity::stableWindowID(parts[0], parts[1], *length);
    }
    return key.value_or(seriesID);
}

std::vector<UsageHistorySeries> buildSeries(const UsageHistoryFile& file, [[maybe_unused]] Date now, const LiveNames& liveNames) {
    // The map only finds positions; the groups stand in a vector in order of first appearance, so
    // the result does not depend on hash order.
    std::unordered_map<std::string, std::size_t> index;
    std::vector<std::vector<UsageHistorySample>> groups;
    for (const auto& sample : file.samples) {
        // A new key is given the current size, which is the position of the group appended right
        // after.
        auto [it, inserted] = index.try_emplace(seriesKey(sample.seriesID), groups.size());
        if (inserted) groups.emplace_back();
        groups[it->second].push_back(sample);
    }
    std::vector<UsageHistorySeries> series;
    for (const auto& group : groups)
        if (auto made = makeSeries(group, liveNames)) series.push_back(std::move(*made));
    // Carrier series come first, then higher use, then name and identifier, so equal figures do
    // not make rows swap between rebuilds. A missing use counts as -1 and sorts after a use of 0.
    std::stable_sort(series.begin(), series.end(), [](const auto& a, const auto& b) {
        const bool aCarrier = a.origin == Origin::carrier;
        const bool bCarrier = b.origin == Origin::carrier;
        if (aCarrier != bCarrier) return aCarrier;
        const auto aUse = a.latestUsedBasisPoints.value_or(-1);
        const auto bUse = b.latestUsedBasisPoints.value_or(-1);
        if (aUse != bUse) return aUse > bUse;
        if (a.displayName != b.displayName) return a.displayName < b.displayName;
        return a.seriesID < b.seriesID;
    });
    return series;
}

namespace {
UsageHistorySummary header(const UsageHistoryFile& file, Date now) {
    UsageHistorySummary summary;
    summary.schemaVersion = UsageHistoryRepository::schemaVersion;
    summary.capturedDays = UsageHistoryRepository::capturedDays(file, now);
    summary.coverageWindowDays = UsageHistoryRepository::coverageWindowDays;
    // The document's order is not relied on, so the newest reading is searched for. Without
    // samples dataAge is not set; a reading timed after `now` makes it negative.
    if (!file.samples.empty()) {
        Date latest = file.samples.front().observedAt;
        for (const auto& s : file.samples) latest = std::max(latest, s.observedAt);
        summary.dataAge = between(latest, now);
    }
    summary.sampleCount = static_cast<std::int64_t>(file.samples.size());
    summary.migratedLocalHistory = file.migratedLocalHistory;
    return summary;
}
}  // namespace

UsageHistorySummary summarize(const UsageHistoryFile& file, Date now, const LiveNames& liveNames) {
    UsageHistorySummary summary = header(file, now);
    summary.series = buildSeries(file, now, liveNames);
    return summary;
}

std::vector<UsageHistoryPoint> downsample(const std::vector<UsageHistoryPoint>& points, std::int64_t budget) {
    const auto n = static_cast<std::int64_t>(points.size());
    // Whatever the budget, two points or fewer come back unchanged. Past this line there are at
    // least three, so the first and last differ and something lies between them.
    if (budget > 2 ? n <= budget : n <= 2) return points;
    // Two points are set aside for the ends and a bucket yields up to two: a budget of 480 gives
    // 239 buckets and at most 480 points. One bucket is the minimum, so a budget of 3 or less can
    // still yield 4.
    const std::int64_t buckets = budget - 2 > 1 ? (budget - 2) / 2 : 1;
    const std::int64_t inner = n - 2;
    std::vector<UsageHistoryPoint> result;
    result.reserve(static_cast<std::size_t>(2 + 2 * buckets));
    result.push_back(points.front());
    for (std::int64_t i = 0; i < buckets; ++i) {
        // Buckets share the inner points without gap or overlap: 12 points under a budget of 6
        // give two buckets, indices 1 to 5 and 6 to 10, with 0 and 11 as the ends.
        const std::int64_t from = inner * i / buckets + 1;
        const std::int64_t to = inner * (i + 1) / buckets;
        if (from > to) continue;
        std::int64_t high = from, low = from;
        for (std::int64_t k = from + 1; k <= to; ++k) {
            if (points[k].usedBasisPoints > points[high].usedBasisPoints) high = k;
            if (points[k].usedBasisPoints < points[low].usedBasisPoints) low = k;
        }
        // Highest and lowest coincide when the bucket is flat, and one point then stands for it.
        if (high == low) {
            result.push_back(points[high]);
        } else {
            // Added by index, not by value, so the result stays in time order.
            result.push_back(points[std::min(high, low)]);
            result.push_back(points[std::max(high, low)]);
        }
    }
    result.push_back(points.back());
    return result;
}

std::vector<UsageHistorySegment> chartSegments(const std::vector<UsageHistorySegment>& segments, std::int64_t budget) {
    std::size_t total = 0;
    for (const auto& s : segments) total += s.points.size();
    if (static_cast<std::int64_t>(total) <= std::max<std::int64_t>(budget, 2)) return segments;
    std::vector<UsageHistorySegment> result = segments;
    // Segments are thinned one by one, so the last reading before a reset and the first after it
    // survive.
    for (auto& s : result) s.points = downsample(s.points, share(budget, s.points.size(), total));
    return result;
}

std::vector<UsageHistoryChartRun> chartRuns(const std::vector<UsageHistorySegment>& segments, std::int64_t budget) {
    // Measured on the full points before thinning; thinned points lie farther apart and would be
    // cut at pauses that are not there.
    const double gap = chartGap(segments);
    std::vector<UsageHistoryChartRun> runs;
    for (const auto& segment : segments) {
        if (segment.points.empty()) continue;
        UsageHistoryChartRun run{0, segment.segment, {segment.points.front()}};
        for (std::size_t i = 1; i < segment.points.size(); ++i) {
            if (between(run.points.back().observedAt, segment.points[i].observedAt) > gap) {
                runs.push_back(std::move(run));
                // The old run was moved away, so a fresh one takes its place; the push below fills
                // it before points.back() is read again.
                run = UsageHistoryChartRun{0, segment.segment, {}};
            }
            run.points.push_back(segment.points[i]);
        }
        runs.push_back(std::move(run));
    }
    std::size_t total = 0;
    for (const auto& r : runs) total += r.points.size();
    if (static_cast<std::int64_t>(total) > std::max<std::int64_t>(budget, 2))
        for (auto& r : runs) r.points = downsample(r.points, share(budget, r.points.size(), total));
    // Numbered last, by position, because several runs can share one segment number.
    for (std::size_t i = 0; i < runs.size(); ++i) runs[i].id = static_cast<std::int64_t>(i);
    return runs;
}

std::optional<UsageHistorySeries> windowed(const UsageHistorySeries& series, Date since, Date until) {
    // Filled from scratch instead of copied, so a change, marker or forecast that does not hold
    // for the range stays unset.
    UsageHistorySeries result;
    result.seriesID = series.seriesID;
    result.displayName = series.displayName;
    result.providerSlug = series.providerSlug;
    result.windowKey = series.windowKey;
    result.durationSeconds = series.durationSeconds;
    result.origin = series.origin;
    std::vector<std::int64_t> kept;
    for (const auto& segment : series.segments) {
        UsageHistorySegment cut{segment.segment, {}};
        for (const auto& p : segment.points)
            if (p.observedAt >= since && p.observedAt <= until) cut.points.push_back(p);
        if (cut.points.empty()) continue;
        // Segments keep their original numbers, so in a cut series they need not start at 0.
        kept.push_back(cut.segment);
        result.segments.push_back(std::move(cut));
    }
    if (result.segments.empty()) return std::nullopt;
    auto isKept = [&](std::int64_t n) { return std::find(kept.begin(), kept.end(), n) != kept.end(); };
    // A marker needs points on both sides of the reset; with one side cut away it would join
    // nothing.
    for (const auto& m : series.resetMarkers)
        if (isKept(m.fromSegment) && isKept(m.toSegment)) result.resetMarkers.push_back(m);
    // `last` and `start` below refer into this copy, so it has to outlive them.
    const auto points = result.points();
    const auto& last = points.back();
    result.latestUsedBasisPoints = last.usedBasisPoints;
    result.latestObservedAt = last.observedAt;
    // The change within the latest reading's cycle: from the last reading
    // before the range began while the cycle was already under way, else
    // from the cycle's first reading in the range (after a reset, when an
    // earlier cycle exists), never across a reset.
    const UsageHistoryPoint* before = nullptr;
    for (const auto& segment : series.segments)
        if (segment.segment == last.segment)
            for (const auto& p : segment.points)
                if (p.observedAt < since) before = &p;
    const UsageHistoryPoint* start = before;
    for (const auto& p : points)
        if (!start && p.segment == last.segment) start = &p;
    // A lone reading with nothing earlier in its cycle would be compared with itself, so no change
    // is given. With readings of 2000 at 09:00, 3000 at 11:00 and 4500 at 12:00, a range from
    // 10:00 gives 2500, counted from 09:00.
    if (start && start->observedAt < last.observedAt) {
        result.deltaBasisPoints = last.usedBasisPoints - start->usedBasisPoints;
        result.deltaSinceReset = !before && last.segment > series.segments.front().segment;
    }
    // Spans the whole range, across resets, unlike makeSeries, which looks at the current segment.
    auto [low, high] = std::minmax_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
        return a.usedBasisPoints < b.usedBasisPoints;
    });
    result.minUsedBasisPoints = low->usedBasisPoints;
    result.maxUsedBasisPoints = high->usedBasisPoints;
    result.sampleCount = static_cast<std::int64_t>(points.size());
    // The forecast was made as of the series' latest reading, so it is carried over only when the
    // range still ends on that reading.
    if (result.latestObservedAt == series.latestObservedAt) result.forecast = series.forecast;
    return result;
}

UsageHistorySummary SummaryMemo::summarize(const UsageHistoryFile& file, Date now, const LiveNames& liveNames) {
    UsageHistorySummary summary = header(file, now);
    // Rounded down, so calls at 12:34:00 and 12:34:59 share a key and 12:35:00 builds anew.
    const std::int64_t minute =
        std::chrono::floor<std::chrono::minutes>(now.time_since_epoch()).count();
    // Held through the build, so a second caller with the same key waits and then reuses the
    // result.
    std::lock_guard guard(lock_);
    // The key holds copies of the document and the names and compares them by value, so an equal
    // document loaded again still matches.
    Key key{file, liveNames, minute};
    if (!key_ || !(*key_ == key)) {
        // Assigned before the key: should the build throw, the old key still stands with the old
        // series.
        series_ = buildSeries(file, now, liveNames);
        key_ = std::move(key);
        ++builds_;
    }
    summary.series = series_;
    return summary;
}

int SummaryMemo::builds() const {
    std::lock_guard guard(lock_);
    return builds_;
}

}  // namespace UsageHistoryProjection

// ---- chart values ----

std::string usageHistoryTimeText(Date date) {
    char buffer[64];
    // Fixed notation without a precision gives the shortest text that reads back to the same
    // value, independent of locale.
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, secondsSinceEpoch(date), std::chars_format::fixed);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // Whole seconds get a fraction too, so 1700000000 reads "1700000000.0" and identifiers keep
    // one form.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

// The segment is part of the identifier because two segments can hold points of the same instant.
std::string UsageHistoryPoint::id() const { return std::to_string(segment) + "-" + usageHistoryTimeText(observedAt); }

std::string UsageHistoryResetMarker::id() const { return "boundary-" + usageHistoryTimeText(at); }

// Joined in segment order, which for a built series is time order; windowed takes the last element
// as the latest reading.
std::vector<UsageHistoryPoint> UsageHistorySeries::points() const {
    std::vector<UsageHistoryPoint> all;
    for (const auto& s : segments) all.insert(all.end(), s.points.begin(), s.points.end());
    return all;
}

std::vector<UsageHistorySeries> UsageHistorySummary::seriesForProvider(const std::string& slug) const {
    std::vector<UsageHistorySeries> found;
    for (const auto& s : series)
        if (s.providerSlug == slug) found.push_back(s);
    return found;
}

const char* rawValue(UsageHistoryUnavailableKind kind) {
    return kind == UsageHistoryUnavailableKind::futureSchema ? "futureSchema" : "unreadable";
}

// The inverse of rawValue; the two sets of texts must stay in step. Unknown text gives no kind
// instead of a default.
std::optional<UsageHistoryUnavailableKind> usageHistoryUnavailableKind(std::string_view raw) {
    if (raw == "futureSchema") return UsageHistoryUnavailableKind::futureSchema;
    if (raw == "unreadable") return UsageHistoryUnavailableKind::unreadable;
    return std::nullopt;
}

}  // namespace corvane
