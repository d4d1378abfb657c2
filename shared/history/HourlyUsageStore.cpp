/*
 * Keeps a recent history of usage percentages in memory and mirrors it to one JSON file that other
 * processes may also write. Recording inserts a sample under `stateLock`, prunes by age and count,
 * and queues a commit; loads and commits run on one serial queue, outside that lock. Loads and
 * commits merge memory and file by timestamp, with memory winning, so samples from another process
 * survive up to the count limit. Chart series are built from the shared, immutable samples without
 * holding the lock and are cached per provider until the state or the selected index range
 * changes.
 */
#include "shared/history/HourlyUsageStore.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <string_view>
#include <stdexcept>
#include <system_error>

#include "platform/base/atomic_file.h"
#include "platform/base/serial_queue.h"
#include "shared/naming/WidgetWindowLabelFormatter.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "shared/history/HistoryFilePaths.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

namespace {

using Path = std::filesystem::path;
// Samples are never changed once made, so lists of them share the records
// and a copy taken under the lock is cheap.
using SamplePtr = std::shared_ptr<const HourlyUsageSample>;
using Samples = std::vector<SamplePtr>;

// Stored timestamps are seconds since the start of 2001, while Date counts milliseconds since
// 1970; timestamp() and date() shift by this amount in opposite directions.
constexpr std::int64_t kMillisecondsFrom1970To2001 = 978307200000;
// Far above what 10,500 samples take; a larger file cannot be ours and reads
// as one that does not decode.
constexpr std::size_t kMaximumFileBytes = 64u * 1024 * 1024;
// The format nests five levels; anything deeper is refused before it is built.
constexpr int kHourlyFileMaximumNesting = 8;
// Joins key and label in buildSeries when a key repeats: key k with label A groups under k, this
// character, A.
constexpr char kUnitSeparator = '\x1f';

// Shortest text that reads back to the identical double.
bool appendNumber(std::string& out, double value) {
    // JSON has no notation for NaN or infinity, so the whole encode fails here and nothing
    // unreadable reaches the file.
    if (!std::isfinite(value)) return false;
    // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so
    // 32 leave room.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return false;
    out.append(buffer, end);
    return true;
}

void appendString(std::string& out, const std::string& text) {
    // Printable ASCII with nothing to escape stands as it is (keys and labels
    // nearly always); the rest goes through the library, which throws on
    // text that is not UTF-8.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        // Bytes of multi-byte UTF-8 text fail this test whether `char` is signed (negative, below
        // 0x20) or unsigned (above 0x7e).
        return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\';
    });
    if (!plain) {
        out += nlohmann::json(text).dump();
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

// The result points into `object` and is valid only as long as that value lives unchanged.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Members beyond these three are ignored, and `percent` may be an integer or a fraction of any
// size; the range is enforced when recording, not here. `window` is written only after the checks
// have passed.
bool decodeWindow(const nlohmann::json& value, HourlyUsageSample::Window& window) {
    if (!value.is_object()) return false;
    const auto* key = member(value, "windowKey");
    const auto* label = member(value, "label");
    const auto* percent = member(value, "percent");
    if (!key || !key->is_string() || !label || !label->is_string() || !percent || !percent->is_number()) return false;
    window.windowKey = key->get<std::string>();
    window.label = label->get<std::string>();
    window.percent = percent->get<double>();
    return true;
}

// One bad window rejects the sample, and decode() then rejects the whole file. A partial result
// would be merged and written back, losing what was skipped. On false, `sample` may be half filled
// and must be dropped.
bool decodeSample(const nlohmann::json& value, HourlyUsageSample& sample) {
    if (!value.is_object()) return false;
    const auto* timestamp = member(value, "timestamp");
    const auto* providers = member(value, "providers");
    if (!timestamp || !timestamp->is_number() || !providers || !providers->is_object()) return false;
    sample.timestamp = timestamp->get<double>();
    for (const auto& [slug, windows] : providers->items()) {
        if (!windows.is_array()) return false;
        std::vector<HourlyUsageSample::Window> list;
        list.reserve(windows.size());
        for (const auto& w : windows) {
            HourlyUsageSample::Window window;
            if (!decodeWindow(w, window)) return false;
            list.push_back(std::move(window));
        }
        sample.providers.emplace(slug, std::move(list));
    }
    return true;
}

bool earlier(const SamplePtr& a, const SamplePtr& b) { return a->timestamp < b->timestamp; }

// Needs ascending input, since it cuts from the front: five samples with a limit of three lose the
// first two. The limit must be positive, which the Impl constructor ensures.
Samples newest(Samples samples, int maxSamples) {
    if (samples.size() > static_cast<std::size_t>(maxSamples))
        samples.erase(samples.begin(), samples.end() - maxSamples);
    return samples;
}

// Both lists keyed by exact time stamp, `preferred` winning; ascending, the
// newest maxSamples. No age filter.
Samples mergedSamples(const Samples& preferred, const Samples& other, int maxSamples) {
    // The order of the two loops decides who wins, because the later assignment replaces the
    // earlier. With A at 10 and B at 20 preferred, C at 20 and D at 30 in the other list, and a
    // limit of 2, the result is B, D. Comparing doubles exactly works because appendNumber writes
    // text that reads back to the same value.
    std::map<double, SamplePtr> byTime;
    for (const auto& s : other) byTime.insert_or_assign(s->timestamp, s);
    for (const auto& s : preferred) byTime.insert_or_assign(s->timestamp, s);
    Samples merged;
    merged.reserve(byTime.size());
    for (auto& [time, sample] : byTime) merged.push_back(std::move(sample));
    return newest(std::move(merged), maxSamples);
}

Samples sharedSamples(std::vector<HourlyUsageSample> samples) {
    Samples out;
    out.reserve(samples.size());
    for (auto& s : samples) out.push_back(std::make_shared<const HourlyUsageSample>(std::move(s)));
    return out;
}

// Declared ahead because commitNow() needs it, while the encoder is defined further down.
std::optional<std::string> encodeSamples(const Samples& samples);

// Splits the samples into one series per window of `slug` in three passes: find the provider's
// window list in each sample, find the keys that repeat within a sample, then append the points to
// their groups. Ordering by label comes last.
std::vector<HourlyUsageStore::WindowSeries> buildSeries(const Samples& samples, const std::string& slug) {
    using Window = HourlyUsageSample::Window;
    // Borrowed pointers into the samples, null where the provider is absent, so that lists[s]
    // always belongs to samples[s].
    std::vector<const std::vector<Window>*> lists;
    lists.reserve(samples.size());
    for (const auto& sample : samples) {
        auto it = sample->providers.find(slug);
        lists.push_back(it == sample->providers.end() ? nullptr : &it->second);
    }
    // Keys that repeat within one sample are told apart by label across the whole range.
    std::set<std::string_view> repeated;
    for (const auto* list : lists) {
        if (!list) continue;
        for (std::size_t i = 0; i < list->size(); ++i)
            for (std::size_t j = i + 1; j < list->size(); ++j)
                if ((*list)[i].windowKey == (*list)[j].windowKey) repeated.insert((*list)[i].windowKey);
    }
    std::vector<HourlyUsageStore::WindowSeries> series;
    std::map<std::string, std::size_t, std::less<>> index;
    // Windows mostly keep their place from one sample to the next: the group
    // of the window at the same place is tried before the index.
    std::vector<std::size_t> groupAtPlace;
    // Lives outside the loops because `key` may be a view into it; each repeated key overwrites
    // the text of the one before.
    std::string repeatedKey;
    for (std::size_t s = 0; s < samples.size(); ++s) {
        if (!lists[s]) continue;
        const Date at = HourlyUsageStore::date(samples[s]->timestamp);
        const auto& list = *lists[s];
        if (groupAtPlace.size() < list.size()) groupAtPlace.resize(list.size(), SIZE_MAX);
        for (std::size_t place = 0; place < list.size(); ++place) {
            const Window& w = list[place];
            std::string_view key = w.windowKey;
            // If k appears twice in just one sample, with labels A and B, then k is split by label
            // in the other samples too. Otherwise a sample holding k once would start a third
            // series.
            if (!repeated.empty() && repeated.count(key)) {
                repeatedKey = w.windowKey + kUnitSeparator + w.label;
                key = repeatedKey;
            }
            std::size_t& hint = groupAtPlace[place];
            // The hint is only a guess: a window that moved to another place fails the key
            // comparison and goes through the index. SIZE_MAX is tested first because it is no
            // valid position in `series`.
            if (hint == SIZE_MAX || series[hint].windowKey != key) {
                auto found = index.find(key);
                if (found == index.end()) {
                    found = index.emplace(std::string(key), series.size()).first;
                    // Groups are referred to by position, not by pointer, since this push_back may
                    // move the vector's elements.
                    series.push_back({found->first, {}, {}});
                    series.back().points.reserve(samples.size());
                }
                hint = found->second;
            }
            auto& group = series[hint];
            // Overwritten with each point, so a renamed window with an unchanged key shows the
            // label of its last sample in the range.
            group.label = w.label;
            group.points.push_back({at, w.percent});
        }
    }
    for (auto& group : series) {
        group.points.shrink_to_fit();
        // Stable, so points that fall on the same millisecond keep the order of their samples.
        std::stable_sort(group.points.begin(), group.points.end(),
                         [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
    }
    // By key first, so that equal labels keep a fixed order.
    std::sort(series.begin(), series.end(), [](const auto& a, const auto& b) { return a.windowKey < b.windowKey; });
    // Labels follow the user's locale and ignore case. "Weekly" and "weekly" compare equal here,
    // and the stable sort then leaves them in the key order made above.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(series.begin(), series.end(), [&](const auto& a, const auto& b) {
        return collator.compare(QString::fromStdString(a.label), QString::fromStdString(b.label)) < 0;
    });
    return series;
}

}  // namespace

