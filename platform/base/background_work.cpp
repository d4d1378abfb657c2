/*
 * Workers take labelled jobs from a deque inside a mutex-guarded State, which they and their
 * WorkerPool hold through shared_ptr, so a thread still busy after an expired deadline keeps the
 * state it uses. post() queues a job and adds a thread when the idle ones don't cover the queue. A
 * worker that ends leaves its id behind, and the next post() or finishPool() joins it outside the
 * lock. A process-wide registry holds the pools weakly, beside the queue waiters and the
 * cancellers, and finishProcessBackgroundWork() works from a snapshot of it, so waits and
 * cancellers run without its mutex.
 */
#include "platform/base/background_work.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"
#include "platform/base/thread_priority.h"

namespace corvane::platform {

// The mutex guards everything below it; options and threadName are set in the constructor, before
// a worker exists, and are read without it.
struct WorkerPool::State {
    struct Job {
        std::string label;
        std::function<void()> run;
    };

    Options options;
    std::string threadName;
    mutable std::mutex mutex;
    std::condition_variable wake;  // workers: a job, or the finish
    std::condition_variable idle;  // finish: nothing queued or running
    std::deque<Job> jobs;
    std::multiset<std::string> running;
    // Keyed by id because a worker cannot join itself: it leaves its id in `exited`, and another
    // thread takes the handle from here.
    std::map<std::thread::id, std::thread> threads;
    std::vector<std::thread::id> exited;  // ended, to be joined
    std::size_t idleThreads = 0;
    bool finishing = false;

    bool isIdle() const { return jobs.empty() && running.empty(); }

    // Threads that ended; joined by the caller, outside the lock.
    std::vector<std::thread> takeExited() {
        std::vector<std::thread> out;
        for (const auto& id : exited) {
            auto it = threads.find(id);
            if (it == threads.end()) continue;
            out.push_back(std::move(it->second));
            threads.erase(it);
        }
        exited.clear();
        return out;
    }
};

namespace {

void joinAll(std::vector<std::thread>& threads) {
    for (auto& t : threads)
        if (t.joinable()) t.join();
}

void logJobFailure(const std::string& pool, const std::string& label, const std::string& what) {
    SystemLog::write(LogLevel::Fault, "dev.fennory.corvane", "queue",
                     "job '" + label + "' on " + pool + " threw: " + what);
}

void runPoolWorker(const std::shared_ptr<WorkerPool::State>& s) {
    ::pthread_setname_np(::pthread_self(), s->threadName.c_str());
    if (s->options.lowPriority) lowerCurrentThreadToUtilityPriority();
    std::unique_lock lock(s->mutex);
    for (;;) {
        // The queue is looked at before `finishing`, so jobs accepted earlier still run after
        // stopTaking().
        if (s->jobs.empty()) {
            if (s->finishing) break;
            ++s->idleThreads;
            // The predicate is checked again under the lock at the timeout, so a job posted at
            // that moment is taken, not left behind by a thread that ends.
            const bool woken = s->wake.wait_for(lock, s->options.idleExit,
                                                [&] { return !s->jobs.empty() || s->finishing; });
            --s->idleThreads;
            if (!woken) break;  // idle too long: the next job starts a thread again
            continue;
        }
        WorkerPool::State::Job job = std::move(s->jobs.front());
        s->jobs.pop_front();
        // The iterator marks this run alone: two jobs may share a label, and erasing by value
        // would remove both entries. It stays valid while other workers insert and erase.
        const auto entry = s->running.insert(job.label);
        lock.unlock();
        // One failing job must not take the thread (and every later job) down.
        try {
            job.run();
        } catch (const std::exception& e) {
            logJobFailure(s->options.name, job.label, e.what());
        } catch (...) {
            logJobFailure(s->options.name, job.label, "a non-standard exception");
        }
        // What the job holds goes here, not under the lock.
        job.run = nullptr;
        lock.lock();
        s->running.erase(entry);
        if (s->isIdle()) s->idle.notify_all();
    }
    s->exited.push_back(std::this_thread::get_id());
    s->idle.notify_all();
}

// Under the lock: stop taking jobs and let idle threads end.
void stopTaking(WorkerPool::State& s) {
    s.finishing = true;
    s.wake.notify_all();
}

bool waitIdle(WorkerPool::State& s, std::unique_lock<std::mutex>& lock, Deadline deadline) {
    return s.idle.wait_until(lock, deadline, [&] { return s.isIdle(); });
}

// Must not run inside one of the pool's own jobs: that job counts as running, so the wait could
// only end at the deadline. A second call on an ended pool finds no threads and returns an empty
// report.
BackgroundFinish finishPool(WorkerPool::State& s, Deadline deadline) {
    BackgroundFinish report;
    // Declared outside the locked block so that dropped jobs, and what they captured, are
    // destroyed after the mutex is released.
    std::deque<WorkerPool::State::Job> dropped;
    std::vector<std::thread> ended;
    {
        std::unique_lock lock(s.mutex);
        stopTaking(s);
        if (waitIdle(s, lock, deadline)) {
            // Every thread ends now that nothing is left: wait for all of them.
            s.idle.wait(lock, [&] { return s.threads.size() == s.exited.size(); });
        } else {
            dropped.swap(s.jobs);
            report.dropped = dropped.size();
            for (const auto& label : s.running) report.abandoned.push_back(label + " (" + s.options.name + ")");
        }
        ended = s.takeExited();
    }
    joinAll(ended);
    return report;
}

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<WorkerPool::State>> pools;
    std::map<std::uint64_t, detail::IdleWaiter> queues;
    std::uint64_t nextQueue = 1;
    std::vector<BackgroundCanceller> cancellers;
    std::vector<BackgroundCanceller> atOnce;
};

Registry& registry() {
    // Never destroyed: queues register and unregister until the very end.
    static auto* r = new Registry;
    return *r;
}

std::atomic<bool> gCancelled{false};

void append(std::vector<std::string>& to, std::vector<std::string> from) {
    for (auto& item : from) to.push_back(std::move(item));
}

}  // namespace

