/*
 * Checks that work posted from another thread runs on the GUI thread in posting order, and that it
 * is dropped when its receiver or the application object is missing. The tests post, join any
 * worker, then process events on their own thread, which plays the GUI thread. The last test needs
 * a process where no application object exists yet, because the helper's object stays until the
 * process ends.
 */
#include "shared/shell/OffGuiThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane {
namespace {

// Qt allows one application object per process, so an existing one is reused. argc and argv are
// static because Qt goes on referring to them.
QCoreApplication& handOffApplication() {
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// The condition is asked once more after the loop, so a call that ran in the last pass before the
// 5000 ms limit still counts.
bool spinUntilHandedOver(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents();
    return done();
}

// Records on which thread it goes.
struct ReleaseProbe {
    std::thread::id* where;
    ~ReleaseProbe() { *where = std::this_thread::get_id(); }
};

TEST(OffGuiThread, CallsFromAWorkerRunOnTheGuiThreadInPostingOrderAmongOtherPostedCalls) {
    QCoreApplication& app = handOffApplication();
    const auto gui = std::this_thread::get_id();
    std::vector<int> order;
    std::vector<std::thread::id> ranOn;
    std::thread::id released;
    auto record = [&](int n) {
        order.push_back(n);
        ranOn.push_back(std::this_thread::get_id());
    };
    std::thread worker([&] {
        auto probe = std::make_shared<ReleaseProbe>(&released);
        for (int n = 0; n < 100; ++n) {
            // Every other one queued to a receiver instead: both kinds keep one order.
            if (n % 2 == 0) {
                // Call 50 takes over the worker's only reference to the probe, and the other calls
                // hold null. The probe therefore dies with that posted call, and `released` tells
                // which thread destroyed it.
                postToGuiThread([&record, n, held = n == 50 ? std::move(probe) : nullptr] { record(n); });
            } else {
                postToReceiver(&app, [&record, n] { record(n); });
            }
        }
    });
    // After the join all 100 calls are posted and no event has been processed yet.
    worker.join();
    ASSERT_TRUE(spinUntilHandedOver([&] { return order.size() == 100; }));
    std::vector<int> expected;
    for (int n = 0; n < 100; ++n) expected.push_back(n);
    EXPECT_EQ(order, expected);
    for (const auto& id : ranOn) EXPECT_EQ(id, gui);
    EXPECT_EQ(released, gui) << "what a call holds goes on the GUI thread";
}

TEST(OffGuiThread, ACallForAReceiverThatWentIsDropped) {
    handOffApplication();
    auto receiver = std::make_unique<QObject>();
    std::atomic<bool> ran{false};
    std::thread worker([&, target = receiver.get()] { postToReceiver(target, [&] { ran = true; }); });
    worker.join();
    // The receiver goes after its call was queued but before events are processed. The second call
    // is posted later, so once it has run, the first has had its turn.
    receiver.reset();
    bool later = false;
    postToGuiThread([&] { later = true; });
    ASSERT_TRUE(spinUntilHandedOver([&] { return later; }));
    EXPECT_FALSE(ran);
}

TEST(OffGuiThread, WithoutAnApplicationObjectNothingRuns) {
    if (QCoreApplication::instance()) GTEST_SKIP() << "needs a process of its own, as ctest runs it";
    bool ran = false;
    postToGuiThread([&] { ran = true; });
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace corvane