// ---------------------------------------------------------------- file access

HourlyUsageStore::FileAccess HourlyUsageStore::FileAccess::system() {
    FileAccess access;
    access.read = [](const Path& path) -> Read {
        auto result = platform::readFile(path, kMaximumFileBytes);
        if (result) return {ReadStatus::ok, std::move(result).value()};
        // The outcomes must stay apart because readFile() treats them differently: a missing file
        // is an empty history, an unusable one is kept aside, and other failures are tried again
        // later without touching the file.
        if (result.error().code == platform::FileErrorCode::NotFound) return {ReadStatus::missing, {}};
        if (platform::isUnusableFile(result.error()))
            return {ReadStatus::unusable, {}, platform::problemText(result.error())};
        return {ReadStatus::failed, {}};
    };
    access.write = [](const Path& path, const std::string& bytes) {
        // Atomic replacement means that a reader in another process finds either the old content
        // or the new, not a half-written file.
        return platform::writeFileAtomically(path, bytes, platform::kPrivateFileMode).ok();
    };
    return access;
}

// ---------------------------------------------------------------- state

struct HourlyUsageStore::Impl : std::enable_shared_from_this<Impl> {
    // One entry per provider slug. `lo` and `hi` are a half-open index range into `state`, so they
    // mean something only together with the revision they were taken at.
    struct CachedSeries {
        std::uint64_t revision = 0;
        std::size_t lo = 0, hi = 0;
        std::vector<WindowSeries> series;
    };
    // The file's samples; `failed` when it could not be read now (neither
    // missing nor kept aside).
    struct FileRead {
        bool failed = false;
        Samples samples;
    };
    // Outcome of one write attempt under the app-group lock; `conflict` means that the file
    // changed after it was looked at and the merge has to be redone.
    enum class Optimistic { committed, conflict, failed };

