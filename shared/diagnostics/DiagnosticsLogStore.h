#pragma once
// The on-device diagnostics log: the newest entries of every log call, kept
// newest first in memory and in "diagnostics-log.v1.json" so they survive a
// restart, cleared on request and exported as plain text.
//
// Lives on the GUI thread. Writes and clears run in order on one serial
// queue; a write whose copy of the entries was taken before a clear is
// dropped there (a generation number), so a cleared log never comes back.
// Every write replaces the file atomically with an owner-only one.

#include "platform/base/atomic_file.h"
#include "shared/shell/AppLogLevel.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTimer;

namespace corvane {

namespace platform {
class SerialQueue;
}

struct DiagnosticsLogEntry {
    using TimePoint = std::chrono::system_clock::time_point;

    std::string id;  // UUID, 36 characters, upper-case hexadecimal digits
    TimePoint timestamp{};
    AppLogLevel level = AppLogLevel::info;
    std::string category;  // always redacted
    std::string message;   // always redacted

    // Redacts category and message.
    static DiagnosticsLogEntry make(std::string id, TimePoint timestamp, AppLogLevel level, std::string_view category,
                                    std::string_view message);
    bool operator==(const DiagnosticsLogEntry&) const = default;
};

// Where the store's bytes go. Every path passes resolve() first, which
// throws when the storage context refuses it. Tests substitute slow or
// failing storage.
class DiagnosticsLogStorage {
public:
    virtual ~DiagnosticsLogStorage() = default;
    virtual std::filesystem::path resolve(const std::filesystem::path& path) const;
    virtual platform::ReadResult read(const std::filesystem::path& path) const;
    // Throws std::filesystem::filesystem_error.
    virtual void createDirectories(const std::filesystem::path& path) const;
    virtual platform::WriteResult write(const std::filesystem::path& path, std::string_view bytes) const;
    // Failures (a missing file too) are ignored.
    virtual void remove(const std::filesystem::path& path) const;
    // Keeps an unusable log file aside (kept_aside.h) and reports it; `path`
    // as given, not resolved, so a link there is what is kept.
    virtual void keepAside(const std::filesystem::path& path, const std::string& problem) const;
};

struct DiagnosticsLogStoreOptions {
    // Absent: Application Support/Corvane/diagnostics-log.v1.json.
    std::optional<std::filesystem::path> storageURL;
    std::int64_t maxEntries = 800;         // below 2 gives 1
    double persistDebounceInterval = 3.0;  // seconds; negative or NaN gives 0
    std::function<DiagnosticsLogEntry::TimePoint()> clock;  // empty: the system clock
    std::shared_ptr<const DiagnosticsLogStorage> storage;  // empty: the file system
    // Absent: the storage context's scratch folder.
    std::optional<std::filesystem::path> exportDirectory;
};

class DiagnosticsLogStore : public QObject {
    Q_OBJECT
public:
    using Entry = DiagnosticsLogEntry;
    using TimePoint = Entry::TimePoint;
    using Clock = std::function<TimePoint()>;

    static constexpr std::int64_t defaultMaxEntries = 800;
    static constexpr double defaultPersistDebounceInterval = 3.0;  // seconds
    static constexpr std::chrono::seconds debugThrottleInterval{5};

    using Options = DiagnosticsLogStoreOptions;

    // Loads the file. A location the storage context refuses stops the
    // process ("CORVANE_STORAGE_CONTEXT_FATAL: unsafe diagnostics storage URL: ...").
    explicit DiagnosticsLogStore(Options options = {}, QObject* parent = nullptr);
    // Stops feeding from the log call and finishes the queued writes and clears.
    ~DiagnosticsLogStore() override;

    static std::filesystem::path defaultStorageURL();

    // Every log call of the process ends here (its own category and message
    // already redacted); removed again by the destructor.
    void installAsLogSink();

