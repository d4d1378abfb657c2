#pragma once
// Running the event loop until something holds, for the tests. The thread
// sleeps in the event dispatcher while nothing is pending (a bare
// processEvents() loop returns at once and spins a core), and a short tick
// wakes it to look again at what other threads and processes change.
// Header only.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

#include "testing/time_scale.h"

namespace corvane::testing {

inline constexpr std::chrono::milliseconds kEventWaitTick{5};

// Until `done` holds or `limit` (in the plain build's time) passes; what
// `done` says at the end.
template <class Done>
bool runEventsUntil(Done&& done, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(scaled(limit));
    QTimer tick;
    tick.start(kEventWaitTick);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// Events for `span`, whatever comes (not stretched: nothing ends it early).
inline void runEventsFor(std::chrono::milliseconds span) {
    QDeadlineTimer deadline(span);
    QTimer tick;
    tick.start(kEventWaitTick);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace corvane::testing