    // A limit below one is raised to one: zero would empty the history, and a negative value would
    // turn huge in the cast in newest() and disable the trimming. Without a URL, or when
    // checkedEntry gives none, the store works in memory only.
    Impl(std::optional<Path> url, int max, FileAccess access)
        : fileURL(url ? history_files::checkedEntry(*url) : std::nullopt), maxSamples(std::max(1, max)), files(std::move(access)) {}

    const std::optional<Path> fileURL;
    const int maxSamples;
    const FileAccess files;

    // Guards the mutable members below down to `seriesBuilds`. It is held for work in memory only
    // and released before the file is read or written, so a slow disk does not block callers of
    // record() or series().
    std::mutex stateLock;
    Samples state;
    // Raised with each replacement of `state`, even one that leaves the same samples; cached
    // series of older revisions stop matching.
    std::uint64_t stateRevision = 0;
    std::map<std::string, CachedSeries> seriesCache;
    bool stateLoaded = false;
    // The file's revision when this store last read or wrote it; it also
    // tells an atomic replacement within one clock tick apart.
    std::optional<AppGroupFileRevision> lastObservedRevision;
    // Set when a reload is queued and cleared when it ends, so a burst of calls queues one reload
    // instead of many.
    bool diskRefreshScheduled = false;
    // While the file still has this revision, memory covers what it holds and commitNow() may
    // write without reading it. It must be reset whenever memory drops samples that the file
    // should keep.
    std::optional<AppGroupFileRevision> lastCommittedRevision;
    std::uint64_t seriesBuilds = 0;

