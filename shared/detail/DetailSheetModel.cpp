/*
 * Turns a provider, its Today entry and its stored history into the words, colours and chart axes
 * of the detail sheet. The functions keep no state between calls. todayProvider() makes the entry
 * that the wallet, spend and source-health functions read, and most of those accept an empty one.
 * For the charts, a range is first turned into a span and a stride, then axisTicks() places the
 * ticks and axisTickText() labels them. Percentages arrive as fractions of 1, and history lists
 * must run from oldest to newest because the captions take the last entry as the latest.
 */
#include "shared/detail/DetailSheetModel.h"

#include <cmath>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include "shared/detail/ProviderWindowDetail.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/CurrencyFX.h"
#include "shared/wallet/QuotaWalletCardPresentation.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/providers/ProviderRowModel.h"
#include "shared/today/TodayInputBuilders.h"

namespace corvane::provider_detail {

namespace {
// The context is part of the lookup key: a translation filed under another context is not found,
// and the English text is returned instead.
QString tr(const char* text) { return QCoreApplication::translate("ProviderDetail", text); }
// Relies on Date counting in milliseconds; with another tick the moments passed to Qt would be
// wrong.
QDateTime qt(Date d, const QTimeZone& zone) { return QDateTime::fromMSecsSinceEpoch(d.time_since_epoch().count(), zone); }
Date fromQt(const QDateTime& dt) { return Date(std::chrono::milliseconds(dt.toMSecsSinceEpoch())); }
// Amounts under 100 ask for two decimals and larger ones for none: 42.5 keeps its cents, 150 is
// shown whole.
QString usd(double amount) {
    return QString::fromStdString(CurrencyFX::format(amount, "USD", amount < 100 ? 2 : 0, QLocale()));
}
}  // namespace

QString kindText(const Provider& provider) {
    return provider.kind == ProviderKind::api ? QStringLiteral("API") : tr("Subscription");
}

// The first rule that matches wins, so the order is the priority: a provider that awaits its
// connection says so even when it is also disabled, and an error hides the fact that figures were
// read.
QString statusText(const Provider& provider) {
    if (provider.awaitsConnection()) return tr("Not connected");
    if (!provider.enabled) return tr("Disabled");
    // The first field that holds a value decides. If claudeAiUsageError is an empty string and
    // chatgptUsageError has text, that text is not shown and the rules below the loop go on.
    for (const auto* field : {&provider.claudeAiUsageError, &provider.chatgptUsageError, &provider.apiSpendError}) {
        if (!field->has_value()) continue;
        if (!(*field)->empty()) return provider_row::errorText(QString::fromStdString(**field));
        break;  // present but empty ends the rule
    }
    if (provider.betaReason == ProviderBetaReason::noConnectorYet) return tr("Connector coming soon");
    // Said as this program has it: its own refresh read the figures (the
    // phone's mirror words, "synced from desktop", are not true here).
    if (!provider.windowStates.empty() || provider.apiSpendMTD) return tr("Refreshed on this computer");
    return tr("Waiting for the first refresh");
}

// Shows the time of day in the system's zone, without a date; a dash stands in when the provider
// has no reading at all.
QString lastUpdatedText(const Provider& provider) {
    auto latest = latestReadingDate(provider);
    if (!latest) return tr("Updated —");
    return tr("Updated %1").arg(QLocale().toString(qt(*latest, QTimeZone::systemTimeZone()).time(), QLocale::ShortFormat));
}

std::optional<QColor> brandColor(const Provider& provider) {
    if (!provider.brandHex) return std::nullopt;
    return ColorHex::color(QString::fromStdString(*provider.brandHex));
}

// Chooses by kind alone. The brand colour is offered separately by brandColor(), so a caller that
// wants it first has to ask there.
KitTint iconTint(const Provider& provider) {
    return {provider.kind == ProviderKind::api ? KitColor::systemGreen : KitColor::accent, 1};
}

// Runs the Today conversion on a list of one, so the sheet judges a provider by the same rules.
// The conversion may leave the provider out, hence the check before front().
std::optional<TodayInputProvider> todayProvider(const Provider& provider, Date renderedAt, double stalenessHorizon) {
    auto input = TodayInput::fromLocalProviders({provider}, renderedAt, {}, stalenessHorizon);
    if (input.providers.empty()) return std::nullopt;
    return input.providers.front();
}

std::vector<QuotaWalletWindowReset> walletWindowResets(const TodayInputProvider& entry) {
    std::vector<QuotaWalletWindowReset> out;
    for (const auto& w : entry.windows)
        if (w.resetsAt) out.push_back({w.stableWindowID, *w.resetsAt});
    return out;
}

// Reads an identifier of the form "x:key:length". "a:b:300" looks up the label for key "b" with
// length 300; without a colon the identifier is returned as it is, and when no label is found the
// key itself is shown.
QString walletWindowLabel(const std::string& identifier) {
    // Empty parts are kept so that positions hold: in "a::300" the length is still the third
    // piece.
    auto pieces = QString::fromStdString(identifier).split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (pieces.size() < 2) return QString::fromStdString(identifier);
    auto key = pieces[1].toStdString();
    std::optional<std::int64_t> length;
    if (pieces.size() >= 3) {
        // toLongLong() returns 0 on failure, so the flag is what tells a real 0 from text that is
        // no number; in the latter case the length stays unset.
        bool ok = false;
        auto value = pieces[2].toLongLong(&ok, 10);
        if (ok) length = value;
    }
    auto label = WindowLabelTaxonomy::descriptiveWindowLabel(key, key, length);
    return QString::fromStdString(label.empty() ? key : label);
}

std::vector<CorvaneMoneyEntry> spendEntries(const std::optional<TodayInputProvider>& entry) {
    std::vector<CorvaneMoneyEntry> out;
    if (!entry) return out;
    for (const auto& m : entry->money)
        if (m.semantic != CorvaneMoneySemantic::creditBalance) out.push_back(m);
    return out;
}

QString dataStateText(const std::optional<TodayInputProvider>& entry) {
    if (!entry) return tr("Not reported");
    // There is no default, so a compiler with switch warnings can point to a state added later;
    // the return after the switch covers values outside the enum.
    switch (entry->availability) {
    case ProviderDataAvailability::unknown: return tr("Not reported");
    case ProviderDataAvailability::available: return tr("Fresh");
    case ProviderDataAvailability::needsReauth: return tr("Sign-in expired");
    case ProviderDataAvailability::stale: return tr("Older than the refresh interval");
    case ProviderDataAvailability::temporarilyUnavailable: return tr("Provider did not answer");
    case ProviderDataAvailability::neverFetched: return tr("Never read");
    }
    return tr("Not reported");
}

// Counts the windows whose used figure is known: two known out of three gives "2 of 3 read".
QString windowsReportedText(const std::optional<TodayInputProvider>& entry) {
    if (!entry || entry->windows.empty()) return tr("None");
    int known = 0;
    for (const auto& w : entry->windows)
        if (w.usedState == TodayValueState::known) ++known;
    return tr("%1 of %2 read").arg(known).arg(static_cast<int>(entry->windows.size()));
}

QString lastReadText(const std::optional<TodayInputProvider>& entry, Date now) {
    if (!entry || !entry->readAt) return tr("Never read");
    // The wallet card beside it writes its moments the same way.
    return resetMomentText(*entry->readAt, now, QLocale(), QTimeZone::systemTimeZone());
}

// The span in seconds, so 12 hours is 12 × 3600 = 43200. The 24-hour range has no case of its own
// and takes the default, as does a range that is not hourly.
double hourlyLookBack(CorvaneStatsRange range) {
    switch (range) {
    case CorvaneStatsRange::hours12: return 43200;
    case CorvaneStatsRange::hours48: return 172800;
    case CorvaneStatsRange::days7: return 604800;
    default: return 86400;
    }
}

// The hour counts divide 24 evenly, which keeps the ticks on the same clock hours from day to day;
// axisTicks() rounds down to a multiple counted from midnight. The three hour ranges each span
// four strides.
AxisStride hourlyStride(CorvaneStatsRange range) {
    using U = AxisStride::Unit;
    switch (range) {
    case CorvaneStatsRange::hours12: return {U::hour, 3, AxisLabel::hour};
    case CorvaneStatsRange::hours24: return {U::hour, 6, AxisLabel::hour};
    case CorvaneStatsRange::hours48: return {U::hour, 12, AxisLabel::hour};
    case CorvaneStatsRange::days7: return {U::day, 1, AxisLabel::monthDay};
    default: return {U::hour, 24, AxisLabel::hour};
    }
}

// The 30-day range is served by the default, which also catches ranges that do not belong to the
// daily chart.
int dailyDays(CorvaneStatsRange range) {
    switch (range) {
    case CorvaneStatsRange::days7: return 7;
    case CorvaneStatsRange::days14: return 14;
    case CorvaneStatsRange::days90: return 90;
    case CorvaneStatsRange::days365: return 365;
    default: return 30;
    }
}

// The limits are tested from short to long: 7 and 14 days get a tick every second day, 30 days one
// a week, 90 days one a month and 365 days one every two months.
AxisStride dailyStride(int days) {
    using U = AxisStride::Unit;
    if (days <= 14) return {U::day, 2, AxisLabel::monthDay};
    if (days <= 30) return {U::day, 7, AxisLabel::monthDay};
    if (days >= 365) return {U::month, 2, AxisLabel::month};
    return {U::month, 1, AxisLabel::month};
}

int monthlyMonths(CorvaneStatsRange range) {
    switch (range) {
    case CorvaneStatsRange::months3: return 3;
    case CorvaneStatsRange::months12: return 12;
    default: return 6;
    }
}

AxisStride monthlyStride(int months) {
    return {AxisStride::Unit::month, months < 12 ? 1 : 2, AxisLabel::month};
}

// Both ends are included, and a reversed span gives no ticks. stride.count must be positive,
// because it is used as a divisor and as the step forward.
std::vector<Date> axisTicks(Date from, Date to, const AxisStride& stride, const QTimeZone& zone) {
    std::vector<Date> out;
    if (to < from) return out;
    QDateTime start = qt(from, zone);
    QDateTime tick;
    // The first multiple of the stride at or after `from`, counted in the calendar.
    switch (stride.unit) {
    case AxisStride::Unit::hour: {
        int h = start.time().hour();
        // Integer division rounds down to a multiple of the stride. From 14:20 with a stride of 6
        // this gives 12:00, and the loop then moves on to 18:00, the first tick inside the span.
        tick = QDateTime(start.date(), QTime((h / stride.count) * stride.count, 0), zone);
        while (tick < start) tick = tick.addSecs(3600LL * stride.count);
        break;
    }
    case AxisStride::Unit::day:
        // Days are counted from the 1st, so a stride of 7 allows the 1st, 8th, 15th, 22nd and
        // 29th; a span starting on the 10th gets its first tick on the 15th. startOfDay() is used
        // because some zones skip midnight when clocks change.
        tick = start.date().startOfDay(zone);
        while ((tick.date().day() - 1) % stride.count != 0 || tick < start) tick = tick.addDays(1).date().startOfDay(zone);
        break;
    case AxisStride::Unit::month:
        // Months are counted from January, so a stride of 2 allows January, March, May and so on;
        // a span starting in mid-February begins with March.
        tick = QDate(start.date().year(), start.date().month(), 1).startOfDay(zone);
        while ((tick.date().month() - 1) % stride.count != 0 || tick < start) tick = tick.addMonths(1).date().startOfDay(zone);
        break;
    }
    QDateTime end = qt(to, zone);
    // The guard ends the list at 1000 ticks, however long the span.
    for (int guard = 0; tick <= end && guard < 1000; ++guard) {
        out.push_back(fromQt(tick));
        switch (stride.unit) {
        case AxisStride::Unit::hour: tick = tick.addSecs(3600LL * stride.count); break;
        case AxisStride::Unit::day: {
            // With a stride of 7, the 29th of January leads to the 5th of February, which is then
            // pulled back to the 1st.
            QDate next = tick.date().addDays(stride.count);
            // Keep day-of-month multiples: restart at the 1st of a new month.
            if (next.month() != tick.date().month()) next = QDate(next.year(), next.month(), 1);
            tick = next.startOfDay(zone);
            break;
        }
        // Ticks here sit on the 1st of a month, so addMonths() has no day to cut short.
        case AxisStride::Unit::month: tick = tick.date().addMonths(stride.count).startOfDay(zone); break;
        }
    }
    return out;
}

QString axisTickText(Date at, AxisLabel label, const QTimeZone& zone) {
    QLocale locale;
    auto when = qt(at, zone);
    switch (label) {
    case AxisLabel::hour: {
        // An "a" in the locale's short time format is the AM/PM marker, as in "h:mm AP"; "HH:mm"
        // has none and gets the 24-hour form.
        bool twelve = locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
        return twelve ? locale.toString(when.time(), QStringLiteral("h AP")) : locale.toString(when.time(), QStringLiteral("H"));
    }
    case AxisLabel::monthDay: return locale.monthName(when.date().month(), QLocale::ShortFormat) + QLatin1Char(' ') + QString::number(when.date().day());
    case AxisLabel::month: return locale.monthName(when.date().month(), QLocale::ShortFormat);
    }
    return {};
}

// The limits belong to the upper colour: 0.8 is already red and 0.5 already a warning. NaN fails
// both tests and gets the accent.
KitColor peakBarColor(double peak) {
    if (peak >= 0.8) return KitColor::systemRed;
    if (peak >= 0.5) return KitColor::warning;
    return KitColor::accent;
}

QString historyDescription(CorvaneStatsGranularity g) {
    switch (g) {
    case CorvaneStatsGranularity::hourly: return tr("intraday usage by window");
    case CorvaneStatsGranularity::daily: return tr("daily peak usage");
    case CorvaneStatsGranularity::monthly: return tr("monthly peak usage");
    }
    return {};
}

QString emptyTitle(CorvaneStatsGranularity g) {
    switch (g) {
    case CorvaneStatsGranularity::hourly: return tr("Collecting hourly history on this device.");
    case CorvaneStatsGranularity::daily: return tr("Collecting daily history on this device.");
    case CorvaneStatsGranularity::monthly: return tr("Collecting monthly history on this device.");
    }
    return {};
}

QString emptyHint(CorvaneStatsGranularity g) {
    switch (g) {
    case CorvaneStatsGranularity::hourly:
        return tr("History is recorded on this device — the chart appears after 2 successful refreshes. "
                  "Up to 7 days are retained.");
    case CorvaneStatsGranularity::daily:
        return tr("History is recorded on this device — first chart after 2 days of use.");
    case CorvaneStatsGranularity::monthly:
        return tr("History is recorded on this device — first monthly chart after 2 calendar months of use.");
    }
    return {};
}

// Takes the last day that has a spend figure, passing over days without one: 10, none, 42.5 and
// none give 42.5. A latest figure of 0 gives no caption, even after a positive one.
std::optional<QString> dailySpendCaption(const std::vector<UsageHistoryStore::ProviderDayPoint>& days) {
    std::optional<double> last;
    for (const auto& d : days)
        if (d.spendUSD) last = d.spendUSD;
    // Written as "not greater than 0" so that NaN is turned away too.
    if (!last || !(*last > 0)) return std::nullopt;
    return tr("Spend (MTD) latest: %1").arg(usd(*last));
}

std::optional<QString> monthlySpendCaption(const std::vector<UsageHistoryStore::UsageHistoryMonth>& months) {
    if (months.empty() || !(months.back().spendUSD > 0)) return std::nullopt;
    return tr("Spend (monthly total) latest: %1").arg(usd(months.back().spendUSD));
}

std::vector<CorvaneBento::ActivityCell> activityCells(const std::vector<UsageHistoryStore::ProviderDayPoint>& days,
                                                      Date now, const KitCalendar& calendar) {
    std::vector<CorvaneBento::ActivityDay> activity;
    for (const auto& d : days) {
        // A day without a reading is left out rather than entered as zero, so the grid can tell no
        // data from no use.
        if (!d.maxPercent) continue;
        // NaN is caught first because std::clamp would pass it through.
        double peak = std::isnan(*d.maxPercent) ? 0 : std::clamp(*d.maxPercent, 0.0, 1.0);
        activity.emplace_back(d.day, peak);
    }
    return CorvaneBento::activityGrid(activity, now, calendar);
}

// Levels run from 1 to 4 with rising emphasis; a missing level and one outside that range share
// the same faint fill.
KitTint activityCellColor(std::optional<int> level) {
    if (!level) return {KitColor::quaternary, 0.65};
    switch (*level) {
    case 1: return {KitColor::accent, 0.28};
    case 2: return {KitColor::accent, 0.52};
    case 3: return {KitColor::accentSecondary, 0.78};
    case 4: return {KitColor::systemRed, 1};
    default: return {KitColor::quaternary, 0.65};
    }
}

QString activityCellLabel(const CorvaneBento::ActivityCell& cell) {
    auto day = QString::fromStdString(cell.day);
    if (!cell.peak) return day + QStringLiteral(", no data");
    return day + QStringLiteral(", ") + QString::number(shownPercent(*cell.peak)) + QStringLiteral(" percent peak");
}

// The result points into the caller's vector, so it is valid only while that vector lives and is
// not changed; null means that no slug matched.
const Provider* providerForRequest(const std::vector<Provider>& providers, const QString& slug) {
    auto wanted = slug.toStdString();
    for (const auto& p : providers)
        if (p.slug == wanted) return &p;
    return nullptr;
}

}  // namespace corvane::provider_detail
