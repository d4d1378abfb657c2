/*
 * Exercises the two ways a NotificationCenter delivers: Posting observers run inside post on the
 * caller's thread, while Main observers wait until drainMainThreadQueue or an installed executor
 * runs them. A subscription lasts as long as the ObserverToken that observe returns, so the tests
 * hold tokens in locals and reset or move them to end it. Payloads travel as std::any, so the type
 * in an observer's any_cast must be the type that was posted.
 */
#include "platform/base/notification_center.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/system_log.h"

using corvane::platform::DeliveryThread;
using corvane::platform::Notification;
using corvane::platform::NotificationCenter;
using corvane::platform::ObserverToken;
using corvane::platform::ScopedLogCapture;

namespace {
const std::string kCommitted = "dev.fennory.corvane.provider-state-committed";
}

TEST(NotificationCenterTest, PostingThreadObserversRunInsidePostOnThatThread) {
    NotificationCenter center;
    std::vector<std::string> seen;
    std::thread::id deliveredOn;
    auto token = center.observe(kCommitted, DeliveryThread::Posting, [&](const Notification& n) {
        deliveredOn = std::this_thread::get_id();
        seen.push_back(n.name + "=" + std::any_cast<std::string>(n.payload));
    });
    auto other = center.observe("other", DeliveryThread::Posting,
                                [&](const Notification&) { seen.push_back("other"); });

    // The std::string is spelled out because a bare literal would be stored as const char*, and
    // the observer's any_cast to std::string would throw.
    std::thread poster([&] { center.post(kCommitted, std::string("gen-1")); });
    // The id is read before join, since a joined std::thread reports the empty id.
    const auto posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(deliveredOn, posterId);
    center.post(kCommitted, std::string("gen-2"));
    center.post("unobserved");
    // The "other" observer would have added its own entry, so this also shows that delivery goes
    // by name and that a post without observers does nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{kCommitted + "=gen-1", kCommitted + "=gen-2"}));
}

TEST(NotificationCenterTest, MainThreadObserversWaitForTheQueueDrain) {
    NotificationCenter center;
    std::vector<int> seen;
    auto token = center.observe(kCommitted, DeliveryThread::Main, [&](const Notification& n) {
        seen.push_back(std::any_cast<int>(n.payload));
        // Posting from inside a delivery adds to the queue that is being drained at that moment.
        if (std::any_cast<int>(n.payload) == 2) center.post(kCommitted, 3);  // chained post
    });
    std::thread([&] {
        center.post(kCommitted, 1);
        center.post(kCommitted, 2);
    }).join();
    // The posting thread has been joined, so an empty vector means that post ran no Main observer
    // itself.
    EXPECT_TRUE(seen.empty());
    // The count is 3, not 2: the drain goes on until the queue is empty and so also delivers the 3
    // posted while handling 2.
    EXPECT_EQ(center.drainMainThreadQueue(), 3u);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(center.drainMainThreadQueue(), 0u);
}

TEST(NotificationCenterTest, InstalledExecutorReceivesQueuedAndNewDeliveries) {
    NotificationCenter center;
    std::vector<std::string> seen;
    auto token = center.observe("n", DeliveryThread::Main, [&](const Notification& n) {
        seen.push_back(std::any_cast<std::string>(n.payload));
    });
    // No executor is set yet, so this delivery waits in the centre's internal queue.
    center.post("n", std::string("queued-before"));

    std::vector<std::function<void()>> loop;  // stands in for the UI event loop
    center.setMainThreadExecutor([&](std::function<void()> task) { loop.push_back(std::move(task)); });
    center.post("n", std::string("after"));
    // Installing the executor handed over the waiting delivery, and the later post went straight
    // to it: one task each, neither run yet.
    ASSERT_EQ(loop.size(), 2u);
    EXPECT_TRUE(seen.empty());
    for (auto& task : loop) task();
    EXPECT_EQ(seen, (std::vector<std::string>{"queued-before", "after"}));

    // An empty function removes the executor. The next delivery goes to the internal queue again,
    // so loop stays at 2 and the drain finds 1.
    center.setMainThreadExecutor({});
    center.post("n", std::string("internal"));
    EXPECT_EQ(loop.size(), 2u);
    EXPECT_EQ(center.drainMainThreadQueue(), 1u);
}

