#pragma once

// Background work with an owner. A WorkerPool runs jobs on a few named
// threads that end after a while without work. Every pool and serial queue
// of the process is known here, so that the end of the process can finish
// them all before the objects they use go (finishProcessBackgroundWork):
//  1. no pool takes new jobs from then on;
//  2. it runs the cancellers of calls that owe the end nothing (a keyring
//     read: nothing is lost when it is cut), which cut them short at once;
//  3. it waits, up to half the time allowed, for pools and queues to run dry;
//  4. then it runs the other cancellers, which cut blocking calls short (a
//     keyring write that does not answer, an HTTP transfer), and from then
//     on blocking calls that start give up at once (backgroundWorkCancelled());
//  5. it waits for the rest until the deadline; jobs that have not started by
//     then are dropped, and what still runs is named in the report.
// A process whose report is not clean must not run its static destructors
// under the work it gave up: it leaves with _Exit.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::platform {

using Deadline = std::chrono::steady_clock::time_point;

struct BackgroundFinish {
    std::vector<std::string> cancelled;  // calls the cancellers cut short
    std::vector<std::string> abandoned;  // still running at the deadline
    std::size_t dropped = 0;             // jobs that never started
    bool clean() const { return abandoned.empty(); }
};

class WorkerPool {
public:
    struct Options {
        std::string name = "corvane-work";  // the threads' name, cut to 15 bytes
        unsigned maxThreads = 4;
        // A thread without work ends after this; the next job starts another.
        std::chrono::milliseconds idleExit{30'000};
        bool lowPriority = false;  // nice 10, for work that must not compete with painting
    };

    explicit WorkerPool(Options options);
    // Finishes without a time limit: nothing started here outlives the pool.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `job`, named by `label` in reports. False, and `job` dropped at
    // once, when the pool is finishing.
    bool post(std::string label, std::function<void()> job);

    // Takes no new jobs from now on and waits until `deadline` for the queued
    // and running ones; what has not started by then is dropped, what still
    // runs is named. A clean finish has ended every thread of the pool.
    BackgroundFinish finish(Deadline deadline);

    // Waits until nothing is queued or running, or `deadline` came first
    // (false); the pool keeps taking jobs. For the owner of objects that jobs
    // posted so far use, before they go.
    bool waitUntilIdle(Deadline deadline);

    const std::string& name() const;
    // Threads alive now (idle ones included).
    std::size_t threadCount() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The process's pool for blocking work off the GUI thread: keyring calls,
// file reads and writes, small HTTPS fetches, the session's service manager.
// Built on first use and never destroyed; finishProcessBackgroundWork ends it.
WorkerPool& processWorkers();

// Cuts the blocking calls of one kind short and says which ones it cut.
using BackgroundCanceller = std::function<std::vector<std::string>()>;
// When the end of the process runs a canceller: once the work had its
// chance to end by itself (the default), or at once, for calls whose wait
// nothing at the end is owed (reads: they would only spend the patience).
enum class CancelAt { afterPatience, atOnce };
// One per kind of call, kept for the life of the process.
void addBackgroundCanceller(BackgroundCanceller canceller, CancelAt when = CancelAt::afterPatience);
// True once the end of the process has run its cancellers.
bool backgroundWorkCancelled();

// Runs the at-once cancellers now, ahead of the rest of the end (so nothing
// the end waits for first lets those calls spend its time), and says which
// calls they cut; finishProcessBackgroundWork runs them again for calls
// made since.
std::vector<std::string> cutAtOnceBackgroundCalls();

// The steps at the top, for every pool and serial queue of the process.
// Called once, from the thread that ends the process.
BackgroundFinish finishProcessBackgroundWork(Deadline deadline);

namespace detail {
// How a serial queue is waited for: true once it is idle (nothing queued or
// running), false when `deadline` came first.
struct IdleWaiter {
    std::string name;
    std::function<bool(Deadline)> waitIdle;
};
std::uint64_t registerQueue(IdleWaiter waiter);
void unregisterQueue(std::uint64_t id);
}  // namespace detail

}  // namespace corvane::platform
