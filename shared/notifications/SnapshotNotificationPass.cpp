/*
 * Runs one notification pass over a spend snapshot: picks the windows whose readings call for a
 * notice, posts it and remembers it. evaluateLegacyChecks drives the pass, first lending the
 * shared State the preferences and window ids that fit this snapshot, then putting the old ones
 * back. The threshold, forecast and renewal checks share one pattern: filter providers and
 * windows, build a key, look it up in state.lastWindowCrossing, then post with a callback that
 * records the key. For a window the person switched off, the key is recorded at once and nothing
 * is posted. Predictive alerts work alike but go by a cooldown. Order matters: renewals are
 * classified before trackExpectedResets takes in this snapshot's reset times.
 */
#include "shared/notifications/SnapshotNotificationPass.h"

#include "shared/kit/WidgetTexts.h"
#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/WindowLabelTaxonomy.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace corvane::NotificationDispatcher {
namespace {

using SnapshotWindow = SpendSnapshot::SnapshotWindow;
using SnapshotProvider = SpendSnapshot::SnapshotProvider;

constexpr const char* subscriptionKind = "subscription";
// Half a percentage point, as a fraction. Smaller rises are ignored by both the forecast and the
// predictive check, and the floor also keeps their rates above zero.
constexpr double snapshotMinimumRise = 0.005;
// Together with the maximum, limits the time a rise is measured over to between 15 minutes and 6
// hours. Since elapsed is a divisor, the lower bound also rules out zero and negative spans.
constexpr double minimumElapsed = 900;
constexpr double maximumElapsed = 21600;
// In percentage points, not fractions, hence the factor 100 where it is compared. A rise of 30
// points in 15 minutes is exactly 120 per hour and still passes; anything steeper is not
// projected.
constexpr double snapshotMaximumPointsPerHour = 120;
// One hour in seconds. Applies to renewals seen in window readings; the store's recorded events
// are held back by their key alone, whatever its age.
constexpr double renewalRepeatFloor = 3600;
constexpr double renewalEventRetention = 86400;

// Signed: negative when the first argument is the earlier one. Callers use that to detect resets
// already past and events dated in the future.
double secondsBetweenDates(Date later, Date earlier) {
    return corvane::secondsSince1970(later) - corvane::secondsSince1970(earlier);
}
// Rounds to the nearest millisecond. The seconds must be finite and fit a 64-bit count of
// milliseconds, which the caller's rate checks see to.
Date datePlusSeconds(Date date, double seconds) {
    return date + std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000)));
}
double clampedFraction(double value) { return std::clamp(value, 0.0, 1.0); }
// Rounds rather than truncates, so a fraction stored slightly below its decimal value, such as
// 0.95, still yields 95. Two rungs that round to the same percent, such as 0.801 and 0.804, share
// one key.
long long wholePercentOf(double fraction) { return std::llround(fraction * 100); }
// A subscription the user switched off is left out of every check, as the
// store's pass leaves it out; the snapshot still lists it with its last windows.
bool switchedOnSubscription(const SnapshotProvider& provider) {
    return provider.kind() == subscriptionKind && provider.isEnabled();
}
// Both ends are inclusive, and NaN fails both comparisons.
bool elapsedInBounds(double elapsed) { return elapsed >= minimumElapsed && elapsed <= maximumElapsed; }

double alertThreshold(const std::string& slug, const NotificationPrefs& prefs) {
    // An override entry may exist just for its colour limits, so alertAt is tested as well;
    // without it the general threshold applies.
    if (const auto o = prefs.perProviderThresholds.find(slug); o != prefs.perProviderThresholds.end() && o->second.alertAt)
        return *o->second.alertAt;
    return prefs.windowThreshold;
}