WorkerPool::WorkerPool(Options options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    if (state_->options.maxThreads == 0) state_->options.maxThreads = 1;
    state_->threadName = SerialQueue::truncateThreadName(state_->options.name);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.pools, [](const auto& weak) { return weak.expired(); });
    r.pools.push_back(state_);
}

WorkerPool::~WorkerPool() { finishPool(*state_, Deadline::max()); }

bool WorkerPool::post(std::string label, std::function<void()> job) {
    if (!job) return false;
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->finishing) return false;
        // Ended threads leave the map first, so they do not count against maxThreads below.
        ended = state_->takeExited();
        state_->jobs.push_back({std::move(label), std::move(job)});
        // A thread is added when queued jobs outnumber idle threads. With one idle thread, a first
        // post gives 1 < 1 and starts none; a second before that thread wakes gives 1 < 2 and
        // starts another, up to maxThreads.
        if (state_->idleThreads < state_->jobs.size() && state_->threads.size() < state_->options.maxThreads) {
            // The lambda's own shared_ptr keeps State valid for the thread. The new worker blocks
            // on the mutex held here, so its handle is in the map before it can report its exit.
            std::thread worker([s = state_] { runPoolWorker(s); });
            const auto id = worker.get_id();
            state_->threads.emplace(id, std::move(worker));
        }
        state_->wake.notify_one();
    }
    joinAll(ended);
    return true;
}

BackgroundFinish WorkerPool::finish(Deadline deadline) { return finishPool(*state_, deadline); }

bool WorkerPool::waitUntilIdle(Deadline deadline) {
    std::unique_lock lock(state_->mutex);
    return waitIdle(*state_, lock, deadline);
}

const std::string& WorkerPool::name() const { return state_->options.name; }

std::size_t WorkerPool::threadCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->threads.size() - state_->exited.size();
}

WorkerPool& processWorkers() {
    // Never destroyed: the end of the process finishes it (see the header).
    static auto* pool = new WorkerPool(WorkerPool::Options{});
    return *pool;
}

