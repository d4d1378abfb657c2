#pragma once
// Shared pieces of the sync control tests: a Qt event loop to run the
// controller's thread, a log recorder, recorded retry waits, a stand-in
// advertisement and a scripted daemon.

#include "app/sync/SyncDaemonController.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::sync::testing {

// The process's QCoreApplication, made on first use.
void ensureApplication();
// Runs the event loop until `done` holds; false when it never did (a
// generous cap that only ends a hung test).
bool runUntil(const std::function<bool()>& done, std::chrono::seconds cap = std::chrono::seconds(120));

struct LogLine {
    AppLogLevel level;
    std::string message;
    std::string category;
};

class LogRecorder {
public:
    SyncDaemonControllerServices::Log sink();
    std::vector<LogLine> lines() const;
    // Messages that start with `prefix`, in order.
    std::vector<std::string> starting(const std::string& prefix) const;
    bool has(const std::string& prefix) const { return !starting(prefix).empty(); }

private:
    mutable std::mutex lock_;
    std::vector<LogLine> lines_;
};

// Records every backoff asked for; waits `wait` for each.
class RecordedWaits {
public:
    explicit RecordedWaits(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) : wait_(wait) {}
    std::function<std::chrono::milliseconds(std::chrono::seconds)> function();
    std::vector<int> seconds() const;
    // Runs on the worker at each wait, before it starts.
    std::function<void(int index)> onWait;

private:
    mutable std::mutex lock_;
    std::vector<int> seconds_;
    std::chrono::milliseconds wait_;
};

// An advertisement that never reaches a network; tests report back for it.
class FakeAdvertisement : public platform::ZeroconfService {
public:
    using ZeroconfService::ZeroconfService;
    void publish() override { ++publishes; }
    void stop() override { ++stops; }
    int publishes = 0;
    int stops = 0;
};

class FakeAdvertisements {
public:
    decltype(SyncDaemonControllerServices::makeAdvertisement) factory();
    std::vector<QPointer<FakeAdvertisement>> created;
};

// A daemon whose answers the test writes; records the calls in order.
class ScriptedDaemon : public SyncDaemonProtocol {
public:
    std::function<SyncDaemonStatus()> onStart = [] { return SyncDaemonStatus{}; };
    std::function<SyncDaemonStatus()> onStatus = [] { return SyncDaemonStatus{}; };
    std::function<SyncDaemonStatus()> onRefreshPin = [] { return SyncDaemonStatus{}; };
    std::function<void()> onRegenerate = [] {};
    std::function<void()> onShutdown = [] {};

    SyncDaemonStatus refreshPin() override { return record("refreshPin"), onRefreshPin(); }
    void regenerate() override { record("regenerate"), onRegenerate(); }
    void setPublisherAccountId(const std::optional<std::string>& accountId) override {
        record("setPublisherAccountId(" + accountId.value_or("none") + ")");
    }
    void shutdown() override { record("shutdown"), onShutdown(); }
    SyncDaemonStatus start() override { return record("start"), onStart(); }
    SyncDaemonStatus status() override { return record("status"), onStatus(); }

    std::vector<std::string> calls() const;

protected:
    void record(std::string call);

private:
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
};

// A real daemon whose calls are recorded the same way.
class RecordingDaemon : public ScriptedDaemon {
public:
    explicit RecordingDaemon(const SyncDaemonLaunch& launch);
    SyncDaemonStatus start() override;
    void setPublisherAccountId(const std::optional<std::string>& accountId) override;
    void shutdown() override;
    SyncDaemonStatus status() override;

private:
    SyncDaemon real_;
};

SyncDaemonStatus runningStatus(std::uint32_t port, std::string fingerprint);

std::string readText(const std::filesystem::path& path);
// The permission bits of a file.
unsigned fileMode(const std::filesystem::path& path);
// What a shell command prints on its standard output.
std::string commandOutput(const std::string& command);
void writeText(const std::filesystem::path& path, const std::string& text);

}  // namespace corvane::sync::testing
