/*
 * Words a usage series as English sentences and short figures. describe gathers the fragments that
 * apply to one series, has the callbacks of the passed copy phrase them, and joins the results;
 * describeAll repeats that for a list, while describeChart needs just the names. Shares, changes
 * and ages are formatted before a callback sees them, whereas day, reset and sample counts go in
 * as numbers. Nothing is kept between calls except the standard wording.
 */
#include "shared/history/UsageHistoryDescription.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

#include "shared/kit/WidgetTexts.h"
#include "shared/model/CurrencyFX.h"

namespace corvane {

UsageHistoryCopy UsageHistoryCopy::standard() {
    // The initialisers have to follow the field order of the struct. A callback field added there
    // without an entry here would be an empty std::function, which throws when called.
    static const UsageHistoryCopy copy{
        .latest = [](const std::string& t) { return "Latest " + t; },
        .delta = [](const std::string& t) { return "change " + t + " percentage points"; },
        .deltaSinceReset = [](const std::string& t) { return "change since reset " + t + " percentage points"; },
        .range = [](const std::string& low, const std::string& high) { return "range " + low + " to " + high; },
        .coverage = [](std::int64_t captured,
                       std::int64_t window) { return std::to_string(captured) + " of " + std::to_string(window) +
                                                     " days captured"; },
        .dataAge = [](const std::string& t) { return "data age " + t; },
        .resets = [](std::int64_t n) {
            return n == 1 ? std::string("1 reset in range") : std::to_string(n) + " resets in range";
        },
        .forecast = [](std::int64_t n) {
            return n == 1 ? std::string("estimated forecast from 1 sample")
                          : "estimated forecast from " + std::to_string(n) + " samples";
        },
        .imported = "imported from local history",
        .noData = [](const std::string& name) { return name + ". No usage recorded yet"; },
        .chart = [](const std::string& names) { return "Usage over time for " + names; },
    };
    return copy;
}

namespace UsageHistoryDescription {

namespace {

bool blank(const std::string& text) {
    // An empty text counts as blank too, since the search finds nothing in it; a line break does
    // not.
    return text.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

std::string percentText(std::int64_t basisPoints) {
    return shownPercentText(static_cast<double>(basisPoints) / 10000.0).toStdString();
}

std::optional<std::int64_t> shownChangePoints(const UsageHistorySeries& series) {
    if (!series.latestUsedBasisPoints || !series.deltaBasisPoints) return std::nullopt;
    const auto shown = [](std::int64_t basisPoints) { return shownPercent(static_cast<double>(basisPoints) / 10000.0); };
    // Both ends are rounded first and subtracted afterwards, so the change agrees with the
    // percentages shown. With 3750 now and a delta of 950 the earlier share is 2800: 38 - 28 gives
    // 10, although the raw change is 9.5 points.
    return shown(*series.latestUsedBasisPoints) - shown(*series.latestUsedBasisPoints - *series.deltaBasisPoints);
}

std::string deltaPointsText(std::int64_t points) {
    if (points == 0) return "0";
    return (points > 0 ? "+" : "") + std::to_string(points);
}

std::string ageText(double seconds) {
    // Converting NaN or infinity to an integer is undefined, so both read as no age.
    if (!std::isfinite(seconds)) seconds = 0;
    long long minutes = static_cast<long long>(std::trunc(seconds / 60));
    if (minutes < 0) minutes = 0;
    if (minutes >= 1440) {
        // 90060 s are 1501 minutes: one day with 61 minutes left, hence "1d 1h". Once days are
        // shown, odd minutes are dropped.
        const long long days = minutes / 1440, hours = (minutes % 1440) / 60;
        return hours == 0 ? std::to_string(days) + "d" : std::to_string(days) + "d " + std::to_string(hours) + "h";
    }
    if (minutes < 60) return std::to_string(minutes) + "m";
    const long long hours = minutes / 60, rest = minutes % 60;
    return rest == 0 ? std::to_string(hours) + "h" : std::to_string(hours) + "h " + std::to_string(rest) + "m";
}

std::string describe(const UsageHistorySeries& series, const UsageHistorySummary& summary,
                     const UsageHistoryCopy& copy) {
    if (!series.latestUsedBasisPoints) return copy.noData(series.displayName);
    std::vector<std::string> parts;
    parts.push_back(series.displayName);
    if (series.origin == UsageHistorySampleOrigin::importedLocalHistory) parts.push_back(copy.imported);
    parts.push_back(copy.latest(percentText(*series.latestUsedBasisPoints)));
    // The figure is the same either way; deltaSinceReset just picks the wording that says where
    // the change is counted from.
    if (const auto change = shownChangePoints(series))
        parts.push_back((series.deltaSinceReset ? copy.deltaSinceReset : copy.delta)(deltaPointsText(*change)));
    if (series.minUsedBasisPoints && series.maxUsedBasisPoints)
        parts.push_back(copy.range(percentText(*series.minUsedBasisPoints), percentText(*series.maxUsedBasisPoints)));
    parts.push_back(copy.coverage(summary.capturedDays, summary.coverageWindowDays));
    if (!series.resetMarkers.empty()) parts.push_back(copy.resets(static_cast<std::int64_t>(series.resetMarkers.size())));
    if (summary.dataAge) parts.push_back(copy.dataAge(ageText(*summary.dataAge)));
    if (series.forecast) parts.push_back(copy.forecast(series.forecast->sampleCount));
    std::string sentence;
    for (const auto& part : parts) {
        // Skipping blank fragments keeps an empty name or callback text from leaving a stray ". "
        // in the sentence. The full stops are added here, so fragments come without one at the
        // end.
        if (blank(part)) continue;
        if (!sentence.empty()) sentence += ". ";
        sentence += part;
    }
    return sentence + ".";
}

std::string describeAll(const std::vector<UsageHistorySeries>& series, const UsageHistorySummary& summary,
                        const UsageHistoryCopy& copy) {
    std::string text;
    for (const auto& s : series) {
        if (!text.empty()) text += " ";
        // The summary is shared, so coverage and data age are repeated for each series that has a
        // reading.
        text += describe(s, summary, copy);
    }
    return text;
}

std::string describeChart(const std::vector<UsageHistorySeries>& series, const UsageHistoryCopy& copy) {
    std::string names;
    for (const auto& s : series) {
        if (s.displayName.empty()) continue;
        if (!names.empty()) names += ", ";
        names += s.displayName;
    }
    // Without a single name the label stays empty instead of ending in "for ".
    return names.empty() ? std::string() : copy.chart(names);
}

}  // namespace UsageHistoryDescription
}  // namespace corvane
