/*
 * Checks SystemLog by two routes: entries caught in memory by ScopedLogCapture, and bytes that a
 * forked child writes to a pipe in place of its stderr. The sink and the capture hook belong to
 * the whole process, so the tests that switch the sink do so in the child and leave the test
 * process unchanged. The child reports through its exit status, and the parent reads the pipe to
 * its end before waiting for it.
 */
#include "platform/base/system_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using corvane::platform::LogEntry;
using corvane::platform::LogLevel;
using corvane::platform::LogSink;
using corvane::platform::ScopedLogCapture;
using corvane::platform::SystemLog;
using corvane::platform::syslogPriority;

TEST(SystemLogTest, CaptureHookReceivesEveryField) {
    ScopedLogCapture capture;
    SystemLog::write(LogLevel::Notice, "dev.fennory.corvane", "refresh", "refresh finished");
    SystemLog::write(LogLevel::Fault, "dev.fennory.corvane", "storage", "state unreadable");
    auto entries = capture.entries();
    // ASSERT rather than EXPECT, because the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, LogLevel::Notice);
    EXPECT_EQ(entries[0].subsystem, "dev.fennory.corvane");
    EXPECT_EQ(entries[0].category, "refresh");
    EXPECT_EQ(entries[0].message, "refresh finished");
    EXPECT_EQ(entries[1].level, LogLevel::Fault);
    EXPECT_EQ(entries[1].message, "state unreadable");
}

TEST(SystemLogTest, CaptureFromManyThreadsLosesNothing) {
    ScopedLogCapture capture;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([] {
            for (int i = 0; i < 250; ++i) SystemLog::write(LogLevel::Debug, "s", "c", "m");
        });
    }
    for (auto& w : writers) w.join();
    // Four writers with 250 entries each make 1000, counted after all of them have been joined.
    EXPECT_EQ(capture.entries().size(), 1000u);
}

TEST(SystemLogTest, LevelsMapToSyslogPriorities) {
    struct Case {
        LogLevel level;
        int priority;
        const char* name;
    } cases[] = {
        {LogLevel::Debug, LOG_DEBUG, "debug"}, {LogLevel::Info, LOG_INFO, "info"},
        {LogLevel::Notice, LOG_NOTICE, "notice"}, {LogLevel::Error, LOG_ERR, "error"},
        {LogLevel::Fault, LOG_CRIT, "fault"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(syslogPriority(c.level), c.priority);
        EXPECT_STREQ(toString(c.level), c.name);
    }
}

TEST(SystemLogTest, StderrLineIsOneEscapedLine) {
    LogEntry entry;
    // A fixed UTC time makes the whole line predictable, down to the three digits of the
    // milliseconds.
    entry.time = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + std::chrono::hours{12} +
                 std::chrono::milliseconds{123};
    entry.level = LogLevel::Error;
    entry.subsystem = "dev.fennory.corvane";
    entry.category = "sync";
    // The line break is there to imitate a second log entry. It must come out as a backslash and
    // an n, so that the one real line break is the one ending the entry.
    entry.message = "line one\nfake 2024 fault x/y: forged\t\x01";
    EXPECT_EQ(SystemLog::formatStderrLine(entry),
              "2024-05-01T12:00:00.123Z error dev.fennory.corvane/sync: "
              "line one\\nfake 2024 fault x/y: forged\\t\\x01\n");
}

TEST(SystemLogTest, ForcedStderrSinkWritesTheFormattedLine) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::setenv("CORVANE_LOG_STDERR", "1", 1);
        // Clears any hook inherited through fork, so that the entry reaches the sink. reconfigure
        // follows setenv in order to see the new variable.
        SystemLog::setCaptureHook({});
        SystemLog::reconfigure();
        // The child leaves through _exit, which skips exit handlers and does not flush output
        // buffers copied from the parent. Status 2 tells a wrong sink from other failures.
        if (SystemLog::sink() != LogSink::Stderr) ::_exit(2);
        // The percent signs check that the message is written as plain text and not used as a
        // format.
        SystemLog::write(LogLevel::Info, "dev.fennory.corvane", "launch", "100% started %s");
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end by now. While that stayed open, read would wait for
    // more data instead of reporting the end.
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    // Waiting comes after reading, so a child that fills the pipe cannot block while the parent
    // waits for it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // regex_match must cover all of the output, so an extra line would fail too. The time is
    // matched by its shape alone, since the child uses the current time.
    EXPECT_TRUE(std::regex_match(
        out, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z info dev\.fennory\.corvane/launch: 100% started %s\n)")))
        << out;
}

TEST(SystemLogTest, PassThroughCaptureStillWrites) {
    // With suppressOutput=false the entry is seen and also goes to the sink.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::setenv("CORVANE_LOG_STDERR", "1", 1);
        SystemLog::reconfigure();
        int seen = 0;
        {
            ScopedLogCapture capture(false);
            SystemLog::write(LogLevel::Info, "s", "c", "both");
            // The count is taken while the capture still exists. It goes back as the exit status,
            // 0 for exactly one entry and 3 otherwise, and the pipe shows separately that the sink
            // got the entry.
            seen = static_cast<int>(capture.entries().size());
        }
        ::_exit(seen == 1 ? 0 : 3);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A search for the end of the line is enough here, as the time in front of it varies.
    EXPECT_NE(out.find(" info s/c: both\n"), std::string::npos) << out;
}