    // Last, so it goes first: work still queued then finds the state gone.
    platform::SerialQueue queue{queueLabel};

    template <class Work>
    void enqueue(Work work) {
        // The queue belongs to the Impl, so a strong reference in its jobs would let the Impl keep
        // itself alive. The price is that a commit still queued when the last owner goes is
        // dropped. Works only while a shared_ptr owns the Impl, as the store's constructor
        // arranges.
        std::weak_ptr<Impl> weak = weak_from_this();
        queue.post([weak, work] {
            if (auto self = weak.lock()) work(*self);
        });
    }

    // What one read of the file gives: samples, nothing (missing), a failure
    // to try again later, or a file that cannot be used (`problem`).
    struct Probe {
        FileAccess::ReadStatus status = FileAccess::ReadStatus::failed;
        std::optional<std::vector<HourlyUsageSample>> samples;
        std::string problem;
    };

    // Looks at the file without changing anything, so it can be repeated under the lock. `fileURL`
    // must be set.
    Probe probe() const {
        auto path = history_files::checkedPath(*fileURL);
        // The default status is `failed`, so a path that does not pass the check now leads to
        // another try later instead of counting as an empty history.
        if (!path) return {};
        auto read = files.read(*path);
        if (read.status != FileAccess::ReadStatus::ok) return {read.status, std::nullopt, read.problem};
        auto decoded = decode(read.bytes);
        if (!decoded) return {FileAccess::ReadStatus::unusable, std::nullopt, "does not decode"};
        return {FileAccess::ReadStatus::ok, std::move(decoded), {}};
    }

    // A file that cannot be used is never written over: it is kept aside,
    // under the app-group lock and only while it is still unusable, and the
    // store goes on from what it has in memory.
    FileRead readFile() const {
        Probe read = probe();
        switch (read.status) {
            case FileAccess::ReadStatus::missing: return {};
            case FileAccess::ReadStatus::failed: return {true, {}};
            case FileAccess::ReadStatus::ok: return {false, sharedSamples(std::move(*read.samples))};
            case FileAccess::ReadStatus::unusable: break;
        }
        const auto cleared = withAppGroupStateLock(fileURL->parent_path(), [&] {
            // The first look was taken without this lock, so another process may have replaced or
            // moved the file since. Only what is seen now decides whether it is set aside.
            const Probe again = probe();
            if (again.status == FileAccess::ReadStatus::missing) return true;
            if (again.status != FileAccess::ReadStatus::unusable) return false;  // read again next time
            return keepStoredFileAside(stored_file_store::hourlyUsage, *fileURL, again.problem,
                                       "recording starts again from the next snapshot")
                .copy.has_value();
        });
        // Covers a lock that was not obtained as well as a file not set aside. Reporting an empty
        // history here would let a commit write over it.
        if (!cleared.value_or(false)) return {true, {}};
        return {};
    }

    bool writeFile(const std::string& bytes) const {
        auto path = history_files::checkedPath(*fileURL);
        return path && files.write(*path, bytes);
    }

    std::optional<AppGroupFileRevision> revision() const { return AppGroupFileRevision::current(*fileURL); }

    // Returns without waiting for the disk. The caller goes on with what is in memory, and samples
    // from the file appear in a later call once the queued reload has run.
    void refreshFromDiskIfNeeded() {
        {
            std::lock_guard guard(stateLock);
            if (!fileURL) {
                stateLoaded = true;
                return;
            }
            if (diskRefreshScheduled) return;
            diskRefreshScheduled = true;
        }
        enqueue([](Impl& self) { self.reloadFromDisk(); });
    }

