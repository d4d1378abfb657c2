// A second process for the usage-history repository's cross-process test. It
// inherits the test's isolated storage environment.
//   ingest <directory> <series> <count>  wait for stdin to close, then ingest
//                                        `count` snapshots of one window with
//                                        the stable identity <series> into the
//                                        document in <directory>, retrying
//                                        each while the lock is taken; print
//                                        "done N" once all N went in
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shared/history/UsageHistoryRepository.h"
#include "shared/snapshot/AppGroupStateLock.h"

namespace {

using namespace corvane;

void waitForStdinToClose() {
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
}

// Until the other process lets go of the lock; trying again at once would
// only spin while it writes.
void waitWhileLocked(const std::filesystem::path& directory) {
    const auto file = directory / app_group_state_lock::lockFileName;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::flock(fd, LOCK_SH);
    ::close(fd);
}

int ingest(const std::filesystem::path& directory, const std::string& series, int count) {
    UsageHistoryRepository::Options options;
    options.storage = std::make_shared<UsageHistoryDiskStorage>(directory / UsageHistoryRepository::fileName);
    options.lockDirectory = directory;
    UsageHistoryRepository repository(std::move(options));
    std::printf("ready\n");
    std::fflush(stdout);
    waitForStdinToClose();
    const Date first = *parseIsoDate("2024-04-01T10:00:00Z");
    for (int i = 0; i < count; ++i) {
        const Date at = first + std::chrono::seconds(i);
        SpendSnapshot::SnapshotWindow window(
            {.label = "Session", .percent = i / 10000.0, .usageTruthStableWindowID = series, .lastReadAt = at});
        SpendSnapshot::SnapshotProvider provider(
            {.slug = "claude", .displayName = "Claude", .kind = "subscription", .windows = {window}});
        SpendSnapshot snapshot({.writtenAt = at, .providers = {provider},
                                .usageTruthContentID = series + "-" + std::to_string(i)});
        // The other process holds the lock for a moment at a time.
        for (int attempt = 0;; ++attempt) {
            auto outcome = repository.ingest(snapshot, at);
            if (outcome.kind == UsageHistoryIngestOutcome::Kind::recorded) break;
            if (outcome.reason != UsageHistorySkipReason::storageUnavailable || attempt == 100000) return 1;
            waitWhileLocked(directory);
        }
    }
    std::printf("done %d\n", count);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "ingest" && argc == 5) return ingest(argv[2], argv[3], std::atoi(argv[4]));
    std::fprintf(stderr, "usage: usage_history_test_helper ingest <directory> <series> <count>\n");
    return 2;
}
