// Fakes for the connection sheets' models: a recording credential store over
// the in-memory vault that can fail at a chosen step, a refresh that waits to
// be finished, recorded timed calls, and the event loop to run the hops.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/connect/CredentialSteps.h"
#include "shared/shell/KeychainVault.h"
#include "testing/test_root.h"

namespace corvane::testing {

class RecordingCredentials final : public CredentialStore {
public:
    void write(const std::string& key, const std::string& value) override {
        step("write " + key);
        KeychainVault::write(key, value);
    }
    void remove(const std::string& key) override {
        step("remove " + key);
        KeychainVault::remove(key);
    }
    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    // The n-th call (0-based) fails with "Keychain status -25308".
    std::optional<std::size_t> failAt;

private:
    void step(const std::string& what) {
        std::lock_guard<std::mutex> guard(lock_);
        if (failAt && calls_.size() == *failAt) {
            calls_.push_back(what + " (failed)");
            throw KeychainVault::KeychainError::unhandled(-25308);
        }
        calls_.push_back(what);
    }
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
};

struct PendingRefresh {
    int runs = 0;
    std::vector<std::function<void()>> waiting;
    UsageRefreshRunner runner() {
        return [this](std::function<void()> done) {
            ++runs;
            waiting.push_back(std::move(done));
        };
    }
    void finishAll() {
        auto all = std::move(waiting);
        waiting.clear();
        for (auto& f : all) f();
    }
};

struct RecordedDelays {
    std::vector<std::pair<int, std::function<void()>>> calls;
    DelayedCall delayedCall() {
        return [this](int ms, std::function<void()> f) { calls.emplace_back(ms, std::move(f)); };
    }
    std::vector<int> delays() const {
        std::vector<int> out;
        for (const auto& c : calls) out.push_back(c.first);
        return out;
    }
    void fire(int ms) {
        for (auto& c : calls)
            if (c.first == ms && c.second) std::exchange(c.second, nullptr)();
    }
};

class ConnectModelTest : public IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        static int argc = 1;
        static char name[] = "connect_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        KeychainVault::resetInMemoryStores();
    }
    // Runs the event loop until `done` or 20 s.
    static void spinUntil(const std::function<bool()>& done) {
        QDeadlineTimer deadline(20'000);
        while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::shared_ptr<RecordingCredentials> credentials = std::make_shared<RecordingCredentials>();
    PendingRefresh refresh;
    RecordedDelays delays;
};

}  // namespace corvane::testing
