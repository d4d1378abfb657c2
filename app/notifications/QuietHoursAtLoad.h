#pragma once
// At a start, the alerts' quiet hours and the alert rules' are joined once:
// the rules' preferences are read off the GUI thread (another process may
// hold the app-group lock a while), and the one the person set last becomes
// both. The alerts take the rules' on the GUI thread; the rules' document
// takes the alerts' under the lock, looking again at what it then holds.

#include "app/notifications/CorvaneNotifications.h"
#include "shared/rules/NotificationsV2Store.h"

#include <functional>

namespace corvane {

// `done` (tests) runs on the GUI thread once nothing is left to do.
void reconcileQuietHoursAtLoad(CorvaneNotifications& notifications, NotificationsV2Store store,
                               std::function<void()> done = {});

}  // namespace corvane
