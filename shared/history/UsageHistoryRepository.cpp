/*
 * Keeps the usage-history document in storage and changes it so that concurrent writers do not
 * overwrite one another. Ingestion and migration hand a transform to commit, which reads the
 * document, applies the transform, encodes and writes; whether it works optimistically or wholly
 * under the lock depends on the lock directory and on a storage that reports revisions. Reads can
 * be answered from a decoded copy tied to such a revision. ingestAsync works on a serial queue,
 * where the import of older history is tried before the reading is recorded. Observers hear of a
 * change after the state lock is released.
 */
#include "shared/history/UsageHistoryRepository.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/base/notification_center.h"
#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"
#include "shared/snapshot/AppGroupStateLock.h"

// The widget executable links a definition returning true (see
// UsageHistoryInAppExtension.cpp); every other program keeps this one.
extern "C" [[gnu::weak]] bool corvane_usage_history_runs_in_app_extension() { return false; }

namespace corvane {

namespace {

using Path = std::filesystem::path;

// After this many lost races commitOnce does the whole change under the lock, where it no longer
// depends on winning one.
constexpr int kOptimisticAttempts = 3;

// One change of the document that a transform proposes.
struct Change {
    UsageHistoryFile file;
    // When false, `file` is thrown away and neither storage nor observers are touched.
    bool needsWrite = false;
};
using Transform = std::function<Change(const UsageHistoryFile&)>;

// `refusal` is set by refuse() together with End::refused; commit and ingest dereference it after
// checking for that end.
struct Commit {
    enum class End { written, unchanged, refused, storageFailed, lockUnavailable };
    End end = End::storageFailed;
    std::optional<UsageHistoryDecodeError> refusal;
};

}  // namespace

// Only the fields that belong to the kind are compared, so leftovers in the others do not make
// equal outcomes differ.
bool UsageHistoryIngestOutcome::operator==(const UsageHistoryIngestOutcome& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case Kind::recorded: return appended == other.appended && resets == other.resets;
        case Kind::skipped: return reason == other.reason;
        case Kind::unchangedContent: return true;
    }
    return true;
}

const char* rawValue(UsageHistorySkipReason reason) {
    switch (reason) {
        case UsageHistorySkipReason::noKnownWindows: return "noKnownWindows";
        case UsageHistorySkipReason::contentChangedElsewhere: return "contentChangedElsewhere";
        case UsageHistorySkipReason::futureSchema: return "futureSchema";
        case UsageHistorySkipReason::storageUnavailable: return "storageUnavailable";
    }
    return "storageUnavailable";
}

struct UsageHistoryRepository::Impl : std::enable_shared_from_this<Impl> {
    explicit Impl(Options options)
        : storage(options.storage ? std::move(options.storage)
                                  : std::make_shared<UsageHistoryDiskStorage>(UsageHistoryRepository::defaultURL())),
          revisioned(dynamic_cast<UsageHistoryRevisionedStorage*>(storage.get())),
          lockDirectory(std::move(options.lockDirectory)),
          legacyDays(std::move(options.legacyDays)),
          cacheEnabled(options.decodedCache) {}

    const std::shared_ptr<UsageHistoryFileStorage> storage;
    // The same object as `storage`, not owned separately, and null when it cannot report
    // revisions. It must be declared after `storage`, since members are initialised in that order.
    UsageHistoryRevisionedStorage* const revisioned;
    // Without a directory, commits run with neither lock nor revision check.
    const std::optional<Path> lockDirectory;
    const LegacyDays legacyDays;
    const bool cacheEnabled;

    std::mutex migrationLock;
    bool didAttemptMigrationInProcess = false;

    // Never held while storage is reached.
    std::mutex decodedCacheLock;
    // Decoded document and the revision it was read at. Being shared and const, it can be picked
    // up under the mutex and copied after the mutex is released.
    std::optional<std::pair<AppGroupFileRevision, std::shared_ptr<const UsageHistoryFile>>> decodedCache;

    // Last, so it goes first: work still queued then finds the rest gone.
    platform::SerialQueue queue{queueLabel};

    // ---- reading

