/*
 * Checks that notifications planned for a later moment are kept in a file, shown once in time and
 * dropped when too late. A test opens a scheduler, moves the fixture's clock by hand and calls
 * recheck() in place of a real wait. What is due passes from the scheduler through a counting
 * forwarder to the real client and on to the fake server, and delivered() compares both ends.
 * Opening schedulers on the same file, one after another or side by side, plays a restart or two
 * running instances.
 */
#include "platform/qt/notifications/scheduled_notifications.h"
#include "platform/qt/notifications/desktop_notifications.h"
#include "platform/qt/notifications/tests/fake_notification_server.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

using namespace std::chrono_literals;
using testing::FakeNotificationServer;
using testing::spinUntil;

// Requests kept in a file and shown on a fake notification server; the
// clock is moved by hand and every wait is re-checked as on resume.
class ScheduledNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ensureApplication();
        // The server is up before the client exists, so delivered requests go straight through and
        // are not held back for want of a server.
        server = std::make_unique<FakeNotificationServer>();
        centre = std::make_unique<FreedesktopNotificationCenter>();
        forwarded = std::make_unique<Forwarding>(*centre);
    }
    std::unique_ptr<ScheduledNotifications> open() {
        // Every scheduler opened in a test uses the same file and reads the fixture's clock at
        // each call, so moving `now` reaches all that are open.
        return std::make_unique<ScheduledNotifications>(ScheduledNotifications::Options{
            .file = std::filesystem::path(dir.path().toStdString()) / "scheduled.json",
            .deliverer = forwarded.get(),
            .now = [this] { return now; },
        });
    }
    ScheduledNotificationRequest request(std::string id, std::chrono::seconds in) {
        ScheduledNotificationRequest r;
        r.identifier = std::move(id);
        r.content.title = "Claude 5h: 80% — reset in 5 min";
        r.content.categoryIdentifier = "window_reset_reminder";
        r.content.userInfo = {{"corvane_provider_slug", "claude"}};
        // Counted from the clock as it stands at this call, not from the start of the test.
        r.deliverAt = now + in;
        return r;
    }
    // What the scheduler handed to the service; the server must end up with
    // the same number.
    std::size_t delivered() {
        QCoreApplication::processEvents();
        // Returns the total since the test began. An expected 0 does not depend on bus timing, as
        // the forwarder counts at the hand-over, before anything is sent.
        EXPECT_TRUE(spinUntil([&] { return server->callCount() == forwarded->added; }));
        return forwarded->added;
    }
    // Counts and passes on to the real service.
    struct Forwarding : UserNotificationCenter {
        explicit Forwarding(UserNotificationCenter& to) : to(to) {}
        using UserNotificationCenter::add;
        void add(const NotificationRequest& r, DeliveryHandler done) override {
            ++added;
            to.add(r, std::move(done));
        }
        void setNotificationCategories(std::vector<NotificationCategorySpec>) override {}
        void getAuthorizationStatus(StatusCallback) override {}
        void requestAuthorization(AuthorizationCallback) override {}
        void setResponseHandler(ResponseHandler) override {}
        UserNotificationCenter& to;
        std::size_t added = 0;
    };

    // Members are destroyed in reverse order: the forwarder goes before the client it refers to,
    // and the client before the server.
    QTemporaryDir dir;
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<FreedesktopNotificationCenter> centre;
    std::unique_ptr<Forwarding> forwarded;
    // Whole milliseconds: the file keeps no finer moments.
    std::chrono::system_clock::time_point now =
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
};

