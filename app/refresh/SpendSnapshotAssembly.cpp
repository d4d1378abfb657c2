/*
 * Builds the spend snapshot from the store's providers, the menu bar's change data and the privacy
 * settings. Each provider is copied with its amounts converted to the display currency or blanked,
 * then its windows are added with a forecast and sorted by label, and the totals come last. The
 * function writes nothing itself; its callers hand the result to the publisher. A refresh calls it
 * without an earlier snapshot and computes forecasts, whereas publishing a change passes the
 * snapshot read back, so that forecasts for unchanged readings are carried over.
 */
#include "app/refresh/UsageRefresher.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "shared/analytics/WindowForecast.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/model/CurrencyFX.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace {

// The forecast `written` gave the window when it holds the same reading
// (the file keeps whole seconds).
std::optional<std::int64_t> keptForecast(const SpendSnapshot& written, const std::string& slug, const std::string& label,
                                         Date readAt) {
    // Both sides are floored because the stored one has already lost its fraction: readings at
    // 100.2 and 100.9 count as the same, 100.9 and 101.0 do not.
    const auto second = [](Date d) { return std::floor(secondsSince1970(d)); };
    for (const auto& provider : written.providers()) {
        if (provider.slug() != slug) continue;
        for (const auto& window : provider.windows())
            if (window.label() == label && window.lastReadAt() && second(*window.lastReadAt()) == second(readAt))
                return window.forecastEtaSeconds();
    }
    // Also the result for a provider or window that `written` lacks; the caller can't tell this
    // from a kept window that had no forecast.
    return std::nullopt;
}

}  // namespace