    // One read of the document, and why the file is damaged when it is:
    // bytes that do not decode, or an entry no read can use. A storage that
    // could not be read now, or a later version's document, is no damage.
    struct Read {
        UsageHistoryFileResult result;
        std::optional<std::string> damage;
    };
    Read readDocument() {
        auto read = storage->read();
        if (!read.ok()) {
            std::optional<std::string> damage;
            // Other storage errors may pass, so they leave `damage` empty. The result reads as
            // malformed either way; `damage` is what lets keepDamagedAside move the file.
            if (read.error->kind == UsageHistoryStorageError::Kind::unusable) damage = read.error->detail;
            return {UsageHistoryDecodeError::malformed(), std::move(damage)};
        }
        // An absent or empty document is a fresh start, not an error.
        if (!read.bytes || read.bytes->empty()) return {UsageHistoryFile::empty(), std::nullopt};
        auto decoded = usage_history_document::decode(*read.bytes);
        // Another decoding error, such as a later schema, passes on without damage, so that
        // document is left where it is.
        if (!decoded && decoded.error().kind() == UsageHistoryDecodeError::Kind::malformed)
            return {std::move(decoded), std::string("does not decode")};
        return {std::move(decoded), std::nullopt};
    }

    UsageHistoryFileResult loadFile() { return readDocument().result; }

    UsageHistoryFileResult loadFile(const AppGroupFileRevision& revision) {
        if (cacheEnabled) {
            std::shared_ptr<const UsageHistoryFile> cached;
            {
                std::lock_guard guard(decodedCacheLock);
                if (decodedCache && decodedCache->first == revision) cached = decodedCache->second;
            }
            // Copied after the mutex is released, so a large document does not hold up other
            // readers.
            if (cached) return *cached;
        }
        auto result = loadFile();
        if (!result) return result;
        // Asked again after the read: had the document been replaced in between, newer content
        // would be remembered under the older revision.
        if (cacheEnabled && revisioned && revisioned->currentRevision() == revision) {
            auto kept = std::make_shared<const UsageHistoryFile>(result.file());
            std::lock_guard guard(decodedCacheLock);
            decodedCache.emplace(revision, std::move(kept));
        }
        return result;
    }

    UsageHistoryFileResult availability() {
        // Without a revision there is nothing to match the cache against, so the document is read
        // directly.
        auto revision = revisioned ? revisioned->currentRevision() : std::nullopt;
        return revision ? loadFile(*revision) : loadFile();
    }

    // ---- writing

    void afterWrite(const UsageHistoryFile& written, const std::optional<AppGroupFileRevision>& revision) {
        if (cacheEnabled) {
            // With no known revision the cache is emptied, because the copy from before the write
            // is out of date and the new one could not be matched.
            auto kept = revision ? std::make_shared<const UsageHistoryFile>(written) : nullptr;
            std::lock_guard guard(decodedCacheLock);
            if (kept)
                decodedCache.emplace(*revision, std::move(kept));
            else
                decodedCache.reset();
        }
        // Posted after decodedCacheLock is released, so an observer that reads the history at once
        // does not block on it.
        platform::NotificationCenter::defaultCenter().post(didChange);
    }

    std::optional<AppGroupFileRevision> revisionAfterWrite() {
        return revisioned ? revisioned->currentRevision() : std::nullopt;
    }

    static Commit refuse(const UsageHistoryDecodeError& error) {
        platform::SystemLog::write(platform::LogLevel::Error, logSubsystem, logCategory,
                                   "history write refused: " + error.text());
        return {Commit::End::refused, error};
    }

    // Read, transform, encode and write with no lock and no revision check;
    // `written` receives what went out.
    Commit readModifyWrite(const Transform& transform,
                           std::optional<std::pair<UsageHistoryFile, std::optional<AppGroupFileRevision>>>& written) {
        // An unreadable document is refused rather than treated as empty; otherwise the
        // transform's result would overwrite it.
        auto read = loadFile();
        if (!read) return refuse(read.error());
        Change change = transform(read.file());
        if (!change.needsWrite) return {Commit::End::unchanged};
        auto bytes = usage_history_document::encode(change.file);
        if (!bytes || !storage->write(*bytes)) return {Commit::End::storageFailed};
        // Under the lock this takes the revision before another lock holder can write, so it
        // belongs to these bytes.
        written.emplace(std::move(change.file), revisionAfterWrite());
        return {Commit::End::written};
    }

