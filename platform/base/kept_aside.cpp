/*
 * Renames a stored file that cannot be used to a timestamped name beside it, so that its content
 * is kept and the original name is free. keepAsideAndReport() fills a StoredFileReset from
 * keepAside(), then logs it and posts it as a notification. keptAsideCopyPath() and
 * parseKeptAsideCopyName() are the two directions of one name format: the file name, the marker, a
 * UTC stamp of whole seconds and, for a taken name, a counter. ensurePrivateFolder() stands apart
 * and makes a folder that only its owner can enter.
 */
#include "platform/base/kept_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/base/notification_center.h"
#include "platform/base/system_log.h"
#include "platform/base/system_error_text.h"

namespace corvane::platform {

namespace {

constexpr std::size_t kStampLength = 16;  // "20260105T120304Z"

std::string stampOf(KeptAsideClock::time_point at) {
    // Floor, not truncation, so a time before the epoch goes to the earlier second.
    const std::time_t t = KeptAsideClock::to_time_t(std::chrono::floor<std::chrono::seconds>(at));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    return stamp;
}

bool allStampDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

int stampNumber(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

std::optional<KeptAsideClock::time_point> parseStamp(std::string_view stamp) {
    if (stamp.size() != kStampLength || stamp[8] != 'T' || stamp[15] != 'Z') return std::nullopt;
    if (!allStampDigits(stamp.substr(0, 8)) || !allStampDigits(stamp.substr(9, 6))) return std::nullopt;
    std::tm tm{};
    // struct tm counts years from 1900 and months from 0, so "20260105" becomes 126, 0 and 5.
    tm.tm_year = stampNumber(stamp.substr(0, 4)) - 1900;
    tm.tm_mon = stampNumber(stamp.substr(4, 2)) - 1;
    tm.tm_mday = stampNumber(stamp.substr(6, 2));
    tm.tm_hour = stampNumber(stamp.substr(9, 2));
    tm.tm_min = stampNumber(stamp.substr(11, 2));
    tm.tm_sec = stampNumber(stamp.substr(13, 2));
    // Month "00" has become -1 and is refused here. Second 60 is let through for a leap second.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 60)
        return std::nullopt;
    const std::time_t t = timegm(&tm);
    // timegm's error value is also the second before the epoch, so that stamp is refused too.
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return KeptAsideClock::from_time_t(t);
}

FileError keptAsideError(int err, std::string_view operation, const std::filesystem::path& path) {
    return FileError{fileErrorCodeFromErrno(err), err,
                     std::string(operation) + " " + path.native() + ": " + systemErrorText(err)};
}

// Helps the rename itself last through a crash. Best effort: the rename has already happened, so
// failures are not reported.
void syncKeptAsideFolder(const std::filesystem::path& folder) {
    // A bare relative file name has an empty parent path, which means the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::filesystem::path keptAsideCopyPath(const std::filesystem::path& file, KeptAsideClock::time_point at) {
    std::filesystem::path copy = file;
    // `+=` extends the file name; `/=` would add a path component.
    copy += std::string(kKeptAsideMarker) + stampOf(at);
    return copy;
}

std::optional<KeptAsideCopyName> parseKeptAsideCopyName(std::string_view fileName) {
    const std::string_view marker(kKeptAsideMarker);
    // The last marker counts: a copy that was itself kept aside again parses back to the earlier
    // copy's name.
    const auto at = fileName.rfind(marker);
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    std::string_view tail = fileName.substr(at + marker.size());
    if (tail.size() > kStampLength) {
        // "-2", "-3"… when the plain name was taken.
        const std::string_view counter = tail.substr(kStampLength);
        if (counter.size() < 2 || counter[0] != '-' || !allStampDigits(counter.substr(1))) return std::nullopt;
        tail = tail.substr(0, kStampLength);
    }
    const auto time = parseStamp(tail);
    if (!time) return std::nullopt;
    return KeptAsideCopyName{std::string(fileName.substr(0, at)), *time};
}

FileResult<std::filesystem::path> keepAside(const std::filesystem::path& file, KeptAsideClock::time_point at) {
    if (file.filename().empty()) return FileError{FileErrorCode::InvalidPath, 0, "keep aside: path has no file name"};
    struct stat st {};
    // lstat, so a symbolic link is seen as a link; the mode read here decides the chmod after the
    // rename.
    if (::lstat(file.c_str(), &st) != 0) return keptAsideError(errno, "keep aside", file);
    const std::filesystem::path base = keptAsideCopyPath(file, at);
    std::filesystem::path copy = base;
    // The plain name is tried first, then "-2" up to "-99"; at n = 100 a taken "-99" returns
    // EEXIST. Another error returns at once.
    for (int n = 2;; ++n) {
        // Never over an entry that is already there (an earlier copy).
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, copy.c_str(), RENAME_NOREPLACE) == 0) break;
        const int err = errno;
        if (err != EEXIST || n > 99) return keptAsideError(err, "keep aside", file);
        copy = base;
        copy += "-" + std::to_string(n);
    }
    // What is kept may hold the user's data: theirs alone. A link is left as
    // it is: changing it would change what it points to.
    if (S_ISREG(st.st_mode))
        ::chmod(copy.c_str(), 0600);
    else if (S_ISDIR(st.st_mode))
        ::chmod(copy.c_str(), 0700);
    syncKeptAsideFolder(file.parent_path());
    return copy;
}

std::string loggedPath(const std::filesystem::path& path) {
    const std::string text = path.string();
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return text;
    std::string prefix(home);
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    // The '/' after the prefix matters: with HOME=/home/ab, "/home/ab/x" becomes "~/x" but
    // "/home/abc/x" stays whole. HOME itself is left unchanged, and so is every path when HOME is
    // "/".
    if (prefix.size() <= 1 || text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0 ||
        text[prefix.size()] != '/')
        return text;
    return "~" + text.substr(prefix.size());
}

std::string StoredFileReset::logLine() const {
    std::string line = store + " file " + loggedPath(file) + " could not be used (" + problem + ")";
    if (copy)
        line += "; kept as " + loggedPath(*copy);
    else if (!keepFailure.empty())
        line += "; could not be kept aside (" + keepFailure + ")";
    if (!outcome.empty()) line += "; " + outcome;
    return line;
}

std::string problemText(const FileError& error) {
    switch (error.code) {
        case FileErrorCode::TooLarge: {
            // "read <path>: larger than N bytes"
            const auto at = error.message.rfind(": ");
            // Searching from the end skips a ": " inside the path: "read /a: b: larger than 9
            // bytes" gives "larger than 9 bytes".
            return at == std::string::npos ? "too large" : error.message.substr(at + 2);
        }
        case FileErrorCode::Io:
            return error.sysErrno != 0 ? systemErrorText(error.sysErrno) : std::string("i/o error");
        default: return toString(error.code);
    }
}

// True when what lies at the path is itself the obstacle; an i/o error or a missing file gives
// false.
bool isUnusableFile(const FileError& error) {
    switch (error.code) {
        case FileErrorCode::PermissionDenied:
        case FileErrorCode::IsDirectory:
        case FileErrorCode::NotRegularFile:
        case FileErrorCode::TooLarge: return true;
        default: return false;
    }
}

StoredFileReset keepAsideAndReport(std::string store, const std::filesystem::path& file, std::string problem,
                                   std::string outcome, KeptAsideClock::time_point at) {
    StoredFileReset reset;
    reset.store = std::move(store);
    reset.file = file;
    reset.problem = std::move(problem);
    reset.outcome = std::move(outcome);
    reset.at = at;
    return keepAsideAndReport(std::move(reset));
}

StoredFileReset keepAsideAndReport(StoredFileReset reset) {
    // A default time point means the caller set none.
    if (reset.at == KeptAsideClock::time_point{}) reset.at = KeptAsideClock::now();
    auto kept = keepAside(reset.file, reset.at);
    // A file that is already gone leaves both `copy` and `keepFailure` empty, so the log line
    // mentions neither, yet the reset is still reported.
    if (kept)
        reset.copy = kept.value();
    else if (kept.error().code != FileErrorCode::NotFound)
        reset.keepFailure = kept.error().message;
    reportStoredFileReset(reset);
    return reset;
}

void reportStoredFileReset(const StoredFileReset& reset) {
    SystemLog::write(LogLevel::Error, "dev.fennory.corvane", reset.logCategory, reset.logLine());
    NotificationCenter::defaultCenter().post(kStoredFileResetNotification, reset);
}

bool ensurePrivateFolder(const std::filesystem::path& folder, std::string* failure) {
    auto fail = [&](int err, std::string_view what, const std::filesystem::path& at) {
        if (failure) *failure = std::string(what) + " " + loggedPath(at) + ": " + systemErrorText(err);
        return false;
    };
    std::filesystem::path prefix;
    // Walks from the top, so each parent exists before its child is made: for "/a/b" it checks
    // "/a", then "/a/b".
    for (const auto& part : folder) {
        prefix /= part;
        if (part == prefix.root_path() || part.empty()) continue;
        struct stat st {};
        if (::stat(prefix.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR, "use folder", prefix);
            continue;
        }
        if (errno != ENOENT) return fail(errno, "stat folder", prefix);
        if (::mkdir(prefix.c_str(), 0700) != 0) {
            // EEXIST means something else created the entry after the stat above; it is accepted
            // when it is a folder.
            if (errno != EEXIST) return fail(errno, "create folder", prefix);
            if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ENOTDIR, "use folder", prefix);
        }
    }
    struct stat st {};
    // Only the last folder is tightened, 0755 becoming 0700; existing parents keep their mode.
    if (::stat(folder.c_str(), &st) != 0) return fail(errno, "stat folder", folder);
    // An older folder may be open to others.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), st.st_mode & 0700) != 0)
        return fail(errno, "make private", folder);
    return true;
}

}  // namespace corvane::platform
