// Where a connection's handlers run: its home loop, or while a full
// handshake runs the handshake threads, one handler at a time wherever each
// runs, as a connection's chain of completions switches between them.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "core/syncd/server/connection_executor.h"

namespace corvane_syncd::testing {
namespace {

TEST(ConnectionExecutorTest, WorkMovesToTheHandshakeThreadsAndBackOneHandlerAtATime) {
    asio::io_context home(1);
    asio::io_context handshakes(2);
    auto homeWork = asio::make_work_guard(home);
    auto handshakeWork = asio::make_work_guard(handshakes);
    std::thread homeThread([&] { home.run(); });
    std::vector<std::thread> handshakeThreads;
    for (int i = 0; i < 2; ++i) handshakeThreads.emplace_back([&] { handshakes.run(); });
    const std::thread::id homeId = homeThread.get_id();

    auto place = std::make_shared<ConnectionPlace>(home, &handshakes);
    const asio::any_io_executor strand = asio::make_strand(ConnectionExecutor(place));
    // Its sockets and timers belong to the home loop wherever its work runs.
    EXPECT_EQ(&strand.context(), static_cast<asio::execution_context*>(&home));

    constexpr int kSteps = 600;
    constexpr int kPosted = 3000;
    std::atomic<bool> inside{false};
    std::atomic<int> overlaps{0};
    std::mutex seenMutex;
    std::vector<int> posted;
    std::vector<int> misplaced;  // chain steps that ran off the place set by the step before
    std::promise<void> chainDone;

    const auto enter = [&] {
        if (inside.exchange(true)) ++overlaps;
    };
    const auto leave = [&] { inside.store(false); };
    // Each step of the chain posts the next, as a completion starts the next
    // operation; every hundredth step moves the work, as a handshake's start
    // and end do.
    std::function<void(int)> step = [&](int i) {
        enter();
        const bool shouldBeAway = (i / 100) % 2 == 1;
        const bool isAway = std::this_thread::get_id() != homeId;
        if (i > 0 && shouldBeAway != isAway) {
            std::lock_guard lock(seenMutex);
            misplaced.push_back(i);
        }
        if (i + 1 < kSteps) {
            place->away.store(((i + 1) / 100) % 2 == 1);
            asio::post(strand, [&step, i] { step(i + 1); });
        }
        leave();
        if (i + 1 == kSteps) chainDone.set_value();
    };
    asio::post(strand, [&] { step(0); });
    // Meanwhile others post to the same strand from outside it.
    std::promise<void> postedDone;
    for (int n = 0; n < kPosted; ++n) {
        asio::post(strand, [&, n] {
            enter();
            {
                std::lock_guard lock(seenMutex);
                posted.push_back(n);
            }
            leave();
            if (n + 1 == kPosted) postedDone.set_value();
        });
    }
    ASSERT_EQ(chainDone.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_EQ(postedDone.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

    EXPECT_EQ(overlaps.load(), 0) << "two handlers of one connection ran at once";
    EXPECT_TRUE(misplaced.empty()) << misplaced.size() << " steps ran where the work was no longer, the first "
                                   << misplaced.front();
    ASSERT_EQ(posted.size(), static_cast<std::size_t>(kPosted));
    for (int n = 0; n < kPosted; ++n) ASSERT_EQ(posted[n], n) << "handlers out of the order they were posted in";

    homeWork.reset();
    handshakeWork.reset();
    homeThread.join();
    for (std::thread& t : handshakeThreads) t.join();
}

}  // namespace
}  // namespace corvane_syncd::testing
