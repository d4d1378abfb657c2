#pragma once
// The statistics card's figures: the limits summary lines, one burn-rate row
// per window and the month's cost rows, each amount in its own currency
// (API spend in US dollars, a plan price and extra usage in theirs).

#include <string>
#include <utility>
#include <vector>

#include <QLocale>
#include <QTimeZone>

#include "shared/analytics/WindowBurnRate.h"
#include "shared/detail/ProviderWindowDetail.h"

namespace corvane {

class HourlyUsageStore;

struct ProviderWindowBurnRateRow {
    std::string id;     // the raw window label
    std::string label;  // the descriptive name
    WindowBurnRate::Result result;
};

namespace statistics_summary {

// "5-hour session limit" and so on, from the item's label, key and length.
std::string descriptiveName(const ProviderWindowDetailItem& item);
// "No windows", "3 windows · 2 need attention", "2 windows · all normal".
std::string limitsSummaryText(const ProviderWindowDetailSummary& summary);
std::string mostUsedText(const ProviderWindowDetailSummary& summary);
std::string soonestResetText(const ProviderWindowDetailSummary& summary, Date now);
std::vector<ProviderWindowBurnRateRow> burnRateRows(const Provider& provider, HourlyUsageStore& store);
// The colour of a burn text: warning when tight, red when early, else secondary.
KitColor burnTextColor(const WindowBurnRate::Result& result);
// The money text, cents below 100 when it has them ("$6.20", "12 zł"),
// whole units from 100 up ("$192", "¥1,234").
std::string money(double amount, const std::string& currency, const QLocale& locale = QLocale());
std::vector<std::pair<std::string, std::string>> thisMonthRows(const Provider& provider, Date now,
                                                               const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                                               const QLocale& locale = QLocale());

}  // namespace statistics_summary
}  // namespace corvane
