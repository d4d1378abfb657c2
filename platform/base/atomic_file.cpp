/*
 * Replaces a file by writing a sibling temporary and renaming it, and reads regular files up to a
 * size limit, turning errno values into FileError results. A write opens the target's folder once
 * and does the create, rename, cleanup and unlink relative to that descriptor, so these steps stay
 * in one folder even if its path is renamed meanwhile. The order is fixed: create, set mode,
 * write, fsync, close, rename, clear leftovers, fsync the folder. Cleanup recognises leftovers
 * purely by name, so the code that builds temporary names and the code that parses them must
 * change together.
 */
#include "platform/base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace corvane::platform {

namespace {

// Takes errno by value: callers pass it as an argument, so it is captured before the string work
// here can overwrite it.
FileError makeError(int err, std::string_view operation, const std::filesystem::path& path) {
    std::string message;
    message.reserve(operation.size() + path.native().size() + 40);
    message.append(operation).append(" ").append(path.native()).append(": ");
    message.append(std::strerror(err));
    return FileError{fileErrorCodeFromErrno(err), err, std::move(message)};
}

// Sole owner of one descriptor, with -1 meaning none. Copying is deleted because two owners would
// close the same number twice, and the second close could hit a descriptor opened in between.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // close() errors matter for written files (NFS reports write-back failures here).
    int closeChecked() {
        int rc = ::close(fd_);
        // Cleared even when close() fails: Linux has released the number by then, so a second
        // close from reset() or the destructor could hit someone else's file.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

std::string randomSuffix() {
    std::uint64_t bits = 0;
    // GRND_NONBLOCK makes this fail rather than wait while the kernel's pool is not ready. The
    // fallback mixes in a counter, so two calls in the same clock tick still differ.
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // Uniqueness is still guaranteed by O_EXCL; this only spreads names out.
        static std::atomic<std::uint64_t> counter{0};
        bits = static_cast<std::uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<std::uint64_t>(::getpid()) << 32) ^ counter.fetch_add(1);
    }
    // 16 digits plus the terminating NUL. Zero padding and lower case are what isHex16() accepts,
    // so 255 becomes 00000000000000ff.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
    return buf;
}

// ".<name>.tmp-<writer pid>-<16 hex>". The pid lets a later write tell a
// temporary whose writer died (killed between create and rename) from one
// that is still being written.
constexpr std::size_t kTemporarySuffix = 1 + 5 + 10 + 1 + 16;  // "." ".tmp-" pid "-" hex

std::string temporaryBase(const std::string& target) {
    std::string base = target;
    // The suffix takes 33 bytes, so with a NAME_MAX of 255 a base longer than 222 bytes is cut to
    // 222, and the full temporary name still fits with a ten-digit pid.
    if (base.size() + kTemporarySuffix > NAME_MAX) base.resize(NAME_MAX - kTemporarySuffix);
    return base;
}

std::string temporaryName(const std::string& target) {
    return "." + temporaryBase(target) + ".tmp-" + std::to_string(::getpid()) + "-" + randomSuffix();
}

