#pragma once
// Once a day, on working days at the preferences' hour, one quiet post with
// the month's spend rate and forecast; the same moment delivers the daily
// digest. The wait is a wall-clock deadline: it survives suspend and clock
// changes, and systemResumed() re-checks it so a moment slept through is
// posted once on waking.
//
// Re-planned after every save of the preferences and after every firing.
// GUI thread only.

#include "platform/base/notification_center.h"
#include "platform/qt/notifications/wall_clock_deadline.h"
#include "shared/notifications/DailySummary.h"
#include "shared/notifications/LegacyNotificationPoster.h"
#include "shared/notifications/NotificationPrefsHolder.h"

#include <QObject>

#include <functional>
#include <optional>

namespace corvane {

class DailySummaryController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        const NotificationPrefsHolder* prefs = nullptr;
        LegacyNotificationPoster* poster = nullptr;
        platform::NotificationCenter* inProcess = nullptr;  // carries the prefs-changed notice
        std::function<MonthSpend()> monthSpend;
        std::function<Date()> now = dateNow;
        SummaryCalendar calendar = SummaryCalendar::current();
    };

    explicit DailySummaryController(Dependencies dependencies, QObject* parent = nullptr);

    // Observes preference saves (once) and plans the next summary.
    void start();
    // Drops the pending moment and plans the next from the preferences.
    void reschedule();
    // The daily digest when grouped daily, then the summary when it is on.
    void postDailySummary();
    // Call when the system wakes: a moment passed meanwhile fires now.
    void systemResumed();

    std::optional<Date> pendingFireDate() const;

private:
    void fire();

    Dependencies deps_;
    platform::WallClockDeadline deadline_;
    platform::ObserverToken prefsObserver_;
};

}  // namespace corvane
