#pragma once
// Held notices come the moment what holds them ends, not at the next
// refresh: quiet hours at their end, or at once when they are switched off
// or moved away from now; the alert rules' daily cap when the next day
// begins. A wall-clock deadline waits for that moment (a suspend or a clock
// change does not push it back); then the alerts' checks run once over the
// figures of that moment, which brings what they held or withdraws what no
// longer holds, and the alert rules, when they send alerts and held some,
// run once over the committed state.
//
// GUI thread only.

#include "app/notifications/CorvaneNotifications.h"
#include "platform/qt/notifications/wall_clock_deadline.h"
#include "shared/rules/NotificationEngineV2.h"

#include <QObject>

#include <functional>
#include <optional>

namespace corvane {

class HeldNoticeRelease : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        CorvaneNotifications* notifications = nullptr;
        // The alerts' checks over the current figures, ending with the offer
        // of what they hold.
        std::function<void()> checkAlerts;
        // A run of the alert rules over the committed state.
        std::function<void()> runRules;
        // The deadline's clock; empty: the notifications' own.
        platform::WallClockDeadline::Clock clock;
    };

    explicit HeldNoticeRelease(Dependencies dependencies, QObject* parent = nullptr);

    // After each run of the alert rules: what it held while it sends alerts.
    void rulesRan(const std::optional<NotificationEngineV2::Outcome>& outcome);
    // Call when the system wakes: a moment slept through comes now.
    void systemResumed() { deadline_.recheck(); }

    // The moment the next release is planned for, if any.
    std::optional<Date> pendingRelease() const;

private:
    void plan();
    void release();

    Dependencies deps_;
    platform::WallClockDeadline deadline_;
    bool rulesHeldForQuietHours_ = false;
    std::optional<Date> rulesCapEnds_;  // the day the rules' cap held something ends
    std::optional<Date> lastRelease_;
    // Quiet hours were in force at the last plan: only their end (or their
    // switching off) while the program runs brings what they held. Notices
    // whose hold ended before it ran are left to the launch refresh,
    // seconds away, which reads what holds now.
    bool wasQuiet_ = false;
};

}  // namespace corvane
