/*
 * Computes the Overview's spend, forecast, budget and refresh figures and formats them, with no
 * mutable state kept between calls. OverviewSpend::of gathers three sums for one currency, and its
 * result feeds the forecast, the budget ratio, the budget card and the over-budget line. Currency
 * needs care at the boundaries: budgetRatio and spendBarText take USD and convert it themselves,
 * while budgetCard, overBudgetLine, spendAmountText and forecastText format their amounts as given
 * and so need them in the display currency already.
 */
#include "shared/overview/OverviewFigures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include "shared/history/UsageHistoryStore.h"
#include "shared/kit/Money.h"
#include "shared/kit/PaceBar.h"
#include "shared/model/CurrencyFX.h"
#include "shared/model/ProviderFailure.h"
#include "shared/overview/OverviewTranslation.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace {
using detail::trOverview;
QString money(double amount, const std::string& currency, CurrencyFX::MoneyDigits digits) {
    return CurrencyFX::moneyText(amount, currency, digits);
}
// Exact figures use kCents; the forecast, being an estimate, uses kWhole.
constexpr auto kCents = CurrencyFX::MoneyDigits::centsWhenFractional;
constexpr auto kWhole = CurrencyFX::MoneyDigits::whole;
}  // namespace

namespace OverviewPrivacy {
// The Overview switch implies both results, while hideCosts and hideBudget each affect only their
// own. Several functions below repeat these two conditions inline, so a change to the rule has to
// reach them too.
Resolved resolve(const PrivacyMode& mode) {
    return {mode.hideInOverview || mode.hideCosts, mode.hideInOverview || mode.hideBudget};
}
}  // namespace OverviewPrivacy

StatusPillTone statusPillTone(int number) {
    switch (number) {
        case 0: return StatusPillTone::accent;
        case 1: return StatusPillTone::accentSecondary;
        case 2: return StatusPillTone::orange;
        case 3: return StatusPillTone::red;
        // Negative numbers fall back to accent, and 4 and above give green, so every int maps to a
        // tone.
        default: return number < 0 ? StatusPillTone::accent : StatusPillTone::green;
    }
}

namespace {
KitColor toneColor(StatusPillTone tone) {
    switch (tone) {
        case StatusPillTone::accent: return KitColor::accent;
        case StatusPillTone::accentSecondary: return KitColor::accentSecondary;
        case StatusPillTone::orange: return KitColor::systemOrange;
        case StatusPillTone::red: return KitColor::systemRed;
        case StatusPillTone::green: return KitColor::systemGreen;
    }
    // Reached only by a value outside the enum, such as one made by a cast; a new tone needs its
    // own case above.
    return KitColor::accent;
}
}  // namespace

KitTint statusPillForeground(StatusPillTone tone) { return {toneColor(tone), 1}; }
KitTint statusPillBackground(StatusPillTone tone) {
    // The background is the foreground's colour at low opacity, with red slightly fainter than the
    // rest.
    return {toneColor(tone), tone == StatusPillTone::red ? 0.12 : 0.16};
}

KitColor overviewFractionColor(double fraction) {
    // The bounds belong to the upper band: exactly 0.5 is already warning and exactly 0.8 already
    // red. Values above 1 are accepted and stay red.
    if (fraction < 0.5) return KitColor::accent;
    if (fraction < 0.8) return KitColor::warning;
    return KitColor::systemRed;
}

KitColor heroBurnRateTint(const WindowPace::Result& pace, const WindowBurnRate::Result& burnRate) {
    // The burn rate's own verdict counts only once the pace is critical; until then the line stays
    // secondary whatever the burn rate says.
    if (pace.riskTone() != WindowPace::RiskTone::critical) return KitColor::secondary;
    return pace_progress_bar::tintFor(burnRate);
}

OverviewProviderColor customizeSheetDotColor(const Provider& provider) {
    // A brand string that does not parse is treated like a missing one and falls through to the
    // colour by kind.
    if (provider.brandHex)
        if (const auto brand = ColorHex::color(QString::fromStdString(*provider.brandHex))) return {brand};
    return {std::nullopt, provider.kind == ProviderKind::api ? KitColor::accentSecondary : KitColor::accent};
}

