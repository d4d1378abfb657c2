#pragma once

// The system log sink: the systemd journal, or one line per entry on stderr
// when the journal is not reachable (or CORVANE_LOG_STDERR=1).

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

enum class LogLevel { Debug, Info, Notice, Error, Fault };

const char* toString(LogLevel level);  // "debug", "info", "notice", "error", "fault"
int syslogPriority(LogLevel level);    // LOG_DEBUG, LOG_INFO, LOG_NOTICE, LOG_ERR, LOG_CRIT

struct LogEntry {
    std::chrono::system_clock::time_point time;
    LogLevel level = LogLevel::Info;
    std::string subsystem;
    std::string category;
    std::string message;
};

enum class LogSink { Journal, Stderr };

class SystemLog {
public:
    static constexpr const char* kSyslogIdentifier = "corvane";

    // Thread-safe. Never throws.
    static void write(LogLevel level, std::string_view subsystem, std::string_view category,
                      std::string_view message);

    // Receives every entry, on the writing thread, outside the log's lock (the
    // hook may log). An empty hook removes it. With suppressOutput the entry
    // goes nowhere else.
    using CaptureHook = std::function<void(const LogEntry&)>;
    static void setCaptureHook(CaptureHook hook, bool suppressOutput = true);

    // Where entries go; decided on first use and kept, except that a failing
    // journal write switches to stderr for good.
    static LogSink sink();
    // Decides the sink again, e.g. after CORVANE_LOG_STDERR changed.
    static void reconfigure();

    // "2024-05-01T12:00:00.123Z notice dev.fennory.corvane/refresh: text\n";
    // control characters in the fields are escaped so an entry stays one line.
    static std::string formatStderrLine(const LogEntry& entry);
};

// Installs a capture hook for its lifetime and keeps what it receives.
class ScopedLogCapture {
public:
    explicit ScopedLogCapture(bool suppressOutput = true);
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    std::vector<LogEntry> entries() const;

    struct Store;

private:
    std::shared_ptr<Store> store_;
};

}  // namespace corvane::platform
