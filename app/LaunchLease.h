#pragma once
// Lease files that let one instance produce data and one window run.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace corvane {

// A lease file that cannot be used, with its path: the person is told which
// file and what to do.
class LeaseUnusableError : public std::system_error {
public:
    LeaseUnusableError(int code, std::filesystem::path file, std::string detail)
        : std::system_error(code != 0 ? code : EIO, std::generic_category(), detail),
          file_(std::move(file)),
          detail_(std::move(detail)) {}
    const std::filesystem::path& file() const { return file_; }
    // "open <path>: Permission denied"
    const std::string& detail() const { return detail_; }

private:
    std::filesystem::path file_;
    std::string detail_;
};

class BackgroundProducerLease {
public:
    // Takes an exclusive advisory lock on the file, creating it (0600) and its
    // folder (0700) when absent. Null when another process holds the lock.
    // What holds nothing and cannot be locked (a folder, a link…) is kept
    // aside and replaced by a new lease file; a lease file of the user's
    // without permissions gets them back (platform/base/lock_file.h). Throws
    // LeaseUnusableError for anything else.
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
    // Why a lease file could not be used, when that ended the launch.
    struct Problem {
        std::filesystem::path file;
        std::string detail;
    };
    std::optional<Problem> problem;
};
LeaseSlots& processLeaseSlots();

}  // namespace corvane
