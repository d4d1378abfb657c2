#pragma once

// Isolated folders, a hand-driven clock and small file helpers for the daemon tests.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "core/syncd/credentials.h"
#include "core/syncd/syncd_clock.h"
#include "core/syncd/syncd_records.h"
#include "testing/test_root.h"

namespace corvane_syncd::testing {

// A private folder inside this process's isolated test root.
class SyncdTest : public corvane::testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        corvane::testing::IsolatedStorageTest::SetUp();
        root_ = makeTempDir("syncd");
        certDir_ = root_ / "app-support" / "syncd";
        config_ = SyncdConfig::forCertDir(root_ / "state.json", "studio", certDir_, 7642);
    }

    std::filesystem::path root_;
    std::filesystem::path certDir_;
    SyncdConfig config_;
};

// What serving needs besides: a certificate, key and secret in the test's
// folder, and any free port.
class ServingTest : public SyncdTest {
protected:
    void SetUp() override {
        SyncdTest::SetUp();
        config_.port = 0;
        ASSERT_TRUE(ensure_cert(config_));
        ASSERT_TRUE(ensure_shared_secret(config_));
        auto secret = read_shared_secret(config_);
        ASSERT_TRUE(secret);
        secret_ = secret.value();
    }

    SharedSecret secret_;
};

// A state file the daemon can deliver as a snapshot: no providers, an old content time.
inline constexpr const char* kDeliverableState =
    R"({"wireContract":{"desktopVersion":"0.8.0"},"providers":[],)"
    R"("mobileSnapshotV3":{"snapshotContentAt":"2020-01-01T00:00:00Z","snapshotTransportAt":"2020-01-01T00:00:00Z"}})";

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

inline unsigned file_mode(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0xFFFFFFFF;
    return st.st_mode & 07777;
}

// Runs a shell command and returns its standard output.
inline std::string run_command(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
    return out;
}

inline std::chrono::system_clock::time_point at_unix(std::int64_t secs) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(secs));
}

// A clock that moves only when the test moves it. Sleepers wake when the
// clock reaches their deadline; tests can wait until a sleeper with a given
// deadline is registered, which makes timed behaviour observable without
// real waiting.
class ManualClock final : public SyncdClock {
public:
    explicit ManualClock(std::int64_t unixSecs) : now_(at_unix(unixSecs)) {}

    std::chrono::system_clock::time_point now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }

    bool sleep_for(std::chrono::seconds duration, std::stop_token stop) const override {
        std::unique_lock lock(mutex_);
        const auto deadline = now_ + duration;
        deadlines_.push_back(deadline);
        cv_.notify_all();
        cv_.wait(lock, stop, [&] { return now_ >= deadline; });
        deadlines_.erase(std::find(deadlines_.begin(), deadlines_.end(), deadline));
        cv_.notify_all();
        return !stop.stop_requested();
    }

    void set(std::int64_t unixSecs) {
        std::lock_guard lock(mutex_);
        now_ = at_unix(unixSecs);
        cv_.notify_all();
    }

    // True once some sleeper waits for exactly `unixSecs` (gives up after a generous bound).
    bool waitForSleeperUntil(std::int64_t unixSecs) const {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(30), [&] {
            return std::find(deadlines_.begin(), deadlines_.end(), at_unix(unixSecs)) != deadlines_.end();
        });
    }

    std::vector<std::int64_t> sleeperDeadlines() const {
        std::lock_guard lock(mutex_);
        std::vector<std::int64_t> out;
        for (auto d : deadlines_) {
            out.push_back(std::chrono::duration_cast<std::chrono::seconds>(d.time_since_epoch()).count());
        }
        return out;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable_any cv_;
    std::chrono::system_clock::time_point now_;
    mutable std::vector<std::chrono::system_clock::time_point> deadlines_;
};

}  // namespace corvane_syncd::testing
