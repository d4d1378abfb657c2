#pragma once
// The detail sheet's own texts and choices: the header rows, the Today view
// of the provider behind the wallet, spend and source-health cards, the
// history charts' tables, captions and empty states, and the activity grid.

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QTimeZone>

#include "shared/detail/StatsSelection.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/kit/Bento.h"
#include "shared/kit/DataAvailability.h"
#include "shared/kit/VisualKit.h"
#include "shared/today/TodayInputModel.h"
#include "shared/wallet/QuotaWalletTimeline.h"

namespace corvane::provider_detail {

// ---- header ----
QString kindText(const Provider& provider);  // "API" / "Subscription"
QString statusText(const Provider& provider);
QString lastUpdatedText(const Provider& provider);  // "Updated 14:05" / "Updated --"
// The icon tint: the brand colour, else green for an API provider, else the accent.
KitTint iconTint(const Provider& provider);
std::optional<QColor> brandColor(const Provider& provider);

// ---- wallet, spend, source health ----
// The provider as Today sees it at `renderedAt`; none when disabled.
// The provider as the Today cards see it; a reading older than
// `stalenessHorizon` seconds is stale.
std::optional<TodayInputProvider> todayProvider(
    const Provider& provider, Date renderedAt,
    double stalenessHorizon = provider_data_availability::defaultLocalStalenessHorizon);
std::vector<QuotaWalletWindowReset> walletWindowResets(const TodayInputProvider& entry);
QString walletWindowLabel(const std::string& identifier);
std::vector<CorvaneMoneyEntry> spendEntries(const std::optional<TodayInputProvider>& entry);
QString dataStateText(const std::optional<TodayInputProvider>& entry);
QString windowsReportedText(const std::optional<TodayInputProvider>& entry);
QString lastReadText(const std::optional<TodayInputProvider>& entry, Date now);

// ---- history charts ----
enum class AxisLabel { hour, monthDay, month };
struct AxisStride {
    enum class Unit { hour, day, month } unit = Unit::day;
    int count = 1;
    AxisLabel label = AxisLabel::monthDay;
    bool operator==(const AxisStride&) const = default;
};
double hourlyLookBack(CorvaneStatsRange range);
AxisStride hourlyStride(CorvaneStatsRange range);
int dailyDays(CorvaneStatsRange range);
AxisStride dailyStride(int days);
int monthlyMonths(CorvaneStatsRange range);
AxisStride monthlyStride(int months);
// Calendar-aligned tick times between `from` and `to`.
std::vector<Date> axisTicks(Date from, Date to, const AxisStride& stride, const QTimeZone& zone);
QString axisTickText(Date at, AxisLabel label, const QTimeZone& zone);

KitColor peakBarColor(double peak);
QString historyDescription(CorvaneStatsGranularity g);
QString emptyTitle(CorvaneStatsGranularity g);
QString emptyHint(CorvaneStatsGranularity g);
// "Spend (MTD) latest: $42.5", none without a positive latest spend.
std::optional<QString> dailySpendCaption(const std::vector<UsageHistoryStore::ProviderDayPoint>& days);
std::optional<QString> monthlySpendCaption(const std::vector<UsageHistoryStore::UsageHistoryMonth>& months);

// ---- activity ----
std::vector<CorvaneBento::ActivityCell> activityCells(const std::vector<UsageHistoryStore::ProviderDayPoint>& days,
                                                      Date now, const KitCalendar& calendar = KitCalendar::current());
KitTint activityCellColor(std::optional<int> level);
QString activityCellLabel(const CorvaneBento::ActivityCell& cell);

// ---- detail requests ----
// The first provider whose slug equals `slug` exactly.
const Provider* providerForRequest(const std::vector<Provider>& providers, const QString& slug);

}  // namespace corvane::provider_detail
