#pragma once
// The owner of the usage-history document "usage-history.v2.json": it records
// every spend snapshot the program writes as dated samples, imports the older
// day store into the document once per document, serves the document, and
// can delete it.
//
// Within one process asynchronous ingestion runs one at a time on the serial
// queue "corvane.usage-history-v2". Across processes a change is committed
// only under the app-group state lock and only while the document is still at
// the revision it was read at; after three lost races the change is made as a
// plain read-modify-write under the lock. A document of a later version is
// never written over: the refusal goes to the system log ("history write
// refused: …"). A damaged one (it does not decode, or no read can use what is
// there) is refused the same way, then kept aside whole under the lock and
// reported (the window's notice bar tells of it), and the change is made on a
// new document, so recording never stops for good. Every change of the document posts
// didChange through the in-process notification centre, on the writing
// thread; observers that want the GUI thread ask for it when they observe.
// Nothing throws.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/history/UsageHistoryDocument.h"
#include "shared/history/UsageHistoryStorage.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/snapshot/SpendSnapshot.h"

namespace corvane {

enum class UsageHistorySkipReason {
    noKnownWindows,           // placeholder snapshot, or no window that forms a sample
    contentChangedElsewhere,  // new content, but every reading was already recorded
    futureSchema,             // the document has a later format version
    storageUnavailable,       // read, decode, encode, write or lock failed
};
const char* rawValue(UsageHistorySkipReason reason);

struct UsageHistoryIngestOutcome {
    enum class Kind { recorded, skipped, unchangedContent };

    static UsageHistoryIngestOutcome recorded(std::int64_t appended, std::int64_t resets) {
        return {Kind::recorded, appended, resets, {}};
    }
    static UsageHistoryIngestOutcome skipped(UsageHistorySkipReason reason) { return {Kind::skipped, 0, 0, reason}; }
    static UsageHistoryIngestOutcome unchangedContent() { return {Kind::unchangedContent, 0, 0, {}}; }

    Kind kind = Kind::unchangedContent;
    std::int64_t appended = 0;  // recorded: samples appended
    std::int64_t resets = 0;    // recorded: of them, how many opened a new segment
    UsageHistorySkipReason reason = UsageHistorySkipReason::noKnownWindows;  // skipped

    bool operator==(const UsageHistoryIngestOutcome& other) const;
};

struct UsageHistoryMigrationOutcome {
    std::int64_t imported = 0;
    bool alreadyDone = false;
    bool legacyUnavailable = false;
    bool operator==(const UsageHistoryMigrationOutcome&) const = default;
};

class UsageHistoryRepository final {
public:
    // The older day store's days for the one-time import.
    using LegacyDays = std::function<UsageHistoryAvailability()>;

    struct Options {
        // Absent: the disk storage at defaultURL().
        std::shared_ptr<UsageHistoryFileStorage> storage;
        // Folder of the app-group lock file; absent: changes are written
        // without the lock and without the revision check.
        std::optional<std::filesystem::path> lockDirectory;
        LegacyDays legacyDays;
        // Keeps the document last read or written at its revision, so an
        // unchanged file is not decoded again. Off in the widget executable.
        bool decodedCache = decodedCacheEnabledInProcess();
    };

    // One reading of one window of a spend snapshot.
    struct CarrierRow {
        std::string seriesID;
        std::string providerSlug;
        std::string windowKey;  // untrimmed; empty when the snapshot has none
        std::optional<std::int64_t> durationSeconds;
        Date observedAt{};
        std::int64_t usedBasisPoints = 0;
        std::optional<std::string> sourceNote;
        std::optional<Date> resetAt;
        bool operator==(const CarrierRow&) const = default;
    };

    struct IngestResult {
        UsageHistoryFile file;
        UsageHistoryIngestOutcome outcome;
    };
    struct MigrationResult {
        UsageHistoryFile file;
        UsageHistoryMigrationOutcome outcome;
    };

