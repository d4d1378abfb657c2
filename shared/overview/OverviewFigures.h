#pragma once
// The Overview's derived figures and the texts of its header, spend, sync
// and budget tiles, as plain functions of the providers, the store's
// settings and `now`. Amounts are in the display currency unless named USD.

#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include <QString>

#include "shared/analytics/WindowBurnRate.h"
#include "shared/analytics/WindowPace.h"
#include "shared/kit/VisualKit.h"
#include "shared/model/Provider.h"
#include "shared/store/ProviderStore.h"
#include "shared/model/ProviderTypes.h"

namespace corvane {

struct UsageHistoryDay;

namespace OverviewPrivacy {
struct Resolved {
    bool hideMoney = false;
    bool hideBudget = false;
    bool operator==(const Resolved&) const = default;
};
// The menu-bar and widget switches play no part.
Resolved resolve(const PrivacyMode& mode);
}  // namespace OverviewPrivacy

// One bar of the 14-day chart; its day is its identity.
struct SpendBarPoint {
    std::string day;  // "yyyy-MM-dd"
    double amount = 0;  // USD
    const std::string& id() const { return day; }
    bool operator==(const SpendBarPoint&) const = default;
};

// The status pill's tones, numbered in this order; any number above 3 is green.
enum class StatusPillTone { accent, accentSecondary, orange, red, green };
StatusPillTone statusPillTone(int number);
KitTint statusPillForeground(StatusPillTone tone);
KitTint statusPillBackground(StatusPillTone tone);

// Below 0.5 accent, below 0.8 warning, else red.
KitColor overviewFractionColor(double fraction);

// The most-at-risk tile's burn-rate line: in its verdict's colour while the
// pace runs 0.4 or more ahead, else secondary.
KitColor heroBurnRateTint(const WindowPace::Result& pace, const WindowBurnRate::Result& burnRate);

// A provider card's colour: the brand colour when it reads as six hex
// digits, else the fixed colour of a known slug, else the kit's accent for
// a subscription and its secondary accent for an API account.
struct OverviewProviderColor {
    std::optional<QColor> fixed;
    KitColor role = KitColor::accent;  // when there is no fixed colour
};
OverviewProviderColor overviewProviderColor(const Provider& provider);
// The dot beside a provider in the Customize sheet: the brand colour when it
// reads as six hex digits (never a colour name or a three-digit form), else
// the accent by kind; no slug colours there.
OverviewProviderColor customizeSheetDotColor(const Provider& provider);

// The three spend figures of the month, over the given providers.
struct OverviewSpend {
    double subscriptions = 0;
    double extra = 0;
    double api = 0;
    double total() const { return subscriptions + extra + api; }
    static OverviewSpend of(const std::vector<Provider>& providers, const std::string& currency);
};

namespace OverviewFigures {

bool hasUsageData(const Provider& provider);
bool anyUsageData(const std::vector<Provider>& ordered);
bool budgetMonitoringOn(bool enabled, double monthlyBudgetUSD);
bool anyProviderError(const std::vector<Provider>& ordered);
// The header's pill beside the refresh time: which providers the last
// refresh did not bring up to date ("Not refreshed: OpenAI, Claude"); none
// while every one succeeded (a note such as lifetime-only usage is none).
std::optional<QString> notRefreshedPill(const std::vector<Provider>& ordered);
// Capped at 1, for bars and gauges.
double budgetRatio(bool enabled, double monthlyBudgetUSD, const std::vector<Provider>& ordered,
                   const std::string& currency);
// "≈ FX · static 2026-06-15" or none.
std::optional<QString> currencyNote(const PrivacyMode& privacy, const std::vector<Provider>& providers,
                                    const std::string& currency);
// A bundle without a version gives "0.1.0".
QString appShortVersionString(const QString& bundleVersion);
// The footer's two lines: the privacy stance, then the version and the
// bundle identifier ("—" without one).
QString footerPrivacyLine();
QString footerBuildLine(const QString& bundleVersion, const std::optional<std::string>& bundleIdentifier);

// ---- header ----
// The stored interval, whole minutes; missing, 0 or negative gives 5.
long long refreshIntervalMinutes(std::optional<double> stored);
// "next in" counts from the last walk, which may be later than the last
// refresh's figures (a walk the keyring kept from reading any).
QString refreshStatusText(std::optional<Date> lastRefreshedAt, Date now, long long intervalMinutes,
                          std::optional<Date> lastWalkAt = std::nullopt);

// ---- spend tile ----
// Subscriptions once as a fixed cost, extra and API extrapolated to the month.
double monthEndForecast(const OverviewSpend& spend, Date now);
// The last 14 days, each summed over the providers that reported a spend.
std::vector<SpendBarPoint> recentDailySpend(const std::vector<UsageHistoryDay>& days);
// A day's bar as a screen reader reads it: "13/04/2026: $4.20" (the amount
// in the display currency), or the day alone while money is hidden.
QString spendBarText(const SpendBarPoint& point, const std::string& currency, bool hideMoney);
bool chartHasBars(const std::vector<SpendBarPoint>& points);
QString spendAmountText(double total, const std::string& currency, bool hideMoney);
QString forecastText(double forecast, const std::string& currency, bool hideMoney);

// ---- sync tile ----
// None when the name is absent or empty.
// The name through the desktop-name rule.
std::optional<QString> desktopNameLine(const std::optional<std::string>& computerName,
                                       const std::function<std::string(std::string_view)>& displayHostName);
KitColor syncDotColor(bool anyProviderError);

// ---- budget card ----
struct BudgetCard {
    QString heading;  // "Monthly spend" or "Current costs"
    QString amount;
    std::optional<QString> currencyNote;
    // "(price not set)" in orange, "(estimated price)" quietly, or nothing.
    ProviderStore::PriceNote priceNote = ProviderStore::PriceNote::none;
    bool monitoring = false;
    // Monitoring on:
    QString budgetText;
    double barFraction = 0;
    KitColor barColor = KitColor::accent;
    QString shareText;
    // Monitoring off:
    QString breakdownText;
};
// The share is the real one ("103% of budget · $4.25 over"); the bar stops at full.
BudgetCard budgetCard(const OverviewSpend& spend, double budget, bool monitoring, const PrivacyMode& privacy,
                      std::optional<QString> currencyNote, ProviderStore::PriceNote priceNote,
                      const std::string& currency);
// The header's line while the month's spend is over the budget ("Over budget
// by $4.25 — 103% of $170"); none otherwise, without a budget or while the
// budget is hidden. With costs hidden it names the share only.
std::optional<QString> overBudgetLine(const OverviewSpend& spend, double budget, bool monitoring,
                                      const PrivacyMode& privacy, const std::string& currency);

}  // namespace OverviewFigures

}  // namespace corvane
