// Owned background work: the worker pool's threads and its bounded finish,
// and the end of the process over every pool and serial queue.
#include "platform/base/background_work.h"
#include "platform/base/serial_queue.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace corvane::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A job that blocks until released (or until the test gives up on it).
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    // Stays true once set, so a job that reaches wait() after the release passes straight through.
    bool open = false;
    // The inner block drops the mutex before notifying, so a woken waiter can take it at once.
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wakeups and an earlier release. The 20 s limit lets a job
        // end even if a failed assertion skipped the release; the caller is not told which of the
        // two happened.
        cv.wait_for(lock, 20s, [&] { return open; });
    }
};

// Polls every 5 ms and checks once more after the deadline, so a condition that came true during
// the last sleep still counts.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

TEST(WorkerPoolTest, JobsRunOnNamedThreadsThatEndWhenIdleAndComeBackForTheNextJob) {
    WorkerPool pool({.name = "corvane-pool-test", .maxThreads = 2, .idleExit = 50ms});
    std::promise<std::string> seen;
    ASSERT_TRUE(pool.post("name probe", [&] {
        // Linux thread names hold 15 bytes and a NUL, so the 17 characters of the pool's name lose
        // their last two.
        char name[32] = {};
        ::pthread_getname_np(::pthread_self(), name, sizeof name);
        seen.set_value(name);
    }));
    EXPECT_EQ(seen.get_future().get(), "corvane-pool-te") << "the pool's name, cut to 15 bytes";
    EXPECT_TRUE(eventually([&] { return pool.threadCount() == 0; })) << "an idle thread ends";

    // More jobs than threads: at most two run at once, and all of them run.
    std::atomic<int> ran{0}, inside{0}, most{0};
    for (int i = 0; i < 12; ++i) {
        pool.post("counted", [&] {
            const int now = ++inside;
            int seenMost = most.load();
            // Raises the maximum without a lock. A failed exchange reloads seenMost, and the loop
            // ends when this thread has stored its value or another has stored one as high: with
            // now = 2 and most already 2 nothing is written.
            while (now > seenMost && !most.compare_exchange_weak(seenMost, now)) {
            }
            // Keeps jobs inside long enough to overlap; jobs that ended at once could hide a pool
            // running too many threads.
            std::this_thread::sleep_for(2ms);
            --inside;
            ++ran;
        });
    }
    EXPECT_TRUE(eventually([&] { return ran == 12; }));
    EXPECT_LE(most.load(), 2);
    EXPECT_TRUE(eventually([&] { return pool.threadCount() == 0; }));
}

TEST(WorkerPoolTest, FinishWaitsForWorkThatEndsAndNamesWorkThatDoesNot) {
    struct Case {
        const char* name;
        bool jobEnds;
    };
    for (const Case c : {Case{"work that ends", true}, Case{"work that hangs", false}}) {
        SCOPED_TRACE(c.name);
        // Shared with the job by value, so the gate lives as long as a job is still waiting on it.
        auto gate = std::make_shared<Gate>();
        // Lives outside the pool's block because queued jobs refer to it until the pool's
        // destructor has joined its threads.
        std::atomic<int> later{0};
        {
            // One thread only, so the three later jobs must queue behind the first: if that one
            // hangs, one job is abandoned and three are dropped.
            WorkerPool pool({.name = "corvane-finish", .maxThreads = 1});
            pool.post("keyring write", [gate, ends = c.jobEnds] {
                if (!ends) gate->wait();
            });
            for (int i = 0; i < 3; ++i) pool.post("queued", [&] { ++later; });

            const auto started = Clock::now();
            const BackgroundFinish report = pool.finish(started + 300ms);
            const auto took = Clock::now() - started;
            EXPECT_FALSE(pool.post("after", [] {})) << "a finishing pool takes nothing";
            if (c.jobEnds) {
                EXPECT_TRUE(report.clean());
                EXPECT_EQ(report.dropped, 0u);
                EXPECT_EQ(later, 3) << "queued work still ran";
                EXPECT_EQ(pool.threadCount(), 0u) << "a clean finish ends every thread";
            } else {
                EXPECT_FALSE(report.clean());
                // An abandoned job is named by its own label with the pool's name in brackets.
                EXPECT_EQ(report.abandoned, std::vector<std::string>{"keyring write (corvane-finish)"});
                EXPECT_EQ(report.dropped, 3u);
                EXPECT_EQ(later, 0);
                EXPECT_GE(took, 300ms);
                EXPECT_LT(took, 3s) << "the wait is bounded";
            }
            // Must come before the block ends; otherwise the join would last until the gate's own
            // 20 s limit.
            gate->release();  // the pool's destructor joins what is left
        }
        // Looked at again after the join: releasing the hung job late must not bring the dropped
        // ones back to life.
        EXPECT_EQ(later, c.jobEnds ? 3 : 0);
    }
}

TEST(WorkerPoolTest, WaitingUntilIdleCoversQueuedAndRunningJobsAndKeepsThePoolOpen) {
    auto gate = std::make_shared<Gate>();
    // Declared before the pool, so it is destroyed after it and outlives any job the destructor
    // still joins.
    std::atomic<int> ran{0};
    WorkerPool pool({.name = "corvane-idle", .maxThreads = 1});
    // A deadline of now leaves no time to wait, so this passes only if idleness is checked before
    // time runs out.
    EXPECT_TRUE(pool.waitUntilIdle(Clock::now())) << "an empty pool is idle";
    pool.post("history read", [gate, &ran] {
        gate->wait();
        ++ran;
    });
    pool.post("queued", [&ran] { ++ran; });
    const auto started = Clock::now();
    EXPECT_FALSE(pool.waitUntilIdle(started + 100ms)) << "a job still runs";
    EXPECT_GE(Clock::now() - started, 100ms);
    EXPECT_TRUE(pool.post("posted while waiting", [&ran] { ++ran; })) << "waiting does not close the pool";
    gate->release();
    EXPECT_TRUE(pool.waitUntilIdle(Clock::now() + 5s));
    // The three are the gated job, the one queued behind it and the one posted after the first
    // wait had timed out.
    EXPECT_EQ(ran, 3) << "idle only once the queued jobs ran too";
}

