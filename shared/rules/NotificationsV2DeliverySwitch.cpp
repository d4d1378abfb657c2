#include "shared/rules/NotificationsV2DeliverySwitch.h"

#include <atomic>

namespace corvane {
namespace {
// -1 unset, 0 off, 1 on.
std::atomic<int> gDelivery{-1};
}  // namespace

std::optional<bool> cachedV2DeliveryEnabled() {
    const int v = gDelivery.load();
    if (v < 0) return std::nullopt;
    return v == 1;
}

void setCachedV2DeliveryEnabled(std::optional<bool> enabled) { gDelivery.store(enabled ? (*enabled ? 1 : 0) : -1); }

}  // namespace corvane
