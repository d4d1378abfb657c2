#include "app/refresh/UsageRefreshSingleFlight.h"

namespace corvane {

UsageRefreshSingleFlight& UsageRefreshSingleFlight::shared() {
    static UsageRefreshSingleFlight instance;
    return instance;
}

refresh::Task<Date> UsageRefreshSingleFlight::run(Operation operation) {
    if (closed_) {
        // Nothing resumes this caller: the process is on its way out.
        co_await std::suspend_always{};
    }
    if (task_) {
        FlightAwaiter join{task_, std::nullopt};
        co_return co_await join;
    }

    auto flight = std::make_shared<Flight>();
    const QUuid token = QUuid::createUuid();
    task_ = flight;
    taskToken_ = token;
    auto started = operation();
    refresh::startDetached<Date>(std::move(started), [this, flight, token](Date value) {
        flight->value = value;
        // Clear before waking anyone, so a waiter that triggers again starts
        // the next refresh instead of joining the finished one.
        if (taskToken_ == token) {
            task_.reset();
            taskToken_.reset();
        }
        auto waiters = std::move(flight->waiters);
        for (auto& wake : waiters) wake(value);
        if (!task_) {
            auto idle = std::move(idleWaiters_);
            idleWaiters_.clear();
            for (auto& call : idle) refresh::postToMain(std::move(call));
        }
    });
    FlightAwaiter wait{flight, std::nullopt};
    co_return co_await wait;
}

void UsageRefreshSingleFlight::closeThen(std::function<void()> idle) {
    closed_ = true;
    if (task_) idleWaiters_.push_back(std::move(idle));
    else refresh::postToMain(std::move(idle));
}

void UsageRefreshSingleFlight::run(Operation operation, std::function<void(Date)> done) {
    // Closed: nothing starts and `done` never runs, without a suspended
    // coroutine left behind for the rest of the process.
    if (closed_) return;
    refresh::startDetached<Date>(run(std::move(operation)), std::move(done));
}

}  // namespace corvane