// The store pass's label and classification rules take a provider and a
// usage reading; a snapshot window carries the same facts.
UsageState usageOf(const std::optional<Date>& resetAt, const std::optional<std::string>& windowKey,
                   const std::optional<std::int64_t>& limitWindowSeconds) {
    // Sets just the three facts the label and classification rules need; every other field keeps
    // its default, so the result is no full usage reading.
    UsageState usage;
    usage.resetAt = resetAt;
    usage.windowKey = windowKey;
    usage.limitWindowSeconds = limitWindowSeconds;
    return usage;
}
// Carries a name and slug for the label rules, nothing more. Not to be used as a configured
// provider.
Provider namedProvider(const std::string& slug, const std::string& displayName) {
    ProviderInit init;
    init.slug = slug;
    init.displayName = displayName;
    return Provider(std::move(init));
}

}  // namespace

// ---- the pairing-backlog flag ----

void suppressPairingBacklog(State& state) {
    // Does nothing when the state has no defaults store, in which case
    // consumePairingBacklogSuppression also reports false.
    if (state.defaults()) state.defaults()->setBool(QString::fromLatin1(Keys::pairingBacklogSuppressed), true);
}

// Reading the flag spends it: the key is removed before true is returned, so one call to
// suppressPairingBacklog silences a single run even if it was made several times. Callers should
// ask once per run and keep the answer.
bool consumePairingBacklogSuppression(State& state) {
    if (!state.defaults()) return false;
    const auto key = QString::fromLatin1(Keys::pairingBacklogSuppressed);
    if (!state.defaults()->boolValue(key, false)) return false;
    state.defaults()->remove(key);
    return true;
}

// ---- per-window switches ----

WindowIdentityMap windowIdentityMap(const SnapshotProviders& providers) {
    WindowIdentityMap out;
    for (const auto& provider : providers) {
        // Creates the provider's entry even if no window gets an id. Providers that share a slug
        // are merged into the same inner map.
        auto& inner = out[provider.slug()];
        for (const auto& window : provider.windows()) {
            // The id carried by the window wins; one is derived from slug, key and length only
            // when it is missing.
            auto id = window.usageTruthStableWindowID();
            if (!id)
                id = CanonicalWindowIdentity::stableWindowID(provider.slug(), window.windowKey(),
                                                             window.limitWindowSeconds());
            // A window with neither id is left out instead of being stored under an empty one.
            // When labels repeat within a provider, the last window with an id wins.
            if (id) inner[window.label()] = *id;
        }
    }
    return out;
}

// ---- window thresholds ----

