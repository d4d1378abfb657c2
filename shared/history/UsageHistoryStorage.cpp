/*
 * Reads, replaces, deletes and sets aside the bytes of one stored document, on disk or in memory.
 * On disk, reading, writing and removing each put the location through the storage context again,
 * while setting aside and asking for the revision use the path as it was given. The memory variant
 * guards its bytes, failure switch and counter with one mutex. Failures come back as return
 * values, except that a failed delete is dropped.
 */
#include "shared/history/UsageHistoryStorage.h"

#include <system_error>

#include "platform/base/atomic_file.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

namespace {

using Path = std::filesystem::path;

// An exception from the storage context becomes an absent path, so callers treat a refused
// location and a missing one alike.
std::optional<Path> resolved(const std::optional<Path>& url) {
    if (!url) return std::nullopt;
    try {
        return CorvaneStorageContext::current().validatedStorageURLForIO(*url);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// ---------------------------------------------------------------- disk

// The location as given, once the storage context accepts it: each use
// resolves it again, so a link put there later is not taken for the file.
UsageHistoryDiskStorage::UsageHistoryDiskStorage(std::optional<Path> fileURL)
    : fileURL_(resolved(fileURL) ? std::move(fileURL) : std::nullopt) {}

UsageHistoryStorageRead UsageHistoryDiskStorage::read() {
    auto path = resolved(fileURL_);
    if (!path) return {std::nullopt, UsageHistoryStorageError::unresolvableLocation()};
    auto bytes = platform::readFile(*path, maximumFileBytes);
    if (bytes) return {std::move(bytes).value(), std::nullopt};
    // Nothing stored yet is no failure: the default result has neither bytes nor error, so ok()
    // holds.
    if (bytes.error().code == platform::FileErrorCode::NotFound) return {};
    if (platform::isUnusableFile(bytes.error()))
        return {std::nullopt,
                UsageHistoryStorageError{UsageHistoryStorageError::Kind::unusable, platform::problemText(bytes.error())}};
    return {std::nullopt, UsageHistoryStorageError{UsageHistoryStorageError::Kind::readFailed, bytes.error().message}};
}

bool UsageHistoryDiskStorage::write(const std::string& bytes) {
    auto path = resolved(fileURL_);
    return path && platform::writeFileAtomically(*path, bytes).ok();
}

void UsageHistoryDiskStorage::remove() {
    auto path = resolved(fileURL_);
    if (!path) return;
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
}

bool UsageHistoryDiskStorage::keepAside(const std::string& problem) {
    if (!fileURL_) return false;
    // The entry at the path: a link there is moved, never where it points.
    const auto kept = keepStoredFileAside(stored_file_store::usageHistory, *fileURL_, problem,
                                          "recording starts again from the next update");
    if (kept.copy) return true;
    // No copy was made, yet the place may be clear because the entry has gone. symlink_status
    // looks at the entry itself, so a link whose target is missing still counts as occupying the
    // place.
    std::error_code ec;
    return !std::filesystem::exists(std::filesystem::symlink_status(kept.file, ec));  // nothing left there
}

std::optional<AppGroupFileRevision> UsageHistoryDiskStorage::currentRevision() {
    if (!fileURL_) return std::nullopt;
    return AppGroupFileRevision::current(*fileURL_);
}

// ---------------------------------------------------------------- memory

UsageHistoryMemoryStorage::UsageHistoryMemoryStorage(std::optional<std::string> data) : data_(std::move(data)) {}

bool UsageHistoryMemoryStorage::failsToRead() const {
    std::lock_guard guard(lock_);
    return failsToRead_;
}

void UsageHistoryMemoryStorage::setFailsToRead(bool fails) {
    std::lock_guard guard(lock_);
    failsToRead_ = fails;
    ++generation_;
}

UsageHistoryStorageRead UsageHistoryMemoryStorage::read() {
    std::lock_guard guard(lock_);
    // The failure switch hides the bytes without dropping them; they can be read again once it is
    // turned off.
    if (failsToRead_) return {std::nullopt, UsageHistoryStorageError::unresolvableLocation()};
    return {data_, std::nullopt};
}

bool UsageHistoryMemoryStorage::write(const std::string& bytes) {
    std::lock_guard guard(lock_);
    data_ = bytes;
    ++generation_;
    return true;
}

void UsageHistoryMemoryStorage::remove() {
    std::lock_guard guard(lock_);
    data_.reset();
    ++generation_;
}

bool UsageHistoryMemoryStorage::keepAside(const std::string&) {
    // No guard is taken here: remove() locks the same mutex, which is not recursive, so holding it
    // already would block for good.
    remove();
    return true;
}

std::optional<AppGroupFileRevision> UsageHistoryMemoryStorage::currentRevision() {
    std::lock_guard guard(lock_);
    return AppGroupFileRevision::generation(generation_);
}

}  // namespace corvane