    void reloadFromDisk() {
        // Taken before the file is read: if it changes during the read, the revision remembered is
        // the older one and the next refresh reads again. Taken afterwards, that change could go
        // unnoticed.
        const auto observed = revision();
        {
            std::lock_guard guard(stateLock);
            if (stateLoaded && observed == lastObservedRevision) {
                diskRefreshScheduled = false;
                return;
            }
        }
        FileRead read = readFile();
        std::lock_guard guard(stateLock);
        diskRefreshScheduled = false;
        // A file that could not be read is tried again next time.
        if (read.failed) return;
        // Merged, not assigned, since record() may have added samples before the first load
        // finished.
        state = mergedSamples(state, read.samples, maxSamples);
        ++stateRevision;
        stateLoaded = true;
        lastObservedRevision = observed;
    }

    // Under stateLock. Keeps now - 7 days <= timestamp <= now and the newest
    // maxSamples; `state` is always ascending (insertions keep the order,
    // merges sort), so two binary searches find the ends.
    void replaceWithPruned(double now) {
        // With `now` at 700000 and seven days being 604800 seconds, the oldest time kept is 95200:
        // a sample at exactly 95200 or 700000 stays, while 95199 and 700001 go. The sample just
        // recorded at `now` therefore survives.
        auto later = std::upper_bound(state.begin(), state.end(), now,
                                      [](double t, const SamplePtr& s) { return t < s->timestamp; });
        // Samples stamped after `now` leave memory but not the file: another
        // process (or a clock set back) wrote them, and a commit that skipped
        // reading the file would otherwise overwrite them.
        if (later != state.end()) lastCommittedRevision.reset();
        state.erase(later, state.end());
        auto kept = std::lower_bound(state.begin(), state.end(), now - retention,
                                     [](const SamplePtr& s, double t) { return s->timestamp < t; });
        state.erase(state.begin(), kept);
        state = newest(std::move(state), maxSamples);
        ++stateRevision;
    }

    // The job reads `state` when it runs, not when it is queued, so samples recorded in between
    // are written too.
    void scheduleCommit() {
        if (!fileURL) return;
        enqueue([](Impl& self) { self.commitNow(); });
    }

    // Runs on the queue. Merging and encoding happen without the app-group lock, which is then
    // taken briefly to check that the file has not changed and to write it. Only when that does
    // not work out is the whole round done under the lock.
    void commitNow() {
        Samples samples;
        std::optional<AppGroupFileRevision> base;
        {
            std::lock_guard guard(stateLock);
            samples = state;
            base = lastCommittedRevision;
        }
        const Path directory = fileURL->parent_path();
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto current = revision();
            if (!current) break;
            Samples disk;
            // If the file is still our own last commit, `disk` stays empty and the read is saved.
            // This is also how aged samples leave the file: a merge with its content would bring
            // them back, as merging has no age filter.
            if (!base || *current != *base) {
                FileRead read = readFile();
                // Only a missing file, or one kept aside, counts as empty;
                // anything else would overwrite another process's history.
                if (read.failed) return;
                disk = std::move(read.samples);
            }
            Samples merged = mergedSamples(samples, disk, maxSamples);
            auto bytes = encodeSamples(merged);
            // Text that is not UTF-8 or a number that is not finite ends the commit; the file
            // stays as it was and memory keeps its samples.
            if (!bytes) return;
            std::optional<AppGroupFileRevision> written;
            auto outcome = withAppGroupStateLock(directory, [&]() -> Optimistic {
                // The merge is based on the content at `current`. If another process has written
                // since, replacing the file now would discard its samples.
                const auto now = revision();
                if (!now || *now != *current) return Optimistic::conflict;
                if (!writeFile(*bytes)) return Optimistic::failed;
                // Read while the lock is still held, so that it belongs to this write. After
                // release it could be another process's revision, and the next commit would skip
                // reading that process's samples.
                written = revision();
                return written ? Optimistic::committed : Optimistic::failed;
            });
            if (!outcome) return;  // another process holds the container; wait for the next commit
            switch (*outcome) {
                case Optimistic::committed: applyCommitted(merged, *written); return;
                case Optimistic::failed: return;
                // Continues the for loop. Say `base` and `current` were r1 and another process
                // wrote r2: the next attempt sees r2, differs from `base`, and reads the file
                // before merging again.
                case Optimistic::conflict: continue;
            }
        }
        // Status unreadable or three conflicts: merge and write under the lock.
        std::optional<std::pair<Samples, AppGroupFileRevision>> locked;
        withAppGroupStateLock(directory, [&] {
            // Reads regardless of `base`, because the revision could not be relied on to get this
            // far.
            FileRead read = readFile();
            if (read.failed) return;
            Samples merged = mergedSamples(samples, read.samples, maxSamples);
            auto bytes = encodeSamples(merged);
            if (!bytes || !writeFile(*bytes)) return;
            if (auto after = revision()) locked.emplace(std::move(merged), *after);
        });
        if (locked) applyCommitted(locked->first, locked->second);
    }

    void applyCommitted(const Samples& merged, const AppGroupFileRevision& written) {
        std::lock_guard guard(stateLock);
        // Samples recorded while the commit ran stay.
        state = mergedSamples(state, merged, maxSamples);
        ++stateRevision;
        // The observed revision keeps the next refresh from reading back our own write; the
        // committed one lets the next commit skip the read.
        lastObservedRevision = written;
        lastCommittedRevision = written;
    }
};

