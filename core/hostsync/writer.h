#pragma once
// Stores a desktop state as compact JSON, atomically. Nothing in the program
// calls this today: the application owns state.json and the core only reads it.
#include <filesystem>
#include <optional>
#include <string>

#include "core/hostsync/model.h"

namespace corvane_hostsync::writer {

struct SnapshotIoError {
    enum class Kind { Io, Json };
    Kind kind = Kind::Io;
    std::string detail;  // the system's or the writer's error text
    std::string display() const { return (kind == Kind::Io ? "io: " : "json: ") + detail; }
};

// $HOME/Library/Application Support/dev.fennory.corvane.mac/state.json; none without HOME.
std::optional<std::filesystem::path> default_macos_state_path();

// Sibling ".<name>.tmp.<pid>.<nanoseconds since 1970>" ("state.json" when path has no file name).
std::filesystem::path tmp_path_for(const std::filesystem::path& path);

// Creates missing parent folders, then replaces path in one step (temp file,
// fsync, rename, folder fsync). On failure the old file is untouched and no
// temporary file is left behind.
std::optional<SnapshotIoError> write_snapshot_atomic_sync(const std::filesystem::path& path,
                                                          const model::PersistedState& state);

}  // namespace corvane_hostsync::writer
