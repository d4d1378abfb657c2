#include "platform/qt/notifications/wall_clock_deadline.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace corvane::platform {

namespace {

timespec toTimespec(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    const auto since = at.time_since_epoch();
    auto secs = duration_cast<seconds>(since);
    auto nanos = duration_cast<nanoseconds>(since - secs);
    if (nanos.count() < 0) {
        secs -= seconds(1);
        nanos += seconds(1);
    }
    timespec ts{};
    ts.tv_sec = secs.count() < 0 ? 0 : static_cast<time_t>(secs.count());
    ts.tv_nsec = static_cast<long>(nanos.count());
    return ts;
}

}  // namespace

WallClockDeadline::WallClockDeadline(Clock now, QObject* parent)
    : QObject(parent), now_(now ? std::move(now) : Clock([] { return std::chrono::system_clock::now(); })) {
    timerFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ >= 0) {
        notifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { onTimerReadable(); });
    }
}

WallClockDeadline::~WallClockDeadline() {
    delete notifier_;
    if (timerFd_ >= 0) ::close(timerFd_);
}

void WallClockDeadline::arm(TimePoint at) {
    deadline_ = at;
    waitForRemaining();
}

void WallClockDeadline::cancel() {
    deadline_.reset();
    if (timerFd_ >= 0) {
        itimerspec off{};
        ::timerfd_settime(timerFd_, 0, &off, nullptr);
    }
}

void WallClockDeadline::recheck() {
    if (!deadline_) return;
    if (now_() >= *deadline_) {
        cancel();
        emit fired();
        return;
    }
    waitForRemaining();
}

void WallClockDeadline::waitForRemaining() {
    if (!deadline_) return;
    const auto now = now_();
    if (now >= *deadline_ || timerFd_ < 0) {
        // Passed already (or no kernel timer): decide on the next turn so a
        // caller arming from inside fired() does not recurse.
        if (!recheckQueued_ && now >= *deadline_) {
            recheckQueued_ = true;
            QMetaObject::invokeMethod(this, [this] {
                recheckQueued_ = false;
                recheck();
            }, Qt::QueuedConnection);
        }
        return;
    }
    // The time left by our clock, as an absolute moment of the system's
    // realtime clock; setting the clock cancels the wait (ECANCELED).
    const auto realDeadline = std::chrono::system_clock::now() + (*deadline_ - now);
    itimerspec spec{};
    spec.it_value = toTimespec(realDeadline);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
    ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

void WallClockDeadline::onTimerReadable() {
    std::uint64_t expirations = 0;
    const auto n = ::read(timerFd_, &expirations, sizeof expirations);
    // Either the moment came or the clock was set (ECANCELED); both mean:
    // look at the clock again. EAGAIN is a spurious wake-up.
    if (n < 0 && errno == EAGAIN) return;
    recheck();
}

}  // namespace corvane::platform

#include "moc_wall_clock_deadline.cpp"
