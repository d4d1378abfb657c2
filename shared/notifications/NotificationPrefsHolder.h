#pragma once
// Who owns the live legacy preference record: the notification-centre
// wrapper. Settings models read and replace it through this interface.

#include "shared/notifications/NotificationPrefs.h"

namespace corvane {

// The defaults key of the stored record and the in-process notice posted
// (no payload) after every save.
inline constexpr const char* kNotificationPrefsDefaultsKey = "halvorin.notifications.prefs";
inline constexpr const char* kNotificationPrefsChangedNotification = "corvaneNotificationPrefsChanged";

class NotificationPrefsHolder {
public:
    virtual ~NotificationPrefsHolder() = default;
    virtual const NotificationPrefs& prefs() const = 0;
    // Replaces the record and saves it.
    virtual void setPrefs(NotificationPrefs prefs) = 0;
};

}  // namespace corvane