    // Debug entries are kept at most once per category every 5 s. Errors and
    // faults are written at once, other levels 3 s after the last append.
    void append(AppLogLevel level, std::string_view category, std::string_view message);

    // Newest first, never more than maxEntries().
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry> sortedEntries() const { return entries_; }
    // Set exactly while the most recent write run to finish failed.
    const std::optional<TimePoint>& lastPersistFailureAt() const { return lastPersistFailureAt_; }

    // Empties the log and deletes the file (on the queue, after earlier writes).
    void clear();
    // The same, for a delete of all data: from then on entries are kept in
    // memory only and every write run is skipped, so nothing is written
    // behind the delete.
    void clearAndStopWriting();

    // One line per entry, newest first:
    // "2025-03-04T09:15:02.123Z  [ERROR]  category: message".
    std::string exportText() const;
    // "corvane-diagnostics-yyyyMMdd-HHmmss.log" in the export folder, written
    // atomically; none on any failure.
    std::optional<std::filesystem::path> exportLogFile() const;

    // One write run of the current entries; `done` runs on this thread once
    // its outcome is applied.
    void persistNow(std::function<void()> done = {});
    // Drops the waiting debounced write and writes now.
    void flushPendingPersist(std::function<void()> done = {});
    // For shut-down: takes in the log calls still on their way here, then
    // writes and waits for that write at most `limit`. True when it finished.
    bool flushSynchronously(std::chrono::milliseconds limit);

    // Waits until the writes and clears queued so far have reached the file
    // (their outcomes are applied on a later turn of this thread).
    void waitForQueuedWork();

    std::int64_t maxEntries() const { return maxEntries_; }
    double persistDebounceInterval() const { return persistDebounceInterval_; }
    const std::filesystem::path& storageURL() const { return storageURL_; }
    std::int64_t persistExecutionCount() const { return persistExecutionCount_; }
    bool hasPendingPersist() const;

    // The file's form: a compact JSON array of objects with "id",
    // "timestamp" (seconds since 2001-01-01T00:00:00Z), "level", "category"
    // and "message", in that order.
    static std::string encode(const std::vector<Entry>& entries);
    // None when any object lacks a key, has a wrong type or an unknown level.
    // Category and message come back redacted.
    static std::optional<std::vector<Entry>> decode(std::string_view bytes);
    // Later timestamp first; equal ones by greater id text first.
    static bool newerFirst(const Entry& a, const Entry& b);

signals:
    void entriesChanged();
    void lastPersistFailureAtChanged();
    // A write run's outcome was applied (a dropped run counts as none).
    void persistFinished(bool succeeded);

private:
    struct Outcome;
    bool shouldKeepDebugEntry(const std::string& category, TimePoint now);
    void trimToMaxEntries();
    void schedulePersist(bool immediately);
    void cancelPendingPersist();
    // Posts one write run; `finished` runs on the queue after it.
    void startWriteRun(std::function<void()> done, std::function<void()> finished);
    void applyOutcome(const Outcome& outcome);
    TimePoint now() const;

    std::filesystem::path storageURL_;
    std::int64_t maxEntries_;
    double persistDebounceInterval_;
    Clock clock_;
    std::shared_ptr<const DiagnosticsLogStorage> storage_;
    std::optional<std::filesystem::path> exportDirectory_;

    std::vector<Entry> entries_;
    std::optional<TimePoint> lastPersistFailureAt_;
    std::map<std::string, TimePoint> lastDebugPersistAt_;
    QTimer* debounce_ = nullptr;
    bool immediatePosted_ = false;
    std::int64_t persistExecutionCount_ = 0;
    bool sinkInstalled_ = false;
    bool writingStopped_ = false;

    // Moved on by every clear; a write of an older generation is dropped.
    std::shared_ptr<std::atomic<std::uint64_t>> generation_;
    std::unique_ptr<platform::SerialQueue> queue_;
};

}  // namespace corvane
