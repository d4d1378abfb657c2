#include "core/ffi/ffi_runtime.h"

#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "core/ffi/ffi_codec.h"
#include "core/ffi/ffi_runtime_asio.h"
#include "core/overrides/test_overrides.h"

namespace corvane_ffi {

namespace {

constexpr int kWorkerThreads = 2;
constexpr const char* kWorkerName = "corvane-ffi";

thread_local int tAsyncDepth = 0;

struct Runtime {
    boost::asio::io_context io{kWorkerThreads};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{io.get_executor()};
    RuntimeContext context{io};
    std::vector<std::thread> workers;

    ~Runtime() {
        // Only reached when a build fails half way: stop what was started.
        guard.reset();
        io.stop();
        for (auto& t : workers)
            if (t.joinable()) t.join();
    }
};

std::mutex gBuildMutex;
// Built once and never torn down: worker threads may still run at exit.
Runtime* gRuntime = nullptr;

void start_worker(Runtime& rt, int index) {
    // Tests make the second thread start fail to check that a failed build
    // leaves nothing behind and is tried again.
    if (index == 1) {
        if (auto v = corvane_core::test_override("CORVANE_TEST_FFI_RUNTIME_BUILD_FAILS"); v && *v == "1")
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "thread start refused");
    }
    rt.workers.emplace_back([&rt] {
        ++tAsyncDepth;
        rt.io.run();
    });
    // Named from here, so the name is in place before the build returns.
    pthread_setname_np(rt.workers.back().native_handle(), kWorkerName);
}

Runtime& runtime() {
    std::lock_guard<std::mutex> lock(gBuildMutex);
    if (gRuntime != nullptr) return *gRuntime;
    auto rt = std::make_unique<Runtime>();
    try {
        for (int i = 0; i < kWorkerThreads; ++i) start_worker(*rt, i);
    } catch (const std::exception& e) {
        throw Panic(std::string("failed to build the corvane ffi runtime: ") + e.what());
    }
    gRuntime = rt.release();
    return *gRuntime;
}

void run_on_runtime(const AsyncStart& start) {
    Runtime& rt = runtime();
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    std::exception_ptr failure;
    auto complete = [&](std::exception_ptr e) {
        std::lock_guard<std::mutex> lock(m);
        if (finished) return;  // a second completion is ignored
        failure = e;
        finished = true;
        cv.notify_all();
    };
    boost::asio::post(rt.io, [&] {
        try {
            start(rt.context, complete);
        } catch (...) {
            complete(std::current_exception());
        }
    });
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return finished; });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

bool runtime_started() {
    std::lock_guard<std::mutex> lock(gBuildMutex);
    return gRuntime != nullptr;
}

bool in_async_context() { return tAsyncDepth > 0; }

ScopedAsyncContext::ScopedAsyncContext() { ++tAsyncDepth; }
ScopedAsyncContext::~ScopedAsyncContext() { --tAsyncDepth; }

void block_on_erased(const AsyncStart& start) {
    if (!in_async_context()) {
        run_on_runtime(start);
        return;
    }
    // Blocking a runtime thread on the runtime could starve it: relay the
    // call through a short-lived thread and wait for that instead.
    std::exception_ptr failure;
    std::thread relay;
    try {
        relay = std::thread([&] {
            try {
                run_on_runtime(start);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const std::system_error& e) {
        throw Panic(std::string("failed to spawn thread: ") + e.what());
    }
    relay.join();
    // The relay's own text stays behind, as for any failed thread.
    if (failure) throw Panic("corvane ffi runtime thread panicked: the relay thread ended with a failure");
}

}  // namespace corvane_ffi
