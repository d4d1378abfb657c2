#pragma once
// Lease files that let one instance produce data and one window run.

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace corvane {

class BackgroundProducerLease {
public:
    // Takes an exclusive advisory lock on the file, creating it (0600) and its
    // folder when absent. Null when another process holds the lock. Throws
    // std::system_error for anything else, including a symbolic link at the
    // file's path.
    static std::shared_ptr<BackgroundProducerLease> acquire(const std::filesystem::path& path);

    // Blocks while another process holds the lock on the file, then returns
    // without keeping it (a window instance holds "foreground.lock" for its
    // whole run). Throws like acquire(); a signal ends the wait only by
    // ending the process.
    static void waitUntilFree(const std::filesystem::path& path);

    explicit BackgroundProducerLease(int descriptor) : descriptor_(descriptor) {}
    ~BackgroundProducerLease();
    BackgroundProducerLease(const BackgroundProducerLease&) = delete;
    BackgroundProducerLease& operator=(const BackgroundProducerLease&) = delete;

    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

struct LeasePaths {
    std::filesystem::path folder;
    std::filesystem::path foreground;  // "foreground.lock"
    std::filesystem::path producer;    // "producer.lock"
    static LeasePaths in(const std::filesystem::path& folder);
    // "dev.fennory.corvane.mac/producer" in the storage context's
    // application-support folder.
    static LeasePaths standard();
};

// Held until the process ends; nothing empties them.
struct LeaseSlots {
    std::shared_ptr<BackgroundProducerLease> window;
    std::shared_ptr<BackgroundProducerLease> producer;
};
LeaseSlots& processLeaseSlots();

}  // namespace corvane
