#pragma once
// The shell's notification centre: the desktop notification service, the
// wrapper with the central post, and the daily summary, built together by
// the composition root. Waking from sleep re-checks the summary's deadline.

#include "app/AppLifecycle.h"
#include "app/notifications/CorvaneNotifications.h"
#include "app/notifications/DailySummaryController.h"
#include "app/notifications/WindowResetReminderScheduler.h"
#include "app/services/ShellServices.h"
#include "platform/qt/notifications/desktop_notifications.h"

#include <QDBusConnection>

#include <filesystem>
#include <functional>
#include <memory>

namespace corvane {

class DesktopNotificationCentre final : public NotificationCentre {
public:
    using Respond = std::function<void(const NotificationResponse&)>;

    struct Options {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The storage context's standard suite.
        std::optional<platform::UserDefaults> defaults;
        platform::NotificationCenter* inProcess = nullptr;  // default: the process's centre
        std::function<MonthSpend()> monthSpend;
        // The shell's response handler; called on the main thread.
        Respond respond;
        bool underTestHost = false;
        std::function<Date()> now = dateNow;
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        // File of the notifications scheduled ahead; empty: no reminders.
        std::filesystem::path scheduledRequests;
        // File of the server's ids of shown notices, so answers reach a
        // restarted program; empty: only this instance's answers.
        std::filesystem::path shownNotifications;
        // File of notices no server has taken yet that nobody would post
        // again (the rules' decisions); empty: they wait only in memory.
        std::filesystem::path waitingNotifications;
    };

    explicit DesktopNotificationCentre(Options options);
    ~DesktopNotificationCentre() override;

    void installDelegate() override;
    void refreshAuthorizationStatus() override;
    void startDailySummary() override;
    void rescheduleResetReminderOnce(const std::map<std::string, std::string>& response) override;
    void snoozeCategory(const std::string& category, int hours) override;
    void prepareForQuit() override;

    CorvaneNotifications& notifications() { return *notifications_; }
    DailySummaryController& dailySummary() { return *dailySummary_; }
    platform::FreedesktopNotificationCenter& service() { return *service_; }
    // Null without a scheduled-requests file.
    WindowResetReminderScheduler* resetReminders() { return reminders_.get(); }
    platform::ScheduledNotifications* scheduled() { return scheduled_.get(); }

private:
    Respond respond_;
    std::unique_ptr<platform::FreedesktopNotificationCenter> service_;
    std::unique_ptr<platform::ScheduledNotifications> scheduled_;
    std::unique_ptr<WindowResetReminderScheduler> reminders_;
    // The central post's service: keeps snoozable notices (none without reminders).
    std::unique_ptr<platform::UserNotificationCenter> poster_;
    std::function<Date()> now_;
    std::unique_ptr<CorvaneNotifications> notifications_;
    std::unique_ptr<DailySummaryController> dailySummary_;
    QMetaObject::Connection resumed_;
};

}  // namespace corvane
