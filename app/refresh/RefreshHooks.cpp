#include "app/refresh/RefreshHooks.h"

#include "app/LaunchHooks.h"
#include "app/refresh/RefreshEnvironment.h"
#include "app/refresh/UsageRefreshSingleFlight.h"
#include "app/refresh/UsageRefresher.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/shell/AppLog.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace {
std::chrono::system_clock::time_point timePoint(Date date) {
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(date);
}
}  // namespace

void installRefreshHooks() {
    auto& store = ProviderStore::shared();
    auto& menuBar = MenuBarPreferences::shared();

    // The state file's figures reach the menu bar once; from then on the
    // menu bar is the source the state file is written from.
    menuBar.loadPreviousPercents(store.makePersistedState().menuBarPreviousPercents);
    store.setMenuBarChangeTracking({[&menuBar] { return menuBar.previousPercents(); },
                                    [&menuBar] { return menuBar.usageChangedAt(); },
                                    [&menuBar](std::map<std::string, double> p) { menuBar.loadPreviousPercents(p); }});

    auto& hooks = launchHooks();
    hooks.standardRefresh = [](std::function<void()> done) {
        UsageRefreshSingleFlight::shared().run([] { return UsageRefresher::refreshAll(); },
                                               [done = std::move(done)](Date) {
                                                   if (done) done();
                                               });
    };
    hooks.lastRefreshedAt = [&store]() -> std::optional<LaunchHooks::Clock::time_point> {
        if (const auto& last = store.lastRefreshedAt()) return timePoint(*last);
        return std::nullopt;
    };
    hooks.latestContentReadAt = [&store]() -> std::optional<LaunchHooks::Clock::time_point> {
        if (auto latest = SnapshotFreshness::latestContentReadAt(store.providers())) return timePoint(*latest);
        return std::nullopt;
    };
    hooks.windowResetTimes = [&store] {
        std::vector<LaunchHooks::Clock::time_point> times;
        for (const auto& provider : store.providers())
            for (const auto& [label, state] : provider.windowStates)
                if (state.resetAt) times.push_back(timePoint(*state.resetAt));
        return times;
    };
    hooks.cyclingEnabled = [&menuBar] { return menuBar.cyclingEnabled(); };
    hooks.cyclingIntervalSec = [&menuBar] { return menuBar.cyclingIntervalSec(); };
    hooks.cyclingItemCount = [&menuBar] { return menuBar.cyclingItemCount(); };
    hooks.advanceCyclingIndex = [&menuBar] { menuBar.advanceCyclingIndex(); };

    if (!refreshEnvironment().notifications)
        AppLog::log(AppLogLevel::notice,
                    "refresh: notification checks after refresh are not part of this build; the step does nothing",
                    "refresh");
}

}  // namespace corvane