void checkWindowThresholds(State& state, const SnapshotProviders& providers, const NotificationPrefs& prefs, Date now,
                           LegacyNotificationPoster& notifications) {
    // Posts at most one notice per window and pass, however many rungs were crossed. Inactive
    // providers are included, unlike in the forecast, reset tracking and reminders.
    if (!prefs.enabledCategories.contains(NotificationCategory::windowThreshold)) return;
    state.ensureLoaded();
    for (const auto& provider : providers) {
        if (!switchedOnSubscription(provider) || provider.windows().empty()) continue;
        const auto& slug = provider.slug();
        const auto ladder = windowThresholdLadder(slug, prefs);
        for (const auto& window : provider.windows()) {
            const double percent = window.percent();
            if (std::isnan(percent)) continue;
            // Collects each rung at or below the reading. With rungs 0.8 and 0.95, a reading of
            // 0.83 gives {0.8} and one of 0.97 gives both. The order of the ladder is kept, so it
            // must rise for crossed.back() to be the highest rung reached.
            std::vector<double> crossed;
            for (const double rung : ladder)
                if (rung <= percent) crossed.push_back(rung);
            if (crossed.empty()) continue;
            const auto keyOf = [&](double rung) {
                return windowThresholdKey(slug, window.label(), window.resetAt(), now,
                                          static_cast<int>(wholePercentOf(rung)));
            };
            // Looking up the highest rung is enough, because recording stores the lower ones along
            // with it. A window going from 0.83 to 0.97 has 80 recorded but not 95, so it is
            // announced again.
            if (state.lastWindowCrossing.contains(keyOf(crossed.back()))) continue;
            // Every crossed rung is recorded, not just the top one. Otherwise a reading that jumps
            // to 0.97 and then slips to 0.9 would find rung 80 unrecorded and post a second, lower
            // notice.
            std::vector<std::string> keys;
            for (const double rung : crossed) keys.push_back(keyOf(rung));
            // Captures copies because the callback is handed to the poster and must not depend on
            // this loop's locals. The state comes in as a parameter, and the time stored is that
            // of the pass, not of settling.
            const auto record = [keys, now](State& s) {
                for (const auto& key : keys) s.lastWindowCrossing[key] = now;
                s.saveCrossings(now);
            };
            // Crossings of a switched-off window are recorded silently, so switching it back on
            // does not bring up notices for rungs passed in the meantime.
            if (!isWindowNotificationEnabled(state, slug, window.label())) {
                record(state);
                continue;
            }
            // The settling key names the window and its reset but no rung, while record writes the
            // rung keys. Both notices below use this, so whichever is posted marks the same
            // crossings.
            const auto settled = [&] {
                return onceSettled(state, windowNoticeKey("window_threshold", slug, window.label(), window.resetAt(), now),
                                   record);
            };
            // A crossing close to the reset is worded as a reset-soon notice and replaces the
            // threshold notice. This needs the reminder category on and a known reset time.
            if (prefs.enabledCategories.contains(NotificationCategory::windowResetReminder) && window.resetAt()) {
                const double left = secondsBetweenDates(*window.resetAt(), now);
                // With the default 30 minutes, a reset 1200 seconds away qualifies and one 1801
                // seconds away does not. A reset that is due now or past falls through to the
                // ordinary threshold notice.
                if (left > 0 && left <= prefs.windowResetReminderMinutes * 60.0) {
                    const long long minutes = minutesUntilReset(left);
                    // Limits the displayed figure to the 0 to 1 range: a reading of 1.2 is shown
                    // as for 1.0. The poster still receives the raw reading.
                    const long long shown = percent <= 0 ? 0 : shownPercent(std::min(percent, 1.0));
                    const auto windowName =
                        WindowLabelTaxonomy::windowLabel(window.label(), window.windowKey(), window.limitWindowSeconds());
                    notifications.post(NotificationCategory::windowResetReminder,
                                       resetSoonTitle(resetSoonProviderName(provider.displayName()), windowName, shown,
                                                      minutes),
                                       resetSoonBody(minutes), slug, percent, false, settled());
                    // Skips the ordinary notice; without it the same crossing would be posted
                    // twice.
                    continue;
                }
            }
            const auto title = WindowLabelTaxonomy::providerLabel(provider.displayName(), "") + " · " +
                               WindowLabelTaxonomy::descriptiveWindowLabel(window.label(), window.windowKey(),
                                                                           window.limitWindowSeconds()) +
                               " · " + std::to_string(shownPercent(percent)) + "%";
            notifications.post(NotificationCategory::windowThreshold, title,
                               approachingLimitBody(window.label(), window.resetAt(), now), slug, percent, false,
                               settled());
        }
    }
}

// ---- limit forecast ----

