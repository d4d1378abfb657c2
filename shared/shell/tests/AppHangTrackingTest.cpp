/*
 * Checks the parts of hang tracking: the gate that pauses it, the policy that drops hang events
 * not worth sending, and the watchdog that notices a stalled beat. The policy is fed hand-written
 * stacks, outermost frame first, which later cases change one frame at a time. The desktop's
 * signals are played by calling the monitors' handlers directly, without a bus. The watchdog tests
 * run in real time with short limits, so they wait for a state or sleep well past the limit.
 */
#include "shared/shell/AppHangTracking.h"
#include "shared/shell/CrashReporting.h"
#include "platform/qt/session_activity_monitor.h"
#include "platform/qt/system_sleep_monitor.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

using namespace corvane;
using Frame = AppHangEventPolicy::StackFrame;
using Reason = AppHangTrackingGate::Reason;

namespace {

TEST(AppHangGate, OverlappingReasonsPauseOnceResumeAtLast) {
    AppHangTrackingGate gate;
    EXPECT_FALSE(gate.resume(Reason::systemSleep));  // wake without sleep
    // suspend() is true when the first reason arrives and resume() when the last one goes; those
    // are the moments to pause and restart tracking.
    EXPECT_TRUE(gate.suspend(Reason::systemSleep));
    EXPECT_FALSE(gate.suspend(Reason::displaySleep));
    EXPECT_FALSE(gate.suspend(Reason::systemSleep));  // a set, not a count
    EXPECT_FALSE(gate.resume(Reason::systemSleep));
    // systemSleep was suspended twice but one resume removed it, so displaySleep is the last
    // reason here.
    EXPECT_TRUE(gate.resume(Reason::displaySleep));
    EXPECT_FALSE(gate.resume(Reason::displaySleep));
}

// The main thread of a Qt program on this desktop waiting for its next event,
// as a crash reporter symbolises it; outermost first.
std::vector<Frame> idleStack() {
    // The tests below change frames by position: 3 is Qt's dispatcher, 4 and 5 are GLib's, and the
    // last is the wait itself. A frame added here shifts them.
    return {{"/usr/bin/corvane", "main"},
            {"/lib/x86_64-linux-gnu/libQt6Core.so.6", "QCoreApplication::exec()"},
            {"/lib/x86_64-linux-gnu/libQt6Core.so.6", "QEventLoop::exec(QFlags<QEventLoop::ProcessEventsFlag>)"},
            {"/lib/x86_64-linux-gnu/libQt6Core.so.6",
             "QEventDispatcherGlib::processEvents(QFlags<QEventLoop::ProcessEventsFlag>)"},
            {"/lib/x86_64-linux-gnu/libglib-2.0.so.0", "g_main_context_iteration"},
            {"/lib/x86_64-linux-gnu/libglib-2.0.so.0", "g_main_context_iterate.constprop.0"},
            {"/lib/x86_64-linux-gnu/libc.so.6", "__GI___poll"}};
}

// The same under Qt's own dispatcher (QT_NO_GLIB).
std::vector<Frame> unixDispatcherIdleStack() {
    // The images are bare file names here and full paths above; both forms must match. Frame 1 is
    // the dispatcher.
    return {{"libQt6Core.so.6", "QEventLoop::exec(QFlags<QEventLoop::ProcessEventsFlag>)"},
            {"libQt6Core.so.6", "QEventDispatcherUNIX::processEvents(QFlags<QEventLoop::ProcessEventsFlag>)"},
            {"libQt6Core.so.6", "qt_safe_poll(pollfd*, unsigned long, timespec const*)"},
            {"libc.so.6", "ppoll"}};
}

TEST(AppHangPolicy, IdleRunLoopShapes) {
    EXPECT_TRUE(AppHangEventPolicy::isIdleMainRunLoop(idleStack()));
    EXPECT_TRUE(AppHangEventPolicy::isIdleMainRunLoop(unixDispatcherIdleStack()));
    // An empty stack proves nothing, so it does not count as idle.
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop({}));

    for (const char* wait : {"poll", "__poll", "ppoll", "__ppoll64", "__GI_ppoll"}) {
        auto named = idleStack();
        // The last frame is the innermost one. The C library's wait can appear under several
        // names, and these must all count.
        named.back().function = wait;
        EXPECT_TRUE(AppHangEventPolicy::isIdleMainRunLoop(named)) << wait;
    }

