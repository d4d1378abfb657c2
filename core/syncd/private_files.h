#pragma once

// The write rules of the certificate directory: the folder is kept owner-only
// (0700) and every file is replaced atomically, so an interrupted write leaves
// the previous file whole.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/syncd/syncd_error.h"

namespace corvane_syncd {

inline constexpr mode_t kOwnerOnlyFileMode = 0600;
inline constexpr mode_t kPublicFileMode = 0644;
inline constexpr mode_t kPrivateDirMode = 0700;

// Creates the parent folder of `file` with all missing ancestors and narrows
// that folder to 0700 (a failure to narrow it is not an error).
SyncdResult<void> prepare_parent_dir(const std::filesystem::path& file);

// prepare_parent_dir, then an atomic replacement of `file` with exactly `mode`.
SyncdResult<void> write_daemon_file(const std::filesystem::path& file, std::string_view bytes,
                                    mode_t mode);

// Sets 0600 on an existing file; never fails, errors are ignored.
void restrict_to_owner(const std::filesystem::path& file);

// Sets 0600 and checks that it took; Io when the file cannot be made owner-only.
SyncdResult<void> require_owner_only(const std::filesystem::path& file);

// Whole-file read; Io with the system's text on failure.
SyncdResult<std::string> read_daemon_file(const std::filesystem::path& file);

// True when the path has metadata (stat succeeds, links followed).
bool path_exists(const std::filesystem::path& file);

}  // namespace corvane_syncd