void checkLimitForecast(State& state, const SnapshotProviders& providers,
                        const std::optional<SpendSnapshot::SnapshotChange>& mostRecentChange,
                        const NotificationPrefs& prefs, LegacyNotificationPoster& notifications, double elapsed,
                        Date now) {
    if (!prefs.enabledCategories.contains(NotificationCategory::limitForecast) || !mostRecentChange ||
        providers.empty())
        return;
    // Must come before the division by elapsed further down.
    if (!elapsedInBounds(elapsed)) return;
    state.ensureLoaded();
    const auto& change = *mostRecentChange;
    // The change holds its new value and the difference, so the earlier reading is worked back:
    // 0.95 now with a delta of 0.25 means 0.70 before.
    const double before = change.currentPct() - change.deltaPct();
    for (const auto& provider : providers) {
        if (!switchedOnSubscription(provider) || !provider.isActive() || provider.slug() != change.slug()) continue;
        for (const auto& window : provider.windows()) {
            if (window.label() != change.window() || !window.resetAt()) continue;
            const double current = clampedFraction(window.percent());
            // Only windows from 60% to just under full are forecast. Like the later conditions, it
            // is written as a negated range so that NaN is rejected too.
            if (!(current >= 0.6 && current < 1)) continue;
            // Measures the rise as if the earlier reading lay between 0 and 1. Below zero, the
            // whole current value counts as rise; above one, the result is negative and the next
            // test ends the forecast.
            const double rise = before <= 0 ? current : before > 1 ? current - 1 : current - before;
            if (!(rise >= snapshotMinimumRise)) continue;
            const double rate = rise / elapsed;
            if (!(rate > 0) || !(rate * 3600 * 100 <= snapshotMaximumPointsPerHour)) continue;
            // Seconds until full at the measured pace. From 0.70 to 0.95 in an hour is 25 points
            // per hour, leaving 0.05 to go, or 720 seconds; that is within the 1800 allowed.
            const double toFull = (1 - current) / rate;
            if (!(toFull > 0 && toFull <= 1800)) continue;
            // A window that resets before it would fill needs no warning. In the 720-second
            // example, a reset 600 seconds away ends here and one 900 seconds away goes on.
            const double untilReset = secondsBetweenDates(*window.resetAt(), now);
            if (!(untilReset > 0) || !(toFull < untilReset)) continue;
            // Holds the reset time, so a window is forecast once per reset for as long as the key
            // is remembered, and can be forecast again after its reset moves.
            const auto key = limitForecastKey(provider.slug(), window.label(), *window.resetAt());
            if (state.lastWindowCrossing.contains(key)) continue;
            const auto record = [key, now](State& s) {
                s.lastWindowCrossing[key] = now;
                s.saveCrossings(now);
            };
            if (!isWindowNotificationEnabled(state, provider.slug(), window.label())) {
                record(state);
                continue;
            }
            notifications.post(NotificationCategory::limitForecast,
                               limitForecastTitle(provider.displayName(), window.label(), current, toFull),
                               approachingLimitBody(window.label(), window.resetAt(), now), provider.slug(),
                               std::nullopt, false, onceSettled(state, key, record));
        }
    }
}

// ---- renewals and early resets ----

