/*
 * Opens a lock file and takes its flock, with at most one repair in between. openAndLockFile()
 * opens through openLockOnce(); on success lockOpened() turns the descriptor into a locked, busy
 * or unusable result. When the open fails, lstat() decides the repair: an entry that is not a
 * regular file is moved aside, a user's own file that denies access gets its mode back, and other
 * failures are returned at once. The open is then tried a second and last time, and what was
 * repaired travels with the result.
 */
#include "platform/base/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/system_error_text.h"

namespace corvane::platform {

namespace {

FileError lockFileError(int err, std::string_view operation, const std::filesystem::path& path) {
    return FileError{fileErrorCodeFromErrno(err), err,
                     std::string(operation) + " " + path.native() + ": " + systemErrorText(err)};
}

const char* lockPathKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// The caller acts only on `ok`: a link or a folder already fails in open() and comes back as
// `failed`, so the two other values don't tell reliably what is at the path.
enum class LockOpen { ok, notRegular, failed };

// One open of the file; `fd` is set when it opened a regular file.
LockOpen openLockOnce(const std::filesystem::path& file, int& fd, int& err) {
    // O_NONBLOCK keeps the open from waiting on a FIFO for its other end; the fstat() below then
    // turns such an entry away.
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        err = errno;
        return LockOpen::failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        err = errno;
        ::close(fd);
        fd = -1;
        return LockOpen::failed;
    }
    if (!S_ISREG(st.st_mode)) {
        err = EINVAL;
        ::close(fd);
        fd = -1;
        return LockOpen::notRegular;
    }
    // Created 0600; an older one of the user's is narrowed to that.
    if ((st.st_mode & 07777) != 0600 && st.st_uid == ::geteuid()) ::fchmod(fd, 0600);
    return LockOpen::ok;
}

// Takes over `fd`: it is handed on in the result when the lock is taken and closed otherwise. The
// lock belongs to this open of the file, so a second open in the same process finds it busy too.
LockFileResult lockOpened(int fd, const std::filesystem::path& file, std::optional<StoredFileReset> repaired) {
    LockFileResult result;
    result.repaired = std::move(repaired);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        result.kind = LockFileResult::Kind::locked;
        result.descriptor = fd;
        return result;
    }
    // Saved first, since close() may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
        result.kind = LockFileResult::Kind::busy;
        return result;
    }
    result.kind = LockFileResult::Kind::unusable;
    result.failure = lockFileError(err, "lock", file);
    return result;
}

}  // namespace

LockFileResult openAndLockFile(const std::filesystem::path& file, const std::string& store) {
    int fd = -1;
    int err = 0;
    LockOpen opened = openLockOnce(file, fd, err);
    if (opened == LockOpen::ok) return lockOpened(fd, file, std::nullopt);

    // lstat() looks at the entry itself, so a link is judged as a link and not by its target.
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
        LockFileResult result;
        result.failure = lockFileError(err != 0 ? err : errno, "open", file);
        return result;
    }
    std::optional<StoredFileReset> repaired;
    if (!S_ISREG(st.st_mode)) {
        // Holds nothing and nobody can lock through it: a new file replaces it.
        repaired = keepAsideAndReport(store, file, std::string("it is ") + lockPathKind(st.st_mode),
                                      "replaced by a new lock file");
        if (!repaired->copy) {
            LockFileResult result;
            result.failure = FileError{FileErrorCode::NotRegularFile, 0,
                                       "use " + file.native() + ": it is " + lockPathKind(st.st_mode) +
                                           " and could not be moved aside (" + repaired->keepFailure + ")"};
            // Moved only now: the failure text above still reads keepFailure from it.
            result.repaired = std::move(repaired);
            return result;
        }
    } else if ((err == EACCES || err == EPERM) && st.st_uid == ::geteuid()) {
        // The user's own lock file without its permissions: the mode is ours to give back.
        if (::chmod(file.c_str(), 0600) != 0) {
            LockFileResult result;
            result.failure = lockFileError(errno, "make usable", file);
            return result;
        }
        StoredFileReset reset;
        reset.store = store;
        reset.file = file;
        // `err` is still the first open's error, the reason for the repair.
        reset.problem = systemErrorText(err);
        reset.outcome = "its permissions were set back to 0600";
        reset.at = KeptAsideClock::now();
        reportStoredFileReset(reset);
        repaired = std::move(reset);
    } else {
        LockFileResult result;
        result.failure = lockFileError(err, "open", file);
        return result;
    }

    // Not a loop: if something unusable is at the path again, the caller gets the failure together
    // with the repair already made.
    opened = openLockOnce(file, fd, err);
    if (opened == LockOpen::ok) return lockOpened(fd, file, std::move(repaired));
    LockFileResult result;
    result.failure = lockFileError(err, "open", file);
    result.repaired = std::move(repaired);
    return result;
}

}  // namespace corvane::platform
