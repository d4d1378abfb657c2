// A browser sign-in whose outcomes the test queues: each job shows an
// address, then takes the next queued outcome or, with none queued, waits
// until cancel() reaches it. A job runs on the worker pool and may outlive
// this object: it holds the script, and the script's end cancels it.
#pragma once

#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "shared/connect/ConnectChatGpt.h"

namespace corvane::testing {

class ScriptedSignIn final : public ChatGptSignIn {
public:
    ~ScriptedSignIn() override {
        std::lock_guard<std::mutex> guard(script_->lock);
        script_->cancelledUpTo = INT_MAX;
        script_->changed.notify_all();
    }
    Job begin() override {
        std::lock_guard<std::mutex> guard(script_->lock);
        const int ticket = ++script_->tickets;
        return [script = script_, ticket](AddressSink show) {
            show("https://auth.example/oauth/authorize?state=s");
            std::unique_lock<std::mutex> guard(script->lock);
            script->changed.wait(guard, [&] { return !script->outcomes.empty() || script->cancelledUpTo >= ticket; });
            ++script->ended;
            if (script->outcomes.empty()) return SignInOutcome{SignInOutcome::Kind::cancelled, {}, {}};
            auto outcome = script->outcomes.front();
            script->outcomes.pop_front();
            return outcome;
        };
    }
    void cancel() override {
        std::lock_guard<std::mutex> guard(script_->lock);
        script_->cancelledUpTo = script_->tickets;
        script_->changed.notify_all();
    }
    void finish(SignInOutcome outcome) {
        std::lock_guard<std::mutex> guard(script_->lock);
        script_->outcomes.push_back(std::move(outcome));
        script_->changed.notify_all();
    }

private:
    struct Script {
        std::mutex lock;
        std::condition_variable changed;
        std::deque<SignInOutcome> outcomes;
        int tickets = 0;
        int cancelledUpTo = 0;
        std::atomic<int> ended{0};
    };
    std::shared_ptr<Script> script_ = std::make_shared<Script>();

public:
    // Jobs that have returned.
    std::atomic<int>& ended = script_->ended;
};

}  // namespace corvane::testing
