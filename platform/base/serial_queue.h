#pragma once

// A FIFO work queue served by one named worker thread at a time, started
// for work and ended when idle.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace corvane::platform {

class SerialQueue {
public:
    // Linux keeps at most 15 bytes of a thread name.
    static constexpr std::size_t kMaxThreadNameBytes = 15;

    // A queue with nothing to do for this long lets its worker thread end;
    // the next task starts another (most queues save a file now and then, so
    // an idle program keeps none of their threads).
    static constexpr std::chrono::milliseconds kIdleWorkerExit{30000};

    // `name` is kept whole for logs; the worker thread gets it cut to 15 bytes.
    explicit SerialQueue(std::string name, std::chrono::milliseconds idleWorkerExit = kIdleWorkerExit);
    // Runs everything still queued, then joins the worker. Safe to call from
    // a task on this queue: the worker then finishes the queue alone and is
    // joined later (by the next queue that goes, at the latest at exit).
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& name() const;        // full name
    const std::string& threadName() const;  // name as given to the kernel

    void post(std::function<void()> task);

    // Runs `fn` on the queue after everything posted before it and returns its
    // result (exceptions are rethrown here). Called from this queue's own
    // thread it runs `fn` inline, since waiting would never end.
    template <class F>
    std::invoke_result_t<F&> sync(F&& fn) {
        using R = std::invoke_result_t<F&>;
        if (isCurrent()) return fn();
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
        std::future<R> result = task->get_future();
        post([task] { (*task)(); });
        return result.get();
    }

    // Waits until every task posted before the call has run. From the queue's
    // own thread it returns at once: earlier tasks have run already and later
    // ones cannot run before the caller's task ends.
    void drain();

    bool isCurrent() const;

    // Full name of the queue whose worker is the calling thread, or "".
    static std::string currentQueueName();

    // Cuts `name` to at most 15 bytes without splitting a UTF-8 sequence.
    static std::string truncateThreadName(std::string_view name);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace corvane::platform