namespace {

// Common form for a renewal from any of the three sources, so that announceRenewal need not know
// where it came from. It owns its values and stays valid without the event or window it was built
// from.
struct TakenRenewal {
    std::string slug;
    std::string rawWindow;
    std::string key;
    // The observation time for a store event, but the time of the pass for a window reading, where
    // the true moment is unknown.
    Date renewedAt;
    // Unclamped, as read; announceRenewal limits it for display.
    double current;
    UsageState usage;  // reset time and length for the classification and label
    Provider provider;  // name and slug for the label
};

// Classifies one renewal, then posts it as scheduled or unexpected. Callers must already have
// checked the key against the memory, since nothing here looks for an earlier announcement.
void announceRenewal(State& state, const TakenRenewal& taken, Date now, LegacyNotificationPoster& notifications) {
    // Recorded once settled: a notice held back by the person's switches
    // counts as sent, one no server took does not.
    const auto record = [key = taken.key, now](State& s) {
        s.lastWindowCrossing[key] = now;
        s.saveCrossings(now);
    };
    const long long percent = taken.current <= 0 ? 0 : shownPercent(std::min(taken.current, 1.0));
    const auto kind = classifyRenewal(state, taken.slug, taken.rawWindow, taken.usage, taken.renewedAt);
    const auto name = renewalName(taken.provider, taken.rawWindow, taken.usage);
    if (!isWindowNotificationEnabled(state, taken.slug, taken.rawWindow)) return record(state);
    // Any kind other than scheduled is announced as a provider reset, with how early it came and
    // when it had been due.
    if (kind.kind == LimitRenewalKind::Case::scheduled) {
        notifications.post(NotificationCategory::limitRenewed, scheduledRenewalTitle(name),
                           scheduledRenewalBody(percent), taken.slug, std::nullopt, false,
                           onceSettled(state, taken.key, record));
        return;
    }
    const auto providerLabel = WindowLabelTaxonomy::providerLabel(taken.provider.displayName, taken.slug);
    notifications.post(NotificationCategory::unexpectedReset, providerResetTitle(name),
                       providerResetBody(providerLabel, kind.earlyBy, kind.scheduledAt, percent), taken.slug,
                       std::nullopt, false, onceSettled(state, taken.key, record));
}

// True for less than an hour after the key was recorded: 3599 seconds holds a notice back, 3600
// does not. A recorded time later than now also counts as recent.
bool recentlyAnnounced(const State& state, const std::string& key, Date now) {
    const auto last = state.lastWindowCrossing.find(key);
    return last != state.lastWindowCrossing.end() && secondsBetweenDates(now, last->second) < renewalRepeatFloor;
}

TakenRenewal windowRenewal(const SnapshotProvider& provider, const SnapshotWindow& window, Date now) {
    return {provider.slug(),
            window.label(),
            limitRenewalKey(provider.slug(), window.label(), window.resetAt()),
            now,
            window.percent(),
            usageOf(window.resetAt(), window.windowKey(), window.limitWindowSeconds()),
            namedProvider(provider.slug(), provider.displayName())};
}

}  // namespace

// Works through three sources from most to least specific: recorded events, windows with a
// previous percent, then the latest change. The last step is a fallback for a window the second
// had no earlier reading for.
void checkLimitRenewals(State& state, const SnapshotProviders& providers, const NotificationPrefs& prefs,
                        const std::map<std::string, double>& previousPercents,
                        const std::optional<SpendSnapshot::SnapshotChange>& mostRecentChange,
                        const std::vector<CorvaneLimitRenewalEvent>& recentRenewals, Date now,
                        LegacyNotificationPoster& notifications) {
    // Either category keeps the check running, because which of the two a renewal belongs to is
    // only known once announceRenewal has classified it.
    if (!prefs.enabledCategories.contains(NotificationCategory::limitRenewed) &&
        !prefs.enabledCategories.contains(NotificationCategory::unexpectedReset))
        return;
    state.ensureLoaded();
    // Holds slug and window keys in the form used by previousPercents. Only the second step adds
    // to it, and the third reads it.
    std::set<std::string> handled;

    // The store's renewal events: each announced once, however long it is offered.
    for (const auto& event : recentRenewals) {
        // Accepts events from now back to exactly one day ago. One dated in the future has a
        // negative age and is skipped, to be looked at again in a later pass if still offered.
        const double age = secondsBetweenDates(now, event.observedAt);
        if (!(age >= 0 && age <= renewalEventRetention)) continue;
        if (!CorvaneLimitRenewalLedger::isRenewal(event.previousPercent, event.currentPercent)) continue;
        // Without a reset time the observation time takes its place in the key. It belongs to the
        // event, so the same event gives the same key on every pass.
        const auto key = limitRenewalKey(event.slug, event.window, event.resetAt.value_or(event.observedAt));
        if (state.lastWindowCrossing.contains(key)) continue;
        announceRenewal(state,
                        {event.slug, event.window, key, std::min(event.observedAt, now), event.currentPercent,
                         usageOf(event.resetAt, std::nullopt, std::nullopt),
                         namedProvider(event.slug, event.providerName)},
                        now, notifications);
    }

    // Windows with a previous reading: handled whether or not they renewed.
    for (const auto& provider : providers) {
        if (!switchedOnSubscription(provider) || !provider.isActive() || provider.windows().empty()) continue;
        for (const auto& window : provider.windows()) {
            const auto text = previousPercentKey(provider.slug(), window.label());
            const auto before = previousPercents.find(text);
            // Without an earlier reading no drop can be seen here. The window stays out of
            // handled, which leaves it to the latest-change step.
            if (before == previousPercents.end()) continue;
            // Inserted before the renewal test on purpose: once a previous percent has shown that
            // a window did not renew, the latest change must not judge it a second time.
            handled.insert(text);
            if (!CorvaneLimitRenewalLedger::isRenewal(before->second, window.percent())) continue;
            auto taken = windowRenewal(provider, window, now);
            // Goes by time instead of mere presence, so a key that stays the same can be announced
            // again once an hour has passed.
            if (recentlyAnnounced(state, taken.key, now)) continue;
            announceRenewal(state, taken, now, notifications);
        }
    }

    // The latest change, unless its window was handled above.
    if (!mostRecentChange || providers.empty()) return;
    const auto& change = *mostRecentChange;
    if (handled.contains(previousPercentKey(change.slug(), change.window()))) return;
    // For a renewal the delta is negative: 0.03 now with a delta of -0.85 gives 0.88 before. That
    // is compared with the window's own percent, not with the change's.
    const double before = change.currentPct() - change.deltaPct();
    for (const auto& provider : providers) {
        // Activity is not required here, so a provider that is switched on but inactive can still
        // have its latest change announced.
        if (!switchedOnSubscription(provider) || provider.slug() != change.slug()) continue;
        for (const auto& window : provider.windows()) {
            if (window.label() != change.window()) continue;
            if (!CorvaneLimitRenewalLedger::isRenewal(before, window.percent())) continue;
            auto taken = windowRenewal(provider, window, now);
            if (recentlyAnnounced(state, taken.key, now)) continue;
            announceRenewal(state, taken, now, notifications);
        }
    }
}