// A refresh must call this after the store has merged the results and the menu bar has recorded
// them, since both are read here as they stand. `previousPercents` holds the values from before
// that refresh, keyed "slug|label".
SpendSnapshot UsageRefresher::makeSpendSnapshot(const ProviderStore& store,
                                                const std::map<std::string, double>& previousPercents,
                                                const SpendSnapshot* written) const {
    const Date now = deps_.clock();
    const auto& privacy = store.privacy();
    // Hiding on the widget implies hiding both costs and budget; the two narrower settings act
    // separately.
    const bool costsHidden = privacy.hideCosts || privacy.hideOnWidget;
    const bool budgetHidden = privacy.hideBudget || privacy.hideOnWidget;
    const std::string currency = CurrencyFX::displayCurrency();
    const auto& menuBar = deps_.menuBar;
    auto convert = [&](double amount, const std::string& from) { return CurrencyFX::convert(amount, from, currency); };
    const double intervalSeconds = store.refreshIntervalMin() * 60;

    std::vector<SpendSnapshot::SnapshotProvider> providers;
    for (const auto& p : store.providers()) {
        SpendSnapshot::SnapshotProvider::Init init;
        init.slug = p.slug;
        init.displayName = p.displayName;
        init.kind = p.kind == ProviderKind::api ? "api" : "subscription";
        init.monthlyPriceUSD = costsHidden ? 0 : p.monthlyPriceInDisplayCurrency(currency);
        // While costs are hidden the source is a fixed value, so it doesn't reveal where the real
        // price came from.
        init.monthlyPriceSource = costsHidden ? MonthlyPriceSource::userConfirmed : p.monthlyPriceSource;
        // Hidden spend is written as 0, but spend that was never read stays unset, so the two
        // cases remain distinguishable.
        if (costsHidden)
            init.apiSpendMTD = 0;
        else if (p.apiSpendMTD)
            init.apiSpendMTD = convert(*p.apiSpendMTD, "USD");
        if (costsHidden) {
            init.extraUsageSpentMTD = 0;
            init.extraUsageCapUSD = 0;
        } else if (p.extraUsage) {
            init.extraUsageSpentMTD = convert(p.extraUsage->spentMonthToDateUSD, p.extraUsage->extraUsageCurrency);
            if (p.extraUsage->monthCapUSD)
                init.extraUsageCapUSD = convert(*p.extraUsage->monthCapUSD, p.extraUsage->extraUsageCurrency);
        }
        init.quotaWallet = p.quotaWallet;
        // Only the balance is removed, and only from this copy; the rest of the wallet stays in
        // the snapshot.
        if (costsHidden && init.quotaWallet) init.quotaWallet->creditsBalance.reset();
        // A switched-off subscription keeps its last windows in the store; they
        // take no part in the widget's lists or the alerts.
        init.isActive = p.enabled && (p.kind == ProviderKind::api ? p.apiSpendMTD.has_value() : !p.windowStates.empty());
        // An error from either usage source marks the provider stale, even if its windows still
        // hold figures.
        init.isStale = p.claudeAiUsageError.has_value() || p.chatgptUsageError.has_value();
        init.isEnabled = p.enabled;

        std::vector<SpendSnapshot::SnapshotWindow> windows;
        for (const auto& [label, state] : p.windowStates) {
            SpendSnapshot::SnapshotWindow::Init w;
            w.label = label;
            w.percent = p.windowPercentForSnapshot(label, state);
            // Must come before the forecasts below, which take this percentage as input; a NaN or
            // infinite value becomes 0.
            if (!std::isfinite(w.percent)) w.percent = 0;
            w.resetAt = state.resetAt;
            w.sourceNote = state.sourceNote;
            w.windowKey = state.windowKey;
            w.limitWindowSeconds = state.limitWindowSeconds;
            w.lastReadAt = state.lastReadAt;
            // From the window's newest recorded reading 15 minutes to six
            // hours old, over the real time since; without one, from the
            // previous refresh's value over the refresh interval.
            if (written) {
                // No fallback to the calculations below: a window whose reading time differs from
                // the written one gets no forecast here. Recomputing with a later `now` could
                // change the forecast without a new reading, and the snapshot would then differ
                // from the written one for no other reason.
                w.forecastEtaSeconds = keptForecast(*written, p.slug, label, state.lastReadAt);
            } else if (auto earlier = deps_.previousReadings.spacedReading(p.slug, label, state.windowKey,
                                                                           state.limitWindowSeconds, now)) {
                w.forecastEtaSeconds = WindowForecast::etaSeconds(
                    w.percent, earlier->percent, std::chrono::duration<double>(now - earlier->timestamp).count());
            } else if (auto previous = previousPercents.find(p.slug + "|" + label); previous != previousPercents.end()) {
                // The time between the two values is assumed, not measured: with a 10 minute
                // interval, a rise from 40 to 46 percent is taken as 6 points in 600 seconds.
                w.forecastEtaSeconds = WindowForecast::etaSeconds(w.percent, previous->second, intervalSeconds);
            }
            windows.emplace_back(w);
        }
        // Fixes the window order by label, whatever order the store yields them in.
        std::stable_sort(windows.begin(), windows.end(),
                         [](const auto& a, const auto& b) { return a.label() < b.label(); });
        init.windows = std::move(windows);
        providers.emplace_back(std::move(init));
    }

    SpendSnapshot::Init snapshot;
    snapshot.monthlySpend = costsHidden ? 0 : store.monthlySpend();
    // The budget is held in USD and converted here, while the monthly spend above is taken from
    // the store as it is.
    snapshot.monthlyBudgetUSD = budgetHidden ? 0 : CurrencyFX::convert(store.monthlyBudgetUSD(), "USD", currency);
    snapshot.displayCurrency = CurrencyFX::normalizedCurrency(currency);
    snapshot.fxApplied = costsHidden ? false : ProviderStore::monthlySpendUsesApproximateFX(store.providers(), currency);
    snapshot.budgetMonitoringEnabled = budgetHidden ? false : store.budgetMonitoringEnabled();
    snapshot.providers = std::move(providers);
    // Without a recorded change the field stays unset.
    if (const auto& change = menuBar.mostRecentlyChanged())
        snapshot.mostRecentChange = SpendSnapshot::SnapshotChange(
            {change->slug, change->window, std::nullopt, change->deltaPct, change->currentPct});
    // Stored so that a later publication between refreshes can read these percentages back and
    // pass them in again.
    snapshot.menuBarPreviousPercents = previousPercents;
    snapshot.usageChangedAt = menuBar.usageChangedAt();
    snapshot.recentLimitRenewals = store.recentLimitRenewals();
    snapshot.writtenAt = deps_.clock();
    return SpendSnapshot(std::move(snapshot));
}

}  // namespace corvane
