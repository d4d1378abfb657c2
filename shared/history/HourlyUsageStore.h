#pragma once
// A rolling seven-day record of how full every usage window of every active
// provider was, one sample per spend-snapshot write, and per-window series
// built from it.
//
// The samples live in memory and in "hourly-usage.v1.json" beside the spend
// snapshot file. The file is shared by every process of the program: before
// each write the store merges in what another process wrote since its own
// last write, under the app-group state lock and over the file revision it
// merged against.
//
// Threads: every operation may be called from any thread and returns at once
// (removal and waitForPendingWork aside); file work runs on the store's own
// serial queue; the in-memory state sits behind one mutex that is never held
// across file access, coding or the app-group lock. Nothing throws or reports
// an error to the caller. A file that cannot be used (does not decode, too
// large, unreadable, a folder…) is never written over: it is kept aside as
// "hourly-usage.v1.json.unreadable-<time>" and reported (kept_aside.h).
//
// Time stamps are seconds since 2001-01-01 00:00:00 UTC as doubles, written
// in their shortest exact form, because memory and file merge by exact
// time stamp.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/model/JsonCoding.h"
#include "shared/snapshot/SpendSnapshot.h"

namespace corvane {

// One recorded moment.
struct HourlyUsageSample {
    struct Window {
        std::string windowKey;  // the window's own key, else "slug|kind"
        std::string label;      // the display label at that moment
        double percent = 0;     // fraction used, 0…1
        bool operator==(const Window&) const = default;
    };

    double timestamp = 0;  // seconds since 2001, not rounded
    // Provider slug to its windows in snapshot order; never an empty list.
    std::map<std::string, std::vector<Window>> providers;

    bool operator==(const HourlyUsageSample&) const = default;
};

class HourlyUsageStore final {
public:
    struct Point {
        Date timestamp{};
        double percent = 0;  // fraction used, 0…1
        Date id() const { return timestamp; }
        bool operator==(const Point&) const = default;
    };

    struct WindowSeries {
        // The window key; where one key repeats within a sample, the key,
        // U+001F and the label.
        std::string windowKey;
        std::string label;  // the newest label seen
        std::vector<Point> points;  // ascending by time
        const std::string& id() const { return windowKey; }
        bool operator==(const WindowSeries&) const = default;
    };

    // How the store reaches its file; tests replace it to inject failures.
    struct FileAccess {
        // failed: try again later; unusable: a file that can never be read
        // as it is (too large, no permission, a folder…).
        enum class ReadStatus { ok, missing, failed, unusable };
        struct Read {
            ReadStatus status = ReadStatus::failed;
            std::string bytes;
            std::string problem;  // unusable: why
        };
        std::function<Read(const std::filesystem::path&)> read;
        // Atomic whole-file replacement, mode 0600; false on failure.
        std::function<bool(const std::filesystem::path&, const std::string&)> write;

        static FileAccess system();
    };

    static constexpr const char* fileName = "hourly-usage.v1.json";
    static constexpr const char* queueLabel = "corvane.hourly-usage";
    static constexpr double retention = 604800;  // seven days
    static constexpr int defaultMaxSamples = 10500;

    // The process's store on defaultURL(), created on first use. Reached only
    // from the composition root, which hands it to its users.
    static HourlyUsageStore& shared();
    // The spend snapshot's folder with fileName; absent without that folder.
    static std::optional<std::filesystem::path> defaultURL();

    // A store on `fileURL` (refused by the storage context, or absent: memory
    // only); `maxSamples` below 1 counts as 1. Reads nothing yet.
    HourlyUsageStore(std::optional<std::filesystem::path> fileURL, int maxSamples,
                     FileAccess files = FileAccess::system());
    // Work still queued when the store goes does nothing.
    ~HourlyUsageStore();
    HourlyUsageStore(const HourlyUsageStore&) = delete;
    HourlyUsageStore& operator=(const HourlyUsageStore&) = delete;

    const std::optional<std::filesystem::path>& fileURL() const;
    int maxSamples() const;

    // Adds one sample of the snapshot's active, fresh providers stamped `now`
    // and schedules a commit. The snapshot writer calls it after each
    // successful write while it holds the app-group lock; the commit takes
    // that lock later, on the store's queue.
    void record(const SpendSnapshot& snapshot, Date now);
    // The provider's series over [max(since, now - 7 days), now], sorted by
    // label; served from a cache while nothing changed.
    std::vector<WindowSeries> series(const std::string& providerSlug, Date since, Date now);
    // The samples pruned at `now`; schedules a commit when that dropped any.
    std::vector<HourlyUsageSample> allSamples(Date now);
    // Forgets every sample and deletes the file, after the queued work.
    void removePersistedSamples();

    // Starts reading the file on the queue, so that the first queries after a
    // launch already see what earlier runs recorded.
    void prefetch();
    // Writes the samples in memory on the queue (record does this itself);
    // for a caller that must see its samples out after a lost lock race.
    void scheduleCommit();
    // Waits until the reloads and commits queued so far have run.
    void waitForPendingWork();
    // How many times a series list was built rather than served from the cache.
    std::uint64_t seriesBuildCount() const;

    // ---- rules, pure ----
    // The key a window is recorded and looked up under: its own key when it
    // has one, else the slug, "|" and the kind of its length or label.
    static std::string windowKey(const std::string& providerSlug, const std::string& label,
                                 const std::optional<std::string>& windowKey,
                                 std::optional<std::int64_t> limitWindowSeconds);
    // The file's text: a compact array. Absent when a text is not UTF-8.
    static std::optional<std::string> encode(const std::vector<HourlyUsageSample>& samples);
    // Absent unless the text is an array of complete sample objects.
    static std::optional<std::vector<HourlyUsageSample>> decode(const std::string& bytes);

    static double timestamp(Date date);
    static Date date(double timestamp);

private:
    // State, queue and file work; queued work holds it only weakly.
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace corvane