// Has to run after checkLimitRenewals in a pass: the classification there takes the same state and
// should find the reset times announced earlier, not those of the snapshot being judged.
void trackExpectedResets(State& state, const SnapshotProviders& providers, Date now) {
    state.ensureLoaded();
    for (const auto& provider : providers) {
        if (!switchedOnSubscription(provider) || !provider.isActive()) continue;
        for (const auto& window : provider.windows())
            trackExpectedReset(state, provider.slug(), window.label(), window.resetAt(), now);
    }
    state.saveResetTracking();
}

// Includes providers without windows, since the observation is built from the quota wallet alone.
std::vector<BankedResetObservation> bankedResetObservations(const SnapshotProviders& providers) {
    std::vector<BankedResetObservation> out;
    for (const auto& provider : providers)
        if (switchedOnSubscription(provider) && provider.isActive())
            out.push_back({provider.slug(), provider.displayName(), provider.quotaWallet()});
    return out;
}

// ---- reminder candidates ----

std::vector<WindowResetReminder> resetReminderCandidates(const State& state, const SnapshotProviders& providers,
                                                         const NotificationPrefs& prefs, Date now,
                                                         std::optional<Date> lastSuccessAt,
                                                         double refreshIntervalMinutes) {
    // Reminders planned from old data would fire at moments that no longer hold.
    if (lastSuccessAt && secondsBetweenDates(now, *lastSuccessAt) > freshnessHorizonSeconds(refreshIntervalMinutes))
        return {};
    // Loads the preferences itself instead of using state.v2Preferences, so the result does not
    // depend on the values evaluateLegacyChecks lends the state. If none load, no window counts as
    // switched off.
    const auto loaded = state.loadV2Preferences();
    const auto overrides = loaded ? loaded->windowNotificationOverrides : std::map<std::string, bool>{};
    // Decides whether near-reset windows are left to the threshold notice. With a threshold of 0.8
    // and a 30-minute lead, a window at 0.85 resetting in 20 minutes is dropped below; one
    // resetting in three hours stays a candidate.
    const bool thresholdAlertsOn = prefs.enabledCategories.contains(NotificationCategory::windowThreshold);
    std::vector<WindowResetReminder> out;
    for (const auto& provider : providers) {
        if (!switchedOnSubscription(provider) || !provider.isActive()) continue;
        for (const auto& window : provider.windows()) {
            if (!window.resetAt()) continue;
            if (const auto id = CanonicalWindowIdentity::stableWindowID(provider.slug(), window.windowKey(),
                                                                        window.limitWindowSeconds())) {
                // Only an explicit false drops the window. One with no stable id or no entry keeps
                // its reminder.
                const auto value = overrides.find(*id);
                if (value != overrides.end() && !value->second) continue;
            }
            // The window-threshold notice already words this one as a reset-soon warning.
            if (thresholdAlertsOn && window.percent() >= alertThreshold(provider.slug(), prefs) &&
                secondsBetweenDates(*window.resetAt(), now) <= double(prefs.windowResetReminderMinutes) * 60)
                continue;
            out.push_back({provider.slug(), provider.displayName(), window.label(), *window.resetAt(),
                           prefs.windowResetReminderMinutes, window.percent(), window.windowKey(),
                           window.limitWindowSeconds()});
        }
    }
    return out;
}

