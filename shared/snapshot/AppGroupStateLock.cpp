#include "shared/snapshot/AppGroupStateLock.h"

#include "shared/storage/CorvaneStorageContext.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace corvane {

namespace {

using Path = std::filesystem::path;

std::recursive_mutex& processLock() {
    // Never destroyed: holders may run during static destruction.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

thread_local int tDepth = 0;
std::atomic<std::uint64_t> gOpenCount{0};

// Creates each missing folder of `dir` private to the user; an existing
// folder is kept as it is. False when a component is not a folder.
bool createPrivateDirectories(const Path& dir) {
    Path prefix;
    for (const auto& part : dir) {
        prefix /= part;
        if (part == prefix.root_path() || part.empty()) continue;
        struct stat st {};
        if (::stat(prefix.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        if (errno != ENOENT) return false;
        if (::mkdir(prefix.c_str(), 0700) != 0) {
            if (errno != EEXIST) return false;
            if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        }
    }
    return true;
}

class DepthScope {
public:
    explicit DepthScope(int depth) : previous_(tDepth) { tDepth = depth; }
    ~DepthScope() { tDepth = previous_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int previous_;
};

// Holds the flock for the outermost body; unlocks and closes on every path.
class FileLock {
public:
    explicit FileLock(int fd) : fd_(fd) {}
    ~FileLock() {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// The lock file's descriptor, locked; -1 when the lock cannot be had now.
int openAndLock(const Path& lockDirectory) {
    try {
        const auto& context = CorvaneStorageContext::current();
        const Path directory = context.validatedStorageURLForIO(lockDirectory);
        if (!createPrivateDirectories(directory)) return -1;
        const Path file =
            context.validatedStorageURLForIO(context.validatedStorageURLForIO(directory) / app_group_state_lock::lockFileName);
        // Close-on-exec so a spawned helper never keeps the lock alive; no
        // following a link planted in the shared folder.
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return -1;
        gOpenCount.fetch_add(1, std::memory_order_relaxed);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    } catch (...) {
        return -1;
    }
}

}  // namespace

namespace app_group_state_lock {

int currentThreadDepth() { return tDepth; }

std::uint64_t lockFileOpenCount() { return gOpenCount.load(std::memory_order_relaxed); }

namespace detail {

bool run(const Path& lockDirectory, void (*invoke)(void*), void* context) {
    std::lock_guard<std::recursive_mutex> guard(processLock());
    const int depth = tDepth;
    if (depth >= 1) {
        DepthScope scope(depth + 1);
        invoke(context);
        return true;
    }
    const int fd = openAndLock(lockDirectory);
    if (fd < 0) return false;
    FileLock fileLock(fd);
    DepthScope scope(1);
    invoke(context);
    return true;
}

}  // namespace detail
}  // namespace app_group_state_lock

AppGroupFileRevision AppGroupFileRevision::present(std::int64_t device, std::uint64_t inode, std::int64_t size,
                                                   std::int64_t seconds, std::int64_t nanoseconds) {
    AppGroupFileRevision r;
    r.kind_ = Kind::present;
    r.device_ = device;
    r.inode_ = inode;
    r.size_ = size;
    r.seconds_ = seconds;
    r.nanoseconds_ = nanoseconds;
    return r;
}

AppGroupFileRevision AppGroupFileRevision::generation(std::uint64_t counter) {
    AppGroupFileRevision r;
    r.kind_ = Kind::generation;
    r.counter_ = counter;
    return r;
}

AppGroupFileRevision AppGroupFileRevision::missing() { return AppGroupFileRevision(); }

std::optional<AppGroupFileRevision> AppGroupFileRevision::current(const Path& file) {
    Path resolved;
    try {
        resolved = CorvaneStorageContext::current().validatedStorageURLForIO(file);
    } catch (...) {
        return std::nullopt;
    }
    struct stat st {};
    if (::stat(resolved.c_str(), &st) != 0) {
        if (errno == ENOENT) return missing();
        return std::nullopt;
    }
    return present(static_cast<std::int64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                   static_cast<std::int64_t>(st.st_mtim.tv_nsec));
}

}  // namespace corvane
