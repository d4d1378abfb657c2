#pragma once

// Whole-file reads and crash-safe whole-file replacement.
//
// writeFileAtomically() never leaves a half-written target: the bytes go to a
// fresh temporary file in the target's folder, which is fsynced and renamed
// over the target, and then the folder itself is fsynced. On any failure the
// temporary file is removed and the previous file (if any) is untouched.
// A write killed before its rename leaves its temporary behind; the next
// successful write of the same file removes such leftovers (writer no longer
// running, or older than a minute) and never another file's.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace corvane::platform {

enum class FileErrorCode {
    InvalidPath,         // empty path or a path without a file name
    NotFound,            // the file or its folder does not exist
    PermissionDenied,
    IsDirectory,         // the path names a folder
    NotADirectory,       // a parent component is not a folder
    NotRegularFile,      // device, FIFO, socket ...
    NameTooLong,
    NoSpace,             // ENOSPC, EDQUOT, EFBIG
    ReadOnlyFileSystem,
    TooLarge,            // readFile: larger than the caller's limit
    Io,                  // anything else
};

const char* toString(FileErrorCode code);

struct FileError {
    FileErrorCode code = FileErrorCode::Io;
    int sysErrno = 0;     // 0 when the failure is not from a system call
    std::string message;  // "<operation> <path>: <strerror>"
};

// Maps an errno value to the error code the file helpers report.
FileErrorCode fileErrorCodeFromErrno(int err);

// A value or a FileError; expected failures are never thrown.
template <class T>
class FileResult {
public:
    FileResult(T value) : state_(std::move(value)) {}
    FileResult(FileError error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<T>(state_); }
    T& value() & { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    const FileError& error() const { return std::get<FileError>(state_); }

private:
    std::variant<T, FileError> state_;
};

template <>
class FileResult<void> {
public:
    FileResult() = default;
    FileResult(FileError error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const FileError& error() const { return error_; }

private:
    FileError error_;
    bool failed_ = false;
};

using WriteResult = FileResult<void>;
using ReadResult = FileResult<std::string>;

inline constexpr mode_t kPrivateFileMode = 0600;

// Replaces `path` with `bytes`. The result has exactly `mode` (not reduced by
// the umask). A symlink at `path` is replaced by a regular file, not followed.
WriteResult writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                mode_t mode = kPrivateFileMode);
WriteResult writeFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes,
                                mode_t mode = kPrivateFileMode);

// Reads a whole regular file. Files larger than `maxBytes` fail with TooLarge.
ReadResult readFile(const std::filesystem::path& path,
                    std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

}  // namespace corvane::platform
