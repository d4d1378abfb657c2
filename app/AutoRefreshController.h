#pragma once
// Keeps provider data fresh: the main refresh timer, the menu-bar cycling
// timer and the refresh on activation when data is stale or a window reset.
// One per process, built by the composition root.

#include "app/services/ShellServices.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <vector>

namespace corvane {

class AutoRefreshController : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::system_clock;
    static constexpr const char* intervalKey = "halvorin.refresh.intervalMin";
    static constexpr double defaultIntervalMin = 5;
    static constexpr std::chrono::seconds foregroundContentStaleAfter{300};

    // max(interval × 60, 60) seconds, clamped to what a timer can hold, in
    // milliseconds; NaN, negative and missing values give one minute.
    static int mainTimerIntervalMs(std::optional<double> intervalMin);
    // Limited to 5…60 s, in milliseconds.
    static int cyclingTimerIntervalMs(double intervalSec);
    // Whether activation at `now` should refresh.
    static bool shouldRefreshOnActivation(Clock::time_point now, std::optional<Clock::time_point> newestReading,
                                          const std::vector<Clock::time_point>& resetTimes);

    AutoRefreshController(StandardRefresh& refresh, RefreshReadings& readings, LabelCycling& cycling,
                          QObject* parent = nullptr);

    // Set by whoever starts the timers first, so they start once.
    bool hasStarted = false;

    void start();
    // The end of the process: no refresh starts from now on, and the one in
    // flight is cut short (its provider requests end at once).
    void stop();
    void restartMainTimer();
    void restartCyclingTimer();
    // Answers whether a refresh was started.
    bool refreshIfStaleOnActivation(Clock::time_point now = Clock::now());

    // The stored interval, read afresh.
    std::optional<double> intervalMin() const;
    const QTimer* mainTimer() const { return timer_; }
    const QTimer* cyclingTimer() const { return cyclingTimer_; }

private:
    StandardRefresh& refresh_;
    RefreshReadings& readings_;
    LabelCycling& cycling_;
    QTimer* timer_ = nullptr;
    QTimer* cyclingTimer_ = nullptr;
    bool observingActivation_ = false;
};

}  // namespace corvane
