/*
 * Projects each window's usage forward from two readings and warns when the projection runs out
 * soon. The readings come paired from readings(), and a chain of guards drops pairs that are too
 * low, too flat, too slow or due to reset first. What survives is looked up in
 * state.lastWindowCrossing under a key holding the reset minute, so a marked window stays quiet
 * until its reset time moves.
 */
#include "shared/notifications/NotificationDispatcher.h"

#include "shared/kit/WidgetTexts.h"
#include "shared/model/Localization.h"
#include "shared/notifications/dispatcher/DispatcherSupport.h"

namespace corvane::NotificationDispatcher {

// The limit forecast: a window rising fast enough to be full within half an
// hour, before its reset.

using namespace detail;

void checkLimitForecasts(State& state, const std::vector<Provider>& providers, const NotificationPrefs& prefs,
                         const std::map<std::string, double>& previousPercents,
                         LegacyNotificationPoster& notifications, std::optional<double> secondsBetweenReadings,
                         Date now, const SpacedReadings& spacedReadings) {
    if (!prefs.enabledCategories.contains(NotificationCategory::limitForecast)) return;
    const auto paired = readings(providers, previousPercents, spacedReadings, secondsBetweenReadings, now);
    if (paired.empty()) return;
    state.ensureLoaded();
    for (const auto& r : paired) {
        // Without a reset time there is neither a key nor a deadline to compare the projection
        // with.
        if (!r.state->resetAt) continue;
        const double rise = r.current - r.previous;
        if (r.current < 0.6 || r.current >= 1 || rise < minimumRise) continue;
        const double rate = rise / r.interval;
        // Written as a negation so that a NaN rate is dropped too.
        if (!(rate > 0) || !isPlausibleRate(rate)) continue;
        // A rise of 0.06 over 600 s is 0.0001 per second. From 0.86 the remaining 0.14 takes 1400
        // s and passes; from 0.80 it takes 2000 s and is skipped.
        const double toFull = (1 - r.current) / rate;
        if (!(toFull > 0) || toFull > 1800) continue;
        const double untilReset = secondsBetween(*r.state->resetAt, now);
        if (!(untilReset > 0) || !(toFull < untilReset)) continue;
        const auto key = limitForecastKey(r.provider->slug, *r.window, *r.state->resetAt);
        if (state.lastWindowCrossing.contains(key)) continue;
        const auto record = [key, now](State& s) {
            s.lastWindowCrossing[key] = now;
            s.saveCrossings(now);
        };
        // A switched-off window is marked as well, so switching it on later brings no late notice
        // for the same reset.
        if (!isWindowNotificationEnabled(state, r.provider->slug, *r.window)) {
            record(state);
            continue;
        }
        notifications.post(NotificationCategory::limitForecast,
                           limitForecastTitle(r.provider->displayName, *r.window, r.current, toFull),
                           approachingLimitBody(*r.window, r.state->resetAt, now), r.provider->slug, std::nullopt,
                           false, onceSettled(state, key, record, true));
    }
}

// Rounds to the nearest minute and never shows less than one: 1400 s gives "23m", 20 s gives "1m".
std::string minutesToFullText(double secondsToFull) {
    auto minutes = std::llround(secondsToFull / 60);
    if (minutes < 2) minutes = 1;
    return std::to_string(minutes) + "m";
}

std::string limitForecastTitle(const std::string& provider, const std::string& window, double percent,
                               double secondsToFull) {
    const auto head = provider + " · " + window + " " + std::to_string(shownPercent(percent)) + "% — ";
    const auto minutes = minutesToFullText(secondsToFull);
    return localized(head + "full in ~" + minutes, head + "pełne za ~" + minutes);
}

}  // namespace corvane::NotificationDispatcher
