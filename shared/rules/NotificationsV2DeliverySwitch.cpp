#include "shared/rules/NotificationsV2DeliverySwitch.h"

#include <atomic>

#include "shared/rules/NotificationsV2Store.h"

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

bool isV2DeliveryEnabled(const V2PreferencesLoader& load) {
    if (auto known = cachedV2DeliveryEnabled()) return *known;
    const auto preferences =
        load ? load()
             : NotificationsV2Store(NotificationsV2Store::defaultLedgerURL(), NotificationsV2Store::defaultPreferencesURL())
                   .loadPreferences();
    // A read that lost the lock to another process says nothing: this call
    // answers off, and the next one reads again.
    if (!preferences) return cachedV2DeliveryEnabled().value_or(false);
    // A run or the settings may have set it meanwhile; theirs is newer.
    int unset = -1;
    gDelivery.compare_exchange_strong(unset, preferences->deliveryEnabled ? 1 : 0);
    return *cachedV2DeliveryEnabled();
}

}  // namespace corvane
