/*
 * Finds usage windows whose used share fell sharply between two refreshes and merges them into a
 * bounded list of recent events. updated() drops what active() rejects, passes each old and new
 * share to isRenewal(), and relies on identityKey() to leave out renewals already listed. It
 * returns a new list and keeps no state between calls, so the caller must hand the last result
 * back in.
 */
#include "shared/store/LimitRenewalLedger.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace corvane {

using nlohmann::json;
using namespace json_coding;

std::string CorvaneLimitRenewalEvent::identityKey() const {
    // Events of one slug and window within the same minute share a key: counts 60'000 and 119'999
    // both give 1.
    const Date when = resetAt.value_or(observedAt);
    // Integer division truncates toward zero, also before 1970.
    const long long minutes = static_cast<long long>(when.time_since_epoch().count() / 60'000);
    return slug + "|" + window + "|" + std::to_string(minutes);
}

json CorvaneLimitRenewalEvent::toJson() const {
    json o = json::object();
    o["slug"] = slug;
    o["providerName"] = providerName;
    o["window"] = window;
    o["previousPercent"] = previousPercent;
    o["currentPercent"] = currentPercent;
    o["observedAt"] = isoDateString(observedAt);
    putOptDate(o, "resetAt", resetAt);
    return o;
}

CorvaneLimitRenewalEvent CorvaneLimitRenewalEvent::fromJson(const json& v) {
    requireObject(v, "CorvaneLimitRenewalEvent");
    CorvaneLimitRenewalEvent e;
    e.slug = requireString(v, "slug");
    e.providerName = requireString(v, "providerName");
    e.window = requireString(v, "window");
    e.previousPercent = asDouble(require(v, "previousPercent"), "previousPercent");
    e.currentPercent = asDouble(require(v, "currentPercent"), "currentPercent");
    e.observedAt = requireDate(v, "observedAt");
    e.resetAt = optDate(v, "resetAt");
    return e;
}

namespace CorvaneLimitRenewalLedger {

bool isRenewal(double previous, double current) {
    if (std::isnan(previous) || std::isnan(current)) return false;
    const double p = std::clamp(previous, 0.0, 1.0);
    const double c = std::clamp(current, 0.0, 1.0);
    // 0.5 to 0.15 passes here. 0.9 to 0.3 passes only the second test, having dropped by 0.6; 0.6
    // to 0.3 passes neither.
    if (p >= 0.5 && c <= 0.15) return true;
    return p - c >= 0.5 && c <= 0.35;
}

bool active(const CorvaneLimitRenewalEvent& event, Date at) {
    const auto age = at - event.observedAt;
    // Both ends are inclusive; an event dated after `at` has a negative age and is inactive.
    return age >= Date::duration::zero() && age <= std::chrono::seconds(static_cast<long long>(retention));
}

std::vector<CorvaneLimitRenewalEvent> updated(const std::vector<CorvaneLimitRenewalEvent>& existing,
                                              const std::vector<Provider>& providers,
                                              const std::map<std::string, double>& previousPercents,
                                              Date observedAt) {
    std::vector<CorvaneLimitRenewalEvent> events;
    std::set<std::string> keys;
    for (const auto& e : existing) {
        // Expired events leave before their key is recorded, so they cannot block a new event with
        // the same key.
        if (!active(e, observedAt)) continue;
        events.push_back(e);
        keys.insert(e.identityKey());
    }
    for (const auto& provider : providers) {
        if (!provider.enabled || provider.kind != ProviderKind::subscription) continue;
        for (const auto& [window, state] : provider.windowStates) {
            auto previous = previousPercents.find(provider.slug + "|" + window);
            // Without an earlier share there is nothing to compare, so a window seen for the first
            // time yields no event.
            if (previous == previousPercents.end() || !state.directPercent) continue;
            if (!isRenewal(previous->second, *state.directPercent)) continue;
            CorvaneLimitRenewalEvent event{provider.slug,     provider.displayName,   window,
                                           previous->second,  *state.directPercent,   observedAt,
                                           state.resetAt};
            // On an equal key the event already listed stays, with its own percentages.
            if (keys.insert(event.identityKey()).second) events.push_back(std::move(event));
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.observedAt > b.observedAt; });
    // The cut relies on the sort above: the oldest events are at the end.
    if (events.size() > maximumEvents) events.resize(maximumEvents);
    return events;
}

}  // namespace CorvaneLimitRenewalLedger
}  // namespace corvane
