#include "platform/base/serial_queue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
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
                queue.post([&ran, ticket] { ran.push_back(ticket); });
            }
        });
    }
    for (auto& p : posters) p.join();
    queue.drain();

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
    EXPECT_EQ(queue.sync([] { return std::make_unique<int>(7); }).operator*(), 7);
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    // The queue still works after a throwing task.
    EXPECT_EQ(queue.sync([] { return std::string("alive"); }), "alive");
}

TEST(SerialQueueTest, SyncAndDrainFromInsideTheQueueRunInline) {
    SerialQueue queue("corvane.test-nested");
    const int result = queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        queue.drain();  // must return
        return queue.sync([&] { return 5; }) + 1;
    });
    EXPECT_EQ(result, 6);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueueTest, ThrowingPostedTaskIsLoggedAndLaterTasksRun) {
    ScopedLogCapture capture;
    SerialQueue queue("corvane.test-throw");
    std::atomic<bool> later{false};
    queue.post([] { throw std::runtime_error("bad task"); });
    queue.post([&] { later = true; });
    queue.drain();
    EXPECT_TRUE(later);
    auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("bad task"), std::string::npos);
    EXPECT_NE(entries[0].message.find("corvane.test-throw"), std::string::npos);
}

TEST(SerialQueueTest, DestructorRunsEverythingQueued) {
    std::atomic<int> ran{0};
    {
        SerialQueue queue("corvane.test-dtor");
        for (int i = 0; i < 99; ++i) queue.post([&] { ++ran; });
        // Work that queued tasks post runs too.
        queue.post([&] { queue.post([&] { ++ran; }); });
    }
    EXPECT_EQ(ran, 100);
}

TEST(SerialQueueTest, QueueMayBeDestroyedByItsOwnTask) {
    auto queue = std::make_unique<SerialQueue>("corvane.test-self");
    auto* raw = queue.release();
    std::promise<void> gate, done;
    std::atomic<bool> lastRan{false};
    // Hold the worker so every post lands before the queue goes away.
    raw->post([f = gate.get_future().share()] { f.wait(); });
    raw->post([raw] { delete raw; });
    raw->post([&] {
        lastRan = true;
        done.set_value();
    });
    gate.set_value();
    done.get_future().wait();
    EXPECT_TRUE(lastRan);
}

TEST(SerialQueueTest, ThreadNameIsCutTo15BytesAndFullNameKept) {
    const std::string full = "dev.fennory.corvane.provider-persistence-coordinator";
    SerialQueue queue(full);
    EXPECT_EQ(queue.name(), full);
    EXPECT_EQ(queue.threadName(), "dev.fennory.cor");
    char kernelName[32] = {};
    const std::string seenName = queue.sync([&] {
        ::pthread_getname_np(::pthread_self(), kernelName, sizeof kernelName);
        return SerialQueue::currentQueueName();
    });
    EXPECT_STREQ(kernelName, "dev.fennory.cor");
    EXPECT_EQ(seenName, full);
    EXPECT_EQ(SerialQueue::currentQueueName(), "");
}

TEST(SerialQueueTest, TruncationKeepsUtf8Whole) {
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
