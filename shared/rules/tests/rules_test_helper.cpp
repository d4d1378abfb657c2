// The second process of the rules' cross-process tests. It inherits the
// test's isolated storage environment.
//   identifier        print "ready", wait until stdin closes, then print the
//                     installation identifier of the app-group suite ("none")
//   hold <directory>  take the app-group lock file's flock, print "locked",
//                     keep it until stdin closes
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/base/system_log.h"
#include "shared/rules/NotificationsV2Identity.h"
#include "shared/snapshot/AppGroupStateLock.h"

namespace {

void waitForStdinToClose() {
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
}

int identifier() {
    corvane::platform::SystemLog::setCaptureHook([](const corvane::platform::LogEntry&) {}, true);
    std::printf("ready\n");
    std::fflush(stdout);
    waitForStdinToClose();
    const auto value = corvane::NotificationsV2IdentityResolver::installationIdentifier();
    std::printf("%s\n", value ? value->c_str() : "none");
    return 0;
}

int hold(const std::filesystem::path& directory) {
    const auto file = directory / corvane::app_group_state_lock::lockFileName;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        std::printf("failed\n");
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    waitForStdinToClose();
    ::close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "identifier" && argc == 2) return identifier();
    if (mode == "hold" && argc == 3) return hold(argv[2]);
    std::fprintf(stderr, "usage: rules_test_helper identifier | hold <dir>\n");
    return 2;
}
