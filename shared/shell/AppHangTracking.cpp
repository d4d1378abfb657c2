#include "shared/shell/AppHangTracking.h"

#include <charconv>

#include "platform/base/number_text.h"

namespace corvane {

bool AppHangTrackingGate::suspend(Reason reason) {
    const bool wasEmpty = activeReasons.empty();
    activeReasons.insert(reason);
    return wasEmpty;
}

bool AppHangTrackingGate::resume(Reason reason) {
    if (activeReasons.erase(reason) == 0) return false;
    return activeReasons.empty();
}

namespace AppHangEventPolicy {
namespace {

bool isOneOf(const std::string& s, std::initializer_list<const char*> options) {
    for (const char* o : options) {
        if (s == o) return true;
    }
    return false;
}

std::vector<StackFrame> framesOf(const std::vector<CrashStackFrame>& trace) {
    std::vector<StackFrame> out;
    out.reserve(trace.size());
    for (const auto& f : trace) out.push_back({f.package, f.function});
    return out;
}

// The whole text must be a decimal number; no trimming.
std::optional<double> parseDecimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

}  // namespace

std::string imageName(const std::optional<std::string>& image) {
    if (!image || image->empty()) return {};
    std::string last;
    std::size_t start = 0;
    const std::string& s = *image;
    while (start <= s.size()) {
        std::size_t slash = s.find('/', start);
        if (slash == std::string::npos) slash = s.size();
        if (slash > start) last = s.substr(start, slash - start);
        start = slash + 1;
    }
    return last.empty() ? s : last;
}

bool isIdleMainRunLoop(const std::vector<StackFrame>& frames) {
    if (frames.empty()) return false;
    const StackFrame& innermost = frames.back();
    if (innermost.function && !innermost.function->empty() &&
        !isOneOf(*innermost.function, {"mach_msg2_trap", "mach_msg_trap"})) {
        return false;
    }
    std::size_t kernel = 0;
    for (auto it = frames.rbegin(); it != frames.rend() && imageName(it->image) == "libsystem_kernel.dylib"; ++it) {
        ++kernel;
    }
    if (kernel == 0 || kernel == frames.size()) return false;
    std::size_t runLoopFrames = 0;
    std::size_t index = 0;
    for (auto it = frames.rbegin() + static_cast<std::ptrdiff_t>(kernel); it != frames.rend(); ++it, ++index) {
        const std::string name = imageName(it->image);
        if (name == "CoreFoundation") {
            if (index == 0 && it->function && !it->function->empty() &&
                *it->function != "__CFRunLoopServiceMachPort") {
                return false;
            }
            ++runLoopFrames;
            continue;
        }
        if (runLoopFrames < 2) return false;
        return isOneOf(name, {"HIToolbox", "GraphicsServices"});
    }
    return false;
}

bool shouldDrop(const CrashEvent& event) {
    if (event.exceptions.empty()) return false;
    const CrashException& first = event.exceptions.front();
    if (!first.mechanismType || *first.mechanismType != mechanismType) return false;
    std::vector<StackFrame> frames;
    if (first.stacktrace) {
        frames = framesOf(*first.stacktrace);
    } else {
        for (const auto& t : event.threads) {
            if (!t.current) continue;
            if (t.stacktrace) frames = framesOf(*t.stacktrace);
            break;
        }
    }
    if (first.value) {
        const std::string& v = *first.value;
        const std::size_t b = v.find("between ");
        if (b != std::string::npos) {
            const std::size_t from = b + 8;
            const std::size_t a = v.find(" and ", from);
            if (a != std::string::npos) {
                if (auto secs = parseDecimal(v.substr(from, a - from)); secs && *secs >= dropDurationSeconds) {
                    return true;
                }
            }
        }
    }
    return isIdleMainRunLoop(frames);
}

}  // namespace AppHangEventPolicy

AppHangWatchdog::AppHangWatchdog(std::chrono::milliseconds threshold, std::chrono::milliseconds pollInterval,
                                 Reporter reporter)
    : threshold_(threshold), poll_(pollInterval), reporter_(std::move(reporter)),
      lastBeat_(Clock::now().time_since_epoch().count()) {
    thread_ = std::thread([this] { run(); });
}

AppHangWatchdog::~AppHangWatchdog() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void AppHangWatchdog::beat() { lastBeat_ = Clock::now().time_since_epoch().count(); }

void AppHangWatchdog::pause() { paused_ = true; }

void AppHangWatchdog::resume() {
    // Time spent asleep is not a hang.
    beat();
    paused_ = false;
}

void AppHangWatchdog::run() {
    std::optional<Clock::rep> hangStartBeat;
    double seenSeconds = 0;
    while (!stop_) {
        std::this_thread::sleep_for(poll_);
        const Clock::rep beatRep = lastBeat_.load();
        const Clock::time_point beatAt{Clock::duration(beatRep)};
        const auto now = Clock::now();
        if (paused_) {
            hangStartBeat.reset();
            hanging_ = false;
            continue;
        }
        if (hangStartBeat) {
            if (beatRep != *hangStartBeat) {
                const double high =
                    std::chrono::duration<double>(beatAt - Clock::time_point{Clock::duration(*hangStartBeat)}).count();
                if (reporter_) reporter_(seenSeconds, std::max(high, seenSeconds));
                hangStartBeat.reset();
                hanging_ = false;
            } else {
                seenSeconds = std::chrono::duration<double>(now - beatAt).count();
            }
            continue;
        }
        if (now - beatAt > threshold_) {
            hangStartBeat = beatRep;
            hanging_ = true;
            seenSeconds = std::chrono::duration<double>(now - beatAt).count();
        }
    }
}

CrashEvent AppHangWatchdog::makeHangEvent(double low, double high) {
    const std::string text =
        "App hanging between " + platform::fixedText(low, 1) + " and " + platform::fixedText(high, 1) + " seconds.";
    CrashEvent e;
    e.level = CrashLevel::error;
    CrashException ex;
    ex.type = "App Hanging";
    ex.value = text;
    ex.mechanismType = AppHangEventPolicy::mechanismType;
    e.exceptions.push_back(std::move(ex));
    e.threads.push_back(CrashThread{true, std::nullopt});
    return e;
}

}  // namespace corvane
