#pragma once
// Runs a command-line tool for a test and hands back its exit code and what
// it printed (standard output, then standard error, interleaved as written).
//
// Started by posix_spawn, not QProcess: Qt starts its child by a clone that
// shares the test's memory until the exec, and under the thread sanitizer
// (which ignores calls made from Qt's uninstrumented code) the child's
// intercepted call marks the calling thread as "inside an ignored library";
// the exec never returns to clear the mark, which lives in the memory both
// share, so from then on that thread's locks went unseen and a lock held on
// both sides was reported as a race.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace corvane::testing {

struct ToolRun {
    int code = -1;  // -1: could not be started, or ended by a signal or the time limit
    std::string output;
};

// `set` adds to (or replaces in) this process's environment for the tool only.
inline ToolRun runTool(const std::vector<std::string>& argv, const std::map<std::string, std::string>& set = {},
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    ToolRun run;
    if (argv.empty()) return run;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (!set.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : set) env.push_back(name + "=" + value);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    bool timedOut = false;
    char buf[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        run.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!timedOut && WIFEXITED(status)) run.code = WEXITSTATUS(status);
    return run;
}

}  // namespace corvane::testing
