#pragma once
// A one-shot deadline on the wall clock, for moments that may lie days ahead
// (the daily summary, reminders). A plain interval timer measures elapsed
// time and drifts across suspend and clock changes; this one waits on a
// CLOCK_REALTIME timer that the kernel cancels when the clock is set, and
// re-checks the clock then and whenever recheck() is called (on resume).
//
// It fires at most once per arm(). Lives on the thread that created it.

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class QSocketNotifier;

namespace corvane::platform {

class WallClockDeadline : public QObject {
    Q_OBJECT
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;

    // `now` defaults to the system clock; tests pass their own.
    explicit WallClockDeadline(Clock now = {}, QObject* parent = nullptr);
    ~WallClockDeadline() override;

    // Replaces any pending deadline. A moment already passed fires on the
    // next turn of the event loop.
    void arm(TimePoint at);
    void cancel();
    bool isArmed() const { return deadline_.has_value(); }
    const std::optional<TimePoint>& deadline() const { return deadline_; }

    // Compares the deadline with the clock again: fires when it has passed,
    // otherwise waits anew for the time left. Call after a resume.
    void recheck();

signals:
    void fired();

private:
    void waitForRemaining();
    void onTimerReadable();

    Clock now_;
    std::optional<TimePoint> deadline_;
    int timerFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool recheckQueued_ = false;
};

}  // namespace corvane::platform
