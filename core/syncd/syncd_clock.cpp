#include "core/syncd/syncd_clock.h"

#include <condition_variable>
#include <mutex>

namespace corvane_syncd {

std::chrono::system_clock::time_point SystemClock::now() const {
    return std::chrono::system_clock::now();
}

bool SystemClock::sleep_for(std::chrono::seconds duration, std::stop_token stop) const {
    if (duration.count() <= 0) return !stop.stop_requested();
    // A plain condition variable woken by a stop callback of our own, not
    // condition_variable_any's stop-token wait: there, the stopping thread's
    // notify could still touch the waiter's variable as the waiter returned
    // and destroyed it (seen by the thread sanitizer at a quit).
    std::mutex m;
    std::condition_variable cv;
    bool stopped = false;
    std::stop_callback wake(stop, [&] {
        std::lock_guard guard(m);
        stopped = true;
        cv.notify_all();
    });
    {
        std::unique_lock lock(m);
        // Steady time, so a clock set back during the wait does not stretch it.
        const auto deadline = std::chrono::steady_clock::now() + duration;
        cv.wait_until(lock, deadline, [&] { return stopped; });
    }
    // `wake` ends first: its destructor waits for a callback still running.
    return !stop.stop_requested();
}

std::shared_ptr<const SyncdClock> system_clock() {
    static const std::shared_ptr<const SyncdClock> clock = std::make_shared<SystemClock>();
    return clock;
}

std::optional<std::uint64_t> unix_ts(const SyncdClock& clock) {
    const auto since = clock.now().time_since_epoch();
    if (since < std::chrono::system_clock::duration::zero()) return std::nullopt;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

std::optional<std::uint64_t> unix_ts() { return unix_ts(*system_clock()); }

std::uint64_t unix_ts_or_zero(const SyncdClock& clock) { return unix_ts(clock).value_or(0); }

}  // namespace corvane_syncd
