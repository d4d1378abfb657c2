/*
 * Turns a provider's window summary, burn rates and month figures into the translated texts and
 * rows of the statistics card. The limit lines read a summary that is already built, while the
 * burn rows derive their items from the provider and look each one up through the usage store.
 * Window names go through one naming helper and amounts through one money helper, so the lines
 * agree in wording and rounding. Nothing is kept here between calls.
 */
#include "shared/detail/StatisticsSummary.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

#include "shared/kit/PaceBar.h"
#include "shared/model/CurrencyFX.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane::statistics_summary {

std::string descriptiveName(const ProviderWindowDetailItem& item) {
    return WindowLabelTaxonomy::descriptiveWindowLabel(item.label, item.state.windowKey, item.state.limitWindowSeconds);
}

namespace {
// A count in n fills %n and picks the plural form; the default -1 means the text has no count. The
// context name must match the one in the translation files, or the English source text is shown.
QString tr(const char* text, int n = -1) { return QCoreApplication::translate("StatisticsSummary", text, nullptr, n); }
}  // namespace

std::string limitsSummaryText(const ProviderWindowDetailSummary& summary) {
    if (summary.windowCount == 0) return tr("No windows").toStdString();
    const int n = static_cast<int>(summary.windowCount);
    // The summary counts critical windows apart from attention ones, so both are added: 1
    // attention and 1 critical among 3 windows give "3 windows · 2 need attention".
    const int k = static_cast<int>(summary.attentionCount + summary.criticalCount);
    if (k > 0) return tr("%n windows · %1 need attention", n).arg(k).toStdString();
    return tr("%n windows · all normal", n).toStdString();
}

std::string mostUsedText(const ProviderWindowDetailSummary& summary) {
    if (!summary.mostCritical) return tr("Unavailable").toStdString();
    return descriptiveName(*summary.mostCritical) + " · " + usedPercentText(summary.mostCritical->percentUsed);
}

std::string soonestResetText(const ProviderWindowDetailSummary& summary, Date now) {
    if (!summary.soonestReset) return tr("Unavailable").toStdString();
    return descriptiveName(*summary.soonestReset) + " · " + relativeResetText(summary.soonestReset->state.resetAt, now);
}

std::vector<ProviderWindowBurnRateRow> burnRateRows(const Provider& provider, HourlyUsageStore& store) {
    std::vector<ProviderWindowBurnRateRow> rows;
    for (const auto& item : ProviderWindowDetailItem::items(provider)) {
        // The raw label is both the row's id and the label handed to the burn-rate reading; the
        // descriptive name is for display.
        rows.push_back({item.label, descriptiveName(item),
                        WindowBurnRate::ofReading(store, provider.slug, item.label, item.state, item.percentUsed)});
    }
    return rows;
}

KitColor burnTextColor(const WindowBurnRate::Result& result) { return pace_progress_bar::tintFor(result); }

std::string money(double amount, const std::string& currency, const QLocale& locale) {
    // The limit is tested on the unrounded amount, so 99.99 may still show cents and exactly 100
    // is whole.
    return CurrencyFX::moneyText(amount, currency,
                                 amount < 100 ? CurrencyFX::MoneyDigits::centsWhenFractional
                                              : CurrencyFX::MoneyDigits::whole,
                                 locale)
        .toStdString();
}

std::vector<std::pair<std::string, std::string>> thisMonthRows(const Provider& provider, Date now,
                                                               const QTimeZone& zone, const QLocale& locale) {
    QDate today = QDateTime::fromMSecsSinceEpoch(now.time_since_epoch().count(), zone).date();
    // Today counts as a full elapsed day, and the floor of 1 keeps the daily average from dividing
    // by zero. An invalid date is treated as day 1 of a 30-day month.
    int elapsed = std::max(today.isValid() ? today.day() : 1, 1);
    int days = today.isValid() ? today.daysInMonth() : 30;
    std::vector<std::pair<std::string, std::string>> rows;
    // An offer's price is the catalogue's guess, not a plan the person pays.
    if (!provider.catalogueOffer && provider.monthlyPriceUSD && *provider.monthlyPriceUSD > 0)
        rows.emplace_back(tr("Plan cost").toStdString(),
                          tr("%1 /mo").arg(QString::fromStdString(money(*provider.monthlyPriceUSD, provider.priceCurrency, locale))).toStdString());
    if (provider.apiSpendMTD && *provider.apiSpendMTD > 0) {
        double s = *provider.apiSpendMTD;
        // 60 spent by day 12 of a 30-day month averages 5 a day and projects to 150. The
        // projection multiplies the unrounded average, so it can differ slightly from the shown
        // average times the days.
        double a = s / elapsed;
        rows.emplace_back(tr("Spend so far").toStdString(), money(s, "USD", locale));
        rows.emplace_back(tr("Daily average").toStdString(), money(a, "USD", locale));
        rows.emplace_back(tr("Projected month").toStdString(), "≈ " + money(a * days, "USD", locale));
    }
    if (const auto& extra = provider.extraUsage; extra && extra->spentMonthToDateUSD > 0) {
        auto value = money(extra->spentMonthToDateUSD, extra->currency(), locale);
        // Without a positive cap the row shows the bare amount.
        if (extra->monthCapUSD && *extra->monthCapUSD > 0)
            value = tr("%1 of %2 cap")
                        .arg(QString::fromStdString(value),
                             QString::fromStdString(money(*extra->monthCapUSD, extra->currency(), locale)))
                        .toStdString();
        rows.emplace_back(tr("Extra usage").toStdString(), value);
    }
    return rows;
}

}  // namespace corvane::statistics_summary
