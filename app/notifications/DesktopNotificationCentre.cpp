#include "app/notifications/DesktopNotificationCentre.h"

#include "platform/qt/system_sleep_monitor.h"
#include "shared/shell/AppLog.h"

namespace corvane {

DesktopNotificationCentre::DesktopNotificationCentre(Options options)
    : respond_(std::move(options.respond)),
      service_(std::make_unique<platform::FreedesktopNotificationCenter>(options.bus)),
      now_(options.now) {
    if (!options.scheduledRequests.empty()) {
        scheduled_ = std::make_unique<platform::ScheduledNotifications>(platform::ScheduledNotifications::Options{
            .file = options.scheduledRequests,
            .deliverer = service_.get(),
            .now = [now = options.now] {
                return std::chrono::system_clock::time_point(
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(now().time_since_epoch()));
            },
        });
        reminders_ = std::make_unique<WindowResetReminderScheduler>(*scheduled_);
    }
    auto* inProcess = options.inProcess ? options.inProcess : &platform::NotificationCenter::defaultCenter();
    CorvaneNotifications::Dependencies wrapper;
    wrapper.center = service_.get();
    wrapper.defaults = std::move(options.defaults);
    wrapper.inProcess = inProcess;
    wrapper.now = options.now;
    wrapper.timeZone = options.timeZone;
    wrapper.underTestHost = options.underTestHost;
    if (reminders_)
        wrapper.reconcileResetReminders = [this](const std::optional<std::string>& sound, Date now) {
            reminders_->reconcile({}, false, sound, now);
        };
    notifications_ = std::make_unique<CorvaneNotifications>(std::move(wrapper));

    DailySummaryController::Dependencies summary;
    summary.prefs = notifications_.get();
    summary.poster = notifications_.get();
    summary.inProcess = inProcess;
    summary.monthSpend = std::move(options.monthSpend);
    summary.now = options.now;
    summary.calendar.timeZone = options.timeZone;
    dailySummary_ = std::make_unique<DailySummaryController>(std::move(summary));
    if (QCoreApplication::instance()) {
        resumed_ = QObject::connect(&platform::SystemSleepMonitor::processMonitor(), &platform::SystemSleepMonitor::resumed,
                                    dailySummary_.get(), [this] {
                                        dailySummary_->systemResumed();
                                        if (scheduled_) scheduled_->recheck();
                                    });
    }
}

DesktopNotificationCentre::~DesktopNotificationCentre() { QObject::disconnect(resumed_); }

void DesktopNotificationCentre::installDelegate() {
    service_->setResponseHandler([this](const platform::NotificationResponse& r) {
        // The snooze needs the answered request itself, which only this
        // instance knows; the shell's handler then has nothing left to do.
        if (reminders_ && r.categoryIdentifier == WindowResetReminders::category &&
            r.actionIdentifier == WindowResetReminders::snoozeAction) {
            reminders_->rescheduleOnce(r.requestIdentifier, now_());
            return;
        }
        if (respond_) respond_({r.categoryIdentifier, r.actionIdentifier, r.userInfo});
    });
}

void DesktopNotificationCentre::refreshAuthorizationStatus() { notifications_->refreshAuthorizationStatus(); }

void DesktopNotificationCentre::startDailySummary() { dailySummary_->start(); }

void DesktopNotificationCentre::rescheduleResetReminderOnce(const std::map<std::string, std::string>&) {
    // The service's response handler snoozes reminders (it has the request).
    AppLog::debug("reset reminder snooze handled with the answered request", "notifications");
}

void DesktopNotificationCentre::snoozeCategory(const std::string& category, int hours) {
    if (auto known = NotificationCategories::fromRawValue(category)) notifications_->snooze(*known, hours);
}

void DesktopNotificationCentre::prepareForQuit() { notifications_->prepareForQuit(); }

}  // namespace corvane
