/*
 * Compares each window's current usage with the previous reading and, when it has fallen far
 * enough, decides whether the fall came on time or ahead of time. isRenewalDrop spots the fall,
 * classifyRenewal sets the moment of renewal against the reset time remembered in
 * state.expectedResets, and the kind it returns picks the category and texts. Marks in
 * state.lastWindowCrossing hold back repeats for an hour. When the evidence is thin, the result
 * leans towards a scheduled renewal.
 */
#include "shared/notifications/NotificationDispatcher.h"

#include "platform/base/number_text.h"
#include "shared/analytics/WindowForecast.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/Localization.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/notifications/dispatcher/DispatcherSupport.h"

#include <QString>

#include <regex>

namespace corvane::NotificationDispatcher {

// The renewal check: a window that dropped back, renewed on schedule or reset
// early by its provider.

using namespace detail;

// Two ways to qualify: from at least half down to 0.15 or less, or a fall of at least 0.5 that
// ends at 0.35 or below. So 0.55 to 0.10 and 0.95 to 0.30 count, while 0.60 to 0.20 does not, and
// neither does 0.95 to 0.40. Clamping comes first, so readings outside 0 to 1 cannot stretch the
// difference.
bool isRenewalDrop(double previous, double current) {
    previous = clamp01(previous);
    current = clamp01(current);
    return (previous >= 0.5 && current <= 0.15) || (current <= 0.35 && previous - current >= 0.5);
}

// Gives the length in seconds, or nothing when the label names none. The fixed words are tried
// before the number pattern, so a label holding both "weekly" and "5h" counts as a week. Otherwise
// the first number followed by "h" is taken as hours: "5h" gives 18000 and "1.5 h" gives 5400.
std::optional<double> windowLengthFromLabel(const std::string& key) {
    const auto text = lower(key);
    const auto has = [&](const char* part) { return text.find(part) != std::string::npos; };
    if (has("weekly") || has("7d")) return 604800;
    if (has("monthly") || has("30d")) return 2592000;
    if (has("daily") || has("24h")) return 86400;
    try {
        // Static, so the pattern is built on the first call that gets this far and then reused.
        static const std::regex pattern(R"((\d+(?:\.\d+)?)\s*h)");
        std::smatch match;
        if (!std::regex_search(text, match, pattern)) return std::nullopt;
        const auto hours = platform::parseDouble(match[1].str());
        if (!hours) return std::nullopt;
        return *hours * 3600;
    } catch (const std::regex_error&) {
        return std::nullopt;
    }
}

// A plain substring test on the lowercased label, so "15h" matches through its "5h".
// classifyRenewal therefore weighs the answer against the parsed length.
bool isSessionWindowLabel(const std::string& key) {
    const auto text = lower(key);
    for (const char* part : {"session", "rolling", "sesja", "five_hour", "5h"})
        if (text.find(part) != std::string::npos) return true;
    return false;
}

// Reports a provider reset only when a reset time was remembered for this window and the renewal
// came before it by more than the tolerance. Each other path ends in scheduled, including a
// renewal later than expected.
LimitRenewalKind classifyRenewal(const State& state, const std::string& slug, const std::string& window,
                                 const UsageState& usage, Date now) {
    const auto expectation = state.expectedResets.find(expectedResetKey(slug, window));
    if (expectation == state.expectedResets.end()) return LimitRenewalKind::scheduled();
    const Date expected = expectation->second.resetAt;
    Date reference = now;
    std::optional<double> length;
    const auto L = usage.limitWindowSeconds;
    if (L && *L >= 1) {
        // Windows of five hours or less are never reported as reset early.
        if (*L <= 18000) return LimitRenewalKind::scheduled();
        length = double(*L);
        if (usage.resetAt) {
            // The new reset time minus the length is when the new window began. That may be well
            // before this reading, and measuring from now would make an early reset look less
            // early. A start that is not in the past is ignored and now stays the reference.
            const Date began = addSeconds(*usage.resetAt, -double(*L));
            if (began < now) reference = began;
        }
    } else {
        const auto fromKey = windowLengthFromLabel(window);
        // A session label alone is not enough: "15h" matches as a session, but its parsed 54000 s
        // is above 18000, so it goes on to the comparison.
        if (isSessionWindowLabel(window) && (!fromKey || *fromKey <= 18000)) return LimitRenewalKind::scheduled();
        length = L ? std::optional<double>(double(*L)) : fromKey;
    }
    // One percent of the length, but at least 15 minutes: a week allows 6048 s, while a day's 864
    // s is raised to 900.
    const double tolerance = length ? std::max(*length * 0.01, 900.0) : 900.0;
    const double earlyBy = secondsBetween(expected, reference);
    if (earlyBy > tolerance) return LimitRenewalKind::providerReset(expected, earlyBy);
    return LimitRenewalKind::scheduled();
}

std::string renewalName(const Provider& provider, const std::string& window, const UsageState& usage) {
    return WindowLabelTaxonomy::joinedLabel(
        WindowLabelTaxonomy::providerLabel(provider.displayName, provider.slug),
        WindowLabelTaxonomy::windowLabel(window, usage.windowKey, usage.limitWindowSeconds));
}

// Works on enabled subscription providers and needs both a direct percentage now and a previous
// one under previousPercentKey; a window seen for the first time has nothing to fall from.
void checkLimitRenewals(State& state, const std::vector<Provider>& providers, const NotificationPrefs& prefs,
                        const std::map<std::string, double>& previousPercents, Date now,
                        LegacyNotificationPoster& notifications) {
    // Either category keeps the check going, because the kind of renewal is known only after
    // classifyRenewal has run.
    if (!prefs.enabledCategories.contains(NotificationCategory::limitRenewed) &&
        !prefs.enabledCategories.contains(NotificationCategory::unexpectedReset))
        return;
    state.ensureLoaded();
    for (const auto& provider : providers) {
        if (!provider.enabled || provider.kind != ProviderKind::subscription) continue;
        for (const auto& [window, usage] : provider.windowStates) {
            const auto before = previousPercents.find(previousPercentKey(provider.slug, window));
            if (!usage.directPercent || before == previousPercents.end()) continue;
            if (!isRenewalDrop(before->second, *usage.directPercent)) continue;
            const auto key = limitRenewalKey(provider.slug, window, usage.resetAt);
            // The mark holds for an hour rather than for good, because windows without a reset
            // time share one unchanging key and would otherwise be announced only once.
            if (const auto last = state.lastWindowCrossing.find(key);
                last != state.lastWindowCrossing.end() && secondsBetween(now, last->second) < 3600)
                continue;
            const auto record = [key, now](State& s) {
                s.lastWindowCrossing[key] = now;
                s.saveCrossings(now);
            };
            const double current = *usage.directPercent;
            // Zero is shown as 0 without going through shownPercent, and usage above 1 is capped
            // at 1 first.
            const long long percent = current <= 0 ? 0 : shownPercent(std::min(current, 1.0));
            const auto kind = classifyRenewal(state, provider.slug, window, usage, now);
            const auto name = renewalName(provider, window, usage);
            if (!isWindowNotificationEnabled(state, provider.slug, window)) {
                record(state);
                continue;
            }
            if (kind.kind == LimitRenewalKind::Case::scheduled) {
                notifications.post(NotificationCategory::limitRenewed, scheduledRenewalTitle(name),
                                   scheduledRenewalBody(percent), provider.slug, std::nullopt, false,
                                   onceSettled(state, key, record));
            } else {
                notifications.post(
                    NotificationCategory::unexpectedReset, providerResetTitle(name),
                    providerResetBody(WindowLabelTaxonomy::providerLabel(provider.displayName, provider.slug),
                                      kind.earlyBy, kind.scheduledAt, percent),
                    provider.slug, std::nullopt, false, onceSettled(state, key, record));
            }
        }
    }
}

std::string scheduledRenewalTitle(const std::string& name) {
    return localized(name + " reset", name + " — reset okna");
}

std::string scheduledRenewalBody(long long percent) {
    const auto p = std::to_string(percent);
    return localized("Renewed on schedule. Now at " + p + "%.", "Odnowiony zgodnie z harmonogramem. Teraz " + p + "%.");
}

std::string providerResetTitle(const std::string& name) {
    return localized("Provider reset · " + name, "Reset providera · " + name);
}

// Since earlyBy is the expected time minus the reference time, scheduledAt less earlyBy gives back
// the moment classifyRenewal measured from. The clock text for the planned time is built relative
// to that moment.
std::string providerResetBody(const std::string& providerLabel, double earlyBy, Date scheduledAt, long long percent) {
    const auto duration = WindowForecast::compactDuration(std::llround(earlyBy));
    const auto clock =
        WindowForecast::resetClockText(scheduledAt, addSeconds(scheduledAt, -earlyBy), currentLocale(), currentZone());
    const auto p = std::to_string(percent);
    return localized(providerLabel + " reset this limit " + duration + " before its scheduled time (" + clock +
                         "). Now at " + p + "%.",
                     providerLabel + " zresetował ten limit " + duration + " przed planowanym terminem (" + clock +
                         "). Teraz " + p + "%.");
}

}  // namespace corvane::NotificationDispatcher
