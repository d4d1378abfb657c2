/*
 * Watches for a thread that stops beating and filters the hang events that result. AppHangWatchdog
 * compares the last beat with the clock on a thread of its own and, once beats return, hands lower
 * and upper bounds of the stall to the reporter; makeHangEvent puts such bounds into words.
 * shouldDrop reads the lower bound back out of those words, so the two must change together, and
 * otherwise judges the stack by isIdleMainRunLoop. AppHangTrackingGate keeps its own set of
 * reasons, apart from both.
 */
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
    // A reason that was not held gives false even when the set is empty, so a stray resume never
    // looks like the last release. With two reasons held, the first resume gives false, the second
    // true.
    if (activeReasons.erase(reason) == 0) return false;
    return activeReasons.empty();
}

namespace AppHangEventPolicy {
namespace {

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
        // The end of the text counts as a slash, so the last part takes the same path. Empty parts
        // are skipped: "/usr/lib/" gives "lib".
        if (slash == std::string::npos) slash = s.size();
        if (slash > start) last = s.substr(start, slash - start);
        start = slash + 1;
    }
    return last.empty() ? s : last;
}

namespace {

// A function's name without its parameters and the compiler's clone suffix:
// "g_main_context_iterate.constprop.0" and "QEventLoop::exec(QFlags<...>)".
std::string baseFunction(const std::optional<std::string>& function) {
    if (!function) return {};
    std::string name = function->substr(0, function->find('('));
    return name.substr(0, name.find('.'));
}

// The C library's poll(2) and ppoll(2) under any of their symbol names
// (__GI___poll, __poll, ppoll, __ppoll64).
bool isWaitingFunction(const std::string& function) {
    std::string_view name = function;
    auto skipUnderscores = [&] {
        while (name.starts_with('_')) name.remove_prefix(1);
    };
    // "__GI___poll" loses "__", then "GI_", then "__" and ends as "poll"; "__ppoll64" ends as
    // "ppoll".
    skipUnderscores();
    if (name.starts_with("GI_")) {
        name.remove_prefix(3);
        skipUnderscores();
    }
    if (name.ends_with("64")) name.remove_suffix(2);
    return name == "poll" || name == "ppoll";
}

bool isCLibrary(const std::string& image) {
    return image.starts_with("libc.so") || (image.starts_with("libc-") && image.ends_with(".so"));
}
bool isGLib(const std::string& image) { return image.starts_with("libglib-2.0.so"); }
bool isQtCore(const std::string& image) { return image.starts_with("libQt6Core.so"); }

}  // namespace

bool isIdleMainRunLoop(const std::vector<StackFrame>& frames) {
    if (frames.empty()) return false;
    const StackFrame& innermost = frames.back();
    // An unnamed innermost frame passes, as its image is still checked below; a name other than a
    // poll rules idleness out.
    if (innermost.function && !innermost.function->empty() && !isWaitingFunction(baseFunction(innermost.function)))
        return false;
    std::size_t kernel = 0;
    for (auto it = frames.rbegin(); it != frames.rend() && isCLibrary(imageName(it->image)); ++it) ++kernel;
    // Zero means the innermost frame is outside the C library; a count of all frames leaves no
    // caller to identify the loop by.
    if (kernel == 0 || kernel == frames.size()) return false;

    const auto outer = frames.rbegin() + static_cast<std::ptrdiff_t>(kernel);
    // Qt's own event dispatcher: its poll wrapper under processEvents.
    if (isQtCore(imageName(outer->image)) && baseFunction(outer->function) == "qt_safe_poll") {
        const auto next = outer + 1;
        return next != frames.rend() && isQtCore(imageName(next->image)) &&
               baseFunction(next->function) == "QEventDispatcherUNIX::processEvents";
    }
    // The GLib main loop waiting in its poll, under Qt's GLib dispatcher.
    std::size_t runLoopFrames = 0;
    std::size_t index = 0;
    for (auto it = outer; it != frames.rend(); ++it, ++index) {
        const std::string name = imageName(it->image);
        if (isGLib(name)) {
            const std::string function = baseFunction(it->function);
            // Only the innermost GLib frame is held to these names, and a missing name is
            // accepted; frames further out just count.
            if (index == 0 && !function.empty() && function != "g_poll" && function != "g_main_context_poll" &&
                function != "g_main_context_iterate")
                return false;
            ++runLoopFrames;
            continue;
        }
        // The first frame outside GLib decides: g_poll called by g_main_context_iterate called by
        // libQt6Core counts two and gives true, a single GLib frame gives false.
        if (runLoopFrames < 2) return false;
        return isQtCore(name);
    }
    return false;
}

bool shouldDrop(const CrashEvent& event) {
    if (event.exceptions.empty()) return false;
    const CrashException& first = event.exceptions.front();
    if (!first.mechanismType || *first.mechanismType != mechanismType) return false;
    std::vector<StackFrame> frames;
    // The exception's own trace wins, else that of the first current thread. With neither, frames
    // stays empty and the idle check answers false.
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
                // "between 60.0 and 61.5" yields 60 and drops the event whatever its stack; 59.9,
                // or text that does not parse, falls through to the idle check.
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
    // Started in the body, once the members are initialised, since run() reads them from the new
    // thread.
    thread_ = std::thread([this] { run(); });
}

AppHangWatchdog::~AppHangWatchdog() {
    // run() sees the flag only after its current sleep, so the join can wait about a poll
    // interval, longer while the reporter runs.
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
    // Holds the beat value that stalled; while lastBeat_ still equals it, the hang goes on. With a
    // 2 s threshold, checks every 0.5 s and beats at 0 and 3.2 s, the check at 2.5 opens the hang,
    // the one at 3.0 raises seenSeconds to 3.0, and the one at 3.5 reports (3.0, 3.2).
    std::optional<Clock::rep> hangStartBeat;
    double seenSeconds = 0;
    while (!stop_) {
        std::this_thread::sleep_for(poll_);
        const Clock::rep beatRep = lastBeat_.load();
        const Clock::time_point beatAt{Clock::duration(beatRep)};
        const auto now = Clock::now();
        // A pause seen here discards an open hang without a report.
        if (paused_) {
            hangStartBeat.reset();
            hanging_ = false;
            continue;
        }
        if (hangStartBeat) {
            if (beatRep != *hangStartBeat) {
                const double high =
                    std::chrono::duration<double>(beatAt - Clock::time_point{Clock::duration(*hangStartBeat)}).count();
                // The clock is read after the beat is loaded, so a beat landing between the two
                // can leave seenSeconds slightly above high; max keeps the bounds in order.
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
