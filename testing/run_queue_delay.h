// How long this process's threads stood ready to run while the machine ran
// other work (the kernel's run-queue delay, /proc/self/task/*/schedstat), for
// tests that bound how long the program takes for something: on a loaded
// machine that time is the machine's, not a wait of the program. A sleep, a
// timer or a blocking read accrues none of it, so subtracting it leaves every
// wait the program makes in what the test measures. The threads' delays are
// added up, so the test's own threads must sleep while the program works
// (wait for events, not spin): a spinning thread's delay would hide the
// program's.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace corvane::testing {

class RunQueueDelay {
public:
    // Starts counting now.
    RunQueueDelay() : start_(perThread()) {}

    // The delay the threads alive now accrued since the start (a thread that
    // ended meanwhile no longer counts: the test only gets stricter); zero
    // where the kernel does not report it.
    std::chrono::nanoseconds sinceStart() const {
        std::int64_t total = 0;
        for (const auto& [thread, delay] : perThread()) {
            const auto before = start_.find(thread);
            total += delay - (before == start_.end() ? 0 : before->second);
        }
        return std::chrono::nanoseconds(total > 0 ? total : 0);
    }

    // `span` without `machine`, the delay measured over it; never below zero.
    static std::chrono::nanoseconds withoutMachine(std::chrono::nanoseconds span, std::chrono::nanoseconds machine) {
        const auto own = span - machine;
        return own.count() > 0 ? own : std::chrono::nanoseconds(0);
    }

private:
    // Thread id to its run-queue delay in ns (the second field of schedstat).
    static std::map<std::string, std::int64_t> perThread() {
        std::map<std::string, std::int64_t> out;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
            std::ifstream stat(entry.path() / "schedstat");
            std::int64_t onCpu = 0;
            std::int64_t waiting = 0;
            if (stat >> onCpu >> waiting) out[entry.path().filename().string()] = waiting;
        }
        return out;
    }

    std::map<std::string, std::int64_t> start_;
};

}  // namespace corvane::testing
