// A second process for the hourly usage store's cross-process tests. It
// inherits the test's isolated storage environment.
//   record <file> <first> <count>  wait for stdin to close, then record
//                                  `count` samples stamped first, first + 2,
//                                  ... seconds since 2001 into a store on
//                                  <file>; print "done N" once the file
//                                  holds all N of them
//   hold <directory>               take the app-group lock file's flock,
//                                  print "locked", keep it until stdin closes
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "platform/base/atomic_file.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/snapshot/AppGroupStateLock.h"

namespace {

using corvane::HourlyUsageStore;
using corvane::SpendSnapshot;

void waitForStdinToClose() {
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
}

SpendSnapshot snapshotAt(corvane::Date at, double percent) {
    SpendSnapshot::SnapshotWindow window({.label = "Current session (5h)", .percent = percent,
                                          .limitWindowSeconds = 18000});
    SpendSnapshot::SnapshotProvider provider(
        {.slug = "claude-subscription", .displayName = "Claude", .kind = "subscription", .windows = {window}});
    return SpendSnapshot({.writtenAt = at, .providers = {provider}});
}

std::size_t ownSamplesInFile(const std::filesystem::path& file, const std::set<double>& own) {
    auto bytes = corvane::platform::readFile(file);
    if (!bytes) return 0;
    auto samples = HourlyUsageStore::decode(bytes.value());
    if (!samples) return 0;
    std::size_t found = 0;
    for (const auto& s : *samples) found += own.count(s.timestamp);
    return found;
}

int record(const std::filesystem::path& file, double first, int count) {
    HourlyUsageStore store(file, HourlyUsageStore::defaultMaxSamples);
    std::printf("ready\n");
    std::fflush(stdout);
    waitForStdinToClose();
    std::set<double> own;
    for (int i = 0; i < count; ++i) {
        const double stamp = first + 2 * i;
        own.insert(stamp);
        store.record(snapshotAt(HourlyUsageStore::date(stamp), i / 1000.0), HourlyUsageStore::date(stamp));
    }
    store.waitForPendingWork();
    // A commit that met the other process's lock wrote nothing; the next one
    // carries its samples.
    for (int attempt = 0; ownSamplesInFile(file, own) < own.size(); ++attempt) {
        if (attempt == 2000) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        store.scheduleCommit();
        store.waitForPendingWork();
    }
    std::printf("done %zu\n", own.size());
    return 0;
}

int hold(const std::filesystem::path& directory) {
    const auto lockFile = directory / corvane::app_group_state_lock::lockFileName;
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
    std::printf("locked\n");
    std::fflush(stdout);
    waitForStdinToClose();
    ::close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "record" && argc == 5) return record(argv[2], std::atof(argv[3]), std::atoi(argv[4]));
    if (mode == "hold" && argc == 3) return hold(argv[2]);
    std::fprintf(stderr, "usage: hourly_usage_test_helper record <file> <first> <count> | hold <dir>\n");
    return 2;
}
