/*
 * Compares each window's usage with a ladder of thresholds built from the settings and posts one
 * notice for the rungs newly reached. Keys in state.lastWindowCrossing, one per rung and reset
 * episode, tell which rungs are done. Close to a reset, the reset-soon notice takes the place of
 * the threshold notice, and both leave the same marks, so the choice between them is made once per
 * crossing. The helpers turn times and percentages into the texts.
 */
#include "shared/notifications/NotificationDispatcher.h"

#include "shared/bindings/NotificationsFunctions.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/Localization.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/notifications/dispatcher/DispatcherSupport.h"

namespace corvane::NotificationDispatcher {

// The window threshold check: the highest crossed rung of each window's
// ladder, or a reset-soon notice when the reset is close.

using namespace detail;

namespace {

// Rounds down to whole units: 5400 s reads "in 1h" and 59 s reads "in 0min". A missing reset time
// reads "soon" and a past one "now".
std::string countdown(const std::optional<Date>& resetAt, Date now, bool polish) {
    if (!resetAt) return polish ? "wkrótce" : "soon";
    const double seconds = secondsBetween(*resetAt, now);
    if (seconds < 0) return polish ? "teraz" : "now";
    const std::string in = polish ? "za " : "in ";
    const auto whole = static_cast<long long>(seconds);
    if (seconds < 3600) return in + std::to_string(whole / 60) + "min";
    if (seconds < 86400) return in + std::to_string(whole / 3600) + "h";
    return in + std::to_string(whole / 86400) + "d";
}

}  // namespace

// The provider's own alertAt replaces the general threshold. NaN, zero or a negative base gives an
// empty ladder, which means no threshold notices for that provider.
std::vector<double> windowThresholdLadder(const std::string& slug, const NotificationPrefs& prefs) {
    double base = prefs.windowThreshold;
    if (const auto o = prefs.perProviderThresholds.find(slug); o != prefs.perProviderThresholds.end() && o->second.alertAt)
        base = *o->second.alertAt;
    if (std::isnan(base) || base <= 0) return {};
    base = std::min(base, 1.0);
    // The ladder function works in ten-thousandths, so 0.8 goes in as 8000 and its rungs are
    // divided back afterwards. The lower bound keeps a tiny positive base from rounding to 0, and
    // the upper one fits the 16-bit argument.
    const auto points = std::clamp<long long>(std::llround(base * 10000), 1, 10000);
    std::vector<double> ladder;
    for (const auto rung : notificationsV2UsageThresholdLadder(static_cast<std::uint16_t>(points)))
        ladder.push_back(double(rung) / 10000);
    return ladder;
}

std::string resetCountdownText(const std::optional<Date>& resetAt, Date now) {
    return countdown(resetAt, now, isPolishLanguage());
}

std::string englishResetCountdownText(const std::optional<Date>& resetAt, Date now) {
    return countdown(resetAt, now, false);
}

// The first text also covers a reset time already past, since a negative difference is below 120
// as well. With no reset time the countdown supplies "soon".
std::string approachingLimitBody(const std::string& window, const std::optional<Date>& resetAt, Date now) {
    if (resetAt && secondsBetween(*resetAt, now) <= 120)
        return localized("Limit resets in moments — new window starts now.",
                         "Limit resetuje się za chwilę — nowe okno zaczyna się teraz.");
    const auto when = resetCountdownText(resetAt, now);
    return localized("Approaching your " + window + " limit. Resets " + when + ".",
                     "Zbliżasz się do limitu " + window + ". Reset " + when + ".");
}

std::string resetSoonTitle(const std::string& providerName, const std::string& window, long long percent,
                           long long minutes) {
    return providerName + " " + window + ": " + std::to_string(percent) + "% — reset in " + std::to_string(minutes) +
           " min";
}

std::string resetSoonBody(long long minutes) {
    return minutes < 3 ? "Limit resets in moments — new window starts now."
                       : "Finish anything you want counted in the current window.";
}

// Rounds up, so 61 s reads as 2 minutes, and never goes below 1.
long long minutesUntilReset(double secondsLeft) {
    return std::max<long long>(static_cast<long long>(std::ceil(secondsLeft / 60)), 1);
}

// Removes each " Subscription", wherever it stands, before trimming and asking for the provider
// label.
std::string resetSoonProviderName(const std::string& displayName) {
    std::string name = displayName;
    const std::string suffix = " Subscription";
    for (auto at = name.find(suffix); at != std::string::npos; at = name.find(suffix)) name.erase(at, suffix.size());
    const auto first = name.find_first_not_of(" \t\r\n");
    const auto last = name.find_last_not_of(" \t\r\n");
    name = first == std::string::npos ? std::string{} : name.substr(first, last - first + 1);
    return WindowLabelTaxonomy::providerLabel(name, "");
}

// Works through enabled subscription providers and skips windows whose usage is missing or NaN.
void checkWindowThresholds(State& state, const std::vector<Provider>& providers, const NotificationPrefs& prefs,
                           Date now, LegacyNotificationPoster& notifications) {
    state.ensureLoaded();
    for (const auto& provider : providers) {
        if (!provider.enabled || provider.kind != ProviderKind::subscription) continue;
        const auto ladder = windowThresholdLadder(provider.slug, prefs);
        for (const auto& [window, usage] : provider.windowStates) {
            if (!usage.directPercent || std::isnan(*usage.directPercent)) continue;
            const double percent = *usage.directPercent;
            std::vector<double> crossed;
            // Keeps the ladder's order. The code below takes the last entry as the highest rung,
            // so the ladder has to be ascending.
            for (const double rung : ladder)
                if (rung <= percent) crossed.push_back(rung);
            if (crossed.empty()) continue;
            const auto keyOf = [&, &window = window, &usage = usage](double rung) {
                return windowThresholdKey(provider.slug, window, usage.resetAt, now,
                                          static_cast<int>(wholePercent(rung)));
            };
            // Only the highest rung is tested. On a ladder of 0.8, 0.9 and 0.95, usage of 0.92 is
            // silent once 0.9 is marked, and 0.96 opens a new notice.
            if (state.lastWindowCrossing.contains(keyOf(crossed.back()))) continue;
            std::vector<std::string> keys;
            // All the crossed rungs are marked together. If only 0.9 were marked, usage falling
            // back from 0.92 to 0.85 in the same episode would announce 0.8 afterwards.
            for (const double rung : crossed) keys.push_back(keyOf(rung));
            const auto record = [keys, now](State& s) {
                for (const auto& key : keys) s.lastWindowCrossing[key] = now;
                s.saveCrossings(now);
            };
            // The marks are made for switched-off windows too, so switching one on does not
            // announce rungs it passed earlier.
            if (!isWindowNotificationEnabled(state, provider.slug, window)) {
                record(state);
                continue;
            }
            // Both notices below settle through this, sharing one notice key and one set of marks.
            const auto settled = [&, &window = window, &usage = usage] {
                return onceSettled(state, windowNoticeKey("window_threshold", provider.slug, window, usage.resetAt, now),
                                   record, true);
            };
            if (prefs.enabledCategories.contains(NotificationCategory::windowResetReminder) && usage.resetAt) {
                const double left = secondsBetween(*usage.resetAt, now);
                // With a 30-minute setting, a reset 20 minutes away gives the reset-soon notice.
                // One already past, or 40 minutes away, falls through to the threshold notice.
                if (left > 0 && left <= prefs.windowResetReminderMinutes * 60.0) {
                    const long long minutes = minutesUntilReset(left);
                    // Usage at or below zero is shown as 0 and usage above 1 as if it were 1; the
                    // post itself still carries the unrounded value.
                    const long long shown = percent <= 0 ? 0 : shownPercent(std::min(percent, 1.0));
                    const auto windowName =
                        WindowLabelTaxonomy::windowLabel(window, usage.windowKey, usage.limitWindowSeconds);
                    notifications.post(NotificationCategory::windowResetReminder,
                                       resetSoonTitle(resetSoonProviderName(provider.displayName), windowName, shown,
                                                      minutes),
                                       resetSoonBody(minutes), provider.slug, percent, false, settled());
                    continue;
                }
            }
            const auto title = WindowLabelTaxonomy::providerLabel(provider.displayName, "") + " · " +
                               WindowLabelTaxonomy::descriptiveWindowLabel(window, usage.windowKey,
                                                                           usage.limitWindowSeconds) +
                               " · " + std::to_string(shownPercent(percent)) + "%";
            notifications.post(NotificationCategory::windowThreshold, title,
                               approachingLimitBody(window, usage.resetAt, now), provider.slug, percent, false,
                               settled());
        }
    }
}

}  // namespace corvane::NotificationDispatcher
