#pragma once
// The process-wide mirror of the second-generation delivery switch: unset
// until a run or the settings read it, then what they last saw or set.

#include <optional>

namespace corvane {

std::optional<bool> cachedV2DeliveryEnabled();
void setCachedV2DeliveryEnabled(std::optional<bool> enabled);

}  // namespace corvane
