#pragma once
// Window-reset reminders on the notification scheduler: each reconciliation
// replaces this module's pending requests by the current plan; muted windows
// lose theirs; a delivered reminder can be snoozed once for 30 minutes.
// Everything runs on the GUI thread, one call after the other, and each call
// reads the pending list when it starts, so a reconciliation that switches
// reminders off is never undone by one started before it.
#include "platform/qt/notifications/scheduled_notifications.h"
#include "shared/notifications/WindowResetReminders.h"

#include <set>

namespace corvane {

class WindowResetReminderScheduler {
public:
    explicit WindowResetReminderScheduler(platform::ScheduledNotifications& queue) : queue_(queue) {}

    void reconcile(const std::vector<WindowResetReminders::Reminder>& reminders, bool enabled,
                   const std::optional<std::string>& soundName, Date now);
    void cancelMuted(const std::set<std::string>& disabledIDs);
    // The 30-minute snooze of a reminder this instance showed; false when
    // there is nothing to snooze (already snoozed, unknown request).
    bool rescheduleOnce(const std::string& requestIdentifier, Date now);

    // The request of one planned reminder.
    static platform::ScheduledNotificationRequest request(const WindowResetReminders::Scheduled& entry,
                                                          const std::optional<std::string>& soundName);

private:
    platform::ScheduledNotifications& queue_;
};

}  // namespace corvane
