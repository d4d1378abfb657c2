#pragma once

// Lock files that hold nothing but the lock: the launch leases and the
// app-group state lock. Opened read-write, created 0600 when absent, never
// through a link, close-on-exec, with an exclusive non-blocking flock.
//
// Something at the path that cannot be such a file (a folder, a link, a
// FIFO…) holds nothing of value and nobody can hold a lock through it, so it
// is kept aside (kept_aside.h) and a fresh lock file takes its place; a lock
// file of the user's that lost its permissions gets 0600 back. Anything else
// is reported with the path, so the caller can say what to do.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/atomic_file.h"
#include "platform/base/kept_aside.h"

namespace corvane::platform {

struct LockFileResult {
    enum class Kind {
        locked,    // `descriptor` holds the lock; the caller closes it
        busy,      // another open file holds the lock
        unusable,  // `failure` says why
    };
    Kind kind = Kind::unusable;
    int descriptor = -1;
    std::optional<FileError> failure;
    // What was at the path and put aside (or repaired) before the lock could
    // be taken; already reported.
    std::optional<StoredFileReset> repaired;
};

// `store` names the lock in a report ("lease", "app-group-lock").
LockFileResult openAndLockFile(const std::filesystem::path& file, const std::string& store);

}  // namespace corvane::platform
