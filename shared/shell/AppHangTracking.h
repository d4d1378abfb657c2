#pragma once
// Keeps false app-hang reports out: a gate that pauses hang tracking while
// the system sleeps, and a policy that drops hang events of an idle main loop.
#include "shared/shell/CrashEvent.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace corvane {

struct AppHangTrackingGate {
    enum class Reason { appNotActive, deviceLocked, systemSleep, displaySleep, sessionInactive };
    std::set<Reason> activeReasons;

    // True when the set was empty before.
    bool suspend(Reason reason);
    // True when the reason was active and the set is now empty.
    bool resume(Reason reason);
};

namespace AppHangEventPolicy {
struct StackFrame {
    std::optional<std::string> image;
    std::optional<std::string> function;
    bool operator==(const StackFrame&) const = default;
};

inline constexpr const char* mechanismType = "AppHang";
inline constexpr double dropDurationSeconds = 60;

bool shouldDrop(const CrashEvent& event);
// Frames outermost first, innermost last. Idle: from the innermost call, the
// C library's poll or ppoll, then either the GLib main loop's wait (two or
// more GLib frames from g_poll, g_main_context_poll or g_main_context_iterate
// out)
// under a Qt Core frame, or Qt's own qt_safe_poll under
// QEventDispatcherUNIX::processEvents.
bool isIdleMainRunLoop(const std::vector<StackFrame>& frames);
std::string imageName(const std::optional<std::string>& image);
}  // namespace AppHangEventPolicy

// Notices a main thread that stops answering. The main thread calls beat()
// (a repeating timer); the watchdog thread reports a hang once the beat is
// older than `threshold`, with its duration bounds, when the beat returns.
class AppHangWatchdog {
public:
    using Clock = std::chrono::steady_clock;
    // (secondsLow, secondsHigh): the hang lasted between these.
    using Reporter = std::function<void(double, double)>;

    AppHangWatchdog(std::chrono::milliseconds threshold, std::chrono::milliseconds pollInterval, Reporter reporter);
    ~AppHangWatchdog();
    AppHangWatchdog(const AppHangWatchdog&) = delete;
    AppHangWatchdog& operator=(const AppHangWatchdog&) = delete;

    void beat();
    void pause();
    void resume();
    bool paused() const { return paused_.load(); }
    // True from the moment a stall is noticed until it is reported.
    bool hangInProgress() const { return hanging_.load(); }

    // "App hanging between 2.0 and 3.0 seconds."
    static CrashEvent makeHangEvent(double low, double high);

private:
    void run();
    std::chrono::milliseconds threshold_;
    std::chrono::milliseconds poll_;
    Reporter reporter_;
    std::atomic<Clock::rep> lastBeat_;
    std::atomic<bool> paused_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> hanging_{false};
    std::thread thread_;
};

}  // namespace corvane