// ---------------------------------------------------------------- store

HourlyUsageStore::HourlyUsageStore(std::optional<Path> fileURL, int maxSamples, FileAccess files)
    : impl_(std::make_shared<Impl>(std::move(fileURL), maxSamples, std::move(files))) {}

HourlyUsageStore::~HourlyUsageStore() = default;

HourlyUsageStore& HourlyUsageStore::shared() {
    // Lives as long as the process; never destroyed, so no exit-time join.
    static auto* store = new HourlyUsageStore(defaultURL(), defaultMaxSamples);
    return *store;
}

std::optional<Path> HourlyUsageStore::defaultURL() {
    // The history sits beside the spend snapshot. Without a snapshot location there is no file
    // either, and the store keeps its samples in memory.
    auto snapshot = SpendSnapshot::snapshotURL();
    if (!snapshot) return std::nullopt;
    return snapshot->parent_path() / fileName;
}

const std::optional<Path>& HourlyUsageStore::fileURL() const { return impl_->fileURL; }
int HourlyUsageStore::maxSamples() const { return impl_->maxSamples; }

void HourlyUsageStore::record(const SpendSnapshot& snapshot, Date now) {
    if (!snapshot.hasData()) return;
    HourlyUsageSample sample;
    sample.timestamp = timestamp(now);
    for (const auto& provider : snapshot.providers()) {
        // A stale provider would repeat an old reading under a new timestamp, drawing use that was
        // not measured then.
        if (!provider.isActive() || provider.isStale()) continue;
        std::vector<HourlyUsageSample::Window> windows;
        for (const auto& w : provider.windows()) {
            const double percent = w.percent();
            // Not a number has no place in the file; the window is left out.
            if (std::isnan(percent)) continue;
            // Percentages are fractions here, limited to 0…1: 1.2 is stored as 1.0 and -0.1 as
            // 0.0. Infinite values end up at the nearer limit, so encoding does not fail on them.
            windows.push_back({windowKey(provider.slug(), w.label(), w.windowKey(), w.limitWindowSeconds()),
                               w.label(), percent <= 0 ? 0.0 : (percent > 1 ? 1.0 : percent)});
        }
        // A repeated slug keeps its first entry.
        if (!windows.empty()) sample.providers.emplace(provider.slug(), std::move(windows));
    }
    // No sample is made when no provider had a usable window, so gaps in the data stay gaps.
    if (sample.providers.empty()) return;

    // Queued ahead of the commit below, so the serial queue loads the file before it writes.
    impl_->refreshFromDiskIfNeeded();
    {
        std::lock_guard guard(impl_->stateLock);
        auto& state = impl_->state;
        auto made = std::make_shared<const HourlyUsageSample>(std::move(sample));
        // upper_bound puts the sample behind others with the same time and keeps `state` ascending
        // even when the clock went back. `made` is still valid during the search, as std::move by
        // itself moves nothing.
        state.insert(std::upper_bound(state.begin(), state.end(), made, earlier), std::move(made));
        impl_->replaceWithPruned(timestamp(now));
    }
    impl_->scheduleCommit();
}

