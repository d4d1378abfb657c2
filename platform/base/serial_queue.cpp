#include "platform/base/serial_queue.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/background_work.h"
#include "platform/base/system_log.h"

namespace corvane::platform {

struct SerialQueue::State {
    std::string name;
    std::string threadName;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;  // nothing queued and no task running
    std::deque<std::function<void()>> tasks;
    bool busy = false;
    bool stopping = false;
    bool ended = false;
    bool running = false;  // a worker serves the queue (none while idle)
    std::thread worker;    // the current worker, or the last one, ended
    std::uint64_t registration = 0;
    std::chrono::milliseconds idleWorkerExit{0};

    bool isIdle() const { return ended || (tasks.empty() && !busy); }
};

namespace {

thread_local const SerialQueue::State* tCurrentQueue = nullptr;

// Workers of queues that their own task destroyed finish the queue alone; the
// next queue that goes away joins those that have ended, and the rest are
// joined when the process ends, so none is left running unowned.
struct RetiredWorkers {
    std::mutex mutex;
    std::vector<std::shared_ptr<SerialQueue::State>> states;

    ~RetiredWorkers() {
        for (auto& state : states)
            if (state->worker.joinable()) state->worker.join();
    }

    void add(std::shared_ptr<SerialQueue::State> state) {
        std::lock_guard lock(mutex);
        states.push_back(std::move(state));
    }

    void joinEnded() {
        std::vector<std::shared_ptr<SerialQueue::State>> ended;
        {
            std::lock_guard lock(mutex);
            std::erase_if(states, [&](const auto& state) {
                std::lock_guard stateLock(state->mutex);
                if (!state->ended) return false;
                ended.push_back(state);
                return true;
            });
        }
        for (auto& state : ended)
            if (state->worker.joinable()) state->worker.join();
    }
};

RetiredWorkers& retiredWorkers() {
    static RetiredWorkers retired;
    return retired;
}

void runWorker(const std::shared_ptr<SerialQueue::State>& state) {
    tCurrentQueue = state.get();
    ::pthread_setname_np(::pthread_self(), state->threadName.c_str());
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(state->mutex);
            const bool woken = state->wake.wait_for(lock, state->idleWorkerExit,
                                                    [&] { return state->stopping || !state->tasks.empty(); });
            if (state->tasks.empty()) {
                state->running = false;
                if (!woken) return;  // idle: the next post starts a worker again
                state->ended = true;  // stopping and drained
                state->idle.notify_all();
                return;
            }
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
            state->busy = true;
        }
        // One failing task must not take the queue (and every later task) down.
        try {
            task();
        } catch (const std::exception& e) {
            SystemLog::write(LogLevel::Fault, "dev.fennory.corvane", "queue",
                             "task on " + state->name + " threw: " + e.what());
        } catch (...) {
            SystemLog::write(LogLevel::Fault, "dev.fennory.corvane", "queue",
                             "task on " + state->name + " threw a non-standard exception");
        }
        task = nullptr;  // what the task holds goes before the queue counts as idle
        std::lock_guard lock(state->mutex);
        state->busy = false;
        if (state->tasks.empty()) state->idle.notify_all();
    }
}

}  // namespace

SerialQueue::SerialQueue(std::string name, std::chrono::milliseconds idleWorkerExit)
    : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    state_->idleWorkerExit = idleWorkerExit;
    state_->threadName = truncateThreadName(state_->name);
    // Built before the first worker starts, so it is destroyed after every
    // queue that is itself a static object (their destructors join first).
    (void)retiredWorkers();
    state_->registration = detail::registerQueue(
        {state_->name, [weak = std::weak_ptr<State>(state_)](Deadline deadline) {
             auto state = weak.lock();
             if (!state) return true;
             std::unique_lock lock(state->mutex);
             return state->idle.wait_until(lock, deadline, [&] { return state->isIdle(); });
         }});
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    if (isCurrent()) {
        // Still registered: the end of the process waits for what it runs.
        retiredWorkers().add(state_);
    } else {
        detail::unregisterQueue(state_->registration);
        std::thread worker;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->running) state_->ended = true;  // nothing queued: no worker will come
            worker = std::move(state_->worker);
        }
        if (worker.joinable()) worker.join();
        retiredWorkers().joinEnded();
    }
}

const std::string& SerialQueue::name() const { return state_->name; }

const std::string& SerialQueue::threadName() const { return state_->threadName; }

void SerialQueue::post(std::function<void()> task) {
    if (!task) return;
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
    if (state_->running) {
        state_->wake.notify_one();
        return;
    }
    // The last worker ended when the queue was idle (it holds no lock any
    // more, so joining it here is short). The worker shares ownership so the
    // queue may be destroyed from its own task.
    if (state_->worker.joinable()) state_->worker.join();
    state_->running = true;
    state_->worker = std::thread([state = state_] { runWorker(state); });
}

void SerialQueue::drain() {
    if (isCurrent()) return;
    sync([] {});
}

bool SerialQueue::isCurrent() const { return tCurrentQueue == state_.get(); }

std::string SerialQueue::currentQueueName() {
    return tCurrentQueue ? tCurrentQueue->name : std::string();
}

std::string SerialQueue::truncateThreadName(std::string_view name) {
    // A NUL would end the kernel's copy early anyway; cut there explicitly.
    name = name.substr(0, name.find('\0'));
    if (name.size() <= kMaxThreadNameBytes) return std::string(name);
    std::size_t cut = kMaxThreadNameBytes;
    // Back off over continuation bytes (10xxxxxx) to the start of the sequence.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut));
}

}  // namespace corvane::platform