// ---- predictive alerts ----

void checkPredictiveAlerts(State& state, const SpendSnapshot& snapshot, const NotificationPrefs& prefs,
                           LegacyNotificationPoster& notifications, Date now) {
    // Judges only the window named by the latest change and ends in one of two notices: near the
    // limit, or a pace notice that says when the window would be full.
    if (!prefs.enabledCategories.contains(NotificationCategory::predictiveBudget) || !snapshot.mostRecentChange())
        return;
    state.ensureLoaded();
    const auto& change = *snapshot.mostRecentChange();
    const double before = change.currentPct() - change.deltaPct();
    const double elapsed = secondsBetweenDates(now, snapshot.writtenAt());
    for (const auto& provider : snapshot.providers()) {
        if (!switchedOnSubscription(provider) || provider.slug() != change.slug()) continue;
        const auto& slug = provider.slug();
        for (const auto& window : provider.windows()) {
            if (window.label() != change.window() || !elapsedInBounds(elapsed)) continue;
            const double current = clampedFraction(window.percent());
            // Both ends are clamped, so a window going from 1.1 to 1.2 shows no rise and raises no
            // new alert.
            const double rise = current - clampedFraction(before);
            if (!(rise >= snapshotMinimumRise)) continue;
            const auto percent = shownPercent(current);
            const auto name = forecastDisplayName(provider.displayName(), window.label());
            // Shared by the two near-limit paths below, so both use one "near" key and one
            // cooldown. It captures by reference and must only be called within this iteration.
            const auto nearLimit = [&] {
                const auto key = predictiveKey(slug, window.label(), window.resetAt(), "near");
                if (!isPredictiveCooldownOver(state, key, prefs, now)) return;
                // A switched-off window starts its cooldown as well, so switching it on does not
                // release an alert straight away.
                if (!isWindowNotificationEnabled(state, slug, window.label()))
                    return recordPredictiveAlert(state, key, now);
                notifications.post(NotificationCategory::predictiveBudget, nearLimitTitle(name, percent),
                                   nearLimitBody(percent), slug, current, false, predictiveSettled(state, key, now));
            };
            // Full is handled first because the time to full would be zero. The clamp makes every
            // reading above the limit equal to 1 here.
            if (current >= 1) {
                nearLimit();
                continue;
            }
            const double rate = rise / elapsed;
            const double toFull = (1 - current) / rate;
            // Less than 15 minutes from full, a pace notice is not used. From 0.65 to 0.95 in half
            // an hour leaves 300 seconds and gives the near-limit notice; below 0.9 nothing is
            // posted. This comes before the rate cap, which therefore does not apply to it.
            if (toFull < 900) {
                if (current >= 0.9) nearLimit();
                continue;
            }
            // Pace notices need a plausible rate, a projected fill within the preferred number of
            // hours (24 by default) and at least half the window used. From 0.70 to 0.78 in two
            // hours is 4 points per hour, so the remaining 22 take 5.5 hours and the notice goes
            // ahead.
            if (!(rate * 3600 * 100 <= snapshotMaximumPointsPerHour) ||
                !(toFull / 3600 < prefs.rateOfConsumptionHoursThreshold) || current < 0.5)
                continue;
            // The level is part of the key, so each step has its own cooldown: an alert at 0.74
            // does not hold back one at 0.76, while 0.76 and 0.80 share level 75.
            const int level = current >= 0.9 ? 90 : current >= 0.75 ? 75 : 50;
            const auto key = predictiveKey(slug, window.label(), window.resetAt(), "pace_" + std::to_string(level));
            if (!isPredictiveCooldownOver(state, key, prefs, now)) continue;
            if (!isWindowNotificationEnabled(state, slug, window.label())) {
                recordPredictiveAlert(state, key, now);
                continue;
            }
            notifications.post(NotificationCategory::predictiveBudget, paceTitle(name, percent),
                               paceBody(datePlusSeconds(now, toFull)), slug, std::nullopt, false,
                               predictiveSettled(state, key, now));
        }
    }
}

