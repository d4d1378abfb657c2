#include "shared/shell/AppHangTracking.h"
#include "shared/shell/CrashReporting.h"

#include <gtest/gtest.h>

using namespace corvane;
using Frame = AppHangEventPolicy::StackFrame;
using Reason = AppHangTrackingGate::Reason;

namespace {

TEST(AppHangGate, OverlappingReasonsPauseOnceResumeAtLast) {
    AppHangTrackingGate gate;
    EXPECT_FALSE(gate.resume(Reason::systemSleep));  // wake without sleep
    EXPECT_TRUE(gate.suspend(Reason::systemSleep));
    EXPECT_FALSE(gate.suspend(Reason::displaySleep));
    EXPECT_FALSE(gate.suspend(Reason::systemSleep));  // a set, not a count
    EXPECT_FALSE(gate.resume(Reason::systemSleep));
    EXPECT_TRUE(gate.resume(Reason::displaySleep));
    EXPECT_FALSE(gate.resume(Reason::displaySleep));
}

std::vector<Frame> idleStack() {
    // Outermost first.
    return {{"/System/Library/Frameworks/Carbon.framework/HIToolbox", "RunCurrentEventLoopInMode"},
            {"CoreFoundation", "CFRunLoopRunSpecific"},
            {"CoreFoundation", "__CFRunLoopRun"},
            {"CoreFoundation", "__CFRunLoopServiceMachPort"},
            {"libsystem_kernel.dylib", "mach_msg2_internal"},
            {"/usr/lib/system/libsystem_kernel.dylib", "mach_msg2_trap"}};
}

TEST(AppHangPolicy, IdleRunLoopShapes) {
    EXPECT_TRUE(AppHangEventPolicy::isIdleMainRunLoop(idleStack()));
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop({}));

    auto oneRunLoopFrame = idleStack();
    oneRunLoopFrame.erase(oneRunLoopFrame.begin() + 1, oneRunLoopFrame.begin() + 3);
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop(oneRunLoopFrame));

    auto busy = idleStack();
    busy.back().function = "read";
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop(busy));

    auto unnamed = idleStack();
    unnamed.back().function.reset();
    EXPECT_TRUE(AppHangEventPolicy::isIdleMainRunLoop(unnamed));

    auto wrongWait = idleStack();
    wrongWait[3].function = "__CFRunLoopDoSources0";
    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop(wrongWait));

    EXPECT_FALSE(AppHangEventPolicy::isIdleMainRunLoop({{"libsystem_kernel.dylib", "mach_msg2_trap"}}));
}

TEST(AppHangPolicy, ImageName) {
    EXPECT_EQ(AppHangEventPolicy::imageName(std::nullopt), "");
    EXPECT_EQ(AppHangEventPolicy::imageName(std::string("")), "");
    EXPECT_EQ(AppHangEventPolicy::imageName(std::string("/a/b//c/")), "c");
    EXPECT_EQ(AppHangEventPolicy::imageName(std::string("///")), "///");
    EXPECT_EQ(AppHangEventPolicy::imageName(std::string("HIToolbox")), "HIToolbox");
}

CrashEvent hangEvent(std::optional<std::string> value, std::optional<std::vector<CrashStackFrame>> trace) {
    CrashEvent e;
    e.exceptions.push_back({"App Hanging", std::move(value), std::string("AppHang"), std::move(trace)});
    return e;
}

std::vector<CrashStackFrame> asTrace(const std::vector<Frame>& frames) {
    std::vector<CrashStackFrame> out;
    for (const auto& f : frames) out.push_back({f.image, f.function});
    return out;
}

TEST(AppHangPolicy, ShouldDrop) {
    const std::vector<CrashStackFrame> busy = {{"corvane", "main"}, {"corvane", "work"}};
    EXPECT_TRUE(AppHangEventPolicy::shouldDrop(hangEvent("App hanging between 65 and 66 seconds.", busy)));
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(hangEvent("App hanging between 59.5 and 60 seconds.", busy)));
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(hangEvent("App hanging between 65 seconds", busy)));
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(hangEvent("App hanging between lots and more", busy)));
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(hangEvent("App hanging between  65 and 66", busy)));  // no trimming
    EXPECT_TRUE(AppHangEventPolicy::shouldDrop(hangEvent("App hanging between 2.0 and 3.0 seconds.",
                                                         asTrace(idleStack()))));

    // Without its own stack the current thread's stack decides.
    CrashEvent viaThread = hangEvent("App hanging between 2.0 and 3.0 seconds.", std::nullopt);
    viaThread.threads = {{false, busy}, {true, asTrace(idleStack())}};
    EXPECT_TRUE(AppHangEventPolicy::shouldDrop(viaThread));
    viaThread.threads = {{false, asTrace(idleStack())}};
    EXPECT_FALSE(AppHangEventPolicy::shouldDrop(viaThread));

    CrashEvent notHang = hangEvent("App hanging between 65 and 66 seconds.", busy);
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
    AppHangWatchdog dog(std::chrono::milliseconds(100), std::chrono::milliseconds(20), [&](double lo, double hi) {
        std::lock_guard g(m);
        report = {lo, hi};
        cv.notify_all();
    });
    // The "main thread" stops beating until the stall is noticed, then comes back.
    for (int i = 0; i < 3000 && !dog.hangInProgress(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(dog.hangInProgress());
    dog.beat();
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return report.has_value(); }));
    EXPECT_GE(report->first, 0.1);
    EXPECT_GE(report->second, report->first);

    const CrashEvent e = AppHangWatchdog::makeHangEvent(2.0, 3.5);
    ASSERT_EQ(e.exceptions.size(), 1u);
    EXPECT_EQ(e.exceptions[0].mechanismType, "AppHang");
    EXPECT_EQ(e.exceptions[0].value, "App hanging between 2.0 and 3.5 seconds.");
}

TEST(AppHangWatchdogTest, PausedWatchdogReportsNothing) {
    std::atomic<int> reports{0};
    AppHangWatchdog dog(std::chrono::milliseconds(50), std::chrono::milliseconds(10), [&](double, double) { ++reports; });
    dog.pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(dog.hangInProgress());
    dog.beat();
    EXPECT_EQ(reports.load(), 0);
}

}  // namespace
