#include "app/sync/SyncShellServices.h"

#include "shared/shell/DeviceIdentity.h"

namespace corvane::sync {

void SystemHostNameCache::fill() { hostNameOffMain().get(); }

}  // namespace corvane::sync