// ---- the pass ----

void evaluateLegacyChecks(State& state, const SpendSnapshot& snapshot, const NotificationPrefs& prefs,
                          std::optional<Date> lastSuccessAt, double refreshIntervalMinutes, Date now,
                          LegacyNotificationPoster& notifications,
                          const std::function<void(std::vector<WindowResetReminder>)>& reminders) {
    state.ensureLoaded();
    // Copies, not references, because both members are overwritten next and must return to these
    // values when the pass ends.
    const auto keptPreferences = state.v2Preferences;
    const auto keptIdentities = state.windowIdentities;
    // Falls back to default preferences when none load, so that switches left over in the state do
    // not decide for this snapshot. The per-window switch checks below are handed this state.
    state.v2Preferences = state.loadV2Preferences().value_or(NotificationsV2Preferences{});
    state.windowIdentities = windowIdentityMap(snapshot.providers());
    const auto& providers = snapshot.providers();

    // With monitoring off, the budget is passed as 0 and the spend is still handed over.
    checkBudgetCrossing(state, prefs.budgetThresholds, now, notifications, snapshot.monthlySpend(),
                        snapshot.budgetMonitoringEnabled() ? snapshot.monthlyBudgetUSD() : 0);
    checkWindowThresholds(state, providers, prefs, now, notifications);
    checkLimitForecast(state, providers, snapshot.mostRecentChange(), prefs, notifications,
                       secondsBetweenDates(now, snapshot.writtenAt()), now);
    // Placed before trackExpectedResets; swapping the two would give the classification this
    // snapshot's reset times.
    checkLimitRenewals(state, providers, prefs, snapshot.menuBarPreviousPercents(), snapshot.mostRecentChange(),
                       snapshot.recentLimitRenewals(), now, notifications);
    trackExpectedResets(state, providers, now);
    checkBankedResets(state, bankedResetObservations(providers), now, notifications);
    // With no callback the candidates are not even computed. With one, it is called on every pass,
    // also with an empty list, so the receiver can tell that no reminders remain.
    if (reminders)
        reminders(resetReminderCandidates(state, providers, prefs, now, lastSuccessAt, refreshIntervalMinutes));
    checkPredictiveAlerts(state, snapshot, prefs, notifications, now);

    // Gives the state back its own window ids and preferences. An early return added anywhere
    // above would skip this and leave the snapshot's values behind for later users of the state.
    state.windowIdentities = keptIdentities;
    state.v2Preferences = keptPreferences;
}

}  // namespace corvane::NotificationDispatcher
