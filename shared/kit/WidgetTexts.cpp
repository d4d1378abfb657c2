/*
 * Builds the short texts for reset times, percentages, data age and labels from plain values, with
 * the current moment passed in by the caller. Countdown and spoken texts share one minute
 * calculation and hand the clock part to resetMomentText, which picks a form by calendar distance
 * and gets it from resetClockLabel. That function keeps formatted labels in a process-wide cache
 * behind a lock. Label shortening works on lists of graphemes, so a cut falls between whole
 * characters.
 */
#include "shared/kit/WidgetTexts.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>


namespace corvane {

namespace {

// A whole number of minutes (16305120), so subtracting it leaves minute boundaries where they
// were.
constexpr long long kSecondsFrom1970To2001 = 978307200;
const QString kArrow = QStringLiteral("↺ ");

// Hold the lock for every access to labels. The map sets no bound itself; resetClockLabel enforces
// the limit when it stores.
struct ClockLabelCache {
    std::mutex lock;
    std::unordered_map<QString, QString> labels;
};

ClockLabelCache& clockCache() {
    static auto* cache = new ClockLabelCache();  // never destroyed: usable during exit
    return *cache;
}

// These names go into the cache key and are never displayed. They must stay distinct, or two kinds
// would share one cached label.
QString kindName(ResetClockKind kind) {
    switch (kind) {
        case ResetClockKind::time: return QStringLiteral("time");
        case ResetClockKind::weekdayTime: return QStringLiteral("weekday-time");
        case ResetClockKind::weekday: return QStringLiteral("weekday");
        case ResetClockKind::weekdayDateTime: return QStringLiteral("weekday-date-time");
    }
    return {};
}

// In Qt time formats an "a" or "A" stands for the AM/PM marker. The answer only feeds the cache
// key; formatting reads the locale itself.
bool uses12HourClock(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    return format.contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

// Hours and minutes in the locale's form; some locales' short form carries seconds.
QString hourMinuteFormat(const QLocale& locale) {
    // The separator goes with the seconds, so "HH:mm:ss" becomes "HH:mm" and "h:mm:ss AP" becomes
    // "h:mm AP".
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds).trimmed();
}

// The day and short month in the order of the locale's short date.
QString dayMonthFormat(const QLocale& locale) {
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = date.indexOf(QLatin1Char('d')), month = date.indexOf(QLatin1Char('M'));
    // "M/d/yy" finds the month at 0 and the day at 2, giving "MMM d"; "dd/MM/yyyy" gives "d MMM",
    // which is also the fallback when the format has no month.
    return month >= 0 && month < day ? QStringLiteral("MMM d") : QStringLiteral("d MMM");
}

QString formatClockLabel(ResetClockKind kind, Date resetAt, const QLocale& locale, const QTimeZone& timeZone) {
    // The raw tick count is passed as milliseconds, so this depends on Date counting in
    // milliseconds.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(resetAt.time_since_epoch().count(), timeZone);
    switch (kind) {
        case ResetClockKind::time: return locale.toString(at.time(), hourMinuteFormat(locale));
        case ResetClockKind::weekdayTime:
            return locale.toString(at, QStringLiteral("ddd ") + hourMinuteFormat(locale));
        case ResetClockKind::weekday: return locale.toString(at, QStringLiteral("ddd"));
        case ResetClockKind::weekdayDateTime:
            return locale.toString(at, QStringLiteral("ddd ") + dayMonthFormat(locale) + QLatin1Char(' ') +
                                           hourMinuteFormat(locale));
    }
    return {};
}

// Signed: negative when `to` lies before `from`. Callers rely on this to spot resets already past.
double secondsBetween(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

// User-perceived characters.
QStringList graphemes(const QString& text) {
    QStringList out;
    // A letter followed by a combining accent stays one entry, so counting and cutting never
    // separate the two.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        // Empty pieces are skipped because isTrimmable reads the first unit of each entry and
        // needs one to exist.
        if (end > start) out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

bool isTrimmable(const QString& grapheme, bool punctuationToo) {
    const QChar c = grapheme.at(0);
    return c.isSpace() || (punctuationToo && c.isPunct());
}

QStringList trimmed(QStringList parts, bool punctuationToo) {
    while (!parts.isEmpty() && isTrimmable(parts.first(), punctuationToo)) parts.removeFirst();
    while (!parts.isEmpty() && isTrimmable(parts.last(), punctuationToo)) parts.removeLast();
    return parts;
}

}  // namespace

long long shownPercent(double fraction) {
    const double percent = std::isfinite(fraction) ? fraction * 100 : 0;
    // Casting a double outside the range of long long is undefined, so huge values stop at ±9e18.
    // This also catches a finite fraction that became infinite when multiplied by 100.
    if (!(std::fabs(percent) < 9e18)) return percent < 0 ? -9000000000000000000LL : 9000000000000000000LL;
    // Under the default rounding mode a tie goes to the even neighbour: 0.125 gives 12 and 0.375
    // gives 38.
    return static_cast<long long>(std::nearbyint(percent));
}

QString shownPercentText(double fraction) { return QString::number(shownPercent(fraction)) + QLatin1Char('%'); }

QString resetClockLabel(ResetClockKind kind, Date resetAt, const QLocale& locale, const QTimeZone& timeZone) {
    const long long unixSeconds =
        std::chrono::floor<std::chrono::seconds>(resetAt.time_since_epoch()).count();
    // Dividing by 60.0 and flooring rounds down before 2001 too; integer division would round
    // toward zero and merge the minutes on either side of that point.
    const long long minutes = static_cast<long long>(std::floor((unixSeconds - kSecondsFrom1970To2001) / 60.0));
    // Everything that can change the text must be in the key, or a label made for one setting
    // would be served for another. The hour cycle is listed separately because the locale name
    // does not include it. Seconds are left out since no kind displays them.
    const QString key = QStringList{kindName(kind),
                                    QString::number(minutes),
                                    locale.name(),
                                    uses12HourClock(locale) ? QStringLiteral("h12") : QStringLiteral("h23"),
                                    QStringLiteral("gregorian"),
                                    QString::fromUtf8(timeZone.id())}
                            .join(QLatin1Char('|'));
    auto& cache = clockCache();
    {
        std::lock_guard guard(cache.lock);
        if (auto it = cache.labels.find(key); it != cache.labels.end()) return it->second;
    }
    // Formatted outside the lock; two threads missing on one key store the same text.
    const QString label = formatClockLabel(kind, resetAt, locale, timeZone);
    std::lock_guard guard(cache.lock);
    // With 512 entries stored, the next store empties the map first and leaves one entry, so the
    // size never passes the limit.
    if (cache.labels.size() > resetClockLabelCacheLimit - 1) cache.labels.clear();
    cache.labels.insert_or_assign(key, label);
    return label;
}

QString resetMomentText(Date at, Date now, const QLocale& locale, const QTimeZone& timeZone) {
    const auto localDate = [&timeZone](Date d) {
        return QDateTime::fromMSecsSinceEpoch(d.time_since_epoch().count(), timeZone).date();
    };
    // Counts calendar dates in the given zone, not spans of 24 hours. From Monday 23:50 to Tuesday
    // 00:10 is one day, so the weekday is shown although only 20 minutes pass.
    const qint64 days = localDate(now).daysTo(localDate(at));
    // Seven days away falls on today's weekday, where the name alone would be ambiguous, so the
    // date joins from there on, in the past as well as the future.
    const ResetClockKind kind = days == 0                    ? ResetClockKind::time
                                : days > -7 && days < 7      ? ResetClockKind::weekdayTime
                                                             : ResetClockKind::weekdayDateTime;
    return resetClockLabel(kind, at, locale, timeZone);
}

std::size_t resetClockLabelCacheCount() {
    std::lock_guard guard(clockCache().lock);
    return clockCache().labels.size();
}

void clearResetClockLabelCache() {
    std::lock_guard guard(clockCache().lock);
    clockCache().labels.clear();
}

QString resetCountdownText(std::optional<Date> resetAt, Date now, ResetCountdownStyle style, const QLocale& locale,
                           const QTimeZone& timeZone) {
    if (!resetAt) return kArrow + QStringLiteral("—");
    const double remaining = secondsBetween(now, *resetAt);
    if (!(remaining > 0)) return kArrow + QCoreApplication::translate("CorvaneWidgetTexts", "now");
    // Part minutes are dropped but the result is at least 1: 30 s reads "1m", and 7500 s is 125
    // minutes, "2h 5m". From 1440 minutes on the odd minutes are dropped too: 4560 gives "3d 4h".
    const long long minutes = std::max(1LL, static_cast<long long>(remaining / 60));
    QString text;
    if (minutes < 60)
        text = kArrow + QString::number(minutes) + QLatin1Char('m');
    else if (minutes < 1440)
        text = kArrow + QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) +
               QLatin1Char('m');
    else
        text = kArrow + QString::number(minutes / 1440) + QStringLiteral("d ") + QString::number((minutes / 60) % 24) +
               QLatin1Char('h');
    const bool dayOrMore = minutes >= 1440;
    const QString separator = QStringLiteral(" · ");
    switch (style) {
        case ResetCountdownStyle::withClock: return text + separator + resetMomentText(*resetAt, now, locale, timeZone);
        case ResetCountdownStyle::withWeekday:
            // Under a day the weekday is left off and the bare countdown is returned.
            if (dayOrMore) return text + separator + resetClockLabel(ResetClockKind::weekday, *resetAt, locale, timeZone);
            return text;
        case ResetCountdownStyle::countdownOnly: return text;
    }
    return text;
}

QString spokenResetText(std::optional<Date> resetAt, Date now, const QLocale& locale, const QTimeZone& timeZone) {
    const auto t = [](const char* text) { return QCoreApplication::translate("CorvaneWidgetTexts", text); };
    if (!resetAt) return t("no reset time");
    const double remaining = secondsBetween(now, *resetAt);
    if (!(remaining > 0)) return t("resets now");
    // The countdown's own minutes, so both read the same figures.
    const long long minutes = std::max(1LL, static_cast<long long>(remaining / 60));
    // The moment text is filled in last in each sentence, so the earlier arg calls never search it
    // for place markers.
    const QString at = resetMomentText(*resetAt, now, locale, timeZone);
    if (minutes < 60) return t("resets in %1 min at %2").arg(minutes).arg(at);
    if (minutes < 1440) return t("resets in %1 h %2 min at %3").arg(minutes / 60).arg(minutes % 60).arg(at);
    return t("resets in %1 d %2 h, %3").arg(minutes / 1440).arg((minutes / 60) % 24).arg(at);
}

// Exactly 60 s after the reset still counts as current, which agrees with resetDeadline being the
// last moment before the change. Without a reset time a window never waits.
bool WidgetWindowUsagePresentation::awaitsRefresh(std::optional<Date> resetAt, Date moment) {
    return resetAt && secondsBetween(*resetAt, moment) > 60;
}

WidgetWindowUsagePresentation WidgetWindowUsagePresentation::resolve(std::optional<double> fraction,
                                                                     std::optional<Date> resetAt, Date moment) {
    // Checked before the fraction, so a window whose cycle ended shows as awaiting refresh even
    // when it has no figure.
    if (awaitsRefresh(resetAt, moment)) return awaitingRefresh();
    if (!fraction) return unavailable();
    // NaN is handled first because std::clamp would return it unchanged.
    const double value = std::isnan(*fraction) ? 0 : std::clamp(*fraction, 0.0, 1.0);
    return live(value);
}

QString WidgetWindowUsagePresentation::percentText() const {
    switch (kind) {
        case Kind::live: {
            // Clamped again because live() and the public field accept values that never went
            // through resolve.
            return shownPercentText(std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0));
        }
        case Kind::awaitingRefresh:
            //: Widget window reset needs a fresh snapshot
            return QCoreApplication::translate("CorvaneWidgetTexts", "Awaiting refresh");
        case Kind::unavailable: return QStringLiteral("—");
    }
    return QStringLiteral("—");
}

QString widgetFreshnessText(Date writtenAt, Date now) {
    const double age = secondsBetween(writtenAt, now);
    // Written as a negation so that a negative age, from a write time ahead of `now`, also reads
    // "just now".
    if (!(age >= 60)) {
        //: Widget freshness
        return QCoreApplication::translate("CorvaneWidgetTexts", "just now");
    }
    // Each unit rounds down: 3599 s gives "59m ago" and 7199 s gives "1h ago".
    const long long minutes = static_cast<long long>(age / 60);
    if (minutes < 60) {
        //: Widget freshness, minutes
        return QCoreApplication::translate("CorvaneWidgetTexts", "%1m ago").arg(minutes);
    }
    if (minutes < 1440) {
        //: Widget freshness, hours
        return QCoreApplication::translate("CorvaneWidgetTexts", "%1h ago").arg(minutes / 60);
    }
    //: Widget freshness, days
    return QCoreApplication::translate("CorvaneWidgetTexts", "%1d ago").arg(minutes / 1440);
}

QString lastUpdateFooterText(const QString& freshness) {
    //: Widget footer: freshness of the mirrored snapshot
    return QCoreApplication::translate("CorvaneWidgetTexts", "Last update · %1").arg(freshness);
}

QString desktopTooOldFooterText(const QString& freshness) {
    //: Widget footer: the paired desktop is too old to send usage
    return QCoreApplication::translate("CorvaneWidgetTexts", "⚠ Update Corvane on your desktop · %1").arg(freshness);
}

std::optional<QString> hiddenWindowsText(long long count) {
    if (count <= 0) return std::nullopt;
    if (count == 1) {
        //: One widget window is hidden
        return QCoreApplication::translate("CorvaneWidgetTexts", "+1 more window");
    }
    //: Widget hidden window count
    return QCoreApplication::translate("CorvaneWidgetTexts", "+%1 more windows").arg(count);
}

std::optional<QString> sourceDeviceLabel(const std::optional<QString>& name, bool hidden) {
    if (hidden || !name) return std::nullopt;
    const QStringList parts = trimmed(graphemes(*name), false);
    if (parts.isEmpty()) return std::nullopt;
    // Fourteen characters pass whole; fifteen become 13 plus the ellipsis, so the result never
    // exceeds 14.
    if (parts.size() < 15) return parts.join(QString());
    return parts.mid(0, 13).join(QString()) + QStringLiteral("…");
}

QString truncatedWidgetLabel(const QString& label, int maxLength) {
    QString oneLine = label;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QStringList parts = trimmed(graphemes(oneLine), false);
    if (parts.size() <= maxLength) return parts.join(QString());
    // Below 4 there is no room for a character and three dots, so the text is simply cut. A
    // negative length counts as 0 and gives an empty string.
    if (maxLength < 4) return parts.mid(0, std::max(0, maxLength)).join(QString());
    // Trimming again, now with punctuation, avoids a space or comma before the dots. "Weekly
    // usage, all" at 10 keeps "Weekly " from the first seven characters and ends as "Weekly...".
    return trimmed(parts.mid(0, maxLength - 3), true).join(QString()) + QStringLiteral("...");
}

}  // namespace corvane