    Commit unlockedReadModifyWrite(const Transform& transform) {
        std::optional<std::pair<UsageHistoryFile, std::optional<AppGroupFileRevision>>> written;
        Commit result = readModifyWrite(transform, written);
        if (written) afterWrite(written->first, written->second);
        return result;
    }

    Commit lockedReadModifyWrite(const Transform& transform) {
        std::optional<std::pair<UsageHistoryFile, std::optional<AppGroupFileRevision>>> written;
        auto result = withAppGroupStateLock(*lockDirectory, [&] { return readModifyWrite(transform, written); });
        // No result means the lock was not obtained and the transform did not run.
        if (!result) return {Commit::End::lockUnavailable};
        // Observers hear of the change once the lock is released.
        if (written) afterWrite(written->first, written->second);
        return *result;
    }

    // A damaged document is kept aside, under the lock and only while it is
    // still damaged, so recording goes on in a new one instead of stopping
    // for good; false when it stays (not damaged after all, or not movable).
    bool keepDamagedAside() {
        auto keep = [this] {
            // The first verdict was reached without the lock or under an earlier one, so the
            // document is read anew before anything is moved.
            Read again = readDocument();
            if (again.result) return true;  // replaced meanwhile: go on with that
            if (!again.damage) return false;
            const bool cleared = storage->keepAside(*again.damage);
            if (cleared) {
                std::lock_guard guard(decodedCacheLock);
                decodedCache.reset();
            }
            return cleared;
        };
        if (!lockDirectory) return keep();
        // A lock that cannot be had counts as not moved, and commit then returns its first
        // refusal.
        return withAppGroupStateLock(*lockDirectory, keep).value_or(false);
    }

    // One more try, and only for a malformed document that was moved aside or has been replaced
    // meanwhile. A later schema's document is refused at once, and a second refusal is final.
    Commit commit(const Transform& transform) {
        Commit result = commitOnce(transform);
        if (result.end != Commit::End::refused || result.refusal->kind() != UsageHistoryDecodeError::Kind::malformed)
            return result;
        if (!keepDamagedAside()) return result;
        return commitOnce(transform);
    }

    // Picks the path: no lock directory means no lock, no revisions means everything under the
    // lock, and otherwise the optimistic loop.
    Commit commitOnce(const Transform& transform) {
        if (!lockDirectory) return unlockedReadModifyWrite(transform);
        if (!revisioned) return lockedReadModifyWrite(transform);
        for (int attempt = 0; attempt < kOptimisticAttempts; ++attempt) {
            // Taken before the read, so that a write landing between the two shows up as a
            // conflict.
            auto revision = revisioned->currentRevision();
            // With no revision there is nothing to compare later, so the change is made wholly
            // under the lock.
            if (!revision) return lockedReadModifyWrite(transform);
            auto read = loadFile(*revision);
            if (!read) return refuse(read.error());
            Change change = transform(read.file());
            if (!change.needsWrite) return {Commit::End::unchanged};
            auto bytes = usage_history_document::encode(change.file);
            if (!bytes) return {Commit::End::storageFailed};

            enum class Step { committed, conflict, failed };
            std::optional<AppGroupFileRevision> after;
            // Decoding, transforming and encoding are done by now; the lock covers just the
            // comparison and the write, which keeps other processes waiting as briefly as
            // possible.
            auto step = withAppGroupStateLock(*lockDirectory, [&] {
                if (revisioned->currentRevision() != revision) return Step::conflict;
                if (!storage->write(*bytes)) return Step::failed;
                after = revisioned->currentRevision();
                return Step::committed;
            });
            if (!step || *step == Step::failed)
                return {step ? Commit::End::storageFailed : Commit::End::lockUnavailable};
            // The next attempt reads again and runs the transform on the newer document, so the
            // other writer's change is kept. A transform can therefore run several times for one
            // commit.
            if (*step == Step::conflict) continue;
            afterWrite(change.file, after);
            return {Commit::End::written};
        }
        return lockedReadModifyWrite(transform);
    }

