/*
 * Checks when a WallClockDeadline fires, with a clock moved by hand in the first two tests and the
 * real one in the last. The fixture lends its `now` by reference, so changing it moves time for
 * the deadline without any waiting. Direct recheck() calls stand for a resume, while spinUntil()
 * and processEvents() let queued and timer-driven checks run.
 */
#include "platform/qt/notifications/wall_clock_deadline.h"
#include "platform/qt/notifications/tests/fake_notification_server.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;

class WallClockDeadlineTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureApplication(); }
    // A clock the test moves by hand.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    WallClockDeadline::Clock clock() {
        return [this] { return now; };
    }
};

TEST_F(WallClockDeadlineTest, AClockJumpPastTheDeadlineFiresOnceAtTheNextCheck) {
    WallClockDeadline deadline(clock());
    int fired = 0;
    QObject::connect(&deadline, &WallClockDeadline::fired, [&] { ++fired; });
    deadline.arm(now + 3h);
    deadline.recheck();
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(deadline.isArmed());

    now += 5h;  // asleep across the moment, or the clock was set forward
    deadline.recheck();
    // The first check cleared the deadline before emitting, so this one finds nothing armed.
    deadline.recheck();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(deadline.isArmed());
}

TEST_F(WallClockDeadlineTest, APassedMomentFiresOnTheNextTurnAndCancelStopsIt) {
    WallClockDeadline deadline(clock());
    int fired = 0;
    QObject::connect(&deadline, &WallClockDeadline::fired, [&] { ++fired; });
    deadline.arm(now - 1s);
    // Still 0: arm() queues the check instead of firing inside the call.
    EXPECT_EQ(fired, 0);
    ASSERT_TRUE(spinUntil([&] { return fired == 1; }));

    // This arm() queues a check that cancel() does not withdraw. It runs in processEvents(), finds
    // the new moment an hour ahead and just waits again.
    deadline.arm(now - 1s);
    deadline.cancel();
    deadline.arm(now + 1h);  // re-arming replaces the old moment
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(deadline.deadline(), now + 1h);
}

TEST_F(WallClockDeadlineTest, TheKernelTimerFiresAtTheSystemClocksMoment) {
    WallClockDeadline deadline;
    bool fired = false;
    QObject::connect(&deadline, &WallClockDeadline::fired, [&] { fired = true; });
    deadline.arm(std::chrono::system_clock::now() + 20ms);
    ASSERT_TRUE(spinUntil([&] { return fired; }));
    EXPECT_FALSE(deadline.isArmed());
}

}  // namespace
}  // namespace corvane::platform
