#include "platform/base/detached_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <chrono>
#include <iterator>
#include <thread>
#include <set>
#include <string>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

std::set<int> descriptorsOf(pid_t pid) {
    std::set<int> fds;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        fds.insert(std::stoi(entry.path().filename().string()));
    return fds;
}

pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

// A pipe and a socket opened without close-on-exec stay ours alone: the
// started program holds only its standard descriptors, our write end reads
// as closed once we close it, and the program is not our child.
TEST(DetachedProcessTest, TheProgramHoldsOnlyItsStandardDescriptors) {
    int leaked[2];
    ASSERT_EQ(::pipe(leaked), 0);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);

    const auto started = startDetachedProcess("/bin/sleep", {"10"}, std::vector<std::string>{"PATH=/usr/bin:/bin"});
    ASSERT_TRUE(started.pid) << started.error;

    ::close(leaked[1]);
    pollfd readEnd{leaked[0], POLLIN, 0};
    EXPECT_EQ(::poll(&readEnd, 1, 0), 1) << "the started program holds the pipe's write end";
    EXPECT_TRUE(readEnd.revents & POLLHUP);
    // The loader opens libraries for a moment after the exec; a descriptor
    // of ours would stay.
    std::set<int> held = descriptorsOf(*started.pid);
    for (int i = 0; i < 300 && held != std::set<int>{0, 1, 2}; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        held = descriptorsOf(*started.pid);
    }
    EXPECT_EQ(held, (std::set<int>{0, 1, 2}));
    EXPECT_NE(parentOf(*started.pid), ::getpid());
    ::kill(*started.pid, SIGKILL);
    ::close(leaked[0]);
    ::close(socket);
}

TEST(DetachedProcessTest, AProgramThatCannotRunIsReportedAsNotStarted) {
    const auto started = startDetachedProcess("/nonexistent/corvane-widget", {});
    EXPECT_FALSE(started.pid);
    EXPECT_NE(started.error.find("No such file or directory"), std::string::npos) << started.error;
}

}  // namespace
}  // namespace corvane::platform
