#pragma once
// Shared by the notification tests: a notification service that records what
// it is handed, a clock the test sets, and storage for the preferences.

#include "app/notifications/CorvaneNotifications.h"
#include "app/notifications/DesktopNotificationCentre.h"
#include "platform/qt/notifications/tests/fake_notification_server.h"
#include "testing/test_root.h"

#include <QApplication>
#include <QDateTime>

#include <memory>

namespace corvane::testing {

// The GUI application the shell's handler needs, made once.
inline void ensureGuiApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "notifications-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

class RecordingNotificationCenter : public platform::UserNotificationCenter {
public:
    using UserNotificationCenter::add;
    // Every request is shown at once.
    void add(const platform::NotificationRequest& request, DeliveryHandler done) override {
        added.push_back(request);
        if (done) done({true, {}});
    }
    void setNotificationCategories(std::vector<platform::NotificationCategorySpec> list) override {
        categories = std::move(list);
        ++categoryRegistrations;
    }
    std::size_t waitingRequests() const override { return waiting; }
    void setDeliveryStateHandler(std::function<void()> handler) override { deliveryStateChanged = std::move(handler); }
    void getAuthorizationStatus(StatusCallback done) override { done(status); }
    void requestAuthorization(AuthorizationCallback done) override { done(true, requestError); }
    void setResponseHandler(ResponseHandler h) override { handler = std::move(h); }

    std::vector<platform::NotificationRequest> added;
    std::size_t waiting = 0;
    std::function<void()> deliveryStateChanged;
    std::vector<platform::NotificationCategorySpec> categories;
    int categoryRegistrations = 0;
    platform::NotificationAuthorizationStatus status = platform::NotificationAuthorizationStatus::authorized;
    std::optional<std::string> requestError;
    ResponseHandler handler;
};

// Local time in Warsaw, the zone every notification test runs in.
inline QTimeZone testZone() { return QTimeZone("Europe/Warsaw"); }
inline Date localDate(int y, int m, int d, int h, int min = 0) {
    return Date(std::chrono::milliseconds(QDateTime(QDate(y, m, d), QTime(h, min), testZone()).toMSecsSinceEpoch()));
}

class NotificationsFixture : public IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        ensureGuiApplication();
    }

    platform::UserDefaults defaults() {
        return *platform::UserDefaults::open("standard", QString::fromStdString(testDirectory().string()));
    }

    CorvaneNotifications::Dependencies dependencies(platform::UserNotificationCenter& service) {
        CorvaneNotifications::Dependencies d;
        d.center = &service;
        d.defaults = defaults();
        d.inProcess = &inProcess;
        d.now = [this] { return now; };
        d.timeZone = testZone();
        d.underTestHost = underTestHost;
        d.reconcileResetReminders = [this](const std::optional<std::string>&, Date) { ++reminderTidyUps; };
        return d;
    }

    std::unique_ptr<CorvaneNotifications> make(platform::UserNotificationCenter& service) {
        return std::make_unique<CorvaneNotifications>(dependencies(service));
    }

    // The shell's notification centre on the fixture's storage, clock and
    // zone, answering responses with nothing; tests change what they need.
    DesktopNotificationCentre::Options centreOptions() {
        return {
            .defaults = defaults(),
            .inProcess = &inProcess,
            .monthSpend = [] { return MonthSpend{}; },
            .respond = [](const NotificationResponse&) {},
            .underTestHost = true,
            .now = [this] { return now; },
            .timeZone = testZone(),
        };
    }

    platform::NotificationCenter inProcess;
    Date now = localDate(2026, 1, 9, 12);  // a Friday noon
    bool underTestHost = true;
    int reminderTidyUps = 0;
};

}  // namespace corvane::testing