    static constexpr const char* fileName = "usage-history.v2.json";
    static constexpr const char* queueLabel = "corvane.usage-history-v2";
    static constexpr const char* didChange = "corvane.usage-history.didChange";
    static constexpr const char* legacySeriesPrefix = "legacy:";
    static constexpr std::int64_t schemaVersion = 1;
    static constexpr std::int64_t maxBasisPoints = 10000;
    static constexpr double retention = 34560000;  // 400 days, in seconds
    static constexpr std::size_t maxSamples = 20000;
    static constexpr int coverageWindowDays = 30;
    // Where refusals are logged.
    static constexpr const char* logSubsystem = "corvane.widget";
    static constexpr const char* logCategory = "history";

    // The process's repository, created on first use and never destroyed:
    // disk storage at defaultURL(), the lock in its folder, the older day
    // store's days read from UsageHistoryStore::shared().
    static UsageHistoryRepository& shared();
    // The spend snapshot's folder with fileName; absent without that folder.
    static std::optional<std::filesystem::path> defaultURL();
    // False in the widget executable, which links a marker saying so.
    static bool decodedCacheEnabledInProcess();
    // The older day store's days as far as the document holds them: per local
    // day and provider the highest used fraction of its samples (spend is not
    // kept here). None unless the document has imported the day store once,
    // so days rebuilt from it are never imported a second time.
    static std::vector<UsageHistoryDay> dayRecords(const UsageHistoryFile& file);

    explicit UsageHistoryRepository(Options options);
    // Work still queued when the repository goes does nothing.
    ~UsageHistoryRepository();
    UsageHistoryRepository(const UsageHistoryRepository&) = delete;
    UsageHistoryRepository& operator=(const UsageHistoryRepository&) = delete;

    // Returns at once; later, on the queue, the one-time import (unless done
    // in this process) and then the ingestion. The outcome is dropped.
    void ingestAsync(const SpendSnapshot& snapshot, Date now);
    // On the caller's thread.
    UsageHistoryIngestOutcome ingest(const SpendSnapshot& snapshot, Date now);
    UsageHistoryMigrationOutcome migrateOnce(Date now);
    // migrateOnce unless attempted in this process already; attempted again
    // while the older store is unavailable.
    void migrateIfNeeded(Date now);

    // The document, served from the decoded cache while its revision holds.
    UsageHistoryFileResult availability();
    // The document, or the empty one when it cannot be read.
    UsageHistoryFile file();
    // Always from storage; a storage failure is malformed.
    UsageHistoryFileResult loadFile();
    UsageHistoryFileResult loadFile(const AppGroupFileRevision& revision);
    // Deletes the document on the queue, under the app-group lock, so that a
    // commit that read the document before cannot write it back. False when
    // another process held the lock and nothing was deleted.
    bool clearAll();
    // Waits until the ingestions queued so far have run.
    void waitForPendingWork();

    static UsageHistoryFileResult decode(const std::string& bytes);

    // ---- ingestion rules, pure ----
    static std::vector<CarrierRow> carrierRows(const SpendSnapshot& snapshot);
    // Whether `row` starts a new segment after `previous` of its series.
    static bool isReset(const CarrierRow& row, const UsageHistorySample& previous);
    static IngestResult applyIngest(const SpendSnapshot& snapshot, const UsageHistoryFile& file, Date now);
    static MigrationResult applyMigration(const UsageHistoryFile& file, const std::vector<UsageHistoryDay>& legacyDays,
                                          Date now);
    // Within retention, in sampleOrder, the newest maxSamples.
    static std::vector<UsageHistorySample> pruned(std::vector<UsageHistorySample> samples, Date now);
    static bool sampleOrder(const UsageHistorySample& a, const UsageHistorySample& b);
    // Distinct local days holding a sample among the 30 ending today.
    static int capturedDays(const UsageHistoryFile& file, Date now);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace corvane
