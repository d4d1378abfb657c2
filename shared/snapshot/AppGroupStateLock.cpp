/*
 * Runs a caller's body while other threads of this process, and other processes using the same
 * lock file, are kept out. run() takes the process mutex, then looks at the thread's depth: a
 * nested call goes straight to the body, an outermost one first opens and locks the file. Outcomes
 * other than contention go through noteOutcome(), which keeps the latest failure and announces
 * changes only. AppGroupFileRevision works without the lock and turns a file's status into a value
 * that can be compared.
 */
#include "shared/snapshot/AppGroupStateLock.h"

#include "platform/base/kept_aside.h"
#include "platform/base/lock_file.h"
#include "platform/base/notification_center.h"
#include "platform/base/system_error_text.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace corvane {

namespace {

using Path = std::filesystem::path;

// Recursive because a nested run() locks it again on the same thread before it looks at the depth;
// a plain mutex would deadlock there.
std::recursive_mutex& processLock() {
    // Never destroyed: holders may run during static destruction.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

// One value per thread, so it can be read without the mutex and tells whether the calling thread
// itself is inside a body.
thread_local int tDepth = 0;
// Atomic because lockFileOpenCount() reads it without a lock. Nothing else depends on its order,
// so relaxed access is enough.
std::atomic<std::uint64_t> gOpenCount{0};

// Puts the former depth back on leaving, also when the body throws. With one nested call the depth
// goes 0, 1, 2, 1, 0.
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

// Tells three outcomes apart: a descriptor means locked, -1 with a failure means unusable, and -1
// without one means that another holder has the lock.
struct Opened {
    int fd = -1;  // locked when >= 0
    std::optional<app_group_state_lock::Failure> failure;  // set when it was not contention
};

Opened openAndLock(const Path& lockDirectory) {
    // Set before the try block, so that the handler has a path to report even when validation
    // throws.
    Path file = lockDirectory / app_group_state_lock::lockFileName;
    try {
        const auto& context = CorvaneStorageContext::current();
        const Path directory = context.validatedStorageURLForIO(lockDirectory);
        file = directory / app_group_state_lock::lockFileName;
        std::string folderFailure;
        // A folder that cannot be made is reported under its own path with isFolder set, not as
        // trouble with the lock file.
        if (!platform::ensurePrivateFolder(directory, &folderFailure))
            return {-1, app_group_state_lock::Failure{directory, folderFailure, true}};
        file = context.validatedEntryURLForIO(file);  // the lock file itself, never what a link names
        // Close-on-exec so a spawned helper never keeps the lock alive; no
        // following a link planted in the shared folder. A lock file that is
        // something else is put aside and replaced.
        gOpenCount.fetch_add(1, std::memory_order_relaxed);
        auto result = platform::openAndLockFile(file, stored_file_store::appGroupLock);
        switch (result.kind) {
            case platform::LockFileResult::Kind::locked: return {result.descriptor, std::nullopt};
            case platform::LockFileResult::Kind::busy: return {};
            case platform::LockFileResult::Kind::unusable: break;
        }
        const platform::FileError error = result.failure.value_or(platform::FileError{});
        return {-1, app_group_state_lock::Failure{
                        file, error.sysErrno != 0 ? platform::systemErrorText(error.sysErrno) : error.message}};
    } catch (const std::exception& error) {
        // A path that validation rejects by throwing becomes a failure too, so the caller of run()
        // gets false and not an exception.
        return {-1, app_group_state_lock::Failure{file, error.what()}};
    }
}

// Separate from the process lock, because currentFailure() and reportUnusableFolder() do not take
// that one. Never freed, so it stays usable during static destruction.
std::mutex& failureMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::optional<app_group_state_lock::Failure>& failureSlot() {
    static auto* failure = new std::optional<app_group_state_lock::Failure>;
    return *failure;
}

// Every recorder of the container (snapshot, history, hourly usage, alert
// ledger) stops while the lock cannot be had for a reason other than
// contention: said once when it starts and once when it ends.
void noteOutcome(const std::optional<app_group_state_lock::Failure>& failure) {
    {
        std::lock_guard guard(failureMutex());
        // The comparison covers file, detail and isFolder. The same failure again is silent, but a
        // different detail is announced anew even though the lock was already unusable.
        auto& slot = failureSlot();
        if (slot == failure) return;
        slot = failure;
    }
    // The mutex is released by now, so an observer of the notification can call currentFailure()
    // without blocking on it.
    if (failure)
        AppLog::error("app-group lock " + platform::loggedPath(failure->file) + " cannot be used (" + failure->detail +
                          "): recording of the snapshot, history, hourly usage and alerts stopped",
                      "storage");
    else
        AppLog::notice("app-group lock usable again: recording resumed", "storage");
    platform::NotificationCenter::defaultCenter().post(app_group_state_lock::failureChangedNotification);
}

}  // namespace

namespace app_group_state_lock {

int currentThreadDepth() { return tDepth; }

std::uint64_t lockFileOpenCount() { return gOpenCount.load(std::memory_order_relaxed); }

std::optional<Failure> currentFailure() {
    std::lock_guard guard(failureMutex());
    return failureSlot();
}

// Shares the slot with lock failures, so the next outermost lock that succeeds clears this one
// too.
void reportUnusableFolder(const std::filesystem::path& folder, std::string detail) {
    noteOutcome(Failure{folder, std::move(detail), true});
}

namespace detail {

bool run(const Path& lockDirectory, void (*invoke)(void*), void* context) {
    std::lock_guard<std::recursive_mutex> guard(processLock());
    const int depth = tDepth;
    // A nested call ignores lockDirectory: the outermost call on this thread already holds a lock
    // file.
    if (depth >= 1) {
        DepthScope scope(depth + 1);
        invoke(context);
        return true;
    }
    const Opened opened = openAndLock(lockDirectory);
    if (opened.fd < 0) {
        // Contention leaves the recorded failure as it is, because a busy lock does not get as far
        // as a successful one.
        if (opened.failure) noteOutcome(opened.failure);
        return false;
    }
    noteOutcome(std::nullopt);
    // Destruction runs in reverse: the depth returns to 0, the file is unlocked, and the mutex is
    // released last. In another order a waiting thread could find the file still locked by this
    // process and take that for contention.
    FileLock fileLock(opened.fd);
    DepthScope scope(1);
    invoke(context);
    return true;
}

}  // namespace detail
}  // namespace app_group_state_lock

// A file replaced by a rename has another inode than the one it replaces, so the revision changes
// even when size and time are equal.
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

// The file fields stay 0, so two generations are equal exactly when their counters are. The kind
// keeps them from equalling a present file.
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
        // Only ENOENT counts as missing. A permission error, for example, gives nullopt, so a file
        // whose status is unknown is not taken for a deleted one.
        if (errno == ENOENT) return missing();
        return std::nullopt;
    }
    return present(static_cast<std::int64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                   static_cast<std::int64_t>(st.st_mtim.tv_nsec));
}

}  // namespace corvane
