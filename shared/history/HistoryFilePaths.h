#pragma once

#include <filesystem>
#include <optional>

#include "shared/storage/CorvaneStorageContext.h"

// Where the usage-history stores may read and write: none when the storage
// context refuses the path.
namespace corvane::history_files {

inline std::optional<std::filesystem::path> checkedPath(const std::filesystem::path& url) {
    try {
        return CorvaneStorageContext::current().validatedStorageURLForIO(url);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The file's own entry: a link there is the file, not where it points.
inline std::optional<std::filesystem::path> checkedEntry(const std::filesystem::path& url) {
    try {
        return CorvaneStorageContext::current().validatedEntryURLForIO(url);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace corvane::history_files
