#pragma once
// Where the usage-history document's bytes live. The repository never touches
// the file system itself: it reads, writes and deletes through a storage, and
// asks a revisioned storage for the document's current revision when it wants
// to commit only if nobody wrote in between.
//
// Neither storage retries, logs or locks; the repository decides what a
// failure means and holds the app-group lock around its commits.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "shared/snapshot/AppGroupStateLock.h"

namespace corvane {

struct UsageHistoryStorageError {
    enum class Kind {
        unresolvableLocation,  // no usable location (memory storage: told to fail)
        readFailed,            // the file exists but could not be read (now)
        unusable,              // what is there is no file any read can use (see isUnusableFile)
    };
    Kind kind = Kind::unresolvableLocation;
    std::string detail;

    static UsageHistoryStorageError unresolvableLocation() { return {}; }
    bool operator==(const UsageHistoryStorageError&) const = default;
};

// A successful read carries the bytes, absent when nothing is stored.
struct UsageHistoryStorageRead {
    std::optional<std::string> bytes;
    std::optional<UsageHistoryStorageError> error;

    bool ok() const { return !error; }
};

class UsageHistoryFileStorage {
public:
    virtual ~UsageHistoryFileStorage() = default;
    virtual UsageHistoryStorageRead read() = 0;
    // Stores the complete document; false when it was not stored.
    virtual bool write(const std::string& bytes) = 0;
    // Removes the stored document; reports nothing.
    virtual void remove() = 0;
    // Moves a document that cannot be used out of the way, kept whole and
    // reported; true when the place is clear for a new one. The caller
    // holds the app-group lock and has just read it as unusable.
    virtual bool keepAside(const std::string& problem) = 0;
};

class UsageHistoryRevisionedStorage : public UsageHistoryFileStorage {
public:
    // Absent when no revision can be given.
    virtual std::optional<AppGroupFileRevision> currentRevision() = 0;
};

// The document file, replaced atomically (mode 0600). The folder is not
// created here: the app-group lock, taken before every commit, creates it.
class UsageHistoryDiskStorage final : public UsageHistoryRevisionedStorage {
public:
    // Absent, or refused by the storage context: a storage without location.
    explicit UsageHistoryDiskStorage(std::optional<std::filesystem::path> fileURL);

    const std::optional<std::filesystem::path>& fileURL() const { return fileURL_; }

    UsageHistoryStorageRead read() override;
    bool write(const std::string& bytes) override;
    void remove() override;
    // Beside itself, "usage-history.v2.json.unreadable-<time>" (kept_aside.h).
    bool keepAside(const std::string& problem) override;
    // present or missing; absent without location or on another status error.
    std::optional<AppGroupFileRevision> currentRevision() override;

    // Larger files are not ours and fail to read.
    static constexpr std::size_t maximumFileBytes = 64u * 1024 * 1024;

private:
    std::optional<std::filesystem::path> fileURL_;
};

// The same contract in memory; the revision is a counter raised by every
// write, delete and change of failsToRead.
class UsageHistoryMemoryStorage final : public UsageHistoryRevisionedStorage {
public:
    explicit UsageHistoryMemoryStorage(std::optional<std::string> data = std::nullopt);

    bool failsToRead() const;
    // Raises the generation also when the value does not change.
    void setFailsToRead(bool fails);

    UsageHistoryStorageRead read() override;
    bool write(const std::string& bytes) override;
    void remove() override;
    // Nothing to keep in memory: the bytes are dropped.
    bool keepAside(const std::string& problem) override;
    std::optional<AppGroupFileRevision> currentRevision() override;

private:
    mutable std::mutex lock_;  // tests reach it from several threads
    std::optional<std::string> data_;
    std::uint64_t generation_ = 0;
    bool failsToRead_ = false;
};

}  // namespace corvane
