#include "core/syncd/private_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/base/atomic_file.h"
#include "platform/base/system_error_text.h"

namespace corvane_syncd {

namespace {

std::filesystem::path parent_of(const std::filesystem::path& file) {
    std::filesystem::path parent = file.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

std::string errno_text(int err, std::string_view what, const std::filesystem::path& path) {
    std::string out(what);
    out.append(" ").append(path.native()).append(": ").append(corvane::platform::systemErrorText(err));
    return out;
}

}  // namespace

SyncdResult<void> prepare_parent_dir(const std::filesystem::path& file) {
    const std::filesystem::path dir = parent_of(file);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return SyncdError::io("create folder " + dir.native() + ": " + corvane::platform::systemErrorText(ec));
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return SyncdError::io(errno_text(errno, "stat folder", dir));
    if (!S_ISDIR(st.st_mode)) return SyncdError::io(errno_text(ENOTDIR, "use folder", dir));
    // A bare file name means the working folder, which is not ours to narrow.
    if (!file.parent_path().empty() && (st.st_mode & 07777) != kPrivateDirMode) {
        ::chmod(dir.c_str(), kPrivateDirMode);
    }
    return {};
}

SyncdResult<void> write_daemon_file(const std::filesystem::path& file, std::string_view bytes,
                                    mode_t mode) {
    if (auto prepared = prepare_parent_dir(file); !prepared) return prepared;
    const corvane::platform::WriteResult written =
        corvane::platform::writeFileAtomically(file, bytes, mode);
    if (!written) return SyncdError::io(written.error().message);
    return {};
}

void restrict_to_owner(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return;
    ::chmod(file.c_str(), kOwnerOnlyFileMode);
}

SyncdResult<void> require_owner_only(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return SyncdError::io(errno_text(errno, "stat", file));
    if ((st.st_mode & 07777) != kOwnerOnlyFileMode && ::chmod(file.c_str(), kOwnerOnlyFileMode) != 0) {
        return SyncdError::io(errno_text(errno, "make owner-only", file));
    }
    if (::stat(file.c_str(), &st) != 0) return SyncdError::io(errno_text(errno, "stat", file));
    // File systems without permission bits accept chmod and keep the old mode.
    if ((st.st_mode & 077) != 0) {
        return SyncdError::io("make owner-only " + file.native() +
                              ": the file system keeps it readable by others");
    }
    return {};
}

SyncdResult<std::string> read_daemon_file(const std::filesystem::path& file) {
    corvane::platform::ReadResult read = corvane::platform::readFile(file);
    if (!read) return SyncdError::io(read.error().message);
    return std::move(read).value();
}

bool path_exists(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0;
}

}  // namespace corvane_syncd
