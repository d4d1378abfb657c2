/*
 * Checks how the refresh and cycling timers get their intervals, and when activation triggers a
 * refresh. The interval and staleness rules are static functions tested with plain values, while
 * the timer tests go through a fake shell that supplies the settings and counts the refreshes. A
 * changed setting reaches a timer through a restart call, so the tests write first and restart
 * after. Ticks are fired by hand, so nothing here waits for real time.
 */
#include "app/AutoRefreshController.h"
#include "app/tests/app_test_support.h"
#include "testing/test_root.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// The floor is one minute, and NaN lands there too. The ceiling is the largest whole number of
// seconds whose milliseconds fit an int: INT_MAX / 1000 * 1000 = 2,147,483,000. Multiplying an
// unclamped 1e12 minutes would overflow.
TEST(RefreshInterval, MinutesBecomeClampedMilliseconds) {
    struct Case {
        std::optional<double> minutes;
        int expectedMs;
    };
    const std::vector<Case> cases{
        {5.0, 300'000},
        {std::nullopt, 300'000},  // missing preference: 5 minutes
        {0.5, 60'000},
        {0.0, 60'000},
        {-1.0, 60'000},
        {std::nan(""), 60'000},
        {-INFINITY, 60'000},
        {2.5, 150'000},
        {1.0, 60'000},
        {1e12, (INT_MAX / 1000) * 1000},
        {INFINITY, (INT_MAX / 1000) * 1000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutoRefreshController::mainTimerIntervalMs(c.minutes), c.expectedMs)
            << (c.minutes ? std::to_string(*c.minutes) : "none");
    }
}

TEST(RefreshInterval, CyclingIsLimitedToFiveToSixtySeconds) {
    EXPECT_EQ(AutoRefreshController::cyclingTimerIntervalMs(3), 5'000);
    EXPECT_EQ(AutoRefreshController::cyclingTimerIntervalMs(90), 60'000);
    EXPECT_EQ(AutoRefreshController::cyclingTimerIntervalMs(10), 10'000);
    EXPECT_EQ(AutoRefreshController::cyclingTimerIntervalMs(std::nan("")), 5'000);
}

TEST(ActivationRefresh, StaleDataOrPassedResetTriggers) {
    const auto now = Clock::now();
    using A = AutoRefreshController;
    EXPECT_FALSE(A::shouldRefreshOnActivation(now, now - 299s, {}));
    EXPECT_FALSE(A::shouldRefreshOnActivation(now, now - 300s, {}));
    // Staleness starts strictly after five minutes: 300 s is still fresh, 301 s is not. A missing
    // content time does not count as stale by itself.
    EXPECT_TRUE(A::shouldRefreshOnActivation(now, now - 301s, {}));
    EXPECT_FALSE(A::shouldRefreshOnActivation(now, std::nullopt, {}));
    EXPECT_TRUE(A::shouldRefreshOnActivation(now, now - 10s, {now + 1h, now - 1s}));
    // A reset falling exactly on now counts as passed, and it triggers even when no content time
    // is known.
    EXPECT_TRUE(A::shouldRefreshOnActivation(now, std::nullopt, {now}));
    EXPECT_FALSE(A::shouldRefreshOnActivation(now, now - 10s, {now + 1s}));
}

class RefreshControllerTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        // Timers need a running application object, so it has to exist before the shell that holds
        // the controller.
        test::application();
        shell = std::make_unique<test::FakeShell>();
    }
    int refreshes() const { return shell->refresh.count; }
    std::unique_ptr<test::FakeShell> shell;
};

TEST_F(RefreshControllerTest, ActivationRefreshesOnceThroughTheHook) {
    const auto now = Clock::now();
    shell->readings.latestContent = now - 301s;
    // Stale content and two passed resets are three reasons at once, yet they must add up to a
    // single refresh.
    shell->readings.resets = {now - 1s, now - 2s};
    EXPECT_TRUE(shell->autoRefresh.refreshIfStaleOnActivation(now));
    EXPECT_EQ(refreshes(), 1);

    shell->readings.latestContent = now - 299s;
    shell->readings.resets = {};
    EXPECT_FALSE(shell->autoRefresh.refreshIfStaleOnActivation(now));
    EXPECT_EQ(refreshes(), 1);
}

TEST_F(RefreshControllerTest, MainTimerFollowsTheStoredInterval) {
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    auto& controller = shell->autoRefresh;
    const QString key = QString::fromLatin1(AutoRefreshController::intervalKey);

    defaults.remove(key);
    controller.restartMainTimer();
    EXPECT_EQ(controller.mainTimer()->interval(), 300'000);
    const QTimer* first = controller.mainTimer();

    defaults.setDouble(key, 2.5);
    controller.restartMainTimer();
    EXPECT_EQ(controller.mainTimer()->interval(), 150'000);
    EXPECT_NE(controller.mainTimer(), first);
    EXPECT_TRUE(controller.mainTimer()->isActive());

    // A present but unreadable value takes the one-minute floor, unlike the removed key above,
    // which takes the five-minute default.
    defaults.setString(key, QStringLiteral("soon"));  // unusable: one minute
    controller.restartMainTimer();
    EXPECT_EQ(controller.mainTimer()->interval(), 60'000);

    defaults.setDouble(key, -3);
    controller.restartMainTimer();
    EXPECT_EQ(controller.mainTimer()->interval(), 60'000);
}

TEST_F(RefreshControllerTest, TimerTickRunsTheStandardRefresh) {
    auto& controller = shell->autoRefresh;
    controller.restartMainTimer();
    // Invoking the signal by name stands in for a real tick. The direct connection makes the
    // handler run before the call returns, so the count can be checked without an event loop.
    QMetaObject::invokeMethod(const_cast<QTimer*>(controller.mainTimer()), "timeout", Qt::DirectConnection);
    EXPECT_EQ(refreshes(), 1);
}

TEST_F(RefreshControllerTest, CyclingTimerRunsOnlyWithTwoOrMoreItems) {
    auto& controller = shell->autoRefresh;
    auto& cycling = shell->cycling;
    cycling.on = true;
    // Three seconds is below the cycling floor, so the running timer is expected at 5,000 ms.
    cycling.interval = 3.0;
    cycling.items = 1;
    controller.restartCyclingTimer();
    EXPECT_EQ(controller.cyclingTimer(), nullptr);

    cycling.items = 3;
    controller.restartCyclingTimer();
    ASSERT_NE(controller.cyclingTimer(), nullptr);
    EXPECT_EQ(controller.cyclingTimer()->interval(), 5'000);
    EXPECT_EQ(controller.cyclingTimer()->timerType(), Qt::PreciseTimer);
    QMetaObject::invokeMethod(const_cast<QTimer*>(controller.cyclingTimer()), "timeout", Qt::DirectConnection);
    EXPECT_EQ(cycling.advanced, 1);

    cycling.on = false;
    // Restarting is also how the timer is stopped: with cycling off, the accessor goes back to
    // null.
    controller.restartCyclingTimer();
    EXPECT_EQ(controller.cyclingTimer(), nullptr);
}

}  // namespace
}  // namespace corvane
