/*
 * Runs a refresh at a stored interval, advances the label on a second timer, and refreshes at once
 * when the application becomes active with old data. start() builds the timers and, in a GUI
 * application, listens for activation. Each restart method discards its timer and builds a new one
 * from the current settings, so a changed setting takes effect only through a restart. The static
 * functions hold the arithmetic and the staleness rule and touch no members. The main timer and
 * the activation check both end in refresh_.run().
 */
#include "app/AutoRefreshController.h"

#include "shared/storage/CorvaneStorageContext.h"

#include <QGuiApplication>

#include <algorithm>
#include <climits>
#include <cmath>

namespace corvane {

AutoRefreshController::AutoRefreshController(StandardRefresh& refresh, RefreshReadings& readings, LabelCycling& cycling,
                                             QObject* parent)
    : QObject(parent), refresh_(refresh), readings_(readings), cycling_(cycling) {}

int AutoRefreshController::mainTimerIntervalMs(std::optional<double> intervalMin) {
    // A missing value counts as 5 minutes, which gives 300000 ms.
    const double minutes = intervalMin.value_or(defaultIntervalMin);
    double seconds = minutes * 60.0;
    // Clamp in seconds, before the conversion, so a huge value cannot
    // overflow the timer's millisecond integer.
    constexpr double maxSeconds = static_cast<double>(INT_MAX / 1000);
    // NaN fails every comparison, so it needs its own test. An interval of 0.5 minutes gives 30 s
    // and is raised to 60 s, or 60000 ms.
    if (std::isnan(seconds) || seconds < 60.0) seconds = 60.0;
    if (seconds > maxSeconds) seconds = maxSeconds;
    return static_cast<int>(std::llround(seconds * 1000.0));
}

int AutoRefreshController::cyclingTimerIntervalMs(double intervalSec) {
    // std::clamp would hand NaN back unchanged, so it is caught first. 2.5 gives 5000 ms and 90
    // gives 60000 ms.
    double seconds = std::isnan(intervalSec) ? 5.0 : std::clamp(intervalSec, 5.0, 60.0);
    return static_cast<int>(std::llround(seconds * 1000.0));
}

bool AutoRefreshController::shouldRefreshOnActivation(Clock::time_point now,
                                                      std::optional<Clock::time_point> newestReading,
                                                      const std::vector<Clock::time_point>& resetTimes) {
    for (const auto& reset : resetTimes) {
        if (reset <= now) return true;
    }
    // With no reading and no reset passed, the answer is false. The comparison is strict: a
    // reading exactly 300 s old still counts as fresh.
    return newestReading && (now - *newestReading) > foregroundContentStaleAfter;
}

std::optional<double> AutoRefreshController::intervalMin() const {
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.sync();
    if (!defaults.contains(QString::fromLatin1(intervalKey))) return defaultIntervalMin;
    // A value of another type is unusable: it falls back to one minute.
    return defaults.doubleValue(QString::fromLatin1(intervalKey)).value_or(std::nan(""));
}

void AutoRefreshController::restartMainTimer() {
    if (timer_) {
        timer_->stop();
        // deleteLater() keeps the old timer valid until control is back in the event loop, in case
        // the restart was reached from its own timeout.
        timer_->deleteLater();
        timer_ = nullptr;
    }
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::VeryCoarseTimer);
    timer_->setInterval(mainTimerIntervalMs(intervalMin()));
    connect(timer_, &QTimer::timeout, this, [this] { refresh_.run(); });
    timer_->start();
}

void AutoRefreshController::restartCyclingTimer() {
    if (cyclingTimer_) {
        cyclingTimer_->stop();
        cyclingTimer_->deleteLater();
        cyclingTimer_ = nullptr;
    }
    // With fewer than two items there is nothing to rotate; cyclingTimer_ then stays null, so
    // users of cyclingTimer() must allow for that.
    if (!cycling_.enabled() || cycling_.itemCount() < 2) return;
    cyclingTimer_ = new QTimer(this);
    // The label's rhythm is what the user chose: a precise timer keeps it.
    cyclingTimer_->setTimerType(Qt::PreciseTimer);
    cyclingTimer_->setInterval(cyclingTimerIntervalMs(cycling_.intervalSec()));
    connect(cyclingTimer_, &QTimer::timeout, this, [this] { cycling_.advance(); });
    cyclingTimer_->start();
}

void AutoRefreshController::start() {
    restartMainTimer();
    restartCyclingTimer();
    // The flag keeps a second start() from connecting again, which would run the check twice per
    // activation.
    if (!observingActivation_ && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        observingActivation_ = true;
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) refreshIfStaleOnActivation();
        });
    }
}

void AutoRefreshController::stop() {
    if (timer_) timer_->stop();
    if (cyclingTimer_) cyclingTimer_->stop();
    refresh_.stop();
}

bool AutoRefreshController::refreshIfStaleOnActivation(Clock::time_point now) {
    if (!shouldRefreshOnActivation(now, readings_.latestContentReadAt(), readings_.windowResetTimes())) return false;
    refresh_.run();
    return true;
}

}  // namespace corvane

#include "moc_AutoRefreshController.cpp"
