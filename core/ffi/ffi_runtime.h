// The bridge runtime: one process-wide Boost.Asio io_context served by two
// worker threads named "corvane-ffi", built on the first blocking call and
// kept for the life of the process. block_on() keeps the calling thread until
// an asynchronous operation on that runtime has finished.
//
// Asio stays out of this header; code that starts Asio work includes
// ffi_runtime_asio.h in its .cpp files.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace corvane_ffi {

class RuntimeContext;  // the runtime's io_context, see ffi_runtime_asio.h

// Called exactly once by the operation: with nothing on success, with the
// failure otherwise (rethrown on the calling thread).
using Completion = std::function<void(std::exception_ptr)>;
// Starts the operation on a runtime thread.
using AsyncStart = std::function<void(RuntimeContext&, Completion)>;

// Waits for the operation. Throws Panic when the runtime cannot be built, or
// when a nested call's relay thread cannot start or fails.
void block_on_erased(const AsyncStart& start);

// Typed form: the operation delivers its output through `deliver` before
// completing.
template <class T>
T block_on(std::function<void(RuntimeContext&, std::function<void(T)> deliver, Completion done)> op) {
    std::optional<T> out;
    block_on_erased([&](RuntimeContext& ctx, Completion done) {
        op(ctx, [&out](T v) { out.emplace(std::move(v)); }, std::move(done));
    });
    return std::move(*out);
}

// Whether the runtime has been built in this process.
bool runtime_started();

// True on a thread that runs an asynchronous runtime (the bridge's workers,
// or a thread that marks itself with ScopedAsyncContext).
bool in_async_context();

// Lets another asynchronous runtime of the core mark its threads, so that a
// blocking call made from them is relayed instead of blocking the runtime.
class ScopedAsyncContext {
public:
    ScopedAsyncContext();
    ~ScopedAsyncContext();
    ScopedAsyncContext(const ScopedAsyncContext&) = delete;
    ScopedAsyncContext& operator=(const ScopedAsyncContext&) = delete;
};

}  // namespace corvane_ffi
