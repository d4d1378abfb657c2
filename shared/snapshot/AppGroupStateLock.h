#pragma once
// The one lock that every writer of the shared app-group container goes
// through, in every process (program, background instance, widget).
//
//   auto written = withAppGroupStateLock(directory, [&] { return rewriteMyFile(); });
//   if (!written) { /* another process holds the container: nothing ran */ }
//
// - Threads of one process run one at a time (a process-wide recursive mutex);
//   a caller waits for another thread of the same process.
// - Across processes the lock is an exclusive, non-blocking flock() on
//   ".corvane-app-group-state.lock" (0600) in `lockDirectory`. It is never
//   waited for: when another process holds it the body does not run and the
//   result is absent at once. No retry. A lock file that is a folder or a
//   link is put aside and replaced (lock_file.h).
// - When the lock cannot be had for a reason other than contention (the
//   folder cannot be made, the file cannot be opened), recording stops: the
//   result is absent, the failure is kept (currentFailure) and logged once,
//   and failureChangedNotification is posted when it starts and when a
//   later lock succeeds again.
// - Re-entrant per thread: a body may call withAppGroupStateLock again (with
//   any directory); the nested body runs at once without touching a file.
// - The body runs synchronously on the calling thread, at most once. Report
//   failures inside its result. It must not wait for another thread that
//   itself uses this lock.
// - Readers need no lock: shared files are replaced atomically.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace corvane {

namespace app_group_state_lock {

inline constexpr const char* lockFileName = ".corvane-app-group-state.lock";

// Nesting depth of the calling thread: 0 outside the lock, 1 in an outermost
// body, one more for each nested use.
int currentThreadDepth();
// How many times this process has opened a lock file (for diagnostics).
std::uint64_t lockFileOpenCount();

struct Failure {
    std::filesystem::path file;  // the lock file, or the shared folder, that could not be used
    std::string detail;          // why, as the system said it
    bool isFolder = false;       // `file` is the folder itself
    bool operator==(const Failure&) const = default;
};
// Since the last lock that failed other than by contention, until one succeeds.
std::optional<Failure> currentFailure();
// The shared folder itself cannot be had (a file in its place, no way to make
// it): recording stops as with a lock that cannot be used.
void reportUnusableFolder(const std::filesystem::path& folder, std::string detail);
inline constexpr const char* failureChangedNotification = "corvane.appGroupLock.failureChanged";

namespace detail {
// Runs invoke(context) under the lock; false when it did not run.
bool run(const std::filesystem::path& lockDirectory, void (*invoke)(void*), void* context);
}  // namespace detail

}  // namespace app_group_state_lock

// optional<T> for a body returning T; bool (ran or not) for a void body.
template <class T>
using AppGroupLockResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

template <class Body>
auto withAppGroupStateLock(const std::filesystem::path& lockDirectory, Body&& body)
    -> AppGroupLockResult<std::invoke_result_t<Body&>> {
    using T = std::invoke_result_t<Body&>;
    if constexpr (std::is_void_v<T>) {
        auto invoke = [](void* context) { (*static_cast<std::remove_reference_t<Body>*>(context))(); };
        return app_group_state_lock::detail::run(lockDirectory, invoke, &body);
    } else {
        struct Context {
            std::remove_reference_t<Body>* body;
            std::optional<T> result;
        } context{&body, std::nullopt};
        auto invoke = [](void* raw) {
            auto* c = static_cast<Context*>(raw);
            c->result.emplace((*c->body)());
        };
        if (!app_group_state_lock::detail::run(lockDirectory, invoke, &context)) return std::nullopt;
        return std::move(context.result);
    }
}

namespace app_group_state_lock {
// Another process keeps the lock for one file write or one rules evaluation:
// a caller that must not give up at once waits this long at most.
inline constexpr std::chrono::milliseconds briefWait{3000};
inline constexpr std::chrono::milliseconds retryPause{10};
}  // namespace app_group_state_lock

// withAppGroupStateLock, tried again every few milliseconds while the body
// did not run, for `patience` at most. Never on the GUI thread: it sleeps.
template <class Body>
auto withAppGroupStateLockWaiting(const std::filesystem::path& lockDirectory, std::chrono::milliseconds patience,
                                  Body&& body) -> AppGroupLockResult<std::invoke_result_t<Body&>> {
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        auto result = withAppGroupStateLock(lockDirectory, body);
        if (result || std::chrono::steady_clock::now() >= until) return result;
        std::this_thread::sleep_for(app_group_state_lock::retryPause);
    }
}

// The identity of one version of a shared file, so a store holding a file in
// memory can notice that another process rewrote it.
class AppGroupFileRevision {
public:
    enum class Kind { present, generation, missing };

    static AppGroupFileRevision present(std::int64_t device, std::uint64_t inode, std::int64_t size,
                                        std::int64_t seconds, std::int64_t nanoseconds);
    // A counter, for storage that keeps its document in memory.
    static AppGroupFileRevision generation(std::uint64_t counter);
    static AppGroupFileRevision missing();

    // present or missing; absent when the path is rejected by the storage
    // context or its status cannot be read (any error but ENOENT).
    static std::optional<AppGroupFileRevision> current(const std::filesystem::path& file);

    Kind kind() const { return kind_; }
    std::int64_t device() const { return device_; }
    std::uint64_t inode() const { return inode_; }
    std::int64_t size() const { return size_; }
    std::int64_t seconds() const { return seconds_; }
    std::int64_t nanoseconds() const { return nanoseconds_; }
    std::uint64_t counter() const { return counter_; }

    bool operator==(const AppGroupFileRevision&) const = default;

private:
    AppGroupFileRevision() = default;
    Kind kind_ = Kind::missing;
    std::int64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::int64_t size_ = 0;
    std::int64_t seconds_ = 0;
    std::int64_t nanoseconds_ = 0;
    std::uint64_t counter_ = 0;
};

}  // namespace corvane
