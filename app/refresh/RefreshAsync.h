#pragma once
// The small coroutine kit the refresh runs on. Every coroutine body runs on
// the Qt main thread; `hop` moves one blocking call to the low-priority
// refresh worker pool and resumes the caller on the main thread with its
// value. A QCoreApplication must exist.

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;

namespace corvane::platform {
class WorkerPool;
}

namespace corvane::refresh {

// The pool of the refresh's blocking calls: low thread priority. A refresh
// awaits each call before making the next, so it holds one worker at a time.
platform::WorkerPool& workerPool();
// Queues `resume` on the main thread's event loop.
void postToMain(std::function<void()> resume);

// How the refresh waits out a pause; tests record the length and fire at once.
class PauseTimer {
public:
    virtual ~PauseTimer() = default;
    // Calls `done` on the main thread once `length` has passed.
    virtual void start(std::chrono::milliseconds length, std::function<void()> done) = 0;
};

// A single-shot precise timer on the main thread, a child of `owner` (the
// application when null): the pause is part of the behaviour, so it may not
// end early the way a coarse timer can.
class QtPauseTimer final : public PauseTimer {
public:
    explicit QtPauseTimer(QObject* owner = nullptr) : owner_(owner) {}
    void start(std::chrono::milliseconds length, std::function<void()> done) override;

private:
    QObject* owner_;
};

namespace detail {
struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Final {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto next = h.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    Final final_suspend() noexcept { return {}; }
    void unhandled_exception() { error = std::current_exception(); }
};
}  // namespace detail

template <class T>
class Task;

namespace detail {
template <class T>
struct TaskPromise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    void return_value(T v) { value.emplace(std::move(v)); }
};
template <>
struct TaskPromise<void> : PromiseBase {
    Task<void> get_return_object();
    void return_void() {}
};
}  // namespace detail

// A lazily started coroutine producing one T (or nothing); started by co_await.
template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    Task(Task&& other) noexcept : h_(std::exchange(other.h_, {})) {}
    Task(const Task&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
        h_.promise().continuation = caller;
        return h_;
    }
    T await_resume() {
        if (h_.promise().error) std::rethrow_exception(h_.promise().error);
        if constexpr (!std::is_void_v<T>) return std::move(*h_.promise().value);
    }

private:
    friend promise_type;
    explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> h_;
};

template <class T>
Task<T> detail::TaskPromise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<TaskPromise>::from_promise(*this));
}
inline Task<void> detail::TaskPromise<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<TaskPromise>::from_promise(*this));
}

namespace detail {
struct Detached {
    struct promise_type {
        Detached get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }  // refresh operations report failures as values
    };
};
}  // namespace detail

// Runs a task to its end without an awaiting caller; `done` gets its value.
template <class T>
detail::Detached startDetached(Task<T> task, std::function<void(T)> done) {
    T value = co_await task;
    if (done) done(std::move(value));
}
inline detail::Detached startDetached(Task<void> task, std::function<void()> done) {
    co_await task;
    if (done) done();
}

template <class T>
struct HopAwaiter {
    std::function<T()> call;
    std::optional<T> result;
    std::exception_ptr error;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller);
    T await_resume() {
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
};

void startOnWorker(std::function<void()> job);

template <class T>
void HopAwaiter<T>::await_suspend(std::coroutine_handle<> caller) {
    startOnWorker([this, caller] {
        try {
            result.emplace(call());
        } catch (...) {
            error = std::current_exception();
        }
        postToMain([caller] { caller.resume(); });
    });
}

// One blocking call on the worker pool; the caller resumes on the main thread.
template <class F>
HopAwaiter<std::invoke_result_t<F>> hop(F call) {
    return HopAwaiter<std::invoke_result_t<F>>{std::function<std::invoke_result_t<F>()>(std::move(call)), {}, {}};
}

// Waits for a call that answers later on the main thread through a
// callback; resumes with its value.
template <class T>
struct CallbackAwaiter {
    std::function<void(std::function<void(T)>)> start;
    std::optional<T> value;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller) {
        start([this, caller](T v) {
            value.emplace(std::move(v));
            caller.resume();
        });
    }
    T await_resume() { return std::move(*value); }
};

// Lets pending main-thread work (drawing, clicks) run before going on.
struct YieldAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller) {
        postToMain([caller] { caller.resume(); });
    }
    void await_resume() const noexcept {}
};
inline YieldAwaiter yieldMain() { return {}; }

}  // namespace corvane::refresh
