/*
 * Maps each provider's window names to stable ids and uses them to look up whether notices for a
 * window are switched on. A window without a stored switch counts as on.
 */
#include "shared/notifications/NotificationDispatcher.h"

#include "shared/naming/CanonicalWindowIdentity.h"

namespace corvane::NotificationDispatcher {

// The per-window switches of the rules preferences, by stable window id.

WindowIdentityMap windowIdentityMap(const std::vector<Provider>& providers) {
    WindowIdentityMap out;
    for (const auto& provider : providers) {
        std::map<std::string, std::string> inner;
        for (const auto& [window, usage] : provider.windowStates) {
            // An id already carried by the usage wins; one is derived only when it is absent.
            auto id = usage.usageTruthStableWindowID;
            if (!id)
                id = CanonicalWindowIdentity::stableWindowID(provider.slug, usage.windowKey, usage.limitWindowSeconds);
            // Windows without an id are left out, which sends isWindowNotificationEnabled to its
            // fallback.
            if (id) inner[window] = *id;
        }
        out[provider.slug] = std::move(inner);
    }
    return out;
}

bool isWindowNotificationEnabled(const State& state, const std::string& slug, const std::string& window) {
    const auto& overrides = state.v2Preferences.windowNotificationOverrides;
    if (const auto inner = state.windowIdentities.find(slug); inner != state.windowIdentities.end()) {
        if (const auto id = inner->second.find(window); id != inner->second.end()) {
            const auto value = overrides.find(id->second);
            return value == overrides.end() || value->second;
        }
    }
    const auto prefix = slug + ":";
    // With the id unknown, one switched-off window of the same provider is enough to silence this
    // one.
    for (const auto& [key, on] : overrides)
        if (!on && key.starts_with(prefix)) return false;
    return true;
}

}  // namespace corvane::NotificationDispatcher
