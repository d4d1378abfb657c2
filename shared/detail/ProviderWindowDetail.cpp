/*
 * Derives the per-window figures of a provider and the phrases that describe them. items()
 * computes a used fraction for each window state and sorts the result; the summary then picks its
 * counts, its most used window and its next reset from such a list. The current time is passed in
 * by the caller, so one value of now should serve a whole rendering. The text functions translate
 * under one shared context and handle a missing reset or note themselves.
 */
#include "shared/detail/ProviderWindowDetail.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include "shared/kit/WidgetTexts.h"

namespace corvane {

namespace {

// Signed: the result is negative when `to` lies before `from`, which is how relativeResetText()
// notices a reset that has passed.
double secondsBetween(Date from, Date to) {
    return std::chrono::duration<double>(to - from).count();
}

long long roundHalfAway(double value) { return static_cast<long long>(std::llround(value)); }

QString folded(const std::string& text) {
    // Trim, drop diacritics, fold case.
    QString normal = QString::fromStdString(text).trimmed().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(normal.size());
    for (QChar c : normal) {
        // Form D has split an accented letter into its base and a mark, so dropping the marks
        // turns "é" into "e".
        if (c.category() == QChar::Mark_NonSpacing) continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

}  // namespace

namespace provider_window_usage_status {

// Takes a fraction, tested from the highest limit down: 0.95 is already critical, 0.8 already asks
// for attention, and NaN counts as normal.
ProviderWindowUsageStatus fromPercentUsed(double percentUsed) {
    if (std::isnan(percentUsed)) return ProviderWindowUsageStatus::normal;
    if (percentUsed >= 0.95) return ProviderWindowUsageStatus::critical;
    if (percentUsed >= 0.8) return ProviderWindowUsageStatus::attention;
    return ProviderWindowUsageStatus::normal;
}

KitColor color(ProviderWindowUsageStatus status) {
    switch (status) {
    case ProviderWindowUsageStatus::normal: return KitColor::accent;
    case ProviderWindowUsageStatus::attention: return KitColor::accentSecondary;
    case ProviderWindowUsageStatus::critical: return KitColor::systemRed;
    }
    return KitColor::accent;
}

std::string word(ProviderWindowUsageStatus status) {
    switch (status) {
    case ProviderWindowUsageStatus::normal: return "Normal";
    case ProviderWindowUsageStatus::attention: return "Attention";
    case ProviderWindowUsageStatus::critical: return "Critical";
    }
    return "Normal";
}

}  // namespace provider_window_usage_status

// Labels that differ only in case compare as equal, so neither comes before the other.
bool windowLabelOrdersBefore(const std::string& a, const std::string& b) {
    return QString::localeAwareCompare(QString::fromStdString(a).toCaseFolded(),
                                       QString::fromStdString(b).toCaseFolded()) < 0;
}

// Looks for the figure in order: the percentage reported directly, then the limit whose label
// matches the key, then the provider's general limit, and 0 if there is none. A count of 30
// against a limit of 120 gives 0.25, and 150 is held at 1. NaN is turned into 0 on each path.
double ProviderWindowDetailItem::fractionUsed(const Provider& provider, const std::string& key,
                                              const UsageState& state) {
    if (state.directPercent) {
        double p = *state.directPercent;
        if (std::isnan(p)) return 0;
        return std::clamp(p, 0.0, 1.0);
    }
    auto ratio = [&](std::int64_t limit) {
        // Keeps a zero limit from being divided by.
        if (limit < 1) return 0.0;
        double value = std::min(static_cast<double>(state.current) / static_cast<double>(limit), 1.0);
        return std::isnan(value) ? 0.0 : value;
    };
    for (const auto& cap : provider.multiWindowLimits())
        if (cap.label == key) return ratio(cap.limit);
    if (!provider.usageLimit) return 0;
    return ratio(provider.usageLimit->limit);
}

bool ProviderWindowDetailItem::awaitsRefresh(Date now) const {
    return WidgetWindowUsagePresentation::awaitsRefresh(state.resetAt, now);
}

// Windows with a known reset come first, sooner ones ahead; then higher use, then the label. It
// must remain a strict ordering, so equal items return false both ways.
bool ProviderWindowDetailItem::sortsBefore(const ProviderWindowDetailItem& a, const ProviderWindowDetailItem& b) {
    const auto& ra = a.state.resetAt;
    const auto& rb = b.state.resetAt;
    if (ra.has_value() != rb.has_value()) return ra.has_value();
    if (ra && rb && *ra != *rb) return *ra < *rb;
    // Comparing with != is sound for sorting because fractionUsed() does not return NaN, which
    // would break the ordering.
    if (a.percentUsed != b.percentUsed) return a.percentUsed > b.percentUsed;
    return windowLabelOrdersBefore(a.label, b.label);
}

std::vector<ProviderWindowDetailItem> ProviderWindowDetailItem::items(const Provider& provider) {
    std::vector<ProviderWindowDetailItem> out;
    out.reserve(provider.windowStates.size());
    for (const auto& [key, state] : provider.windowStates)
        out.push_back({key, state, fractionUsed(provider, key, state)});
    std::stable_sort(out.begin(), out.end(), &ProviderWindowDetailItem::sortsBefore);
    return out;
}

// windowCount covers all the items, while the status counts and mostCritical pass over windows
// that await a refresh. The three results are therefore not expected to add up.
ProviderWindowDetailSummary::ProviderWindowDetailSummary(const std::vector<ProviderWindowDetailItem>& items,
                                                         Date now) {
    windowCount = static_cast<long long>(items.size());
    for (const auto& item : items) {
        if (item.awaitsRefresh(now)) continue;  // its figure is of a cycle that has ended
        auto status = provider_window_usage_status::fromPercentUsed(item.percentUsed);
        if (status == ProviderWindowUsageStatus::attention) ++attentionCount;
        if (status == ProviderWindowUsageStatus::critical) ++criticalCount;
    }
    // On equal use the label that sorts first wins, so the choice does not hang on the order of
    // the list.
    for (const auto& item : items) {
        if (item.awaitsRefresh(now)) continue;
        if (!mostCritical || item.percentUsed > mostCritical->percentUsed ||
            (item.percentUsed == mostCritical->percentUsed && windowLabelOrdersBefore(item.label, mostCritical->label)))
            mostCritical = item;
    }
    for (const auto& item : items) {
        // A reset exactly at now counts as past, in line with "reset due" in relativeResetText().
        if (!item.state.resetAt || *item.state.resetAt <= now) continue;
        if (!soonestReset || *item.state.resetAt < *soonestReset->state.resetAt ||
            (*item.state.resetAt == *soonestReset->state.resetAt &&
             windowLabelOrdersBefore(item.label, soonestReset->label)))
            soonestReset = item;
    }
}

// The newest moment among the window states, the usage state, the API spend and the extra usage;
// empty when none of them has one.
std::optional<Date> latestReadingDate(const Provider& provider) {
    std::optional<Date> latest;
    auto take = [&](Date d) {
        if (!latest || d > *latest) latest = d;
    };
    for (const auto& [_, state] : provider.windowStates) take(state.lastReadAt);
    if (provider.usageState) take(provider.usageState->lastReadAt);
    if (provider.apiSpendFetchedAt) take(*provider.apiSpendFetchedAt);
    if (provider.extraUsage) take(provider.extraUsage->lastUpdatedAt);
    return latest;
}

namespace {
// The used percent as every surface prints it.
long long shownUsedPercent(double percentUsed) { return shownPercent(percentUsed); }
}  // namespace

namespace {
QString trDetail(const char* text) { return QCoreApplication::translate("ProviderWindowDetail", text); }
}  // namespace

// Subtracts the figure as shown, not the raw fraction: if 83 is printed as used, 17 is left. The
// clamp keeps overuse at 0% left, and NaN reads as 100% left.
std::string remainingPercentText(double percentUsed) {
    // What the used figure leaves, so the two always add up to 100.
    const long long used = std::isnan(percentUsed) ? 0 : std::clamp(shownUsedPercent(percentUsed), 0LL, 100LL);
    return trDetail("%1% left").arg(100 - used).toStdString();
}

// The rise is a fraction, so 0.125 becomes 12.5 and is printed as +13pp.
std::string recentIncreaseText(double rise) {
    return trDetail("+%1pp recently").arg(roundHalfAway(rise * 100)).toStdString();
}

std::string usedPercentText(double percentUsed) {
    return trDetail("%1% used").arg(shownUsedPercent(percentUsed)).toStdString();
}

std::string relativeResetText(std::optional<Date> resetAt, Date now) {
    if (!resetAt) return trDetail("reset unavailable").toStdString();
    double s = secondsBetween(now, *resetAt);
    if (s <= 0) return trDetail("reset due").toStdString();
    if (s < 60) return trDetail("resets in <1m").toStdString();
    // Whole minutes, rounded down: 119 seconds is 1m, and 5400 seconds is 90 minutes, printed as
    // 1h 30m.
    long long m = static_cast<long long>(s / 60);
    if (m < 60) return trDetail("resets in %1m").arg(m).toStdString();
    if (m < 1440) return trDetail("resets in %1h %2m").arg(m / 60).arg(m % 60).toStdString();
    // From a day on, minutes are dropped: 1560 minutes is 1d 2h, and 1470 minutes is just 1d.
    long long d = m / 1440, h = (m % 1440) / 60;
    if (h == 0) return trDetail("resets in %1d").arg(d).toStdString();
    return trDetail("resets in %1d %2h").arg(d).arg(h).toStdString();
}

std::string resetClockText(std::optional<Date> resetAt, Date now, const QLocale& locale, const QTimeZone& timeZone) {
    if (!resetAt) return QCoreApplication::translate("ProviderWindowDetail", "resets unavailable").toStdString();
    //: A window's reset moment on the detail sheet; %1 is "14:05", "Tue 14:05" or "Tue 13 Jan 14:05"
    return QCoreApplication::translate("ProviderWindowDetail", "resets %1")
        .arg(resetMomentText(*resetAt, now, locale, timeZone))
        .toStdString();
}

// The slug must match exactly, while the window name is compared without regard to case, accents
// or outer spaces. A fall or no change does not count.
bool recentIncreaseApplies(const std::optional<SpendSnapshot::SnapshotChange>& change, const std::string& slug,
                           const std::string& itemLabel) {
    if (!change) return false;
    if (change->slug() != slug) return false;
    if (folded(change->window()) != folded(itemLabel)) return false;
    return change->deltaPct() > 0;
}

// A note made up of spaces alone counts as no note; any other is returned trimmed.
std::optional<std::string> visibleSourceNote(const std::optional<std::string>& note) {
    if (!note) return std::nullopt;
    QString trimmed = QString::fromStdString(*note).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

}  // namespace corvane