OverviewProviderColor overviewProviderColor(const Provider& provider) {
    // The sheet's dot, with the known slugs' colours between brand and accent.
    const OverviewProviderColor dot = customizeSheetDotColor(provider);
    // A fixed colour here can only be the brand's, so returning early is what ranks the brand
    // above the slug table.
    if (dot.fixed) return dot;
    static const std::pair<const char*, QRgb> bySlug[] = {
        {"claude-subscription", 0xD9731A}, {"anthropic", 0xD9731A}, {"chatgpt-subscription", 0x1A8C73},
        {"openai", 0x1A8C73},              {"gemini", 0x4D66D9},    {"openrouter", 0x8C4DBF},
    };
    // QColor built from a QRgb ignores the alpha bits and is opaque, which is why the table can
    // hold plain RGB values. An unknown slug keeps the role colour already worked out for the dot.
    for (const auto& [slug, rgb] : bySlug)
        if (provider.slug == slug) return {QColor(rgb)};
    return dot;
}

OverviewSpend OverviewSpend::of(const std::vector<Provider>& providers, const std::string& currency) {
    return {ProviderStore::subscriptionMonthlySpend(providers, currency),
            ProviderStore::extraUsageMonthSoFar(providers, currency),
            ProviderStore::apiMonthSoFarSpend(providers, currency)};
}

