#pragma once
// The refresh gate: at most one refresh per process; a caller that arrives
// while one runs waits for it and receives its time stamp. Main thread only.

#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/refresh/RefreshAsync.h"
#include "shared/model/JsonCoding.h"

namespace corvane {

class UsageRefreshSingleFlight {
public:
    using Operation = std::function<refresh::Task<Date>()>;

    static UsageRefreshSingleFlight& shared();

    // Starts `operation` when idle, else joins the refresh in flight (the
    // operation passed is then not used).
    refresh::Task<Date> run(Operation operation);
    // The same for callers outside coroutines; `done` runs on the main thread.
    void run(Operation operation, std::function<void(Date)> done);

    bool isBusy() const { return task_ != nullptr; }

    // Closes the gate for the rest of the process: no refresh starts after
    // this, and a caller that arrives later is never resumed (its `done`
    // never runs). `idle` runs on the main thread once the refresh in
    // flight, if any, has ended, and at once (queued) when none runs.
    void closeThen(std::function<void()> idle);
    bool isClosed() const { return closed_; }

private:
    struct Flight {
        std::optional<Date> value;
        std::vector<std::function<void(Date)>> waiters;
    };
    struct FlightAwaiter {
        std::shared_ptr<Flight> flight;
        std::optional<Date> value;
        bool await_ready() const noexcept { return flight->value.has_value(); }
        void await_suspend(std::coroutine_handle<> caller) {
            flight->waiters.push_back([this, caller](Date d) {
                value = d;
                caller.resume();
            });
        }
        Date await_resume() const { return value ? *value : *flight->value; }
    };

    std::shared_ptr<Flight> task_;
    std::optional<QUuid> taskToken_;
    bool closed_ = false;
    std::vector<std::function<void()>> idleWaiters_;
};

}  // namespace corvane
