#pragma once
// Notifications handed over in advance with an absolute wall-clock moment.
// The requests live in one private file (0600, replaced atomically), so they
// survive a quit and pass between the program's window and background
// instances; only the instance that holds the delivery lock shows them, the
// other takes over when it goes. The moment is a wall-clock deadline, checked
// again on resume and after the clock is set. A request found more than a
// short grace past its moment (the machine slept, the program was not
// running) or past its expiry is dropped, not shown late.
#include "platform/qt/notifications/user_notification_center.h"
#include "platform/qt/notifications/wall_clock_deadline.h"

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

struct ScheduledNotificationRequest {
    std::string identifier;
    NotificationContent content;
    std::chrono::system_clock::time_point deliverAt;
    // The moment after which the notice says something false ("resets in
    // 5 min" after the reset); none: only the late-delivery grace applies.
    std::optional<std::chrono::system_clock::time_point> expiresAt;
    bool operator==(const ScheduledNotificationRequest&) const = default;
};

class ScheduledNotifications : public QObject {
public:
    // How late a request may still be shown: a wake or a restart soon after
    // the moment still delivers it.
    static constexpr std::chrono::seconds lateDeliveryGrace{120};

    struct Options {
        std::filesystem::path file;
        UserNotificationCenter* deliverer = nullptr;
        WallClockDeadline::Clock now;  // default: the system clock
    };
    explicit ScheduledNotifications(Options options, QObject* parent = nullptr);
    ~ScheduledNotifications() override;

    // Read from the file at each call: what any instance scheduled.
    std::vector<ScheduledNotificationRequest> pending() const;
    void remove(const std::vector<std::string>& identifiers);
    // Replaces a request with the same identifier. False (nothing changed)
    // when the file cannot be written; `error` says why.
    bool add(const ScheduledNotificationRequest& request, std::string* error = nullptr);
    // Delivers what is due and waits for the next moment; call after resume.
    void recheck();
    bool isDelivering() const { return lockDescriptor_ >= 0; }
    // A notice shown lately (the newest 64, by any instance, kept in the file
    // across restarts), for answers to it: what this queue delivered and what
    // was recorded with recordShown.
    std::optional<ScheduledNotificationRequest> delivered(const std::string& identifier) const;
    // Keeps a notice shown at once by someone else (the central post), so an
    // answer to it finds it like a delivered one. False when the file cannot be written.
    bool recordShown(const ScheduledNotificationRequest& request);
    // The moment waited for next; for tests.
    std::optional<std::chrono::system_clock::time_point> nextDeadline() const { return deadline_->deadline(); }

private:
    bool takeDeliveryLock();
    void deliverDueAndRearm();
    std::chrono::system_clock::time_point now() const;

    Options options_;
    WallClockDeadline* deadline_ = nullptr;
    int lockDescriptor_ = -1;
};

}  // namespace corvane::platform