bool isHex16(std::string_view s) {
    return s.size() == 16 && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The writer's pid of a temporary's tail ("<pid>-<hex>"), 0 for the older
// tail without one ("<hex>"), nothing when the tail is not a temporary's
// (e.g. ".a.json.tmp-x.tmp-..." belongs to the file "a.json.tmp-x").
std::optional<pid_t> temporaryWriter(std::string_view tail) {
    if (isHex16(tail)) return pid_t{0};
    const auto dash = tail.find('-');
    // At most ten digits may precede the dash, so the sum below cannot overflow long long. For
    // "1234-00000000000000ff" the dash is at 4, the rest is 16 hex digits and the result is 1234.
    // For "x.tmp-12-00000000000000ff" the text after the first dash is not plain hex, so nothing
    // is returned.
    if (dash == std::string_view::npos || dash == 0 || dash > 10 || !isHex16(tail.substr(dash + 1))) return std::nullopt;
    long long pid = 0;
    for (char c : tail.substr(0, dash)) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only checks that the process exists. EPERM means it exists but
// belongs to someone this process may not signal.
bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

constexpr std::chrono::seconds kStaleTemporaryAge{60};

// Removes the temporaries of `name` left by writes that never reached their
// rename: those whose writer no longer runs, or that are older than a minute.
// Another file's temporaries are never touched. Best effort throughout.
void removeStaleTemporaries(int dirFd, const std::string& name) {
    // A shortened base could be shared by two long names.
    if (temporaryBase(name) != name) return;
    const std::string prefix = "." + name + ".tmp-";
    // closedir() also closes the descriptor given to fdopendir(), so the scan gets a duplicate and
    // the caller's dirFd stays open for the unlinks and the later fsync.
    const int scanFd = ::dup(dirFd);
    if (scanFd < 0) return;
    DIR* dir = ::fdopendir(scanFd);
    if (dir == nullptr) {
        ::close(scanFd);
        return;
    }
    const pid_t self = ::getpid();
    const auto now = std::chrono::system_clock::now();
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName(entry->d_name);
        if (entryName.size() <= prefix.size() || entryName.substr(0, prefix.size()) != prefix) continue;
        const std::optional<pid_t> writer = temporaryWriter(entryName.substr(prefix.size()));
        if (!writer) continue;
        struct stat st {};
        // Symlinks are not followed, and anything but a regular file is left alone even if its
        // name matches.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        const auto modified = std::chrono::system_clock::time_point{
            std::chrono::seconds{st.st_mtim.tv_sec} +
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds{st.st_mtim.tv_nsec})};
        const bool old = now - modified > kStaleTemporaryAge;
        // Pid 0 must not reach kill(), where it addresses the caller's own process group; such
        // files are judged by age alone. So are this process's own, since another thread may still
        // be writing one.
        const bool writerGone = *writer != 0 && *writer != self && !processRuns(*writer);
        // Copies the name, because the next readdir() may overwrite the entry. Unlinking waits
        // until the scan ends, so the folder is not changed by this loop while it is being read.
        if (old || writerGone) stale.emplace_back(entryName);
    }
    ::closedir(dir);
    for (const auto& n : stale) ::unlinkat(dirFd, n.c_str(), 0);
}

// write() may accept only part of the data: if it takes 4 of 10 bytes, the next round offers the
// remaining 6. `err` is set only when the result is false, and empty input succeeds without a
// call.
bool writeAll(int fd, const char* data, std::size_t size, int& err) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