TEST(NotificationCenterTest, DestroyedTokenStopsDeliveryIncludingQueuedOnes) {
    NotificationCenter center;
    int posting = 0, main = 0;
    auto postingToken = center.observe("n", DeliveryThread::Posting, [&](const Notification&) { ++posting; });
    auto mainToken = center.observe("n", DeliveryThread::Main, [&](const Notification&) { ++main; });
    center.post("n");
    EXPECT_EQ(posting, 1);
    EXPECT_TRUE(mainToken.active());

    mainToken.reset();  // its delivery is already queued
    { ObserverToken gone = std::move(postingToken); }
    EXPECT_FALSE(mainToken.active());
    // The move left postingToken inactive, and the end of the inner block destroyed the token that
    // then held the subscription.
    EXPECT_FALSE(postingToken.active());
    center.post("n");
    // One delivery was queued before the reset and "n" was posted again after it, yet the count is
    // 0: cancelled deliveries are neither run nor counted.
    EXPECT_EQ(center.drainMainThreadQueue(), 0u);
    EXPECT_EQ(posting, 1);
    EXPECT_EQ(main, 0);
}

TEST(NotificationCenterTest, TokensDestroyedDuringDeliveryAreSafe) {
    NotificationCenter center;
    std::vector<std::string> calls;
    // Both tokens are declared ahead of the observers because the first callback captures them by
    // reference and resets them.
    ObserverToken self, later;
    self = center.observe("n", DeliveryThread::Posting, [&](const Notification&) {
        calls.push_back("self");
        self.reset();   // own token, from inside the callback
        later.reset();  // the next observer of this very post
        calls.push_back("self-after-reset");
    });
    later = center.observe("n", DeliveryThread::Posting, [&](const Notification&) { calls.push_back("later"); });
    center.post("n");
    center.post("n");
    // The first post reaches just the first observer, although both were subscribed when it began.
    // The second post finds no observer left.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "self-after-reset"}));
}

TEST(NotificationCenterTest, ResetFromAnotherThreadWaitsForARunningCallback) {
    NotificationCenter center;
    // entered tells the test that the callback is running, and release keeps it there until the
    // resetting thread has been started.
    std::promise<void> entered, release;
    auto releaseFuture = release.get_future().share();
    std::atomic<bool> callbackFinished{false};
    auto token = center.observe("n", DeliveryThread::Posting, [&](const Notification&) {
        entered.set_value();
        releaseFuture.wait();
        callbackFinished = true;
    });
    std::thread poster([&] { center.post("n"); });
    entered.get_future().wait();

    // The reset may begin before or after the callback is let go. Either way the callback has
    // already been entered, so callbackFinished must be true once reset returns. A reset that did
    // not wait could read false here.
    std::atomic<bool> finishedWhenResetReturned{false};
    std::thread resetter([&] {
        token.reset();
        finishedWhenResetReturned = callbackFinished.load();
    });
    release.set_value();
    resetter.join();
    poster.join();
    EXPECT_TRUE(finishedWhenResetReturned);
}

TEST(NotificationCenterTest, ThrowingObserverIsLoggedAndOthersStillRun) {
    ScopedLogCapture capture;
    NotificationCenter center;
    bool secondRan = false;
    // This observer is registered ahead of the second one, so the exception has to be caught
    // inside post for the second to run and for post to return normally.
    auto a = center.observe("n", DeliveryThread::Posting, [](const Notification&) { throw std::runtime_error("nope"); });
    auto b = center.observe("n", DeliveryThread::Posting, [&](const Notification&) { secondRan = true; });
    center.post("n");
    EXPECT_TRUE(secondRan);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_NE(capture.entries()[0].message.find("nope"), std::string::npos);
}

TEST(NotificationCenterTest, TokenOutlivingItsCentreIsHarmless) {
    // Declared outside the block so that it is still active when the centre is destroyed, with a
    // Main delivery still queued.
    ObserverToken token;
    {
        NotificationCenter center;
        token = center.observe("n", DeliveryThread::Main, [](const Notification&) {});
        center.post("n");
    }
    token.reset();
    EXPECT_FALSE(token.active());
}

TEST(NotificationCenterTest, DefaultCentreIsOneInstanceAndCarriesStringMaps) {
    // The default centre outlives this test, while the observer writes to the local value. The
    // token is declared after value and so is destroyed first, which ends the subscription before
    // value goes.
    auto& center = NotificationCenter::defaultCenter();
    EXPECT_EQ(&center, &NotificationCenter::defaultCenter());
    std::string value;
    auto token = center.observe("map", DeliveryThread::Posting, [&](const Notification& n) {
        value = std::any_cast<const std::map<std::string, std::string>&>(n.payload).at("k");
    });
    center.post("map", std::map<std::string, std::string>{{"k", "v"}});
    EXPECT_EQ(value, "v");
}
