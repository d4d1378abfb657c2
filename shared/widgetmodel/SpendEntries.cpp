/*
 * Turns a spend snapshot and a widget configuration into the entries a widget draws, one per date.
 * Both kinds of entry start from common(), which fills in the figures they share; the window kind
 * then adds rows, stored preferences and the headline window. The timeline builds the same
 * snapshot at several dates, and what changes between them follows from the date alone: days left,
 * cycle reset and whether a window's figure has outlived its reset. The rest supplies fallback,
 * gallery preview and sample data through the same path.
 */
#include "shared/widgetmodel/SpendEntries.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QUuid>

#include "shared/kit/WidgetTexts.h"
#include "shared/model/CurrencyFX.h"
#include "shared/naming/MicroLabels.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/surfaces/SurfacePreferences.h"
#include "shared/surfaces/UsageWindowSelection.h"
#include "shared/widgetmodel/CustomWindowRows.h"

namespace corvane::SpendEntries {

namespace {

using Provider = SpendSnapshot::SnapshotProvider;

// Rounds to whole milliseconds, so fractions of a second in an interval survive.
Date plusSeconds(Date date, double seconds) {
    return date + std::chrono::milliseconds(std::llround(seconds * 1000));
}

// Serves as the key for dropping timeline dates that nearly coincide: 9.6 and 10.4 both give 10,
// while 10.5 gives 11.
long long roundedSecond(Date date) { return std::llround(secondsSince1970(date)); }

bool isBudgetMode(WidgetDisplayMode mode) {
    return widget_display_mode::resolvedMode(mode) == WidgetDisplayMode::budgetTotal;
}

// A subscription price counts only when its source is known, and a catalog estimate is known
// enough. Other kinds of provider yield 0 here even if they carry a price.
double countedSubscriptionPrice(const Provider& p) {
    if (p.kind() == "subscription" && p.monthlyPriceSource() != MonthlyPriceSource::unknown && p.monthlyPriceUSD())
        return *p.monthlyPriceUSD();
    return 0;
}

// Missing amounts count as 0. The sample's Claude provider comes to 100 + 0 + 4.2 = 104.2.
double providerCost(const Provider& p) {
    return countedSubscriptionPrice(p) + p.apiSpendMTD().value_or(0) + p.extraUsageSpentMTD().value_or(0);
}

// What both builders share: the snapshot's figures at one date.
SpendEntry::Init common(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent, Date date,
                        double refreshIntervalMin) {
    SpendEntry::Init in;
    in.date = date;
    in.usageTruthContentID = snapshot.usageTruthContentID();
    in.writtenAt = snapshot.writtenAt();
    in.refreshIntervalMin = refreshIntervalMin;
    in.spendUSD = snapshot.monthlySpend();
    // One value decides the whole budget part: with monitoring off or a budget of zero or less it
    // is 0, and the entry then reports monitoring as disabled and nothing remaining.
    const double budget =
        snapshot.budgetMonitoringEnabled() && snapshot.monthlyBudgetUSD() > 0 ? snapshot.monthlyBudgetUSD() : 0;
    in.budgetUSD = budget;
    in.budgetMonitoringEnabled = budget > 0;
    // Overspending shows as 0 left, not as a negative amount. A budget of 300 with 138.4 spent
    // leaves 161.6.
    in.budgetRemaining = budget > 0 ? std::max(0.0, budget - snapshot.monthlySpend()) : 0;

    const Provider* top = nullptr;
    double topCost = 0;
    std::vector<UsageRecord> records;
    for (const auto& p : snapshot.providers()) {
        // The parts of the month's total, which counts enabled providers
        // only; a subscription's extra usage is spent like API money, as the
        // Overview and the tray count it.
        if (p.isEnabled()) {
            in.apiSpendMTD += p.apiSpendMTD().value_or(0);
            if (p.kind() == "subscription") in.apiSpendMTD += p.extraUsageSpentMTD().value_or(0);
            in.subscriptionsMonthly += countedSubscriptionPrice(p);
        }
        // Stands after the sums on purpose of order: an enabled but inactive provider still counts
        // in the month's parts, yet appears neither as top provider nor in the records.
        if (!p.isActive()) continue;
        if (p.kind() == "subscription" && p.monthlyPriceSource() == MonthlyPriceSource::unknown)
            in.hasUnknownSubscriptionPrice = true;
        const double cost = providerCost(p);
        // Since topCost starts at 0, a provider that cost nothing never becomes the top one, and a
        // month without spending leaves the top fields unset.
        if (cost > topCost) {  // strictly: the first of equals stays
            top = &p;
            topCost = cost;
        }
        UsageRecord record;
        // A new random id on each call, so records of two entries cannot be matched by id.
        record.id = QUuid::createUuid();
        record.provider = p.displayName();
        record.model = p.kind();
        record.timestamp = date;
        record.costUSD = cost;
        record.confidence = Confidence::official;
        records.push_back(std::move(record));
    }
    // Stability keeps snapshot order among equal costs, which agrees with the strict comparison
    // above: a top provider, if there is one, is also the first record. The amounts can be
    // dereferenced because each record was given one.
    std::stable_sort(records.begin(), records.end(),
                     [](const UsageRecord& a, const UsageRecord& b) { return *a.costUSD > *b.costUSD; });
    // In the sample, Claude (104.2), OpenAI (20) and OpenAI API (12.43) stay and Gemini API (1.77)
    // drops out.
    if (records.size() > 3) records.resize(3);
    in.topProviders = std::move(records);
    if (top) {
        in.topProviderName = top->displayName();
        in.topProviderAmount = topCost;
    }
    if (!snapshot.providers().empty()) in.confidenceMix[Confidence::official] = int(snapshot.providers().size());
    // Both cycle values follow the entry's date, not the time the snapshot was written, so a
    // timeline that crosses the month's end moves on to the next cycle.
    in.daysLeftInCycle = daysLeftInCycle(date);
    in.cycleResetAt = cycleReset(date);
    in.style = intent.style;
    in.colorTheme = intent.colorTheme;
    // The configuration's amount style, density and two switches do not reach the entry.
    in.amountStyle = WidgetAmountStyle::dollarAndPercent;
    in.density = WidgetDensity::relaxed;
    in.showTopProviders = true;
    in.showRefreshTime = false;
    in.hasData = snapshot.hasData();
    in.sourceDeviceName = snapshot.sourceDeviceName();
    in.displayCurrency = CurrencyFX::normalizedCurrency(snapshot.displayCurrency());
    in.allWindows = SnapshotWindowRecords::windowChips(snapshot);
    // The configured provider and window; windowEntry replaces both with those of its first row
    // when it has one.
    in.providerSlug = CustomWindowRows::providerSlug(intent.providerSlug);
    in.windowLabel = CustomWindowRows::windowLabel(intent.windowLabel);
    return in;
}

SpendEntry budgetEntry(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent, Date date,
                       double refreshIntervalMin) {
    auto in = common(snapshot, intent, date, refreshIntervalMin);
    in.mode = WidgetDisplayMode::budgetTotal;
    return SpendEntry(std::move(in));
}

SpendEntry windowEntry(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent, Date date,
                       double refreshIntervalMin, const WidgetCustomWindowSelectionStore& store) {
    auto in = common(snapshot, intent, date, refreshIntervalMin);
    in.mode = WidgetDisplayMode::customWindows;
    const auto preferences = store.surfacePreferences();
    const bool highestUsage = preferences.widgetSortModeRawValue == "highest_usage";
    // Hands over the chips common() has just built, so it has to run after that call.
    auto found = CustomWindowRows::customWindowRows(snapshot, intent, store, in.allWindows, highestUsage,
                                                    preferences.sortOrder, date);
    // Only the rows are moved out; the hint and the switched-off names in found are still needed
    // below.
    auto rows = std::move(found.rows);
    if (preferences.windowSelection) rows = UsageWindowSelection::customWindowRows(rows, *preferences.windowSelection);
    // With a reset at 10:00:00, an entry for 10:01:00 still shows the figure and one for 10:01:01
    // does not. A figure that stays is brought into 0 to 1, and one that is not finite becomes 0,
    // even positive infinity.
    for (auto& row : rows) {
        // Past the reset's grace minute the figure waits for a fresh snapshot.
        if (!row.percent || (row.resetAt && secondsSince1970(date) - secondsSince1970(*row.resetAt) > 60))
            row.percent.reset();
        else
            row.percent = std::clamp(std::isfinite(*row.percent) ? *row.percent : 0.0, 0.0, 1.0);
        row.shortLabel = WindowLabelTaxonomy::presentationLabel(row.shortLabel);
    }
    // Comes after filtering and cleaning, so the headline window is the first row really shown and
    // its percent has passed the same checks. Without rows the configured provider and window stay
    // in place.
    if (!rows.empty()) {
        const auto& first = rows.front();
        in.providerSlug = first.providerSlug;
        in.windowLabel = first.windowLabel;
        in.windowProviderName = first.providerName;
        in.windowPercent = first.percent;
        in.windowResetAt = first.resetAt;
        in.windowForecastEtaSeconds = first.forecastEtaSeconds;
    }
    // A selection that shows only windows of providers switched off.
    if (rows.empty() && found.switchedOffChoice.empty() && preferences.windowSelection)
        found.switchedOffChoice = CustomWindowRows::switchedOffSelection(snapshot, *preferences.windowSelection);
    in.customWindowRows = std::move(rows);
    in.showsPickHint = found.showsPickHint;
    in.switchedOffChoice = std::move(found.switchedOffChoice);
    in.windowSelection = preferences.windowSelection;
    in.rotatesWindows = preferences.rotatesWindows();
    // The entry's own mode remains customWindows; the provider rows come in addition to the window
    // rows.
    if (intent.mode == WidgetDisplayMode::multiProvider) in.multiProviderRows = multiProviderRows(snapshot, intent, date);
    return SpendEntry(std::move(in));
}

// The snapshot's amounts are already in its display currency, whatever their
// field names say; they are written, not converted again.
std::string money(const SpendSnapshot& snapshot, double amount, int fractionDigits) {
    return CurrencyFX::format(amount, snapshot.displayCurrency(), fractionDigits, QLocale());
}

// Uses the local time zone, so days and months turn at the user's midnight, not at UTC midnight.
QDate localDate(Date date) {
    return QDateTime::fromMSecsSinceEpoch(date.time_since_epoch().count()).date();
}

}  // namespace

Date cycleReset(Date date) {
    const QDate day = localDate(date);
    // An invalid day, or a midnight Qt does not accept below, makes the cycle end 30 days after
    // the given date.
    if (!day.isValid()) return plusSeconds(date, 30 * 86400.0);
    // Goes back to the first of the month before adding one. Adding a month to the 31st directly
    // would give the last day of a shorter month, not the start of the next one.
    const QDateTime next(QDate(day.year(), day.month(), 1).addMonths(1), QTime(0, 0));
    if (!next.isValid()) return plusSeconds(date, 30 * 86400.0);
    return Date(std::chrono::milliseconds(next.toMSecsSinceEpoch()));
}

int daysLeftInCycle(Date date) {
    const QDate day = localDate(date);
    if (!day.isValid()) return 0;
    // Counts the days after today: the 10th of a 30-day month gives 20, and the last day gives 0
    // although the reset is still some hours away.
    return std::max(0, day.daysInMonth() - day.day());
}

SpendEntry entry(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent, Date date,
                 double refreshIntervalMin, const WidgetCustomWindowSelectionStore& store) {
    SpendEntry out = isBudgetMode(intent.mode) ? budgetEntry(snapshot, intent, date, refreshIntervalMin)
                                               : windowEntry(snapshot, intent, date, refreshIntervalMin, store);
    // Set here for both kinds of entry, as neither builder does it.
    out.widgetTapURL = intent.tapURL();
    return out;
}

std::vector<SpendEntry> timelineEntries(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent, Date now,
                                        double refreshIntervalMin, const WidgetCustomWindowSelectionStore& store) {
    // The lower bound also has to be positive, because the loop below ends only if each step moves
    // the date forward.
    const double interval = std::max(refreshIntervalMin, minimumTimelineIntervalMin);
    const double step = interval * 60;
    const Date horizon = plusSeconds(now, horizonSeconds);

    std::vector<Date> dates;
    for (int i = 0;; ++i) {
        const Date d = plusSeconds(now, step * i);
        // The date is added before the check, so the last regular entry lies on or just past the
        // horizon and the span has no gap at its end.
        dates.push_back(d);
        if (d >= horizon) break;
    }
    const Date lookAhead = plusSeconds(now, resetLookAheadSeconds);
    // Builds one entry for the present just to learn which resets lie ahead in what the widget
    // shows.
    for (Date r : entry(snapshot, intent, now, interval, store).upcomingResetDates()) {
        if (!(r > now) || r > lookAhead) continue;
        // Three dates per reset: the reset itself, the last second at which the old figure may
        // stand (60 is not more than 60) and the first at which it is withdrawn. They must match
        // the 60-second checks in windowEntry and multiProviderRows.
        dates.push_back(r);
        dates.push_back(plusSeconds(r, 60));
        dates.push_back(plusSeconds(r, 61));
    }
    // Reset dates were appended behind the regular ones, and entries have to come out in time
    // order.
    std::stable_sort(dates.begin(), dates.end());
    std::set<long long> seen;
    std::vector<SpendEntry> out;
    // Of dates that round to the same second only the earliest gets an entry. A reset at 300.0 and
    // a regular date at 300.2 give one entry, for 300.0.
    for (Date d : dates)
        if (seen.insert(roundedSecond(d)).second) out.push_back(entry(snapshot, intent, d, interval, store));
    return out;
}

std::vector<MultiProviderRow> multiProviderRows(const SpendSnapshot& snapshot, const WidgetDisplayIntent& intent,
                                                Date date) {
    const Date reset = cycleReset(date);
    std::vector<MultiProviderRow> out;
    for (const auto& slug : CustomWindowRows::multiProviderSlugs(snapshot, intent)) {
        const Provider* provider = nullptr;
        for (const auto& p : snapshot.providers())
            if (p.isActive() && p.slug() == slug) {
                provider = &p;
                break;
            }
        // A slug without an active provider is skipped, so there can be fewer rows than configured
        // slugs.
        if (!provider) continue;
        MultiProviderRow row;
        row.providerSlug = provider->slug();
        row.providerName = provider->displayName();
        // Shared by the API metric and by the automatic one for providers that are not
        // subscriptions.
        const auto apiRow = [&] {
            row.metricText = money(snapshot, provider->apiSpendMTD().value_or(0), 2) + " MTD";
            row.subtitle = "API";
            row.resetAt = reset;
        };
        switch (intent.multiMetric) {
            case WidgetMultiMetric::monthlyPriceUSD:
                // Written without decimals, and a provider without price shows an amount of 0.
                row.metricText = money(snapshot, provider->monthlyPriceUSD().value_or(0), 0) + "/mo";
                row.subtitle = "Subscription";
                row.resetAt = reset;
                break;
            case WidgetMultiMetric::apiSpendMTD: apiRow(); break;
            case WidgetMultiMetric::combinedDollar:
                row.metricText = money(snapshot,
                                       provider->monthlyPriceUSD().value_or(0) + provider->apiSpendMTD().value_or(0) +
                                           provider->extraUsageSpentMTD().value_or(0),
                                       2);
                row.subtitle = "Combined";
                row.resetAt = reset;
                break;
            // Subscriptions fall through to the session figure, all other kinds show their API
            // spending.
            case WidgetMultiMetric::automatic:
                if (provider->kind() != "subscription") {
                    apiRow();
                    break;
                }
                [[fallthrough]];
            case WidgetMultiMetric::sessionPercent: {
                if (provider->windows().empty()) {
                    row.metricText = "\u2014";
                    row.subtitle = "No session data";
                    break;
                }
                // The first window in snapshot order stands for the session, whatever its label
                // says.
                const auto& w = provider->windows().front();
                row.subtitle = w.label();
                row.resetAt = w.resetAt();
                // The same grace minute as in windowEntry. Label and reset time remain, while
                // progress and forecast stay unset, so no outdated bar is drawn beside the text.
                if (w.resetAt() && secondsSince1970(date) - secondsSince1970(*w.resetAt()) > 60) {
                    //: Widget window reset needs a fresh snapshot
                    row.metricText = QCoreApplication::translate("SpendEntries", "Awaiting refresh").toStdString();
                    break;
                }
                // Text and progress come from one cleaned value and cannot disagree.
                const double used = std::clamp(std::isfinite(w.percent()) ? w.percent() : 0.0, 0.0, 1.0);
                row.metricText = shownPercentText(used).toStdString();
                row.progress = used;
                row.forecastEtaSeconds = w.forecastEtaSeconds();
                break;
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

// ---- placeholder, preview, sample ----

double resolvedWidgetRefreshIntervalMin(const std::optional<platform::UserDefaults>& defaults) {
    if (!defaults) return defaultRefreshIntervalMin;
    // A missing value becomes 0 and so takes the same way to the default as zero, negative and
    // non-finite ones.
    const double stored =
        defaults->doubleValue(QString::fromLatin1(SpendSnapshot::widgetRefreshIntervalDefaultsKey)).value_or(0);
    return std::isfinite(stored) && stored > 0 ? stored : defaultRefreshIntervalMin;
}

bool hasPairedMacForWidget(const std::optional<platform::UserDefaults>& defaults) {
    return defaults && defaults->boolValue(QString::fromLatin1(hasPairedMacDefaultsKey), false);
}

std::optional<platform::UserDefaults> sharedDefaults() {
    return CorvaneStorageContext::current().namedDefaults(SpendSnapshot::appGroupId);
}

// The shared defaults supply only the refresh interval; configuration and selection store are
// empty ones, so stored picks are not consulted.
SpendEntry fallbackEntry(const std::optional<platform::UserDefaults>& shared, Date now) {
    return entry(SpendSnapshot::fallback(), WidgetDisplayIntent{}, now, resolvedWidgetRefreshIntervalMin(shared),
                 WidgetCustomWindowSelectionStore(std::nullopt));
}

SpendEntry fallbackEntry() { return fallbackEntry(sharedDefaults(), dateNow()); }

// Changes the caller's intent as well: it is in custom-windows mode without configured picks
// afterwards, even when the fallback entry is returned.
SpendEntry galleryPreviewEntry(WidgetDisplayIntent& intent, const SpendSnapshot& stored,
                               const std::optional<platform::UserDefaults>& shared, Date now) {
    intent.mode = WidgetDisplayMode::customWindows;
    intent.customWindows.reset();
    auto preview = entry(stored, intent, now, resolvedWidgetRefreshIntervalMin(shared),
                         WidgetCustomWindowSelectionStore(shared, WidgetCustomWindowSelectionStore::defaultsKey));
    // A stored snapshot without data would make an empty preview, so the fallback snapshot takes
    // its place.
    if (preview.hasData) return preview;
    return fallbackEntry(shared, now);
}

SpendEntry galleryPreviewEntry(WidgetDisplayIntent& intent) {
    return galleryPreviewEntry(intent, SpendSnapshot::load(), sharedDefaults(), dateNow());
}

// Sample data with all times relative to the given date, so the same date always gives the same
// snapshot. The monthly spend must equal the providers' amounts: 100 + 20 + 4.2 + 12.43 + 1.77 =
// 138.4.
SpendSnapshot demoSnapshot(Date w, bool budgetMonitoringEnabled) {
    using W = SpendSnapshot::SnapshotWindow;
    using C = SpendSnapshot::SnapshotChange;
    // The reset is an offset in seconds from the given date: 8100 is 2 h 15 min ahead, and -600 is
    // ten minutes ago, which puts "Daily quota" past its grace minute from the start. Without an
    // offset the window has no reset and its figure never expires.
    const auto window = [&](const char* label, double percent, std::optional<double> resetIn) {
        return W({.label = label,
                  .percent = percent,
                  .resetAt = resetIn ? std::optional<Date>(plusSeconds(w, *resetIn)) : std::nullopt,
                  .sourceNote = "Sample data"});
    };
    const auto provider = [](const char* slug, const char* name, const char* kind, std::optional<double> price,
                             MonthlyPriceSource source, std::optional<double> api, std::optional<double> extra,
                             std::optional<double> cap, std::vector<W> windows) {
        return Provider({.slug = slug, .displayName = name, .kind = kind, .monthlyPriceUSD = price,
                         .monthlyPriceSource = source, .apiSpendMTD = api, .extraUsageSpentMTD = extra,
                         .extraUsageCapUSD = cap, .isActive = true, .isStale = false, .windows = std::move(windows)});
    };
    using S = MonthlyPriceSource;
    // The latest change names the first provider's first window by slug and label and repeats its
    // 0.73, so these have to be edited together.
    return SpendSnapshot({
        .writtenAt = w,
        .monthlySpend = 138.4,
        .monthlyBudgetUSD = 300,
        .displayCurrency = "USD",
        .fxApplied = false,
        .budgetMonitoringEnabled = budgetMonitoringEnabled,
        .providers = {provider("claude-subscription", "Claude", "subscription", 100, S::catalogEstimate, std::nullopt,
                               4.2, 25,
                               {window("Current session (5h)", 0.73, 8100), window("Weekly · All models", 0.41, 266400),
                                window("Weekly · Sonnet only", 0.18, 266400)}),
                      provider("chatgpt-subscription", "OpenAI", "subscription", 20, S::catalogEstimate, std::nullopt,
                               std::nullopt, std::nullopt,
                               {window("Codex session (5h)", 0.12, 3900), window("Codex weekly", 0.67, 432000)}),
                      provider("openai-api", "OpenAI API", "api", std::nullopt, S::unknown, 12.43, std::nullopt,
                               std::nullopt, {}),
                      provider("gemini-api", "Gemini API", "api", std::nullopt, S::unknown, 1.77, std::nullopt,
                               std::nullopt,
                               {window("Daily quota", 0.94, -600), window("Monthly cap", 0.22, std::nullopt)})},
        .mostRecentChange = C({.slug = "claude-subscription", .window = "Current session (5h)", .deltaPct = 0.08,
                               .currentPct = 0.73}),
    });
}

// Passes on the result of the write, so the caller can tell whether it succeeded.
bool writeDemoSnapshot(Date writtenAt, bool budgetMonitoringEnabled) {
    return SpendSnapshot::write(demoSnapshot(writtenAt, budgetMonitoringEnabled));
}

bool writeDemoSnapshot(Date writtenAt, bool budgetMonitoringEnabled, const std::filesystem::path& file) {
    return SpendSnapshot::write(demoSnapshot(writtenAt, budgetMonitoringEnabled), file);
}

}  // namespace corvane::SpendEntries
