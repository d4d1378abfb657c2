/*
 * Estimates how fast a usage window fills and when it will reach its limit. `ofReading()` collects
 * stored samples and hands them to `evaluate()`, which prefers the trend between the two newest
 * points and falls back to the average since the window began. The resulting runway is then
 * compared with the reset to reach a verdict, and `displayText()` words the result. Usage goes in
 * as a fraction from 0 to 1, while rates are percentage points per hour. Estimates are fixed at
 * the time of the reading; only the display counts on from there.
 */
#include "shared/analytics/WindowBurnRate.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "shared/analytics/WindowPace.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/CurrencyFX.h"

namespace corvane::WindowBurnRate {

namespace {

double secondsBetween(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

Date plusSeconds(Date date, double seconds) {
    return date + std::chrono::milliseconds(std::llround(seconds * 1000));
}

// 0…1 for a finite value.
double unit(double value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }

// A rate the estimate may use: finite, not negative, at most 200 %/h.
std::optional<double> plausible(double rate) {
    // An implausible rate is dropped rather than capped, so for a trend `evaluate()` goes on to
    // try the average.
    if (!std::isfinite(rate) || rate < 0 || rate > maximumMeaningfulRatePercentPerHour) return std::nullopt;
    return rate;
}

std::optional<double> averageRate(double current, std::optional<Date> resetAt, std::optional<double> length,
                                  Date now) {
    if (!resetAt || !length || !std::isfinite(*length) || *length <= 0) return std::nullopt;
    // The window began `length` before its reset. For a 5 h window (18000 s) that resets in 3 h,
    // 7200 s have elapsed; with 0.4 used, the rate is 0.4 / 7200 * 3600 * 100 = 20 %/h.
    double elapsed = *length - secondsBetween(now, *resetAt);
    // A reset further away than the window is long would put its start in the future, so no
    // average exists.
    if (!(elapsed > 0)) return std::nullopt;
    // A reset already past would otherwise count more time than the window holds.
    elapsed = std::min(elapsed, *length);
    if (elapsed < minimumAverageSeconds) return std::nullopt;
    return plausible(current / elapsed * 3600 * 100);
}

// "45m", "3h", "3h 20m"; minutes rounded, at least 1.
QString tr(const char* text) { return QCoreApplication::translate("WindowBurnRate", text); }

std::string durationText(double seconds) {
    // Rounding comes before the choice of unit, so 3599 s becomes 60 minutes and reads "1h", not
    // "60m".
    const long long minutes = std::max(0LL, std::llround(seconds / 60));
    if (minutes < 60) return tr("%1m").arg(std::max(minutes, 1LL)).toStdString();
    const long long hours = minutes / 60, rest = minutes % 60;
    return (rest == 0 ? tr("%1h").arg(hours) : tr("%1h %2m").arg(hours).arg(rest)).toStdString();
}

std::string rateText(double rate) {
    // Only fractional rates below 10 go through the locale's number format; 12.6 becomes "13" and
    // 4 stays "4".
    if (rate < 10 && rate != std::trunc(rate)) return CurrencyFX::formatNumber(rate, 1, QLocale());
    return std::to_string(std::llround(rate));
}

QString folded(const std::string& text) {
    // Decomposing splits an accented letter into its base and a mark; dropping the marks lets "é"
    // match "e".
    const QString decomposed = QString::fromStdString(text).trimmed().normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (!c.isMark()) bare.append(c);
    return QLocale().toLower(bare);
}

std::string trimmedLower(const std::string& text) { return QString::fromStdString(text).trimmed().toLower().toStdString(); }

}  // namespace

std::optional<double> riseRate(const Sample& from, const Sample& to) {
    const double gap = secondsBetween(from.timestamp, to.timestamp);
    // Also rejects samples passed in reverse order, whose gap is negative.
    if (gap < minimumTrendSeconds) return std::nullopt;
    const double delta = to.percent - from.percent;
    if (delta < -minimumMeaningfulDelta) return std::nullopt;  // the window was reset in between
    // A tiny change either way is a known rate of zero, not a missing one, so `evaluate()` does
    // not fall back to the average.
    if (std::fabs(delta) < minimumMeaningfulDelta) return 0.0;
    // From 0.30 to 0.35 in 1800 s gives 0.05 / 1800 * 3600 * 100 = 10 %/h.
    return plausible(delta / gap * 3600 * 100);
}

std::optional<double> recentTrendRate(const std::vector<Sample>& samples, double currentPercent, Date now) {
    std::vector<Sample> kept;
    kept.reserve(samples.size() + 1);
    for (const auto& s : samples)
        if (s.timestamp <= now && std::isfinite(s.percent)) kept.push_back({s.timestamp, unit(s.percent)});
    // The input may come in any order; the two newest points are taken from the end below.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
    const Sample present{now, currentPercent};
    // A stored point less than a second old stands for the present reading. Replacing it keeps the
    // pair from being the same reading twice, with almost no time in between.
    if (!kept.empty() && secondsBetween(kept.back().timestamp, now) < 1)
        kept.back() = present;
    else
        kept.push_back(present);
    // With no earlier sample there is only the present point, and no trend.
    if (kept.size() < 2) return std::nullopt;
    const Sample& newest = kept[kept.size() - 1];
    const Sample& previous = kept[kept.size() - 2];
    if (secondsBetween(previous.timestamp, newest.timestamp) > recentTrendMaximumAge) return std::nullopt;
    return riseRate(previous, newest);
}

std::optional<Verdict> verdict(double runwaySeconds, std::optional<Date> resetAt, Date now) {
    if (!resetAt) return std::nullopt;
    const double untilReset = secondsBetween(now, *resetAt);
    if (untilReset <= 0) return Verdict::comfortable;
    if (runwaySeconds < untilReset) return Verdict::willExhaustEarly;
    // The margin scales with the time left: the further off the reset, the more spare runway still
    // counts as tight.
    if (runwaySeconds - untilReset <= tightWindowFraction * untilReset) return Verdict::tight;
    return Verdict::comfortable;
}

Result evaluate(std::optional<double> currentPercent, std::optional<Date> resetAt,
                std::optional<double> limitWindowSeconds, const std::vector<Sample>& samples, Date now) {
    Result result;
    result.resetAt = resetAt;
    // Without a usable percent, only the reset time is filled in.
    if (!currentPercent || !std::isfinite(*currentPercent)) return result;
    const double current = unit(*currentPercent);
    std::optional<double> rate = recentTrendRate(samples, current, now);
    if (!rate) rate = averageRate(current, resetAt, limitWindowSeconds, now);

    // Exact equality works because `unit()` maps anything above 1 to exactly 1. This comes before
    // the check for a missing rate, so a full window reports no runway left even when no rate is
    // known.
    if (current == 1) {
        result.burnRatePercentPerHour = rate;
        result.runway = 0;
        result.projectedExhaustionAt = now;
        if (resetAt) result.verdict = Verdict::willExhaustEarly;
        return result;
    }
    if (!rate) return result;
    if (*rate <= idleRateThresholdPercentPerHour) {
        result.burnRatePercentPerHour = 0;
        // Idle results carry no runway or exhaustion time, as dividing by a near-zero rate would
        // give a meaningless one.
        result.verdict = Verdict::idle;
        return result;
    }
    // With 0.6 used at 20 %/h, the remaining 0.4 lasts 0.4 / (20 / 100 / 3600) = 7200 s.
    const double runway = std::max(0.0, (1 - current) / (*rate / 100 / 3600));
    result.burnRatePercentPerHour = rate;
    result.runway = runway;
    result.projectedExhaustionAt = plusSeconds(now, runway);
    result.verdict = verdict(runway, resetAt, now);
    return result;
}

std::string Result::displayText(Date now) const {
    if (!burnRatePercentPerHour) return tr("Burn rate unavailable").toStdString();
    if (!(*burnRatePercentPerHour > idleRateThresholdPercentPerHour)) return tr("idle - no meaningful burn").toStdString();
    // `evaluate()` sets exactly 0 for a full window.
    if (runway && *runway == 0) return tr("limit reached").toStdString();
    std::string text = rateText(*burnRatePercentPerHour) + "%/h";
    const std::string separator = " \u00b7 ";
    if (runway) {
        // A window that resets before the runway ends lasts until its reset.
        const bool resetFirst = resetAt && projectedExhaustionAt && *projectedExhaustionAt >= *resetAt;
        // What is left counts down from the reading to the moment it runs out,
        // so a line left open says less and less until the next reading.
        const double left = projectedExhaustionAt ? std::max(0.0, secondsBetween(now, *projectedExhaustionAt)) : *runway;
        // Zero is worded here because `durationText()` never goes below one minute.
        const std::string leftText = left <= 0 ? tr("%1m").arg(0).toStdString() : durationText(left);
        text += separator + (resetFirst ? tr("lasts until the reset")
                                        : tr("~%1 left").arg(QString::fromStdString(leftText))).toStdString();
    }
    if (!verdict) return text;
    switch (*verdict) {
        case Verdict::comfortable: return text + separator + tr("comfortable").toStdString();
        case Verdict::tight: return text + separator + tr("tight - near reset").toStdString();
        case Verdict::idle: return text + separator + tr("idle").toStdString();
        case Verdict::willExhaustEarly: {
            if (!projectedExhaustionAt) return text;
            const QString out = resetMomentText(*projectedExhaustionAt, now, QLocale(), QTimeZone::systemTimeZone());
            // Running out at 14:00 with a reset at 15:30 reads as "1h 30m early". Without a reset
            // only the moment itself is given.
            if (resetAt)
                return text + separator +
                       tr("out %1 (%2 early)")
                           .arg(out, QString::fromStdString(
                                         durationText(std::max(0.0, secondsBetween(*projectedExhaustionAt, *resetAt)))))
                           .toStdString();
            return text + separator + tr("out %1").arg(out).toStdString();
        }
    }
    return text;
}

Result ofReading(HourlyUsageStore& store, const std::string& providerSlug, const std::string& label,
                 const UsageState& state, std::optional<double> currentPercent) {
    // The reading's own time serves as the present, so elapsed time and trend match the percent
    // that was read, however much later this is called.
    const Date readAt = state.lastReadAt;
    std::optional<double> length = WindowPace::windowLength(label);
    if (state.limitWindowSeconds) length = static_cast<double>(*state.limitWindowSeconds);
    return evaluate(currentPercent, state.resetAt, length,
                    samples(store, providerSlug, label, state.windowKey, state.limitWindowSeconds, readAt), readAt);
}

std::vector<Sample> samples(HourlyUsageStore& store, const std::string& providerSlug, const std::string& windowLabel,
                            const std::optional<std::string>& windowKey,
                            std::optional<std::int64_t> limitWindowSeconds, Date now) {
    // Both sides of the key comparison are trimmed and lowercased, so case or stray spaces do not
    // hide a series.
    const std::string key =
        trimmedLower(HourlyUsageStore::windowKey(providerSlug, windowLabel, windowKey, limitWindowSeconds));
    // Older points are not requested, since `recentTrendRate()` would reject a previous sample
    // beyond that age.
    const auto series = store.series(
        providerSlug, now - std::chrono::seconds(static_cast<std::int64_t>(recentTrendMaximumAge)), now);
    auto match = std::find_if(series.begin(), series.end(),
                              [&](const auto& s) { return trimmedLower(s.windowKey) == key; });
    // When no key matches, the first series whose label agrees apart from case and accents is
    // used.
    if (match == series.end()) {
        const QString label = folded(windowLabel);
        match = std::find_if(series.begin(), series.end(), [&](const auto& s) { return folded(s.label) == label; });
    }
    std::vector<Sample> result;
    // An empty result is no error: `evaluate()` then relies on the average.
    if (match == series.end()) return result;
    result.reserve(match->points.size());
    for (const auto& point : match->points) result.push_back({point.timestamp, point.percent});
    return result;
}

}  // namespace corvane::WindowBurnRate
