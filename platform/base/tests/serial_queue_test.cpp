/*
 * Exercises SerialQueue, which runs tasks in post order on a named worker thread that starts when
 * work arrives and ends after an idle time. post leaves a task behind, sync waits for its result
 * or exception, and drain waits for queued work. After a drain, the test thread can read what the
 * posted tasks wrote. The later tests cover destruction with work still queued, the worker's
 * coming and going, and the limit on thread names.
 */
#include "platform/base/serial_queue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "platform/base/system_log.h"

using corvane::platform::ScopedLogCapture;
using corvane::platform::SerialQueue;

TEST(SerialQueueTest, RunsTasksInPostOrderFromManyThreads) {
    SerialQueue queue("corvane.test-fifo");
    std::mutex postMutex;
    int nextTicket = 0;
    std::vector<int> ran;  // touched only on the queue

    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                // Ticket and post together, so ticket order is post order.
                std::lock_guard lock(postMutex);
                const int ticket = nextTicket++;
                // ticket is captured by value because the loop's local is gone by the time the
                // task runs.
                queue.post([&ran, ticket] { ran.push_back(ticket); });
            }
        });
    }
    for (auto& p : posters) p.join();
    queue.drain();

    // Four threads with 500 posts each make 2000 tasks, and their tickets must come out as 0 to
    // 1999 without a gap.
    ASSERT_EQ(ran.size(), 2000u);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(ran[i], i);
}

TEST(SerialQueueTest, SyncReturnsValuesAndRethrows) {
    SerialQueue queue("corvane.test-sync");
    std::thread::id worker;
    EXPECT_EQ(queue.sync([&] {
        worker = std::this_thread::get_id();
        return 42;
    }),
              42);
    EXPECT_NE(worker, std::this_thread::get_id());
    // A unique_ptr cannot be copied, so this compiles only if sync can move a result out to the
    // caller.
    EXPECT_EQ(queue.sync([] { return std::make_unique<int>(7); }).operator*(), 7);
    // The return type is written out because a lambda that only throws would otherwise return
    // void.
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    // The queue still works after a throwing task.
    EXPECT_EQ(queue.sync([] { return std::string("alive"); }), "alive");
}

TEST(SerialQueueTest, SyncAndDrainFromInsideTheQueueRunInline) {
    SerialQueue queue("corvane.test-nested");
    // Waiting on the worker for a task queued behind the current one would never end, so nested
    // calls have to run in place. The inner 5 plus 1 gives 6.
    const int result = queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        queue.drain();  // must return
        return queue.sync([&] { return 5; }) + 1;
    });
    EXPECT_EQ(result, 6);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueueTest, ThrowingPostedTaskIsLoggedAndLaterTasksRun) {
    // Declared before the queue so that it is destroyed after it and covers the worker's whole
    // life.
    ScopedLogCapture capture;
    SerialQueue queue("corvane.test-throw");
    std::atomic<bool> later{false};
    queue.post([] { throw std::runtime_error("bad task"); });
    queue.post([&] { later = true; });
    queue.drain();
    EXPECT_TRUE(later);
    auto entries = capture.entries();
    // No caller waits for a posted task, so its exception ends up as a single log entry that
    // carries both the exception's text and the queue's name.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("bad task"), std::string::npos);
    EXPECT_NE(entries[0].message.find("corvane.test-throw"), std::string::npos);
}

TEST(SerialQueueTest, DestructorRunsEverythingQueued) {
    // Lives outside the block because tasks may still count on it while the queue's destructor
    // runs.
    std::atomic<int> ran{0};
    {
        SerialQueue queue("corvane.test-dtor");
        for (int i = 0; i < 99; ++i) queue.post([&] { ++ran; });
        // Work that queued tasks post runs too.
        queue.post([&] { queue.post([&] { ++ran; }); });
    }
    // 99 direct tasks plus the nested one, which may be posted while the destructor is already
    // waiting.
    EXPECT_EQ(ran, 100);
}

TEST(SerialQueueTest, QueueMayBeDestroyedByItsOwnTask) {
    auto queue = std::make_unique<SerialQueue>("corvane.test-self");
    // Ownership passes to the task that deletes the pointer. Had the unique_ptr kept it, the queue
    // would be deleted twice.
    auto* raw = queue.release();
    std::promise<void> gate, done;
    std::atomic<bool> lastRan{false};
    // Hold the worker so every post lands before the queue goes away.
    raw->post([f = gate.get_future().share()] { f.wait(); });
    // The deletion happens on the queue's own worker with one more task behind it, so the
    // destructor cannot join that thread, and the remaining task must still run.
    raw->post([raw] { delete raw; });
    raw->post([&] {
        lastRan = true;
        done.set_value();
    });
    gate.set_value();
    done.get_future().wait();
    EXPECT_TRUE(lastRan);
}

