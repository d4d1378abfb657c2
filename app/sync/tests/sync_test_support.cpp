/*
 * Lets the sync tests wait on asynchronous work and inspect what the controller did. The recorders
 * hand out callbacks that append to their own lists, and tests read copies of those lists while
 * runUntil pumps Qt events. Those callbacks capture the recorder by pointer, so it must outlive
 * whatever holds them. File and shell helpers report failure as an empty or zero result, not as an
 * error.
 */
#include "app/sync/tests/sync_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvane::sync::testing {

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps references to argc and argv, so both must live as long as it does;
    // hence the statics.
    static int argc = 1;
    static char name[] = "app_sync_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // lives for the process
}

bool runUntil(const std::function<bool()>& done, std::chrono::seconds cap) {
    QDeadlineTimer deadline(std::chrono::duration_cast<std::chrono::milliseconds>(cap));
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero cap. The short sleep keeps the loop from spinning, since processEvents returns at once
    // when nothing is pending.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

SyncDaemonControllerServices::Log LogRecorder::sink() {
    return [this](AppLogLevel level, const std::string& message, const std::string& category) {
        std::lock_guard g(lock_);
        lines_.push_back({level, message, category});
    };
}

std::vector<LogLine> LogRecorder::lines() const {
    std::lock_guard g(lock_);
    return lines_;
}

std::vector<std::string> LogRecorder::starting(const std::string& prefix) const {
    std::vector<std::string> out;
    // Works on the copy from lines(), which takes the lock itself; std::mutex is not recursive, so
    // holding it here would deadlock.
    for (const auto& line : lines()) {
        if (line.message.rfind(prefix, 0) == 0) out.push_back(line.message);
    }
    return out;
}

std::function<std::chrono::milliseconds(std::chrono::seconds)> RecordedWaits::function() {
    return [this](std::chrono::seconds backoff) {
        int index;
        {
            std::lock_guard g(lock_);
            index = static_cast<int>(seconds_.size());
            seconds_.push_back(static_cast<int>(backoff.count()));
        }
        // The lock is released by now, so the hook may call seconds(). The backoff is only
        // recorded: 30 s is stored as 30, but the caller gets wait_, 0 ms by default.
        if (onWait) onWait(index);
        return wait_;
    };
}

std::vector<int> RecordedWaits::seconds() const {
    std::lock_guard g(lock_);
    return seconds_;
}

decltype(SyncDaemonControllerServices::makeAdvertisement) FakeAdvertisements::factory() {
    return [this](const std::string& domain, const std::string& type, const std::string& name, std::uint16_t port)
               -> std::unique_ptr<platform::ZeroconfService> {
        auto service = std::make_unique<FakeAdvertisement>(domain, type, name, port);
        // The caller owns the service; the QPointer kept here turns null once it is destroyed, so
        // check it before use.
        created.emplace_back(service.get());
        return service;
    };
}

void ScriptedDaemon::record(std::string call) {
    std::lock_guard g(lock_);
    calls_.push_back(std::move(call));
}

std::vector<std::string> ScriptedDaemon::calls() const {
    std::lock_guard g(lock_);
    return calls_;
}

RecordingDaemon::RecordingDaemon(const SyncDaemonLaunch& launch)
    : real_(launch.statePath.string(), launch.hostLabel, launch.stateDirectory.string(), launch.port) {}

SyncDaemonStatus RecordingDaemon::start() {
    // Recorded before forwarding, so the call is listed even if the real daemon throws.
    record("start");
    return real_.start();
}

void RecordingDaemon::setPublisherAccountId(const std::optional<std::string>& accountId) {
    record("setPublisherAccountId(" + accountId.value_or("none") + ")");
    real_.setPublisherAccountId(accountId);
}

void RecordingDaemon::shutdown() {
    record("shutdown");
    real_.shutdown();
}

SyncDaemonStatus RecordingDaemon::status() {
    record("status");
    return real_.status();
}

SyncDaemonStatus runningStatus(std::uint32_t port, std::string fingerprint) {
    // Only the port and fingerprint vary; the link's fp stays "ab" whatever fingerprint is passed.
    SyncDaemonStatus status{};
    status.running = true;
    status.port = port;
    status.hostname = "halvorin-Studio";
    status.fingerprintHex = std::move(fingerprint);
    status.pairUrl = "halvorin://pair?host=halvorin-Studio&port=" + std::to_string(port) +
                     "&fp=ab&secret=a%2Bb%3D&v=1";
    status.pairPin = "012345";
    status.pairPinExpiresAt = 1'900'000'000;
    return status;
}

std::string readText(const std::filesystem::path& path) {
    // A missing file reads as an empty string, just like an empty one.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

unsigned fileMode(const std::filesystem::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return 0;
    // Drops the file type bits: 0100600 becomes 0600. A failed stat gives 0.
    return st.st_mode & 0777;
}

std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    // Replaces existing content; the temporary stream is flushed and closed at the end of this
    // statement.
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace corvane::sync::testing