    // ---- operations

    UsageHistoryIngestOutcome ingest(const SpendSnapshot& snapshot, Date now) {
        if (!snapshot.hasData()) return UsageHistoryIngestOutcome::skipped(UsageHistorySkipReason::noKnownWindows);
        UsageHistoryIngestOutcome outcome;
        Commit result = commit([&](const UsageHistoryFile& read) {
            auto applied = applyIngest(snapshot, read, now);
            // Overwritten on each run of the transform, so after a conflict the outcome describes
            // the document that was finally used.
            outcome = applied.outcome;
            const bool needsWrite =
                applied.outcome.kind == UsageHistoryIngestOutcome::Kind::recorded || applied.file != read;
            return Change{std::move(applied.file), needsWrite};
        });
        switch (result.end) {
            case Commit::End::written:
            // Nothing written is no failure: the outcome the transform set tells why.
            case Commit::End::unchanged: return outcome;
            case Commit::End::refused:
                if (result.refusal->kind() == UsageHistoryDecodeError::Kind::futureSchema)
                    return UsageHistoryIngestOutcome::skipped(UsageHistorySkipReason::futureSchema);
                return UsageHistoryIngestOutcome::skipped(UsageHistorySkipReason::storageUnavailable);
            case Commit::End::storageFailed:
            case Commit::End::lockUnavailable: break;
        }
        return UsageHistoryIngestOutcome::skipped(UsageHistorySkipReason::storageUnavailable);
    }

    UsageHistoryMigrationOutcome migrateOnce(Date now) {
        // A cheap look before the older history is fetched. It does not settle the matter, as
        // another process may import meanwhile; the transform below sees the document anew.
        if (auto read = loadFile(); read && read.file().migratedLocalHistory) return {0, true, false};
        // Without a source the list of days is empty, and the migration still goes through the
        // transform.
        auto legacy = legacyDays ? legacyDays() : UsageHistoryAvailability::available({});
        // Nothing is committed here, so the document is not marked as migrated and a later call
        // can try again.
        if (legacy.isUnavailable()) return {0, false, true};
        const std::vector<UsageHistoryDay> days = *legacy.days();
        // Returned unchanged when the import never ran.
        UsageHistoryMigrationOutcome outcome{0, true, false};
        commit([&](const UsageHistoryFile& read) {
            auto applied = applyMigration(read, days, now);
            outcome = applied.outcome;
            return Change{std::move(applied.file), !applied.outcome.alreadyDone};
        });
        return outcome;
    }

    void migrateIfNeeded(Date now) {
        {
            std::lock_guard guard(migrationLock);
            // The mutex is released before the import, so two threads may both get past this
            // check; the second one's transform then reports alreadyDone and writes nothing.
            if (didAttemptMigrationInProcess) return;
        }
        const auto outcome = migrateOnce(now);
        // The flag stays down while the older history cannot be read, so the next ingestion tries
        // again. After any other outcome this process does not ask again.
        if (outcome.legacyUnavailable) return;
        std::lock_guard guard(migrationLock);
        didAttemptMigrationInProcess = true;
    }

    bool clearAll() {
        // On the queue, so no queued ingestion of this process is half done;
        // under the lock, so a commit that read the document before now finds
        // its revision gone and reads the empty document again.
        return queue.sync([this] {
            auto wipe = [this] {
                storage->remove();
                std::lock_guard guard(decodedCacheLock);
                // Dropped while the state lock, if there is one, is still held, so the removed
                // document is not served from memory afterwards.
                decodedCache.reset();
            };
            bool deleted = true;
            if (lockDirectory)
                deleted = withAppGroupStateLock(*lockDirectory, wipe);
            else
                wipe();
            if (deleted) platform::NotificationCenter::defaultCenter().post(didChange);
            return deleted;
        });
    }
};

UsageHistoryRepository::UsageHistoryRepository(Options options)
    : impl_(std::make_shared<Impl>(std::move(options))) {}

UsageHistoryRepository::~UsageHistoryRepository() = default;