    auto oneRunLoopFrame = idleStack();
    // Takes out g_main_context_iteration, which leaves a single GLib frame between Qt and the
    // wait; that is not enough to count as idle.
    oneRunLoopFrame.erase(oneRunLoopFrame.begin() + 4);
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop(oneRunLoopFrame));

    auto busy = idleStack();
    // Still in the C library and under the same loop, but not a wait for events: the function name
    // decides, not the image alone.
    busy.back().function = "read";
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop(busy));

    auto throughGPoll = idleStack();
    // Put just before the last frame, so g_poll becomes GLib's innermost function and must be
    // accepted in that place.
    throughGPoll.insert(throughGPoll.end() - 1, {"libglib-2.0.so.0", "g_poll"});
    EXPECT_TRUE(AppHangEventPolicy::isIdleMainRunLoop(throughGPoll));

    auto unnamed = idleStack();
    // A frame without a symbol in the C library still passes when the frames above it have the
    // idle shape.
    unnamed.back().function.reset();
    EXPECT_TRUE(AppHangEventPolicy::isIdleMainRunLoop(unnamed));

    // Dispatching, not waiting: GLib's innermost frame is another function.
    auto wrongWait = idleStack();
    wrongWait[5].function = "g_main_dispatch";
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop(wrongWait));

    // The GLib loop not under Qt (a nested loop of some library).
    auto notQt = idleStack();
    // Changes the frame that calls GLib. The Qt frames further out, at 1 and 2, do not make up for
    // it.
    notQt[3].image = "libgtk-3.so.0";
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop(notQt));

    auto unixBusy = unixDispatcherIdleStack();
    // The polling frames below stay as they were, so this shows that the wait must come from the
    // dispatcher and not from an event handler.
    unixBusy[1].function = "QSocketNotifier::event(QEvent*)";
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop(unixBusy));

    // A poll of the program's own code, or nothing but the C library.
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop({{"corvane", "waitForReply"}, {"libc.so.6", "poll"}}));
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop({{"libc.so.6", "poll"}}));
    // The other platform's shape no longer matches.
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop({{"HIToolbox", "RunCurrentEventLoopInMode"},
                                                        {"CoreFoundation", "CFRunLoopRunSpecific"},
                                                        {"CoreFoundation", "__CFRunLoopServiceMachPort"},
                                                        {"libsystem_kernel.dylib", "mach_msg2_trap"}}));
}

// Suspend, display sleep and a locked, idle or inactive session each pause
// hang tracking; it resumes when the last of them has ended.
TEST(AppHangGate, TheDesktopsSleepAndSessionSignalsDriveTheGate) {
    // No connection named "none" was ever opened, so these objects are not connected and no signal
    // of the real desktop can disturb the test.
    platform::SystemSleepMonitor sleep(QDBusConnection(QStringLiteral("none")));
    platform::SessionActivityMonitor activity(QDBusConnection(QStringLiteral("none")),
                                              QDBusConnection(QStringLiteral("none")));
    QObject context;
    CrashReportingSetup::connectAppHangGate(sleep, activity, &context);
    auto& gate = CrashReportingSetup::appHangGate();
    // The gate is shared by the whole process, so reasons left by anything that ran earlier are
    // cleared first.
    gate.activeReasons.clear();
    const QString session = QStringLiteral("org.freedesktop.login1.Session");
    using Set = std::set<Reason>;

    activity.onSessionPropertiesChanged(session, {{QStringLiteral("LockedHint"), true}}, {});
    EXPECT_EQ(gate.activeReasons, Set{Reason::sessionInactive});
    activity.onScreenSaverActiveChanged(true);
    sleep.onPrepareForSleep(true);
    // The lock gives sessionInactive, the screen saver displaySleep and the suspend systemSleep;
    // all three stand side by side.
    EXPECT_EQ(gate.activeReasons, (Set{Reason::systemSleep, Reason::displaySleep, Reason::sessionInactive}));
    sleep.onPrepareForSleep(false);
    activity.onSessionPropertiesChanged(session, {{QStringLiteral("LockedHint"), false}}, {});
    // Waking and unlocking take away their own reasons and leave the screen saver's.
    EXPECT_EQ(gate.activeReasons, Set{Reason::displaySleep});
    activity.onScreenSaverActiveChanged(false);
    EXPECT_TRUE(gate.activeReasons.empty());

    // Idle, or another session on the seat, is inactive too; each hint counts.
    activity.onSessionPropertiesChanged(session, {{QStringLiteral("IdleHint"), true}}, {});
    activity.onSessionPropertiesChanged(session, {{QStringLiteral("Active"), false}}, {});
    activity.onSessionPropertiesChanged(session, {{QStringLiteral("IdleHint"), false}}, {});
    // IdleHint has ended, but Active is still false, so the reason stays until that hint changes
    // back too.
    EXPECT_EQ(gate.activeReasons, Set{Reason::sessionInactive});
    activity.onSessionPropertiesChanged(QStringLiteral("org.example.Other"), {{QStringLiteral("Active"), true}}, {});
    EXPECT_EQ(gate.activeReasons, Set{Reason::sessionInactive}) << "another interface's properties";
    activity.onSessionPropertiesChanged(session, {{QStringLiteral("Active"), true}}, {});
    EXPECT_TRUE(gate.activeReasons.empty());
}

TEST(AppHangPolicy, ImageName) {
    EXPECT_EQ(AppHangEventPolicy::imageName(std::nullopt), "");
    EXPECT_EQ(AppHangEventPolicy::imageName(std::string("")), "");
    // Doubled and trailing slashes are passed over to find the last name, while a path of nothing
    // but slashes comes back whole.
    EXPECT_EQ(AppHangEventPolicy::imageName(std::string("/a/b//c/")), "c");
    EXPECT_EQ(AppHangEventPolicy::imageName(std::string("///")), "///");
    EXPECT_EQ(AppHangEventPolicy::imageName(std::string("HIToolbox")), "HIToolbox");
}

