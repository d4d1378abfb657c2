/*
 * Builds the notification objects in dependency order and routes posts and answers between them.
 * Posts from the wrapper pass through a keeper that records reset notices in the scheduled queue,
 * then reach the desktop service; without a scheduled-requests file they go to the service
 * directly. Answers come back through the service's response handler, which handles reminder
 * snoozes here and passes the rest to the shell. The wrapper and the daily summary share one
 * in-process centre, clock and time zone.
 */
#include "app/notifications/DesktopNotificationCentre.h"

#include "platform/qt/system_sleep_monitor.h"
#include "shared/shell/AppLog.h"

namespace corvane {

namespace {

std::chrono::system_clock::time_point wallClock(Date date) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(date.time_since_epoch()));
}

// The central post's way to the desktop. A notice that offers "Snooze 30 min"
// is kept with the scheduled requests as it goes, so the snooze finds it like
// a reminder the queue delivered, also after a restart.
class SnoozableNoticeKeeper final : public platform::UserNotificationCenter {
public:
    SnoozableNoticeKeeper(platform::UserNotificationCenter& service, platform::ScheduledNotifications& queue,
                          std::function<Date()> now)
        : service_(service), queue_(queue), now_(std::move(now)) {}

    using UserNotificationCenter::add;
    void add(const platform::NotificationRequest& request, DeliveryHandler done) override {
        // Only the reset category is recorded, before the service gets the request. A failed
        // record is logged and the notice still goes out; it just can't be counted on for a later
        // snooze.
        if (request.content.categoryIdentifier == WindowResetReminders::category &&
            !queue_.recordShown({request.identifier, request.content, wallClock(now_()), std::nullopt}))
            AppLog::error("reset-soon notice not kept for its snooze", "reset-reminders");
        service_.add(request, std::move(done));
    }
    std::size_t waitingRequests() const override { return service_.waitingRequests(); }
    void setDeliveryStateHandler(std::function<void()> handler) override {
        service_.setDeliveryStateHandler(std::move(handler));
    }
    void setNotificationCategories(std::vector<platform::NotificationCategorySpec> categories) override {
        service_.setNotificationCategories(std::move(categories));
    }
    void getAuthorizationStatus(StatusCallback done) override { service_.getAuthorizationStatus(std::move(done)); }
    void requestAuthorization(AuthorizationCallback done) override { service_.requestAuthorization(std::move(done)); }
    void setResponseHandler(ResponseHandler handler) override { service_.setResponseHandler(std::move(handler)); }
    void finishDeliveries(std::chrono::milliseconds limit) override { service_.finishDeliveries(limit); }

private:
    // Borrowed, not owned: the owner declares the service and the queue before the keeper, so they
    // are destroyed after it.
    platform::UserNotificationCenter& service_;
    platform::ScheduledNotifications& queue_;
    std::function<Date()> now_;
};

}  // namespace

DesktopNotificationCentre::DesktopNotificationCentre(Options options)
    : respond_(std::move(options.respond)),
      service_(std::make_unique<platform::FreedesktopNotificationCenter>(
          options.bus, platform::FreedesktopNotificationCenter::Options{.rememberedFile = options.shownNotifications,
                                                                        .waitingFile = options.waitingNotifications})),
      now_(options.now) {
    // Without a file the queue, the reminders and the keeper all stay null, and later code tests
    // those pointers rather than the path.
    if (!options.scheduledRequests.empty()) {
        // The queue delivers to the service itself, not through the keeper, so its own deliveries
        // aren't recorded a second time by add().
        scheduled_ = std::make_unique<platform::ScheduledNotifications>(platform::ScheduledNotifications::Options{
            .file = options.scheduledRequests,
            .deliverer = service_.get(),
            .now = [now = options.now] { return wallClock(now()); },
        });
        reminders_ = std::make_unique<WindowResetReminderScheduler>(*scheduled_);
        poster_ = std::make_unique<SnoozableNoticeKeeper>(*service_, *scheduled_, options.now);
    }
    // One centre for both objects: the wrapper announces saved preferences on it and the daily
    // summary listens there to plan again.
    auto* inProcess = options.inProcess ? options.inProcess : &platform::NotificationCenter::defaultCenter();
    CorvaneNotifications::Dependencies wrapper;
    wrapper.center = poster_ ? poster_.get() : static_cast<platform::UserNotificationCenter*>(service_.get());
    wrapper.defaults = std::move(options.defaults);
    wrapper.inProcess = inProcess;
    wrapper.now = options.now;
    wrapper.timeZone = options.timeZone;
    wrapper.underTestHost = options.underTestHost;
    // Set only when there is a scheduler to call. The empty list and false ask it to keep no
    // reminders, which withdraws the pending ones.
    if (reminders_)
        wrapper.reconcileResetReminders = [this](const std::optional<std::string>& sound, Date now) {
            reminders_->reconcile({}, false, sound, now);
        };
    notifications_ = std::make_unique<CorvaneNotifications>(std::move(wrapper));

    DailySummaryController::Dependencies summary;
    // The wrapper is both the preferences holder and the poster, so the summary plans from the
    // same record that gates its post. It must outlive the summary, which the member order
    // ensures.
    summary.prefs = notifications_.get();
    summary.poster = notifications_.get();
    summary.inProcess = inProcess;
    summary.monthSpend = std::move(options.monthSpend);
    summary.now = options.now;
    // Only the zone is replaced; the rest of the calendar keeps its defaults. The summary hour and
    // quiet hours are thus read in the same zone.
    summary.calendar.timeZone = options.timeZone;
    dailySummary_ = std::make_unique<DailySummaryController>(std::move(summary));
    // Without an application object the sleep monitor is left alone and resumed_ stays empty.
    if (QCoreApplication::instance()) {
        resumed_ = QObject::connect(&platform::SystemSleepMonitor::processMonitor(), &platform::SystemSleepMonitor::resumed,
                                    dailySummary_.get(), [this] {
                                        dailySummary_->systemResumed();
                                        if (scheduled_) scheduled_->recheck();
                                    });
    }
}

// Cut before the members go, because the handler uses this object's summary and queue.
// Disconnecting an empty connection does nothing.
DesktopNotificationCentre::~DesktopNotificationCentre() { QObject::disconnect(resumed_); }

void DesktopNotificationCentre::installDelegate() {
    // Set on the service rather than the keeper, so it is the same whether or not reminders exist.
    service_->setResponseHandler([this](const platform::NotificationResponse& r) {
        // The snooze needs the answered request itself, which only this
        // instance knows; the shell's handler then has nothing left to do.
        if (reminders_ && r.categoryIdentifier == WindowResetReminders::category &&
            r.actionIdentifier == WindowResetReminders::snoozeAction) {
            reminders_->rescheduleOnce(r.requestIdentifier, now_());
            return;
        }
        // The shell's handler gets category, action and user info but not the request identifier,
        // which is why the snooze can't be left to it.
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
    // A category name that fromRawValue doesn't recognise is ignored without a log entry.
    if (auto known = NotificationCategories::fromRawValue(category)) notifications_->snooze(*known, hours);
}

// Gives no limit, so the wrapper's default of three seconds bounds the wait.
void DesktopNotificationCentre::prepareForQuit() { notifications_->prepareForQuit(); }

}  // namespace corvane
