#pragma once
// The real browser process as the engine tests run it: the built
// corvane-browser, trusting the test server's CA, with the engine's host
// rules; and what the tests look at around it: the processes of its group,
// its windows on the X display (xdotool), the program's own memory map.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/webview/EngineProcess.h"
#include "testing/build_paths.h"
#include "testing/event_wait.h"
#include "testing/time_scale.h"

namespace corvane::testing {

inline webview::EngineProcess::Options browserOptions(const std::string& caPem, const QString& hostRules) {
    webview::EngineProcess::Options options;
    options.executable = QString::fromUtf8(buildPath("corvane-browser"));
    options.testCaPem = QByteArray::fromStdString(caPem);
    // The program's allowances, as this build runs: a case that tests one
    // sets its own.
    options.answerAllowance = scaled(std::chrono::milliseconds(15'000));
    options.readingGrace = scaled(std::chrono::milliseconds(5'000));
    // The engine takes its arguments whole (the environment's flag list
    // would split the rule at its spaces).
    if (!hostRules.isEmpty()) options.engineArguments = {QStringLiteral("--host-resolver-rules=") + hostRules};
    return options;
}

// Until `done` holds, or `ms` (grown with the build) have passed.
inline void spinFor(const std::function<bool()>& done, int ms = 30'000) {
    testing::runEventsUntil(
        [&] {
            // Closed windows delete themselves later; outside a running loop
            // that takes an explicit round.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        },
        scaled(std::chrono::milliseconds(ms)));
}

// A reading of `session`'s cookies, waited for.
inline std::vector<BrowserCookieRecord> cookiesOf(webview::BrowserSession& session, webview::CookieQuery query = {}) {
    std::optional<std::vector<BrowserCookieRecord>> read;
    session.readCookies(std::move(query), [&read](std::vector<BrowserCookieRecord> cookies) { read = std::move(cookies); });
    spinFor([&] { return read.has_value(); }, 10'000);
    return read.value_or(std::vector<BrowserCookieRecord>{});
}

// The processes whose group is `group` (the browser process and the
// engine's own), as /proc lists them.
inline std::vector<int> processesOfGroup(qint64 group) {
    std::vector<int> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // pid (comm) state ppid pgrp ...: the name may hold spaces.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 2 && rest[0] != "Z" && rest[2].toLongLong() == group) out.push_back(pid);
    }
    return out;
}

// Whether this process has mapped the web engine's library.
inline bool mapsTheEngine() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// The browser ended by itself once nothing held it, cleanly (a sanitizer's
// report ends it with another status), and left no engine process behind.
inline void expectEndedCleanly(webview::EngineProcess& browser) {
    spinFor([&] { return !browser.running(); });
    EXPECT_FALSE(browser.running()) << "the browser process still runs with nothing open";
    ASSERT_TRUE(browser.lastEnding());
    EXPECT_TRUE(browser.lastEnding()->clean) << browser.lastEnding()->description.toStdString();
    const qint64 group = browser.lastEnding()->process;
    ASSERT_GT(group, 0);
    spinFor([&] { return processesOfGroup(group).empty(); }, 5'000);
    EXPECT_EQ(processesOfGroup(group), std::vector<int>{});
}

// What this process and the children it starts meanwhile (a browser
// process inherits it) write to standard error while this lives, kept in
// `file`; the test's own output goes on as before afterwards.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(std::string file) : file_(std::move(file)) {
        std::fflush(stderr);
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
    }
    ~StandardErrorCapture() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
    std::string text() const {
        std::fflush(stderr);
        std::ifstream in(file_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string file_;
    int saved_ = -1;
};

// With CORVANE_SHEET_SHOTS set: the whole display as a person sees it (the
// sheet and the browser process's windows), as NAME.png in that folder.
inline void screenShot(const char* name) {
    const char* dir = std::getenv("CORVANE_SHEET_SHOTS");
    if (!dir) return;
    QApplication::processEvents();
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(dir), QString::fromLatin1(name))});
}

// xdotool's answer, trimmed; none when it failed or is not installed.
inline std::optional<QString> xdotool(const QStringList& arguments) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (tool.isEmpty()) return std::nullopt;
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(10'000) || process.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace corvane::testing