// Builds an event with the type and mechanism of a hang. A trace of nullopt means the exception
// has no stack of its own, which sends the policy to the threads.
CrashEvent hangEvent(std::optional<std::string> value, std::optional<std::vector<CrashStackFrame>> trace) {
    CrashEvent e;
    e.exceptions.push_back({"App Hanging", std::move(value), std::string("AppHang"), std::move(trace)});
    return e;
}

// Keeps the order, outermost first, so the stacks above can serve as event traces.
std::vector<CrashStackFrame> asTrace(const std::vector<Frame>& frames) {
    std::vector<CrashStackFrame> out;
    for (const auto& f : frames) out.push_back({f.image, f.function});
    return out;
}

TEST(AppHangPolicy, ShouldDrop) {
    const std::vector<CrashStackFrame> busy = {{"corvane", "main"}, {"corvane", "work"}};
    // A long hang is dropped whatever its stack shows: with the same busy stack, 65 to 66 seconds
    // goes and 59.5 to 60 stays.
    EXPECT_TRUE(AppHangEventPolicy::shouldDrop(hangEvent("App hanging between 65 and 66 seconds.", busy)));
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(hangEvent("App hanging between 59.5 and 60 seconds.", busy)));
    // From here on the text does not give two readable bounds, so the length is unknown and the
    // event is kept.
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(hangEvent("App hanging between 65 seconds", busy)));
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(hangEvent("App hanging between lots and more", busy)));
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(hangEvent("App hanging between  65 and 66", busy)));  // no trimming
    // Far too short to be dropped for its length, so the idle stack alone decides.
    EXPECT_TRUE(AppHangEventPolicy::shouldDrop(hangEvent("App hanging between 2.0 and 3.0 seconds.",
                                                         asTrace(idleStack()))));

    // Without its own stack the current thread's stack decides.
    CrashEvent viaThread = hangEvent("App hanging between 2.0 and 3.0 seconds.", std::nullopt);
    // The flag marks the current thread: its idle stack counts and the busy one beside it does
    // not.
    viaThread.threads = {{false, busy}, {true, asTrace(idleStack())}};
    EXPECT_TRUE(AppHangEventPolicy::shouldDrop(viaThread));
    viaThread.threads = {{false, asTrace(idleStack())}};
    // An idle stack on a thread that is not the current one is no ground for dropping.
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(viaThread));

    CrashEvent notHang = hangEvent("App hanging between 65 and 66 seconds.", busy);
    // The same text and stack were dropped above. With another mechanism, or none, the event is
    // not a hang and must be kept.
    notHang.exceptions[0].mechanismType = "signal";
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(notHang));
    notHang.exceptions[0].mechanismType.reset();
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(notHang));
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(CrashEvent{}));
}

TEST(AppHangWatchdogTest, ReportsStalledBeatWithBounds) {
    std::mutex m;
    std::condition_variable cv;
    std::optional<std::pair<double, double>> report;
    // Declared after m, cv and report, so it is destroyed before them; its callback refers to all
    // three.
    AppHangWatchdog dog(std::chrono::milliseconds(100), std::chrono::milliseconds(20), [&](double lo, double hi) {
        std::lock_guard g(m);
        report = {lo, hi};
        cv.notify_all();
    });
    // The "main thread" stops beating until the stall is noticed, then comes back.
    for (int i = 0; i < 3000 && !dog.hangInProgress(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop gives up after 3000 turns of 10 ms, about 30 seconds, so a stall that is never
    // noticed fails here instead of blocking the run.
    ASSERT_TRUE(dog.hangInProgress());
    dog.beat();
    // Taken after beat(), because the callback locks m too. The predicate also covers a report
    // that arrived before the wait began.
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return report.has_value(); }));
    // The bounds are in seconds: 0.1 is the 100 ms limit given above.
    EXPECT_GE(report->first, 0.1);
    EXPECT_GE(report->second, report->first);

    const CrashEvent e = AppHangWatchdog::makeHangEvent(2.0, 3.5);
    ASSERT_EQ(e.exceptions.size(), 1u);
    EXPECT_EQ(e.exceptions[0].mechanismType, "AppHang");
    // One decimal and this wording are the form the ShouldDrop cases use, so a change to the text
    // has to be made on both sides.
    EXPECT_EQ(e.exceptions[0].value, "App hanging between 2.0 and 3.5 seconds.");
}

TEST(AppHangWatchdogTest, PausedWatchdogReportsNothing) {
    std::atomic<int> reports{0};
    AppHangWatchdog dog(std::chrono::milliseconds(50), std::chrono::milliseconds(10), [&](double, double) { ++reports; });
    dog.pause();
    // Six times the 50 ms limit without a beat, which would count as a stall if the watchdog were
    // not paused.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(dog.hangInProgress());
    // The beat comes after the long gap, to show that the paused time is not reported when beats
    // return.
    dog.beat();
    EXPECT_EQ(reports.load(), 0);
}

}  // namespace
