/*
 * Implements the leases as exclusive locks on open files: a lease lasts as long as its descriptor,
 * and the end of the process frees it too. The paths come from the storage context, and the slots
 * are one static object shared by the process.
 */
#include "app/LaunchLease.h"

#include "platform/base/kept_aside.h"
#include "platform/base/lock_file.h"
#include "platform/base/system_error_text.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvane {

namespace {
// An errno of 0 would read as success, so it becomes EIO.
[[noreturn]] void throwErrno(int code, const std::string& what) {
    throw std::system_error(code != 0 ? code : EIO, std::generic_category(), what);
}
}  // namespace

std::shared_ptr<BackgroundProducerLease> BackgroundProducerLease::acquire(const std::filesystem::path& path) {
    std::string failure;
    if (!platform::ensurePrivateFolder(path.parent_path(), &failure))
        throw LeaseUnusableError(ENOTDIR, path.parent_path(), failure);
    const auto result = platform::openAndLockFile(path, stored_file_store::lease);
    switch (result.kind) {
        case platform::LockFileResult::Kind::locked:
            return std::make_shared<BackgroundProducerLease>(result.descriptor);
        // Busy is a normal answer and gives null; only an unusable file throws.
        case platform::LockFileResult::Kind::busy: return nullptr;
        case platform::LockFileResult::Kind::unusable: break;
    }
    const platform::FileError error = result.failure.value_or(platform::FileError{});
    // An error number is turned into the system's text; without one the message is used, and the
    // exception's code becomes EIO.
    throw LeaseUnusableError(error.sysErrno, path, error.sysErrno != 0 ? platform::systemErrorText(error.sysErrno) : error.message);
}

void BackgroundProducerLease::waitUntilFree(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a link in place of the file, and O_CLOEXEC keeps the descriptor out of
    // programs started later.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throwErrno(errno, "open " + path.string());
    int result;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    // Saved first, because close() may change errno.
    const int err = errno;
    ::close(fd);  // the lock goes with it
    if (result != 0) throwErrno(err, "flock " + path.string());
}

BackgroundProducerLease::~BackgroundProducerLease() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

LeasePaths LeasePaths::in(const std::filesystem::path& folder) {
    return LeasePaths{folder, folder / "foreground.lock", folder / "producer.lock"};
}

LeasePaths LeasePaths::standard() {
    return in(CorvaneStorageContext::current().applicationSupportURL({"dev.fennory.corvane.mac", "producer"}));
}

LeaseSlots& processLeaseSlots() {
    static LeaseSlots leaseSlots;
    return leaseSlots;
}

}  // namespace corvane
