/*
 * Raises two kinds of usage alert from paired readings: a near-limit one and a pace one with
 * levels 50, 75 and 90. Each kind and level has its own key in state.lastWindowCrossing, where the
 * time of the last alert decides whether the cooldown is over. checkPredictiveAlerts tests the
 * cooldown before posting and leaves the mark to the settle callback, except for switched-off
 * windows, which it marks at once. The remaining functions build the names and texts shown.
 */
#include "shared/notifications/NotificationDispatcher.h"

#include "shared/kit/WidgetTexts.h"
#include "shared/model/Localization.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/notifications/dispatcher/DispatcherSupport.h"

#include <QDateTime>
#include <QString>

namespace corvane::NotificationDispatcher {

// The predictive alerts: a window near its limit, or on a pace to reach it
// within the configured hours, each level under its own cooldown.

using namespace detail;

namespace {

// Text made only of blanks comes back empty, which forecastDisplayName relies on for its
// fallbacks.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

// A key never recorded counts as over. The setting is raised to at least one minute, so zero or a
// negative value cannot turn the cooldown off.
bool isPredictiveCooldownOver(const State& state, const std::string& key, const NotificationPrefs& prefs, Date now) {
    const double cooldown = double(std::max(prefs.rateOfConsumptionCooldownMinutes, 1)) * 60;
    const auto last = state.lastWindowCrossing.find(key);
    return last == state.lastWindowCrossing.end() || secondsBetween(now, last->second) >= cooldown;
}

void recordPredictiveAlert(State& state, const std::string& key, Date now) {
    state.lastWindowCrossing[key] = now;
    state.saveCrossings(now);
}

// Tests and marks in one step, so the cooldown starts even if nothing is shown afterwards.
// checkPredictiveAlerts keeps the two apart so that the mark waits for the notice to settle.
bool claimPredictiveCooldown(State& state, const std::string& key, const NotificationPrefs& prefs, Date now) {
    if (!isPredictiveCooldownOver(state, key, prefs, now)) return false;
    recordPredictiveAlert(state, key, now);
    return true;
}

NoticeSettled predictiveSettled(State& state, const std::string& key, Date now) {
    return onceSettled(state, key, [key, now](State& s) { recordPredictiveAlert(s, key, now); }, true);
}

// Sorts each rising window by its time to full: already full or under 15 minutes can only give the
// near-limit alert, anything longer only the pace alert.
void checkPredictiveAlerts(State& state, const std::vector<Provider>& providers, const NotificationPrefs& prefs,
                           const std::map<std::string, double>& previousPercents,
                           LegacyNotificationPoster& notifications, std::optional<double> secondsBetweenReadings,
                           Date now, const SpacedReadings& spacedReadings) {
    if (!prefs.enabledCategories.contains(NotificationCategory::predictiveBudget)) return;
    const auto paired = readings(providers, previousPercents, spacedReadings, secondsBetweenReadings, now);
    if (paired.empty()) return;
    state.ensureLoaded();
    for (const auto& r : paired) {
        const double rise = r.current - r.previous;
        if (rise < minimumRise) continue;
        const auto& slug = r.provider->slug;
        const auto name = forecastDisplayName(r.provider->displayName, *r.window);
        const auto percent = shownPercent(r.current);
        // Shared by the full and the nearly full case. Returning early here ends only this alert;
        // the callers go on to the next window themselves.
        const auto nearLimit = [&] {
            // Same cooldown as the pace levels, kept under its own key.
            const auto key = predictiveKey(slug, *r.window, r.state->resetAt, "near");
            if (!isPredictiveCooldownOver(state, key, prefs, now)) return;
            if (!isWindowNotificationEnabled(state, slug, *r.window)) return recordPredictiveAlert(state, key, now);
            notifications.post(NotificationCategory::predictiveBudget, nearLimitTitle(name, percent),
                               nearLimitBody(percent), slug, r.current, false, predictiveSettled(state, key, now));
        };
        // A full window has nothing left to project, so it is handled before any rate is worked
        // out.
        if (r.current >= 1) {
            nearLimit();
            continue;
        }
        const double rate = rise / r.interval;
        if (!(rate > 0)) continue;
        const double toFull = (1 - r.current) / rate;
        // With so little time left the pace text is not used. At 0.0001 per second a window at
        // 0.92 has 800 s left and gets the near-limit alert; one at 0.85 rising at 0.0002 has 750
        // s left and gets none.
        if (toFull < 900) {
            if (r.current >= 0.9) nearLimit();
            continue;
        }
        // The configured limit is in hours. At 0.80 and 0.00002 per second, 10000 s remain, about
        // 2.8 hours, which passes a setting of 3 but not one of 2.
        if (!isPlausibleRate(rate) || !(toFull / 3600 < prefs.rateOfConsumptionHoursThreshold)) continue;
        // The highest level reached goes into the key, so moving from 0.74 to 0.76 can alert again
        // while the cooldown of level 50 is still running. Below half there is no pace alert.
        const int level = r.current >= 0.9 ? 90 : r.current >= 0.75 ? 75 : r.current >= 0.5 ? 50 : 0;
        if (level == 0) continue;
        const auto key = predictiveKey(slug, *r.window, r.state->resetAt, "pace_" + std::to_string(level));
        if (!isPredictiveCooldownOver(state, key, prefs, now)) continue;
        // The cooldown starts for switched-off windows too, so switching one on does not set off
        // an alert that was already due.
        if (!isWindowNotificationEnabled(state, slug, *r.window)) {
            recordPredictiveAlert(state, key, now);
            continue;
        }
        notifications.post(NotificationCategory::predictiveBudget, paceTitle(name, percent),
                           paceBody(addSeconds(now, toFull)), slug, std::nullopt, false,
                           predictiveSettled(state, key, now));
    }
}

// Joins provider and window without saying the provider twice: "Alpha Subscription" with "weekly"
// gives "Alpha weekly", and a window already called "alpha weekly" is used as it is.
std::string forecastDisplayName(const std::string& displayName, const std::string& window) {
    auto name = trimmed(replacedAll(displayName, " Subscription", ""));
    if (name.empty()) name = "Corvane";
    std::string label;
    // Windows with "codex" in their name take their label from the taxonomy; the others keep their
    // own text with the middle dots removed.
    if (lower(window).find("codex") != std::string::npos)
        label = WindowLabelTaxonomy::windowLabel(window, std::nullopt, std::nullopt);
    else
        label = trimmed(replacedAll(window, " · ", " "));
    if (label.empty() || label == name) return name;
    const auto qLabel = QString::fromStdString(label);
    // Compared through QString so that letters outside ASCII also match regardless of case.
    if (qLabel.contains(QString::fromStdString(name), Qt::CaseInsensitive)) return label;
    return name + " " + label;
}

std::string nearLimitTitle(const std::string& name, long long percent) {
    const auto p = std::to_string(percent);
    return localized(name + ": " + p + "% — limit nearly exhausted", name + ": " + p + "% — limit prawie wyczerpany");
}

std::string nearLimitBody(long long percent) {
    const auto p = std::to_string(percent);
    return localized(p + "% used. You are close to this window's limit.",
                     "Zużyto " + p + "%. Jesteś blisko limitu tego okna.");
}

std::string paceTitle(const std::string& name, long long percent) {
    const auto p = std::to_string(percent);
    return localized(name + ": " + p + "% used", name + ": zużyto " + p + "%");
}

// The time is the reading's now plus the projected seconds to full, shown in the current locale
// and zone.
std::string paceBody(Date eta) {
    const auto time = timeOfDayText(eta);
    return localized("At this pace you'll hit the limit around " + time + ".",
                     "W tym tempie osiągniesz limit około " + time + ".");
}

std::string timeOfDayText(Date date) { return clockTimeText(date, currentLocale(), currentZone()).toStdString(); }

}  // namespace corvane::NotificationDispatcher