UsageHistoryRepository& UsageHistoryRepository::shared() {
    // Lives as long as the process; never destroyed, so no exit-time join.
    static auto* repository = [] {
        auto url = defaultURL();
        Options options;
        // The lock lives beside the document, so processes that share the directory share the
        // lock. Without a URL there is no directory and so no locking.
        if (url) options.lockDirectory = url->parent_path();
        options.legacyDays = [] { return UsageHistoryStore::shared().availability(); };
        return new UsageHistoryRepository(std::move(options));
    }();
    return *repository;
}

std::optional<Path> UsageHistoryRepository::defaultURL() {
    auto snapshot = SpendSnapshot::snapshotURL();
    if (!snapshot) return std::nullopt;
    return snapshot->parent_path() / fileName;
}

bool UsageHistoryRepository::decodedCacheEnabledInProcess() {
    // Evaluated once, on first use, and fixed for the life of the process.
    static const bool enabled = !corvane_usage_history_runs_in_app_extension();
    return enabled;
}

std::vector<UsageHistoryDay> UsageHistoryRepository::dayRecords(const UsageHistoryFile& file) {
    // Until the older days are imported the document would give an incomplete picture, so it gives
    // no days at all.
    if (!file.migratedLocalHistory) return {};
    // Ordered by day key, which is also the order of the returned days.
    std::map<std::string, UsageHistoryDay> byDay;
    for (const auto& sample : file.samples) {
        const std::string key = UsageHistoryStore::dayKey(sample.observedAt);
        auto& day = byDay.try_emplace(key, UsageHistoryDay{key, {}}).first->second;
        auto& entry = day.providers[sample.providerSlug];
        // A share of maxBasisPoints, not a figure out of a hundred, despite the name of the field
        // it goes into.
        const double fraction = static_cast<double>(sample.usedBasisPoints) / static_cast<double>(maxBasisPoints);
        // An entry starts without a value, so the first sample of the day sets it and later ones
        // can only raise it.
        entry.maxPercent = entry.maxPercent ? std::max(*entry.maxPercent, fraction) : fraction;
    }
    std::vector<UsageHistoryDay> days;
    days.reserve(byDay.size());
    for (auto& [key, day] : byDay) days.push_back(std::move(day));
    return days;
}

void UsageHistoryRepository::ingestAsync(const SpendSnapshot& snapshot, Date now) {
    // The queued work holds no strong reference, so it does not keep a discarded repository alive;
    // it then finds nothing and returns. Snapshot and time are copied, because the caller's
    // objects may be gone by then.
    std::weak_ptr<Impl> weak = impl_;
    impl_->queue.post([weak, snapshot, now] {
        auto self = weak.lock();
        if (!self) return;
        self->migrateIfNeeded(now);
        self->ingest(snapshot, now);
    });
}

// Runs on the calling thread and, unlike ingestAsync, does not try the migration first.
UsageHistoryIngestOutcome UsageHistoryRepository::ingest(const SpendSnapshot& snapshot, Date now) {
    return impl_->ingest(snapshot, now);
}

UsageHistoryMigrationOutcome UsageHistoryRepository::migrateOnce(Date now) { return impl_->migrateOnce(now); }

void UsageHistoryRepository::migrateIfNeeded(Date now) { impl_->migrateIfNeeded(now); }

UsageHistoryFileResult UsageHistoryRepository::availability() { return impl_->availability(); }

UsageHistoryFile UsageHistoryRepository::file() {
    auto result = impl_->availability();
    // Every failure looks like an empty history here; a caller that has to tell them apart uses
    // availability().
    return result ? std::move(result.file()) : UsageHistoryFile::empty();
}

UsageHistoryFileResult UsageHistoryRepository::loadFile() { return impl_->loadFile(); }

UsageHistoryFileResult UsageHistoryRepository::loadFile(const AppGroupFileRevision& revision) {
    return impl_->loadFile(revision);
}

bool UsageHistoryRepository::clearAll() { return impl_->clearAll(); }

void UsageHistoryRepository::waitForPendingWork() { impl_->queue.drain(); }

UsageHistoryFileResult UsageHistoryRepository::decode(const std::string& bytes) {
    return usage_history_document::decode(bytes);
}

}  // namespace corvane