std::vector<HourlyUsageStore::WindowSeries> HourlyUsageStore::series(const std::string& providerSlug, Date since,
                                                                     Date now) {
    impl_->refreshFromDiskIfNeeded();
    const double end = timestamp(now);
    // Merges can bring samples older than the retention back into memory until the next pruning;
    // this bound keeps them out of the chart.
    const double start = std::max(timestamp(since), end - retention);
    std::uint64_t revision = 0;
    std::size_t lo = 0, hi = 0;
    Samples range;
    {
        std::lock_guard guard(impl_->stateLock);
        revision = impl_->stateRevision;
        if (start > end) return {};
        const auto& state = impl_->state;
        auto first = std::lower_bound(state.begin(), state.end(), start,
                                      [](const SamplePtr& s, double t) { return s->timestamp < t; });
        auto last = std::upper_bound(state.begin(), state.end(), end,
                                     [](double t, const SamplePtr& s) { return t < s->timestamp; });
        lo = static_cast<std::size_t>(first - state.begin());
        hi = std::max(lo, static_cast<std::size_t>(last - state.begin()));
        auto cached = impl_->seriesCache.find(providerSlug);
        // Comparing positions instead of times lets nearby requests share a result. With samples
        // at 10, 20, 30 and 40, the ranges 15 to 30 and 12 to 35 both give lo 1 and hi 3.
        if (cached != impl_->seriesCache.end() && cached->second.revision == revision && cached->second.lo == lo &&
            cached->second.hi == hi)
            return cached->second.series;
        // Copies pointers only. The records stay alive and unchanged through them, so the series
        // can be built after the lock is released.
        range.assign(state.begin() + lo, state.begin() + hi);
    }
    auto built = buildSeries(range, providerSlug);
    std::lock_guard guard(impl_->stateLock);
    ++impl_->seriesBuilds;
    // Kept only if the state did not change during the build; otherwise the positions would refer
    // to a different list. The caller still gets the series as of the moment the range was copied.
    if (impl_->stateRevision == revision) impl_->seriesCache[providerSlug] = {revision, lo, hi, built};
    return built;
}

// Unlike series(), this prunes the stored state itself, and it queues a commit when that removed
// something.
std::vector<HourlyUsageSample> HourlyUsageStore::allSamples(Date now) {
    impl_->refreshFromDiskIfNeeded();
    Samples kept;
    bool changed = false;
    {
        std::lock_guard guard(impl_->stateLock);
        const std::size_t before = impl_->state.size();
        impl_->replaceWithPruned(timestamp(now));
        // Comparing counts is enough, because pruning removes samples and never adds or alters
        // them.
        changed = impl_->state.size() != before;
        kept = impl_->state;
    }
    if (changed) impl_->scheduleCommit();
    std::vector<HourlyUsageSample> result;
    result.reserve(kept.size());
    // The full copies are made after the lock is released; `kept` holds the records meanwhile.
    for (const auto& s : kept) result.push_back(*s);
    return result;
}

void HourlyUsageStore::removePersistedSamples() {
    // Running on the queue puts this after commits queued earlier and keeps one from writing the
    // old samples back halfway through. A later commit finds the emptied state.
    impl_->queue.sync([this] {
        {
            std::lock_guard guard(impl_->stateLock);
            impl_->state.clear();
            ++impl_->stateRevision;
            impl_->stateLoaded = true;
            impl_->lastObservedRevision.reset();
            // Forgetting both revisions makes the next commit read whatever file exists then,
            // instead of taking it for our own last write.
            impl_->lastCommittedRevision.reset();
        }
        if (!impl_->fileURL) return;
        if (auto path = history_files::checkedPath(*impl_->fileURL)) {
            std::error_code ignored;
            std::filesystem::remove(*path, ignored);
        }
    });
}

// Starts the first load early, so that a later series() is more likely to find the file's samples
// in memory.
void HourlyUsageStore::prefetch() { impl_->refreshFromDiskIfNeeded(); }

void HourlyUsageStore::scheduleCommit() { impl_->scheduleCommit(); }

void HourlyUsageStore::waitForPendingWork() { impl_->queue.drain(); }

std::uint64_t HourlyUsageStore::seriesBuildCount() const {
    std::lock_guard guard(impl_->stateLock);
    // Counts series actually built; a request answered from the cache does not raise it.
    return impl_->seriesBuilds;
}

