#pragma once
// The process-wide mirror of the second-generation delivery switch: unset
// until a run or the settings read it, then what they last saw or set.

#include <functional>
#include <optional>

#include "shared/rules/NotificationsV2Preferences.h"

namespace corvane {

std::optional<bool> cachedV2DeliveryEnabled();
void setCachedV2DeliveryEnabled(std::optional<bool> enabled);

using V2PreferencesLoader = std::function<std::optional<NotificationsV2Preferences>()>;
// The switch, read from the rules preferences on first use (off when no file
// holds them); a load that gives nothing (the lock was another process's)
// answers off without setting the switch. `load` empty: the store's default
// location.
bool isV2DeliveryEnabled(const V2PreferencesLoader& load = {});

}  // namespace corvane