void addBackgroundCanceller(BackgroundCanceller canceller, CancelAt when) {
    if (!canceller) return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    (when == CancelAt::atOnce ? r.atOnce : r.cancellers).push_back(std::move(canceller));
}

bool backgroundWorkCancelled() { return gCancelled.load(std::memory_order_acquire); }

namespace {

// Runs each canceller and says what they cut; one that throws cuts nothing.
std::vector<std::string> runCancellers(const std::vector<BackgroundCanceller>& all) {
    std::vector<std::string> cut;
    for (const auto& cancel : all) {
        try {
            append(cut, cancel());
        } catch (const std::exception& e) {
            SystemLog::write(LogLevel::Error, "dev.fennory.corvane", "app",
                             std::string("a canceller at quit threw: ") + e.what());
        }
    }
    return cut;
}

}  // namespace

std::vector<std::string> cutAtOnceBackgroundCalls() {
    std::vector<BackgroundCanceller> atOnce;
    {
        std::lock_guard lock(registry().mutex);
        atOnce = registry().atOnce;
    }
    return runCancellers(atOnce);
}

BackgroundFinish finishProcessBackgroundWork(Deadline deadline) {
    const auto now = std::chrono::steady_clock::now();
    // Half of what is left: with 10 s to go, patience ends 5 s from now. A deadline already past
    // makes it `now`, so the waits below only look.
    const Deadline patience = now + (deadline > now ? (deadline - now) / 2 : Deadline::duration::zero());
    Registry& r = registry();
    std::vector<std::shared_ptr<WorkerPool::State>> pools;
    std::vector<detail::IdleWaiter> queues;
    std::vector<BackgroundCanceller> cancellers;
    std::vector<BackgroundCanceller> atOnce;
    {
        std::lock_guard lock(r.mutex);
        for (const auto& weak : r.pools)
            if (auto pool = weak.lock()) pools.push_back(std::move(pool));
        for (const auto& [id, waiter] : r.queues) queues.push_back(waiter);
        cancellers = r.cancellers;
        atOnce = r.atOnce;
    }
    // All pools are closed before any wait, so a job in one cannot queue new work in another that
    // was already waited for.
    for (const auto& pool : pools) {
        std::lock_guard lock(pool->mutex);
        stopTaking(*pool);
    }
    BackgroundFinish report;
    const auto runAll = [&report](const std::vector<BackgroundCanceller>& all) {
        append(report.cancelled, runCancellers(all));
    };
    runAll(atOnce);

    // Work that ends by itself soon is let end: a save queued at quit lands.
    bool settled = true;
    for (const auto& pool : pools) {
        std::unique_lock lock(pool->mutex);
        // waitIdle() comes first in the expression so that each pool is tested even after one has
        // failed; all waits share one `patience` point, so they do not add up.
        settled = waitIdle(*pool, lock, patience) && settled;
    }
    for (const auto& queue : queues) settled = queue.waitIdle(patience) && settled;

    if (!settled) {
        // Set before the cancellers run: a blocking call that starts while they work sees the
        // flag, where a canceller might have passed it by. The release pairs with the acquire in
        // backgroundWorkCancelled().
        gCancelled.store(true, std::memory_order_release);
        runAll(cancellers);
    }
    for (const auto& pool : pools) {
        BackgroundFinish finished = finishPool(*pool, deadline);
        report.dropped += finished.dropped;
        append(report.abandoned, std::move(finished.abandoned));
    }
    for (const auto& queue : queues) {
        if (!queue.waitIdle(deadline)) report.abandoned.push_back("queue " + queue.name);
    }
    return report;
}

namespace detail {

std::uint64_t registerQueue(IdleWaiter waiter) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Ids count up from 1 and are not reused, so a late unregister cannot hit another queue's
    // entry.
    const std::uint64_t id = r.nextQueue++;
    r.queues.emplace(id, std::move(waiter));
    return id;
}

void unregisterQueue(std::uint64_t id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.queues.erase(id);
}

}  // namespace detail

}  // namespace corvane::platform