namespace OverviewFigures {

bool hasUsageData(const Provider& p) {
    // A fetch time alone counts as data, even without an amount, whereas extra usage counts only
    // once its spend is above zero.
    return !p.windowStates.empty() || p.apiSpendFetchedAt || p.apiSpendMTD ||
           (p.extraUsage && p.extraUsage->spentMonthToDateUSD > 0);
}

bool anyUsageData(const std::vector<Provider>& ordered) {
    return std::any_of(ordered.begin(), ordered.end(), [](const Provider& p) { return p.enabled && hasUsageData(p); });
}

bool budgetMonitoringOn(bool enabled, double monthlyBudgetUSD) { return enabled && monthlyBudgetUSD > 0; }

bool anyProviderError(const std::vector<Provider>& ordered) {
    // Disabled providers are skipped, so an error left on one does not turn the result true.
    return std::any_of(ordered.begin(), ordered.end(), [](const Provider& p) {
        return p.enabled && (p.claudeAiUsageError || p.chatgptUsageError || p.apiSpendError);
    });
}

std::optional<QString> notRefreshedPill(const std::vector<Provider>& ordered) {
    QStringList names;
    for (const auto& failed : ProviderFailure::failing(ordered)) names << QString::fromStdString(failed.providerName);
    // No failures means no pill at all, rather than a label with an empty list.
    if (names.isEmpty()) return std::nullopt;
    return trOverview("Not refreshed: %1").arg(names.join(QStringLiteral(", ")));
}

double budgetRatio(bool enabled, double monthlyBudgetUSD, const std::vector<Provider>& ordered,
                   const std::string& currency) {
    // Must precede the division: it rules out a zero or negative budget. A spend of 85 against a
    // converted budget of 170 gives 0.5, and 200 against 170 is capped to 1.
    if (!budgetMonitoringOn(enabled, monthlyBudgetUSD)) return 0;
    const double budget = CurrencyFX::convert(monthlyBudgetUSD, "USD", currency);
    return std::min(OverviewSpend::of(ordered, currency).total() / budget, 1.0);
}

std::optional<QString> currencyNote(const PrivacyMode& privacy, const std::vector<Provider>& providers,
                                    const std::string& currency) {
    // With the costs hidden there is no converted amount for the note to explain.
    if (privacy.hideInOverview || privacy.hideCosts) return std::nullopt;
    if (!ProviderStore::monthlySpendUsesApproximateFX(providers, currency)) return std::nullopt;
    return QStringLiteral("\u2248 FX \u00b7 static ") + QString::fromLatin1(CurrencyFX::approximateRatesAsOf);
}

QString appShortVersionString(const QString& bundleVersion) {
    return bundleVersion.isEmpty() ? QStringLiteral("0.1.0") : bundleVersion;
}

QString footerPrivacyLine() { return trOverview("Private by design. Provider APIs only. No prompt storage."); }

QString footerBuildLine(const QString& bundleVersion, const std::optional<std::string>& bundleIdentifier) {
    const QString id = bundleIdentifier && !bundleIdentifier->empty() ? QString::fromStdString(*bundleIdentifier)
                                                                      : QStringLiteral("\u2014");
    // Both strings go into a single arg call, which substitutes them in one pass, so a "%2" inside
    // the version text would not be replaced by the id.
    return trOverview("Corvane v%1 \u00b7 app id %2").arg(appShortVersionString(bundleVersion), id);
}

long long refreshIntervalMinutes(std::optional<double> stored) {
    // The finite check also keeps NaN and infinity away from the integer cast below.
    if (!stored || !std::isfinite(*stored) || *stored <= 0) return 5;
    const double minutes = std::trunc(*stored);
    // The fraction is dropped, so 7.9 gives 7. The upper bound keeps the value within the range of
    // long long, since casting a larger double would be undefined.
    return static_cast<long long>(std::min(minutes, 1e12));
}

QString refreshStatusText(std::optional<Date> lastRefreshedAt, Date now, long long intervalMinutes,
                          std::optional<Date> lastWalkAt) {
    // Ctrl+R is this platform's refresh shortcut.
    if (!lastRefreshedAt) return detail::trOverview("Never refreshed \u2014 press Ctrl+R");
    const auto minutesSince = [now](Date at) {
        // Cut to whole seconds first, then to whole minutes: 119.9 seconds become 119 and count as
        // 1 minute.
        return static_cast<long long>(std::trunc(secondsSince1970(now) - secondsSince1970(at))) / 60;
    };
    const long long minutesAgo = minutesSince(*lastRefreshedAt);
    // Only the countdown uses the later walk; "ago" stays with the refresh. With an interval of 5,
    // a refresh 12 minutes ago and a walk 2 minutes ago, the text says 12m ago and next in 3m.
    const Date counted = lastWalkAt && *lastWalkAt > *lastRefreshedAt ? *lastWalkAt : *lastRefreshedAt;
    // An overdue refresh shows 0 instead of a negative number of minutes.
    const long long nextIn = std::max(intervalMinutes - minutesSince(counted), 0LL);
    return detail::trOverview("Last refresh %1m ago \u00b7 next in %2m").arg(minutesAgo).arg(nextIn);
}

double monthEndForecast(const OverviewSpend& spend, Date now) {
    double variable = spend.extra + spend.api;
    // Each part is checked on its own, so a non-finite or negative subscription sum counts as 0
    // without discarding the variable part, and the reverse holds below.
    const double fixed = std::isfinite(spend.subscriptions) && spend.subscriptions > 0 ? spend.subscriptions : 0;
    if (!std::isfinite(variable) || variable <= 0) {
        if (fixed <= 0) return 0;
        variable = 0;
    }
    // The epoch count is read as milliseconds, and the day of the month is taken in local time.
    const QDate date = QDateTime::fromMSecsSinceEpoch(now.time_since_epoch().count()).date();
    const int day = date.isValid() ? date.day() : 1;
    const int daysInMonth = date.isValid() ? date.daysInMonth() : 30;
    // With 20 in subscriptions and 30 variable on day 10 of a 30-day month, this gives 20 + 30 /
    // 10 * 30 = 110. Early in the month one expense weighs heavily: on day 1 it is multiplied by
    // the whole month's length.
    return fixed + variable / std::max(day, 1) * daysInMonth;
}

std::vector<SpendBarPoint> recentDailySpend(const std::vector<UsageHistoryDay>& days) {
    std::vector<SpendBarPoint> out;
    // Takes the last entries by position, without looking at dates, so the input must run from
    // oldest to newest. With 20 entries it starts at index 6; with 14 or fewer it takes them all.
    const std::size_t start = days.size() > 14 ? days.size() - 14 : 0;
    for (std::size_t i = start; i < days.size(); ++i) {
        double amount = 0;
        for (const auto& [slug, entry] : days[i].providers)
            if (entry.spendUSD) amount += *entry.spendUSD;
        // A day on which no provider reported a spend still gets a point, with amount 0, so its
        // place in the chart is kept.
        out.push_back({days[i].day, amount});
    }
    return out;
}

QString spendBarText(const SpendBarPoint& point, const std::string& currency, bool hideMoney) {
    const QDate day = QDate::fromString(QString::fromStdString(point.day), Qt::ISODate);
    // A day that is not a valid ISO date is shown as its raw text rather than as a blank.
    const QString date = day.isValid() ? QLocale().toString(day, QLocale::ShortFormat) : QString::fromStdString(point.day);
    if (hideMoney) return trOverview("%1: amount hidden").arg(date);
    return trOverview("%1: %2").arg(date, money(CurrencyFX::convert(point.amount, "USD", currency), currency, kCents));
}

bool chartHasBars(const std::vector<SpendBarPoint>& points) {
    // Points may exist and all be zero, so the list being non-empty does not mean there is a bar
    // to draw.
    return std::any_of(points.begin(), points.end(), [](const SpendBarPoint& p) { return p.amount > 0; });
}

QString spendAmountText(double total, const std::string& currency, bool hideMoney) {
    return hideMoney ? QStringLiteral("\u2014") : money(total, currency, kCents);
}

QString forecastText(double forecast, const std::string& currency, bool hideMoney) {
    if (hideMoney) return trOverview("Month-end forecast");
    return trOverview("~%1 by month end").arg(money(forecast, currency, kWhole));
}

std::optional<QString> desktopNameLine(const std::optional<std::string>& computerName,
                                       const std::function<std::string(std::string_view)>& displayHostName) {
    if (!computerName || computerName->empty()) return std::nullopt;
    // The naming rule is passed in by the caller and is called only for a non-empty name.
    return QString::fromStdString(displayHostName(*computerName));
}

KitColor syncDotColor(bool anyProviderError) { return anyProviderError ? KitColor::accentSecondary : KitColor::accent; }

BudgetCard budgetCard(const OverviewSpend& spend, double budget, bool monitoring, const PrivacyMode& privacy,
                      std::optional<QString> note, ProviderStore::PriceNote priceNote, const std::string& currency) {
    const bool hideCosts = privacy.hideInOverview || privacy.hideCosts;
    // Without monitoring the budget argument is not read here, so it may be zero.
    const auto standing = monitoring ? BudgetStanding::of(spend.total(), budget) : BudgetStanding{};
    BudgetCard c;
    c.monitoring = monitoring;
    c.heading = monitoring ? trOverview("Monthly spend") : trOverview("Current costs");
    if (hideCosts) {
        // With costs hidden the share takes the place of the amount; without monitoring there is
        // no share, so dashes stand in.
        c.amount = monitoring ? standing.percentText() : QStringLiteral("--");
    } else {
        c.amount = money(spend.total(), currency, kCents);
    }
    // Passed on without a privacy check, since currencyNote above already returns none while costs
    // are hidden.
    c.currencyNote = std::move(note);
    c.priceNote = hideCosts ? ProviderStore::PriceNote::none : priceNote;
    if (monitoring) {
        c.budgetText = (privacy.hideInOverview || privacy.hideBudget) ? QStringLiteral("\u2014") : money(budget, currency, kCents);
        c.barFraction = standing.barFraction();
        // The colour comes from the uncapped share, so a share of 1.03 is red while the bar itself
        // stops at full.
        c.barColor = overviewFractionColor(standing.share);
        c.shareText = BudgetTexts::shareLine(standing, currency, !hideCosts);
    } else {
        // Extra usage is added into the API figure, so the two printed parts still sum to the
        // total shown as the amount.
        c.breakdownText = hideCosts ? trOverview("Cost monitoring")
                                    : trOverview("cost monitoring \u00b7 subscriptions %1 \u00b7 API %2")
                                          .arg(money(spend.subscriptions, currency, kCents),
                                               money(spend.extra + spend.api, currency, kCents));
    }
    return c;
}

std::optional<QString> overBudgetLine(const OverviewSpend& spend, double budget, bool monitoring,
                                      const PrivacyMode& privacy, const std::string& currency) {
    // A hidden budget suppresses the line entirely, while hidden costs alone only change its
    // wording through the last argument below.
    if (!monitoring || privacy.hideInOverview || privacy.hideBudget) return std::nullopt;
    return BudgetTexts::overBudgetHeadline(BudgetStanding::of(spend.total(), budget), currency, !privacy.hideCosts);
}

}  // namespace OverviewFigures

}  // namespace corvane
