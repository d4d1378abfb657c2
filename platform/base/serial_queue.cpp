#include "platform/base/serial_queue.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/base/system_log.h"

namespace corvane::platform {

struct SerialQueue::State {
    std::string name;
    std::string threadName;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::thread worker;
};

namespace {

thread_local const SerialQueue::State* tCurrentQueue = nullptr;

void runWorker(const std::shared_ptr<SerialQueue::State>& state) {
    tCurrentQueue = state.get();
    ::pthread_setname_np(::pthread_self(), state->threadName.c_str());
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
            if (state->tasks.empty()) return;  // stopping and drained
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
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
    }
}

}  // namespace

SerialQueue::SerialQueue(std::string name) : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    state_->threadName = truncateThreadName(state_->name);
    // The worker shares ownership so the queue may be destroyed from its own task.
    state_->worker = std::thread([state = state_] { runWorker(state); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    if (isCurrent()) {
        state_->worker.detach();
    } else {
        state_->worker.join();
    }
}

const std::string& SerialQueue::name() const { return state_->name; }

const std::string& SerialQueue::threadName() const { return state_->threadName; }

void SerialQueue::post(std::function<void()> task) {
    if (!task) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
    }
    state_->wake.notify_one();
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