namespace {

// Threads of this process with that kernel name.
int threadsNamed(const std::string& name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        // The kernel keeps at most 15 bytes of a thread name, so this works for names that fit,
        // such as "corvane.idle-q" with 14. A thread that ends during the walk merely fails to be
        // read and is not counted.
        if (std::getline(comm, line) && line == name) ++count;
    }
    return count;
}

// Looks every 10 ms for about 2 seconds (200 rounds), with one last look at the end. A worker ends
// in its own time, so a single check would be a race.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

}  // namespace

TEST(SerialQueueTest, AnIdleQueueKeepsNoThreadAndTheNextTaskStartsOne) {
    using namespace std::chrono_literals;
    std::vector<int> order;
    std::mutex mutex;
    auto record = [&](int n) {
        std::lock_guard lock(mutex);
        order.push_back(n);
    };
    {
        SerialQueue queue("corvane.idle-q", 50ms);
        EXPECT_EQ(threadsNamed("corvane.idle-q"), 0) << "a worker before any work";
        for (int round = 0; round < 3; ++round) {
            // Work posted from outside and from inside the queue, in order.
            for (int i = 0; i < 20; ++i) queue.post([&, n = round * 100 + i] { record(n); });
            // The inner task is queued when the outer one runs. The sync below returns after the
            // outer task, so the inner one is already in the queue when drain is called.
            queue.post([&, n = round * 100 + 20] { queue.post([&, n] { record(n); }); });
            EXPECT_TRUE(queue.sync([&] { return queue.isCurrent(); }));
            queue.drain();
            // Waiting for the worker to go makes the next round start with no thread.
            EXPECT_TRUE(eventually([] { return threadsNamed("corvane.idle-q") == 0; })) << "round " << round;
        }
        // Gone while idle: nothing to join, nothing left over.
    }
    // Each round gives 21 numbers, the last from the nested post: 0 to 20, 100 to 120, then 200 to
    // 220.
    std::vector<int> expected;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i <= 20; ++i) expected.push_back(round * 100 + i);
    EXPECT_EQ(order, expected);
    // A queue that is busy when its idle time would have passed keeps its worker.
    SerialQueue busy("corvane.busy-q", 20ms);
    std::atomic<bool> ran{false};
    // Sleeps for 80 ms, four times the idle time of 20 ms, with the next task waiting behind it.
    busy.post([] { std::this_thread::sleep_for(std::chrono::milliseconds(80)); });
    busy.post([&] { ran = true; });
    busy.drain();
    EXPECT_TRUE(ran);
}

TEST(SerialQueueTest, ThreadNameIsCutTo15BytesAndFullNameKept) {
    const std::string full = "dev.fennory.corvane.provider-persistence-coordinator";
    SerialQueue queue(full);
    EXPECT_EQ(queue.name(), full);
    EXPECT_EQ(queue.threadName(), "dev.fennory.cor");
    char kernelName[32] = {};
    // Both names belong to the calling thread, so they are read on the worker. The test thread
    // runs no queue and gets an empty name below.
    const std::string seenName = queue.sync([&] {
        ::pthread_getname_np(::pthread_self(), kernelName, sizeof kernelName);
        return SerialQueue::currentQueueName();
    });
    EXPECT_STREQ(kernelName, "dev.fennory.cor");
    EXPECT_EQ(seenName, full);
    EXPECT_EQ(SerialQueue::currentQueueName(), "");
}

TEST(SerialQueueTest, TruncationKeepsUtf8Whole) {
    // A character that would cross byte 15 is dropped whole: "kolejka-" takes 8 bytes and three
    // 2-byte letters bring it to 14, so the fourth letter does not fit. The last case gives its
    // length explicitly because the text has a zero byte inside, and the name ends there.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"corvane-ffi", "corvane-ffi"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"sixteen-bytes-xx", "sixteen-bytes-x"},
        {"kolejka-\u017c\u00f3\u0142\u0107-zada\u0144", "kolejka-\u017c\u00f3\u0142"},  // 2-byte at 14..15
        {"abcdefghijklm\u20ac", "abcdefghijklm"},  // 3-byte sequence at bytes 13..15
        {"abcdefghijklmn\U0001F600", "abcdefghijklmn"},
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& c : cases) {
        const auto cut = SerialQueue::truncateThreadName(c.in);
        EXPECT_EQ(cut, c.out) << c.in;
        EXPECT_LE(cut.size(), SerialQueue::kMaxThreadNameBytes);
    }
}
