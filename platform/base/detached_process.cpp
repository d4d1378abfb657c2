/*
 * Forks twice so that the program becomes an orphan in a new session while the caller waits only
 * for the short-lived middle child. Two close-on-exec pipes carry the results back: the middle
 * child sends the program's pid, and the program sends errno if execve fails. The caller closes
 * its own write ends, reaps the middle child, then reads the pid before the exec result; an exec
 * pipe that ends without an errno is taken as a start.
 */
#include "platform/base/detached_process.h"

#include "platform/base/system_error_text.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

extern char** environ;

namespace corvane::platform {

namespace {

// Only async-signal-safe calls below: this runs between fork and exec.
void closeDescriptorsFrom3Except(int kept) {
    const auto closeRange = [](unsigned first, unsigned last) {
        if (first > last) return;
        if (::syscall(SYS_close_range, first, last, 0) == 0) return;
        // Bounded because `last` can be UINT_MAX, which would mean billions of close calls.
        for (unsigned fd = first; fd <= last && fd < 65536; ++fd) ::close(int(fd));  // kernels before 5.9
    };
    // When `kept` is 3 this range is 3 to 2, which the lambda skips.
    closeRange(3, unsigned(kept) - 1);
    closeRange(unsigned(kept) + 1, UINT_MAX);
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= std::size_t(n);
    }
    return true;
}

// Reads exactly `size` bytes; false at an earlier end.
bool readAll(int fd, void* data, std::size_t size) {
    char* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= std::size_t(n);
    }
    return true;
}

}  // namespace

// `program` is used as a path as it stands: execve does not search PATH. It also becomes argv[0].
DetachedProcessResult startDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                                           const std::optional<std::vector<std::string>>& environment) {
    // Everything the children use is built before the fork.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // An engaged but empty list gives the program an empty environment; only nullopt passes on
    // `environ`.
    if (environment) {
        for (const auto& entry : *environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }
    char* const* env = environment ? envp.data() : environ;

    // The middle child reports the program's pid on one pipe; the program
    // reports its exec error (errno) on the other, whose end at exec is
    // the success.
    int pidPipe[2];
    int execPipe[2];
    if (::pipe2(pidPipe, O_CLOEXEC) != 0) return {std::nullopt, "pipe: " + systemErrorText(errno)};
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(pidPipe[0]);
        ::close(pidPipe[1]);
        return {std::nullopt, "pipe: " + systemErrorText(error)};
    }
    const auto closeAll = [&] {
        for (int fd : {pidPipe[0], pidPipe[1], execPipe[0], execPipe[1]})
            if (fd >= 0) ::close(fd);
    };

    const pid_t middle = ::fork();
    if (middle < 0) {
        const int error = errno;
        closeAll();
        return {std::nullopt, "fork: " + systemErrorText(error)};
    }
    if (middle == 0) {
        ::setsid();
        // The program is not the session's leader, so on Linux it does not gain a controlling
        // terminal by opening one.
        const pid_t programPid = ::fork();
        if (programPid == 0) {
            closeDescriptorsFrom3Except(execPipe[1]);
            ::execve(argv[0], argv.data(), env);
            const int error = errno;
            writeAll(execPipe[1], &error, sizeof error);
            ::_exit(127);
        }
        const int error = errno;
        // A failed fork sends -1 followed by errno, in the order the caller reads them. These few
        // bytes fit the pipe's buffer, so the write does not wait for a reader.
        writeAll(pidPipe[1], &programPid, sizeof programPid);
        if (programPid < 0) writeAll(pidPipe[1], &error, sizeof error);
        ::_exit(0);
    }
    ::close(pidPipe[1]);
    ::close(execPipe[1]);
    // An open write end here would keep readAll() on execPipe from seeing the end. The -1 keeps
    // closeAll() from closing a number that may have been reused.
    pidPipe[1] = execPipe[1] = -1;
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    DetachedProcessResult result;
    pid_t started = -1;
    int error = 0;
    if (!readAll(pidPipe[0], &started, sizeof started)) {
        result.error = "the starter ended early";
    } else if (started < 0) {
        readAll(pidPipe[0], &error, sizeof error);
        result.error = "fork: " + systemErrorText(error);
    } else if (readAll(execPipe[0], &error, sizeof error)) {
        result.error = "cannot run " + program + ": " + systemErrorText(error);
    } else {
        result.pid = started;
    }
    closeAll();
    return result;
}

}  // namespace corvane::platform
