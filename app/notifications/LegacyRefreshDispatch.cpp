#include "app/notifications/LegacyRefreshDispatch.h"

#include "shared/model/JsonCoding.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/store/UsageTruthAdapter.h"
#include "shared/store/ProviderStore.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace D = NotificationDispatcher;

LegacyRefreshDispatch::LegacyRefreshDispatch(Options options)
    : options_(std::move(options)), state_(options_.defaults, options_.loadPreferences) {}

void LegacyRefreshDispatch::readBeforeChecks() {
    auto preferences = state_.readV2Preferences();
    std::lock_guard guard(readLock_);
    read_ = std::move(preferences);
}

void LegacyRefreshDispatch::evaluateAfterRefresh(ProviderStore& store,
                                                 const std::map<std::string, double>& previousPercents) {
    runChecks(store, previousPercents, true);
}

void LegacyRefreshDispatch::runChecks(ProviderStore& store, const std::map<std::string, double>& previousPercents,
                                      bool afterReading) {
    {
        std::lock_guard guard(readLock_);
        if (read_) state_.prepareV2Preferences(std::exchange(read_, std::nullopt));
    }
    if (D::isV2DeliveryEnabled(state_)) return;
    const Date now = options_.now();
    D::LegacyPassInputs inputs{
        .providers = store.providers(),
        .previousPercents = previousPercents,
        .monthlySpend = store.monthlySpend(),
        // In the display currency like the spend; 0 with budget monitoring off.
        .budget = store.effectiveBudgetInDisplayCurrency(),
        .currency = ProviderStore::displayCurrency(),
        .refreshIntervalMinutes = store.refreshIntervalMin(),
    };
    // The refresh sets its own time only after this pass, so the store still
    // holds the previous one: the real spacing of the two readings.
    if (const auto& last = store.lastRefreshedAt(); last && afterReading)
        inputs.secondsBetweenReadings = secondsSince1970(now) - secondsSince1970(*last);
    // At a refresh every few minutes the previous refresh is too close for a
    // speed: the window's own history has a reading far enough back.
    if (PreviousWindowReadings* history = options_.history ? options_.history() : nullptr) {
        for (const auto& provider : inputs.providers) {
            if (!provider.enabled || provider.kind != ProviderKind::subscription) continue;
            for (const auto& [label, state] : provider.windowStates)
                if (auto reading = history->spacedReading(provider.slug, label, state.windowKey,
                                                                   state.limitWindowSeconds, now))
                    inputs.spacedReadings.emplace(D::previousPercentKey(provider.slug, label), *reading);
        }
    }
    std::function<void(std::vector<D::WindowResetReminder>)> reminders;
    if (afterReading && !options_.underTestHost && options_.reconcileReminders) {
        reminders = [this, now](std::vector<D::WindowResetReminder> candidates) {
            // A separate turn of the event loop, after this pass has ended.
            QTimer::singleShot(0, [this, now, candidates = std::move(candidates)] {
                D::scheduleResetReminders(candidates, options_.prefs(), now, options_.reconcileReminders);
            });
        };
    }
    D::evaluateLegacyChecks(state_, inputs, options_.prefs(), now, *options_.notifications, reminders);
}

void LegacyRefreshDispatch::checkWithoutReading(ProviderStore& store) {
    // The rules preferences (the windows switched off) are read under the
    // app-group lock: on a worker, as before a refresh's checks.
    QPointer<ProviderStore> target(&store);
    runOffGuiThread("notification checks without a reading", &store, [this] { readBeforeChecks(); }, [this, target] {
        if (!target) return;
        // No reading since the last: each window's previous figure is its current one.
        std::map<std::string, double> current;
        for (const auto& provider : target->providers())
            for (const auto& [label, state] : provider.windowStates)
                if (state.directPercent) current[D::previousPercentKey(provider.slug, label)] = *state.directPercent;
        runChecks(*target, current, false);
        checkStaleData(SnapshotFreshness::latestEnabledContentReadAt(target->providers()), false, options_.now(),
                       std::max(target->refreshIntervalMin() * 60, 60.0));
    });
}

void LegacyRefreshDispatch::checkStaleData(std::optional<Date> lastSuccessAt, bool suppressed, Date now,
                                           double staleAfter) {
    D::checkStaleData(state_, options_.prefs(), lastSuccessAt, suppressed, now, staleAfter, *options_.notifications);
    // The last check of the refresh: what quiet hours held comes now if they
    // are over (the second generation decides for itself while it delivers).
    if (D::isV2DeliveryEnabled(state_))
        options_.notifications->dropHeldNotices();
    else
        options_.notifications->offerHeldNotices();
}

}  // namespace corvane
