// The bridge runtime. Every case runs in a process of its own, so "before the
// first blocking call" is the state each case starts in.
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include "core/ffi/ffi_codec.h"
#include "core/ffi/ffi_runtime.h"
#include "core/ffi/ffi_runtime_asio.h"

namespace corvane_ffi {
namespace {

// Counts this process's threads by the name the kernel reports for them. It gives -1 when the
// directory cannot be opened, so a failed look is never taken for zero threads.
int threads_named(const std::string& name) {
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return -1;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        // A thread may end between readdir and this open; the read then fails, the line stays
        // empty and the thread is not counted.
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        // Linux keeps at most 15 characters of a thread name; "corvane-ffi" has 11, so an exact
        // comparison works.
        if (line == name) ++count;
    }
    closedir(dir);
    return count;
}

// A real asynchronous operation: a timer on the runtime, then a value.
int wait_for_timer(int value) {
    return block_on<int>([value](RuntimeContext& ctx, std::function<void(int)> deliver, Completion done) {
        // The handler holds a shared pointer to the timer. Without that copy the timer would be
        // destroyed when this lambda returns, which cancels the wait.
        auto timer = std::make_shared<boost::asio::steady_timer>(ctx.io(), std::chrono::milliseconds(1));
        timer->async_wait([timer, value, deliver, done](const boost::system::error_code& ec) {
            if (ec) return done(std::make_exception_ptr(std::runtime_error(ec.message())));
            // The value is handed over before done, as done is what ends the blocking call.
            deliver(value);
            done(nullptr);
        });
    });
}

TEST(FfiRuntime, TwoNamedWorkersAppearWithTheFirstBlockingCallOnly) {
    if (runtime_started()) GTEST_SKIP() << "needs a process of its own, as ctest runs it";
    EXPECT_EQ(threads_named("corvane-ffi"), 0);
    EXPECT_FALSE(runtime_started());
    EXPECT_EQ(wait_for_timer(7), 7);
    EXPECT_TRUE(runtime_started());
    EXPECT_EQ(threads_named("corvane-ffi"), 2);
    EXPECT_EQ(wait_for_timer(8), 8);
    EXPECT_EQ(threads_named("corvane-ffi"), 2);
}

TEST(FfiRuntime, ConcurrentFirstCallsShareOneRuntime) {
    // All six calls wait on this gate and are released together, so that they compete to be the
    // first. launch::async matters: deferred calls would run one after another inside get().
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    std::vector<std::future<int>> calls;
    for (int i = 0; i < 6; ++i)
        calls.push_back(std::async(std::launch::async, [start, i] {
            start.wait();
            return wait_for_timer(i);
        }));
    go.set_value();
    // Each call must get its own number back, which would expose results mixed up between callers.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(calls[i].get(), i);
    EXPECT_EQ(threads_named("corvane-ffi"), 2);
}

TEST(FfiRuntime, AFailureOfTheOperationKeepsItsOwnText) {
    try {
        // The first operation throws while it is being started, the second reports through its
        // completion; both must reach the caller with type and text intact.
        block_on_erased([](RuntimeContext&, Completion) { throw Panic("operation broke"); });
        FAIL() << "no failure";
    } catch (const Panic& e) {
        EXPECT_STREQ(e.what(), "operation broke");
    }
    try {
        block_on_erased([](RuntimeContext&, Completion done) {
            done(std::make_exception_ptr(std::runtime_error("late failure")));
        });
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "late failure");
    }
}

TEST(FfiRuntime, ANestedCallRunsThroughARelayThread) {
    wait_for_timer(0);
    // From inside a task of the runtime itself.
    int nested = -1;
    // Capturing nested by reference relies on block_on_erased not returning before done is called.
    // done itself is copied into the posted task, since the parameter is gone once this lambda
    // returns.
    block_on_erased([&](RuntimeContext& ctx, Completion done) {
        boost::asio::post(ctx.io(), [&, done] {
            EXPECT_TRUE(in_async_context());
            // Blocks on the runtime from one of its own tasks: 41 comes back, and 1 is added to
            // give the 42 checked below.
            nested = wait_for_timer(41) + 1;
            done(nullptr);
        });
    });
    EXPECT_EQ(nested, 42);

    // From a thread of some other runtime.
    std::thread other([] {
        // Marks this plain thread as being in an async context for the rest of the scope, so the
        // call takes the nested path.
        ScopedAsyncContext mark;
        EXPECT_EQ(wait_for_timer(5), 5);
    });
    other.join();
    EXPECT_EQ(threads_named("corvane-ffi"), 2);
}

TEST(FfiRuntime, ANestedFailureIsReportedAsTheRelayThreadsFailure) {
    std::thread other([] {
        ScopedAsyncContext mark;
        try {
            block_on_erased([](RuntimeContext&, Completion) { throw Panic("inner text"); });
            ADD_FAILURE() << "no failure";
        } catch (const Panic& e) {
            const std::string text = e.what();
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(text.rfind("corvane ffi runtime thread panicked", 0), 0u) << text;
            EXPECT_EQ(text.find("inner text"), std::string::npos);
        }
    });
    other.join();
}

TEST(FfiRuntime, AFailedBuildLeavesNothingAndIsTriedAgain) {
    if (runtime_started()) GTEST_SKIP() << "needs a process of its own, as ctest runs it";
    // Set before the first blocking call, because that call is what builds the runtime.
    setenv("CORVANE_TEST_FFI_RUNTIME_BUILD_FAILS", "1", 1);
    try {
        wait_for_timer(1);
        ADD_FAILURE() << "no failure";
    } catch (const Panic& e) {
        EXPECT_EQ(std::string(e.what()).rfind("failed to build the corvane ffi runtime: ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(runtime_started());
    // The thread that had started is joined; the kernel may list an ended
    // thread for a moment after its join returned.
    for (int i = 0; i < 100 && threads_named("corvane-ffi") != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above polls for at most 100 rounds of 10 ms, about a second; a worker still listed
    // after that fails the case.
    EXPECT_EQ(threads_named("corvane-ffi"), 0);
    // Cleared so that the retry can succeed, and the retry must again end with two workers.
    unsetenv("CORVANE_TEST_FFI_RUNTIME_BUILD_FAILS");
    EXPECT_EQ(wait_for_timer(2), 2);
    EXPECT_EQ(threads_named("corvane-ffi"), 2);
}

}  // namespace
}  // namespace corvane_ffi