TEST_F(ScheduledNotificationsTest, ARequestSurvivesAQuitAndFiresOnceAfterTheRestart) {
    const auto due = now + 60s;
    {
        auto first = open();
        ASSERT_TRUE(first->add(request("corvane.window-reset.1", 60s)));
        EXPECT_EQ(first->nextDeadline(), due);
    }
    struct stat info {};
    ASSERT_EQ(::stat((dir.path().toStdString() + "/scheduled.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    now += 30s;  // restarted half-way
    auto second = open();
    ASSERT_EQ(second->pending().size(), 1u);
    second->recheck();
    // The moment is absolute: the restart leaves 30 s to wait and does not start the 60 s afresh.
    EXPECT_EQ(second->nextDeadline(), due);  // about 30 s left
    EXPECT_EQ(delivered(), 0u);
    // 30 s + 31 s puts the clock 1 s past the moment, well within the grace of 120 s.
    now += 31s;
    second->recheck();
    // The second call finds the request already gone from the file, so the total stays at 1.
    second->recheck();
    EXPECT_EQ(delivered(), 1u);
    EXPECT_EQ(server->last().summary.toStdString(), "Claude 5h: 80% — reset in 5 min");
    EXPECT_TRUE(second->pending().empty());
}

TEST_F(ScheduledNotificationsTest, ClockJumpsDeliverOnResumeAndRemovalsStick) {
    auto scheduler = open();
    ASSERT_TRUE(scheduler->add(request("a", 2h)));
    ASSERT_TRUE(scheduler->add(request("b", 3h)));
    ASSERT_TRUE(scheduler->add(request("a", 4h)));  // same identifier: replaced
    ASSERT_EQ(scheduler->pending().size(), 2u);
    scheduler->remove({"b", "unknown"});
    ASSERT_EQ(scheduler->pending().size(), 1u);
    // Four hours, not two: the later request under "a" replaced the first, and the unknown
    // identifier in the removal had no effect.
    EXPECT_EQ(scheduler->nextDeadline(), now + 4h);
    now += 5h;  // asleep across the moment: an hour late, it is dropped, not shown
    scheduler->recheck();
    EXPECT_EQ(delivered(), 0u);
    EXPECT_TRUE(scheduler->pending().empty());
    EXPECT_FALSE(scheduler->nextDeadline());
}

// A wake or a restart finds a request past its moment: shown within the short
// grace and before its expiry, dropped otherwise.
TEST_F(ScheduledNotificationsTest, ALateRequestIsShownOnlyWithinTheGraceAndBeforeItsExpiry) {
    struct Case {
        const char* name;
        std::chrono::seconds late;
        std::optional<std::chrono::seconds> expiresAfterMoment;
        bool restart;
        bool shown;
    };
    // The grace includes its end: 120 s late is shown, 121 s is not. An expiry can cut it short:
    // with an expiry 20 s after the moment, a check 30 s late drops the request although 90 s of
    // grace are left.
    const Case cases[] = {
        {"woken at once", 1s, std::nullopt, false, true},
        {"woken at the end of the grace", 120s, std::nullopt, false, true},
        {"woken just after the grace", 121s, std::nullopt, false, false},
        {"slept overnight", 9h, std::nullopt, false, false},
        {"within the grace but past its expiry", 30s, 20s, false, false},
        {"within the grace and before its expiry", 30s, 300s, false, true},
        {"started again soon after", 60s, 300s, true, true},
        {"started again after the reset", 400s, 300s, true, false},
    };
    // A running total, because the forwarder counts across all cases: 1, 2, 2, 2, 2, 3, 4, 4.
    std::size_t shown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scheduler of the previous case is gone by now, so this one can take the delivery
        // lock.
        auto scheduler = open();
        QCoreApplication::processEvents();
        auto r = request("corvane.window-reset.late", 60s);
        if (c.expiresAfterMoment) r.expiresAt = r.deliverAt + *c.expiresAfterMoment;
        ASSERT_TRUE(scheduler->add(r));
        // Ended before the clock moves, so no instance is there when the moment passes.
        if (c.restart) scheduler.reset();  // not running at the moment
        // The clock is not set back between cases; the next request is planned from wherever it
        // stands.
        now += 60s + c.late;
        if (c.restart) scheduler = open();
        scheduler->recheck();
        if (c.shown) ++shown;
        EXPECT_EQ(delivered(), shown);
        EXPECT_TRUE(scheduler->pending().empty());  // shown or dropped, never kept
        EXPECT_FALSE(scheduler->nextDeadline());
    }
}

TEST_F(ScheduledNotificationsTest, TheOtherInstanceDeliversAfterTheFirstQuits) {
    auto window = open();
    auto background = open();
    QCoreApplication::processEvents();
    window->recheck();
    background->recheck();
    // Exactly one of the two holds the lock; which one is left open, so the test finds out below.
    EXPECT_NE(window->isDelivering(), background->isDelivering());
    // References to the two pointers themselves, so resetting `holder` really ends that instance.
    auto& holder = window->isDelivering() ? window : background;
    auto& other = window->isDelivering() ? background : window;
    ASSERT_TRUE(holder->add(request("r", 60s)));
    // Before the moment and without the lock: this instance sees the request in the shared file
    // but leaves it there.
    other->recheck();
    EXPECT_EQ(other->pending().size(), 1u);
    holder.reset();  // quits before the moment
    now += 61s;
    // The lock became free with the first instance, so this call can take it and deliver the
    // request, 1 s late, from the file.
    other->recheck();
    EXPECT_TRUE(other->isDelivering());
    EXPECT_EQ(delivered(), 1u);
    EXPECT_TRUE(other->pending().empty());
}

}  // namespace
}  // namespace corvane::platform
