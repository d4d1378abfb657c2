#include "app/notifications/DesktopNotificationCentre.h"

#include "platform/qt/system_sleep_monitor.h"
#include "shared/shell/AppLog.h"

namespace corvane {

DesktopNotificationCentre::DesktopNotificationCentre(Options options)
    : respond_(std::move(options.respond)),
      service_(std::make_unique<platform::FreedesktopNotificationCenter>(options.bus)) {
    auto* inProcess = options.inProcess ? options.inProcess : &platform::NotificationCenter::defaultCenter();
    CorvaneNotifications::Dependencies wrapper;
    wrapper.center = service_.get();
    wrapper.defaults = std::move(options.defaults);
    wrapper.inProcess = inProcess;
    wrapper.now = options.now;
    wrapper.timeZone = options.timeZone;
    wrapper.underTestHost = options.underTestHost;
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
                                    dailySummary_.get(), [this] { dailySummary_->systemResumed(); });
    }
}

DesktopNotificationCentre::~DesktopNotificationCentre() { QObject::disconnect(resumed_); }

void DesktopNotificationCentre::installDelegate() {
    service_->setResponseHandler([this](const platform::NotificationResponse& r) {
        if (respond_) respond_({r.categoryIdentifier, r.actionIdentifier, r.userInfo});
    });
}

void DesktopNotificationCentre::refreshAuthorizationStatus() { notifications_->refreshAuthorizationStatus(); }

void DesktopNotificationCentre::startDailySummary() { dailySummary_->start(); }

void DesktopNotificationCentre::rescheduleResetReminderOnce(const std::map<std::string, std::string>&) {
    // Reset reminders and their snooze come with the reminder scheduler.
    AppLog::debug("reset reminder snooze: no reminder scheduler yet", "notifications");
}

void DesktopNotificationCentre::snoozeCategory(const std::string& category, int hours) {
    if (auto known = NotificationCategories::fromRawValue(category)) notifications_->snooze(*known, hours);
}

void DesktopNotificationCentre::prepareForQuit() { notifications_->prepareForQuit(); }

}  // namespace corvane