const char* toString(FileErrorCode code) {
    switch (code) {
        case FileErrorCode::InvalidPath: return "invalid path";
        case FileErrorCode::NotFound: return "not found";
        case FileErrorCode::PermissionDenied: return "permission denied";
        case FileErrorCode::IsDirectory: return "is a directory";
        case FileErrorCode::NotADirectory: return "not a directory";
        case FileErrorCode::NotRegularFile: return "not a regular file";
        case FileErrorCode::NameTooLong: return "name too long";
        case FileErrorCode::NoSpace: return "no space";
        case FileErrorCode::ReadOnlyFileSystem: return "read-only file system";
        case FileErrorCode::TooLarge: return "too large";
        case FileErrorCode::Io: return "i/o error";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new enumerator is missing above.
    return "i/o error";
}

FileErrorCode fileErrorCodeFromErrno(int err) {
    switch (err) {
        case ENOENT: return FileErrorCode::NotFound;
        case EACCES:
        case EPERM: return FileErrorCode::PermissionDenied;
        case EISDIR: return FileErrorCode::IsDirectory;
        case ENOTDIR: return FileErrorCode::NotADirectory;
        case ENAMETOOLONG: return FileErrorCode::NameTooLong;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return FileErrorCode::NoSpace;
        case EROFS: return FileErrorCode::ReadOnlyFileSystem;
        default: return FileErrorCode::Io;
    }
}

WriteResult writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                mode_t mode) {
    const std::string name = path.filename().native();
    // A path ending in a slash, such as "a/b/", has an empty filename and is refused here.
    if (name.empty() || name == "." || name == "..") {
        return FileError{FileErrorCode::InvalidPath, 0,
                         "write " + path.native() + ": path has no file name"};
    }
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return makeError(errno, "open folder", folder);

    std::string tmpName;
    Fd file;
    // Only a name collision (EEXIST) leads to another try with a new suffix; other errors return
    // at once. `file` holds -1 on each pass, so reset() closes nothing and leaves errno from
    // openat() intact.
    for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
        tmpName = temporaryName(name);
        file.reset(::openat(dir.get(), tmpName.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 07777));
        if (!file.valid() && errno != EEXIST) return makeError(errno, "create temporary in", folder);
    }
    if (!file.valid()) return makeError(EEXIST, "create temporary in", folder);

    // Closes and unlinks the temporary, then reports against the target path. It takes the error
    // as a parameter because both cleanup calls may change errno.
    auto fail = [&](int err, std::string_view operation) -> WriteResult {
        file.reset();
        ::unlinkat(dir.get(), tmpName.c_str(), 0);
        return makeError(err, operation, path);
    };

    // The umask must not weaken or widen what the caller asked for.
    if (::fchmod(file.get(), mode & 07777) != 0) return fail(errno, "chmod temporary for");
    int err = 0;
    if (!writeAll(file.get(), bytes.data(), bytes.size(), err)) return fail(err, "write");
    // Contents must reach the disk before the rename; otherwise a crash could leave the new name
    // pointing at missing or partial data.
    if (::fsync(file.get()) != 0) return fail(errno, "fsync");
    if (file.closeChecked() != 0) return fail(errno, "close");
    if (::renameat(dir.get(), tmpName.c_str(), dir.get(), name.c_str()) != 0) {
        return fail(errno, "rename over");
    }
    // Runs after the rename, when this write's own temporary no longer exists under its old name.
    removeStaleTemporaries(dir.get(), name);
    // The new file is in place; without this the rename may not survive a crash.
    // Some file systems cannot sync folders (EINVAL); nothing more can be done there.
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS) {
        // Does not go through fail(), since the temporary has already been renamed and nothing is
        // left to unlink.
        return makeError(errno, "fsync folder of", path);
    }
    return {};
}

WriteResult writeFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes, mode_t mode) {
    return writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode);
}

ReadResult readFile(const std::filesystem::path& path, std::size_t maxBytes) {
    if (path.empty()) return FileError{FileErrorCode::InvalidPath, 0, "read: empty path"};
    // O_NONBLOCK so a FIFO at the path cannot hang the caller in open().
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return makeError(errno, "open", path);

    struct stat st {};
    // Examines the opened descriptor rather than the path, so the checks apply to the very file
    // that is read. A folder opens fine with O_RDONLY, hence the explicit test for it.
    if (::fstat(fd.get(), &st) != 0) return makeError(errno, "stat", path);
    if (S_ISDIR(st.st_mode)) return makeError(EISDIR, "read", path);
    if (!S_ISREG(st.st_mode)) {
        return FileError{FileErrorCode::NotRegularFile, 0, "read " + path.native() + ": not a regular file"};
    }
    auto tooLarge = [&] {
        return FileError{FileErrorCode::TooLarge, 0,
                         "read " + path.native() + ": larger than " + std::to_string(maxBytes) + " bytes"};
    };
    // A file of exactly maxBytes is accepted. The early check avoids reserving memory for a file
    // that will be refused anyway.
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return tooLarge();

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    // Reads until end of file instead of trusting st_size, which is only a reservation hint. With
    // a limit of 10, a file of 8 bytes at fstat() that grows to 11 ends as TooLarge.
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return makeError(errno, "read", path);
        }
        if (n == 0) break;
        // The file may grow while we read it.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) return tooLarge();
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace corvane::platform