// ---------------------------------------------------------------- rules

std::string HourlyUsageStore::windowKey(const std::string& providerSlug, const std::string& label,
                                        const std::optional<std::string>& windowKey,
                                        std::optional<std::int64_t> limitWindowSeconds) {
    // A key given by the provider wins. The derived one covers windows without a key, so that
    // their samples still group over time.
    if (windowKey) return *windowKey;
    return WidgetWindowLabelFormatter::stableKey(providerSlug, label, std::nullopt, limitWindowSeconds);
}

namespace {

// These two overloads let one encoder take plain samples and shared ones alike.
const HourlyUsageSample& sampleOf(const HourlyUsageSample& s) { return s; }
const HourlyUsageSample& sampleOf(const SamplePtr& s) { return *s; }

// Writes compact JSON directly. One sample at 1.5 with one window becomes
// [{"timestamp":1.5,"providers":{"s":[{"windowKey":"k","label":"L","percent":0.25}]}}]. Member
// names must match those that decodeSample and decodeWindow look up.
template <class List>
std::optional<std::string> encodeList(const List& samples) {
    std::string out;
    // An estimate that only saves reallocations; the text may grow past it.
    out.reserve(samples.size() * 160);
    try {
        out += '[';
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const HourlyUsageSample& sample = sampleOf(samples[i]);
            if (i) out += ',';
            out += "{\"timestamp\":";
            if (!appendNumber(out, sample.timestamp)) return std::nullopt;
            out += ",\"providers\":{";
            bool firstProvider = true;
            for (const auto& [slug, windows] : sample.providers) {
                if (!firstProvider) out += ',';
                firstProvider = false;
                appendString(out, slug);
                out += ":[";
                for (std::size_t w = 0; w < windows.size(); ++w) {
                    if (w) out += ',';
                    out += "{\"windowKey\":";
                    appendString(out, windows[w].windowKey);
                    out += ",\"label\":";
                    appendString(out, windows[w].label);
                    out += ",\"percent\":";
                    if (!appendNumber(out, windows[w].percent)) return std::nullopt;
                    out += '}';
                }
                out += ']';
            }
            out += "}}";
        }
        out += ']';
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> encodeSamples(const Samples& samples) { return encodeList(samples); }

}  // namespace

std::optional<std::string> HourlyUsageStore::encode(const std::vector<HourlyUsageSample>& samples) {
    return encodeList(samples);
}

std::optional<std::vector<HourlyUsageSample>> HourlyUsageStore::decode(const std::string& bytes) {
    nlohmann::json value;
    try {
        nlohmann::json::parser_callback_t limit = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            // Throwing stops the parse at once, whereas returning false would merely discard the
            // value and read on. The catch below turns it into the same result as malformed text.
            if (depth > kHourlyFileMaximumNesting) throw std::length_error("nesting too deep");
            return true;
        };
        value = nlohmann::json::parse(bytes, limit);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // An empty array is a valid, empty history and differs from nullopt, which makes readFile()
    // set the file aside. The order of samples is not checked, as mergedSamples() sorts them.
    if (!value.is_array()) return std::nullopt;
    std::vector<HourlyUsageSample> samples;
    samples.reserve(value.size());
    for (const auto& element : value) {
        HourlyUsageSample sample;
        if (!decodeSample(element, sample)) return std::nullopt;
        samples.push_back(std::move(sample));
    }
    return samples;
}

double HourlyUsageStore::timestamp(Date date) {
    // Subtracting as integers first keeps the milliseconds exact: 978307201500 becomes 1500 and
    // then 1.5.
    return static_cast<double>(date.time_since_epoch().count() - kMillisecondsFrom1970To2001) / 1000.0;
}

Date HourlyUsageStore::date(double timestamp) {
    // Far outside any real sample; keeps the conversion defined.
    double ms = timestamp * 1000.0;
    // Written as a negation so that NaN, which fails every comparison, also lands on the limit;
    // llround has no defined result for it.
    if (!(ms > -9.0e15)) ms = -9.0e15;
    if (!(ms < 9.0e15)) ms = 9.0e15;
    return Date(std::chrono::milliseconds(std::llround(ms) + kMillisecondsFrom1970To2001));
}

}  // namespace corvane