TEST(BackgroundWorkTest, TheProcessEndCancelsOnlyWhatDoesNotEndByItselfAndNamesWhatItGaveUp) {
    // A job that only a cancellation ends, a queue that stays busy to the
    // end, and work that ends by itself.
    auto cancellable = std::make_shared<Gate>();
    auto stuck = std::make_shared<Gate>();
    std::atomic<int> cancellerRuns{0};
    // The strings a canceller returns are what the report later lists as cancelled.
    addBackgroundCanceller([cancellable, &cancellerRuns] {
        ++cancellerRuns;
        cancellable->release();
        return std::vector<std::string>{"keyring call (store corvane_syncd_secret)"};
    });
    std::atomic<bool> quickRan{false};
    processWorkers().post("quick", [&] { quickRan = true; });
    processWorkers().post("waits for the cancellation", [cancellable] { cancellable->wait(); });
    // Held by pointer so that the test decides when the queue is destroyed, which is after its job
    // has been released.
    auto queue = std::make_unique<SerialQueue>("corvane.test-stuck-at-quit");
    queue->post([stuck] { stuck->wait(); });

    EXPECT_FALSE(backgroundWorkCancelled());
    const auto started = Clock::now();
    const BackgroundFinish report = finishProcessBackgroundWork(started + 600ms);
    const auto took = Clock::now() - started;

    EXPECT_TRUE(quickRan);
    EXPECT_EQ(cancellerRuns, 1);
    EXPECT_TRUE(backgroundWorkCancelled()) << "blocking calls that start now give up at once";
    EXPECT_EQ(report.cancelled, std::vector<std::string>{"keyring call (store corvane_syncd_secret)"});
    EXPECT_EQ(report.abandoned, std::vector<std::string>{"queue corvane.test-stuck-at-quit"})
        << "the cancelled job ended; the queue did not";
    // The stuck queue uses up the whole 600 ms; the upper bound shows that the end does not wait
    // for the gate's 20 s limit.
    EXPECT_GE(took, 600ms);
    EXPECT_LT(took, 3s);
    EXPECT_FALSE(processWorkers().post("after the end", [] {}));

    // Released before the reset, or the queue's job would stay blocked until its gate times out.
    stuck->release();
    queue.reset();
}

// A read of a keyring that never answers owes the end nothing: it is cut at
// once, and the quit does not spend the time it gives other work on it.
TEST(BackgroundWorkTest, CallsThatOweTheEndNothingAreCutAtItsStart) {
    auto read = std::make_shared<Gate>();
    addBackgroundCanceller(
        [read] {
            read->release();
            return std::vector<std::string>{"keyring read corvane_syncd_cert/default"};
        },
        CancelAt::atOnce);
    std::atomic<int> laterRuns{0};
    // Registered without CancelAt::atOnce, so it belongs to the later round, which should not be
    // reached here.
    addBackgroundCanceller([&] {
        ++laterRuns;
        return std::vector<std::string>{};
    });
    processWorkers().post("keyring presence probe", [read] { read->wait(); });
    const auto started = Clock::now();
    // Both bounds follow from this 4 s deadline: the first canceller must act well before the 2 s
    // of patience are over, so the whole call stays under 1 s.
    const BackgroundFinish report = finishProcessBackgroundWork(started + 4s);
    const auto took = Clock::now() - started;
    EXPECT_TRUE(report.clean());
    EXPECT_EQ(report.cancelled, std::vector<std::string>{"keyring read corvane_syncd_cert/default"});
    EXPECT_LT(took, 1s) << "the patience (2 s here) was spent on a read";
    EXPECT_EQ(laterRuns, 0) << "everything else ended by itself";
    // Cutting a call at the start does not mark background work as cancelled; compare the test
    // above, where the later round does.
    EXPECT_FALSE(backgroundWorkCancelled());
}

TEST(BackgroundWorkTest, WorkThatEndsInTimeNeedsNoCancellation) {
    std::atomic<int> cancellerRuns{0};
    addBackgroundCanceller([&] {
        ++cancellerRuns;
        return std::vector<std::string>{};
    });
    SerialQueue queue("corvane.test-drains-at-quit");
    std::atomic<int> saved{0};
    // Five jobs of 10 ms in a row and one of 20 ms on the pool fit easily into 5 s, so a
    // cancellation here would mean the end did not wait for them.
    for (int i = 0; i < 5; ++i) queue.post([&] {
            std::this_thread::sleep_for(10ms);
            ++saved;
        });
    processWorkers().post("short", [] { std::this_thread::sleep_for(20ms); });
    // The queue is not passed in and the test does not wait for it, yet its saves must land: the
    // process end has to find live queues by itself.
    const BackgroundFinish report = finishProcessBackgroundWork(Clock::now() + 5s);
    EXPECT_TRUE(report.clean());
    EXPECT_TRUE(report.cancelled.empty());
    EXPECT_EQ(cancellerRuns, 0);
    EXPECT_FALSE(backgroundWorkCancelled());
    EXPECT_EQ(saved, 5) << "a save queued at quit lands";
}

}  // namespace
}  // namespace corvane::platform
