// A second process for the cross-process tests. It inherits the test's
// isolated storage environment.
//   hold <directory>            take the app-group lock file's flock, print
//                               "locked", keep it until stdin closes
//   read-loop <file> <stopfile> load() the snapshot until the stop file
//                               exists; print "loads=N bad=M"
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/base/system_log.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "shared/snapshot/SpendSnapshot.h"

namespace {

int hold(const std::filesystem::path& directory) {
    const auto file = directory / corvane::app_group_state_lock::lockFileName;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        std::printf("failed\n");
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
    return 0;
}

// A good snapshot here has data and as many providers as its monthlySpend says.
int readLoop(const std::filesystem::path& file, const std::filesystem::path& stop) {
    corvane::platform::SystemLog::setCaptureHook([](const corvane::platform::LogEntry&) {}, true);
    long loads = 0, bad = 0;
    bool announced = false;
    while (true) {
        const bool stopping = std::filesystem::exists(stop);
        auto snapshot = corvane::SpendSnapshot::load(file);
        ++loads;
        if (!snapshot.hasData() ||
            snapshot.providers().size() != static_cast<std::size_t>(snapshot.monthlySpend()))
            ++bad;
        if (!announced) {
            std::printf("ready\n");
            std::fflush(stdout);
            announced = true;
        }
        if (stopping) break;
    }
    std::printf("loads=%ld bad=%ld\n", loads, bad);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold" && argc == 3) return hold(argv[2]);
    if (mode == "read-loop" && argc == 4) return readLoop(argv[2], argv[3]);
    std::fprintf(stderr, "usage: snapshot_test_helper hold <dir> | read-loop <file> <stopfile>\n");
    return 2;
}
