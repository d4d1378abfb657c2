// A browser sign-in whose outcomes the test queues: each job shows an
// address, then takes the next queued outcome or, with none queued, waits
// until cancel() reaches it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "shared/connect/ConnectChatGpt.h"

namespace corvane::testing {

class ScriptedSignIn final : public ChatGptSignIn {
public:
    Job begin() override {
        std::lock_guard<std::mutex> guard(lock_);
        const int ticket = ++tickets_;
        return [this, ticket](AddressSink show) {
            show("https://auth.example/oauth/authorize?state=s");
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [&] { return !outcomes_.empty() || cancelledUpTo_ >= ticket; });
            ++ended;
            if (outcomes_.empty()) return SignInOutcome{SignInOutcome::Kind::cancelled, {}, {}};
            auto outcome = outcomes_.front();
            outcomes_.pop_front();
            return outcome;
        };
    }
    void cancel() override {
        std::lock_guard<std::mutex> guard(lock_);
        cancelledUpTo_ = tickets_;
        changed_.notify_all();
    }
    void finish(SignInOutcome outcome) {
        std::lock_guard<std::mutex> guard(lock_);
        outcomes_.push_back(std::move(outcome));
        changed_.notify_all();
    }
    std::atomic<int> ended{0};

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<SignInOutcome> outcomes_;
    int tickets_ = 0;
    int cancelledUpTo_ = 0;
};

}  // namespace corvane::testing
