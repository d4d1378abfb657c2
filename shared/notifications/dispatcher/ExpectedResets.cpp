#include "shared/notifications/NotificationDispatcher.h"

namespace corvane::NotificationDispatcher {

// The resets each window announced, for the renewal check to tell an early
// reset from a scheduled one, and the readings before this refresh.

void trackExpectedReset(State& state, const std::string& slug, const std::string& window,
                        const std::optional<Date>& resetAt, Date now) {
    const auto key = expectedResetKey(slug, window);
    if (resetAt && *resetAt > now) {
        const auto found = state.expectedResets.find(key);
        if (found != state.expectedResets.end() && found->second.resetAt == *resetAt) return;
        state.expectedResets[key] = {*resetAt, now};
    } else {
        state.expectedResets.erase(key);
    }
}

void trackExpectedResets(State& state, const std::vector<Provider>& providers, Date now) {
    state.ensureLoaded();
    for (const auto& provider : providers) {
        if (!provider.enabled || provider.kind != ProviderKind::subscription) continue;
        for (const auto& [window, usage] : provider.windowStates)
            trackExpectedReset(state, provider.slug, window, usage.resetAt, now);
    }
    state.saveResetTracking();
}

std::map<std::string, double> previousPercents(const std::map<std::string, double>& menuBarPrevious,
                                               const std::optional<MenuBarUsageChange>& mostRecentlyChanged,
                                               const std::optional<std::map<std::string, double>>& passed) {
    if (passed) return *passed;
    auto out = menuBarPrevious;
    // The menu bar already took this reading as its previous value; this
    // puts back the one before it.
    if (mostRecentlyChanged)
        out[previousPercentKey(mostRecentlyChanged->slug, mostRecentlyChanged->window)] =
            mostRecentlyChanged->currentPct - mostRecentlyChanged->deltaPct;
    return out;
}

}  // namespace corvane::NotificationDispatcher
