/*
 * Keeps one record per local day with each provider's highest used fraction and spend, merges
 * spend snapshots into it and answers day and month queries. The preview, the caches and the load
 * counter are touched only on a serial queue: recording posts to it and returns, while queries and
 * clears wait for their turn. Reads come from the preview, then from the cached days or the cached
 * failure, and only then from the file, which is rebuilt from a second copy when it cannot be
 * used. A recording reads the file again under the app-group lock, merges, trims to the newest
 * days, writes, and replaces the cache only after the write succeeded.
 */
#include "shared/history/UsageHistoryStore.h"

#include <QLocale>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "platform/base/atomic_file.h"
#include "platform/base/serial_queue.h"
#include "shared/history/UsageHistoryCalendar.h"
#include "shared/history/UsageHistoryDocument.h"
#include "shared/history/UsageHistoryRepository.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "shared/history/HistoryFilePaths.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

namespace {

using Path = std::filesystem::path;
using nlohmann::json;
using Days = std::vector<UsageHistoryDay>;
namespace calendar = usage_history_calendar;

// Far above what 371 days take.
constexpr std::size_t kMaximumHistoryFileBytes = 64u * 1024 * 1024;

// Absent loses to any present value, even to 0; the result is absent only when both are.
std::optional<double> largerPresent(std::optional<double> a, std::optional<double> b) {
    if (!a) return b;
    if (!b) return a;
    return std::max(*a, *b);
}

// The first value, replaced by each later one that is larger: a NaN in
// front stays, a NaN further on is passed over.
double largestPercent(const std::vector<SpendSnapshot::SnapshotWindow>& windows) {
    // The list must not be empty; both callers check that first.
    double m = windows.front().percent();
    for (const auto& w : windows)
        if (m < w.percent()) m = w.percent();
    return m;
}

// A missing part counts as 0, so a provider without any spend figure gives 0, which the callers
// treat as nothing to store.
double spendOf(const SpendSnapshot::SnapshotProvider& p) {
    return p.apiSpendMTD().value_or(0) + p.extraUsageSpentMTD().value_or(0);
}

// A missing key and an explicit null both read as absent. Any other type throws, which decode()
// turns into a refusal of the whole document.
std::optional<double> optionalNumber(const json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) throw std::invalid_argument("not a number");
    return it->get<double>();
}

}  // namespace

const char* rawValue(UsageHistoryUnavailableReason reason) {
    return reason == UsageHistoryUnavailableReason::corrupt ? "corrupt" : "unreadable";
}

// ---------------------------------------------------------------- rules

std::string UsageHistoryStore::dayKey(Date date) { return calendar::dayKey(calendar::localDate(date)); }

// Keeps the last five characters: "2024-03-07" becomes "03.07". A key of five characters or fewer
// is kept whole.
std::string UsageHistoryStore::shortDayLabel(const std::string& key) {
    std::string label = key.size() > 5 ? key.substr(key.size() - 5) : key;
    std::replace(label.begin(), label.end(), '-', '.');
    return label;
}

std::string UsageHistoryStore::shortMonthLabel(Date date) {
    return QLocale().monthName(calendar::localDate(date).month(), QLocale::ShortFormat).toStdString();
}

std::optional<Date> UsageHistoryStore::startOfDay(const std::string& key) {
    auto day = calendar::parseDayKey(key);
    if (!day) return std::nullopt;
    return calendar::startOfDay(*day);
}

// Returns one record per day in ascending order. Values are combined by taking the larger one, so
// merging the same snapshot twice changes nothing and a later, lower reading never reduces a day's
// peak.
std::vector<UsageHistoryDay> UsageHistoryStore::mergeSnapshot(const SpendSnapshot& snapshot, Date now, Days days,
                                                              int maxDays) {
    const std::string key = dayKey(now);
    // By day text, which for this key form is calendar order.
    std::map<std::string, UsageHistoryDay> index;
    // Records that share a day are folded into the first one: 0.4 and 0.6 for the same provider
    // leave 0.6, and a value present in only one of them is kept.
    for (auto& d : days) {
        auto [it, fresh] = index.try_emplace(d.day, d);
        if (fresh) continue;
        for (const auto& [slug, entry] : d.providers) {
            auto& kept = it->second.providers[slug];
            kept.maxPercent = largerPresent(kept.maxPercent, entry.maxPercent);
            kept.spendUSD = largerPresent(kept.spendUSD, entry.spendUSD);
        }
    }
    auto& record = index.try_emplace(key, UsageHistoryDay{key, {}}).first->second;
    for (const auto& provider : snapshot.providers()) {
        if (!provider.isActive()) continue;
        // The entry is created even if neither value gets set below, so an active provider without
        // readings is stored with both absent. months() passes over such entries.
        auto& entry = record.providers[provider.slug()];
        if (!provider.windows().empty()) {
            const double m = largestPercent(provider.windows());
            // NaN leaves the stored peak untouched. Other readings are held to 0..1, so 1.3 is
            // stored as 1.0, and a reading of 0 is stored as 0, which differs from absent.
            if (!std::isnan(m)) entry.maxPercent = std::max(entry.maxPercent.value_or(0), std::clamp(m, 0.0, 1.0));
        }
        const double spend = spendOf(provider);
        // A spend of 0 leaves the field as it was, so absent stays absent instead of turning into
        // 0.
        if (spend > 0) entry.spendUSD = std::max(entry.spendUSD.value_or(0), spend);
    }
    Days merged;
    merged.reserve(index.size());
    for (auto& [day, d] : index) merged.push_back(std::move(d));
    // The oldest days are in front, so the surplus goes from there: five days with a limit of 3
    // lose the first two. A limit of 0 or less leaves no days.
    if (merged.size() > static_cast<std::size_t>(std::max(maxDays, 0)))
        merged.erase(merged.begin(), merged.end() - std::max(maxDays, 0));
    return merged;
}

std::optional<std::string> UsageHistoryStore::encode(const Days& days) {
    json list = json::array();
    for (const auto& d : days) {
        json providers = json::object();
        for (const auto& [slug, entry] : d.providers) {
            json e = json::object();
            for (auto [key, value] : {std::pair{"maxPercent", entry.maxPercent}, std::pair{"spendUSD", entry.spendUSD}}) {
                if (!value) continue;
                // The JSON library would write NaN or infinity as null, which reads back as
                // absent. Refusing the whole encoding leaves the stored file as it is.
                if (!std::isfinite(*value)) return std::nullopt;
                e[key] = *value;
            }
            providers[slug] = std::move(e);
        }
        list.push_back({{"day", d.day}, {"providers", std::move(providers)}});
    }
    try {
        // The strict handler throws on text that is not valid UTF-8, so a broken slug or day stops
        // the write instead of being stored altered.
        return list.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// All or nothing: one malformed entry refuses the document, because skipping it would lose that
// entry for good at the next write. Unknown keys are ignored and are not written back. The day
// text is not checked here; months() passes over keys that do not parse.
std::optional<std::vector<UsageHistoryDay>> UsageHistoryStore::decode(const std::string& bytes) {
    auto root = usage_history_document::parseJson(bytes);
    if (!root || !root->is_array()) return std::nullopt;
    Days days;
    days.reserve(root->size());
    try {
        for (const auto& value : *root) {
            if (!value.is_object()) return std::nullopt;
            auto day = value.find("day");
            auto providers = value.find("providers");
            if (day == value.end() || !day->is_string() || providers == value.end() || !providers->is_object())
                return std::nullopt;
            UsageHistoryDay d{day->get<std::string>(), {}};
            for (const auto& [slug, entry] : providers->items()) {
                if (!entry.is_object()) return std::nullopt;
                d.providers[slug] = {optionalNumber(entry, "maxPercent"), optionalNumber(entry, "spendUSD")};
            }
            days.push_back(std::move(d));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return days;
}

// ---------------------------------------------------------------- store

struct UsageHistoryStore::Impl : std::enable_shared_from_this<Impl> {
    Impl(std::optional<Path> url, OtherCopy other)
        : fileURL(url ? history_files::checkedEntry(*url) : std::nullopt), otherCopy(std::move(other)) {}

    // When absent, the store works in memory: loads give no days and recordings live in
    // cachedPersistedDays alone, so clearing the cache loses them.
    const std::optional<Path> fileURL;
    const OtherCopy otherCopy;

    // Touched only on the queue.
    std::optional<Days> previewDays;
    // At most one of this and cachedUnavailable is set; while either is, reads leave the file
    // alone.
    std::optional<Days> cachedPersistedDays;
    // A failed load is remembered as well, and is served until a recording succeeds or the caches
    // are cleared.
    std::optional<UsageHistoryUnavailableReason> cachedUnavailable;
    // Counts loads made to serve readers; the fresh read inside a recording is not counted.
    std::uint64_t loads = 0;

    // Last, so it goes first: work still queued then finds the state gone.
    platform::SerialQueue queue{queueLabel};

    template <class Work>
    auto onQueue(Work work) {
        // A read from the queue itself would have to wait for itself.
        assert(!queue.isCurrent());
        // The caller waits until the work has run, which is why work may capture the caller's
        // locals by reference.
        return queue.sync(std::move(work));
    }

    // The default kind is failed, so a bare {} means a read that may succeed later. Only unusable
    // lets the file be moved away; the other kinds leave it in place.
    struct DaysRead {
        enum class Kind { ok, missing, failed, unusable } kind = Kind::failed;
        Days days;
        std::string problem;  // unusable: why
    };

    // Needs fileURL to be set; loadPersistedDays() checks that before both calls.
    DaysRead probeDays() const {
        using Kind = DaysRead::Kind;
        auto path = history_files::checkedPath(*fileURL);
        if (!path) return {};
        auto bytes = platform::readFile(*path, kMaximumHistoryFileBytes);
        if (!bytes) {
            if (bytes.error().code == platform::FileErrorCode::NotFound) return {Kind::missing, {}, {}};
            if (platform::isUnusableFile(bytes.error()))
                return {Kind::unusable, {}, platform::problemText(bytes.error())};
            return {};
        }
        // An empty file holds nothing worth keeping aside, so it counts as missing and triggers no
        // rebuild.
        if (bytes.value().empty()) return {Kind::missing, {}, {}};
        auto days = decode(bytes.value());
        if (!days) return {Kind::unusable, {}, "does not decode"};
        return {Kind::ok, std::move(*days), {}};
    }

    // A file that cannot be used is kept aside (under the app-group lock,
    // while it still cannot) and the days start again from the other copy:
    // what the usage history holds.
    UsageHistoryAvailability loadPersistedDays() const {
        using Kind = DaysRead::Kind;
        if (!fileURL) return UsageHistoryAvailability::available({});
        DaysRead read = probeDays();
        switch (read.kind) {
            case Kind::ok: return UsageHistoryAvailability::available(std::move(read.days));
            case Kind::missing: return UsageHistoryAvailability::available({});
            case Kind::failed: return UsageHistoryAvailability::unavailable(UsageHistoryUnavailableReason::unreadable);
            case Kind::unusable: break;
        }
        // The first read was made before this lock was taken, so another process may have replaced
        // or removed the file since. Only this second read decides whether it is moved.
        auto restored = withAppGroupStateLock(fileURL->parent_path(), [&]() -> std::optional<Days> {
            DaysRead again = probeDays();
            if (again.kind == Kind::ok) return std::move(again.days);
            if (again.kind == Kind::missing) return Days{};
            if (again.kind == Kind::failed) return std::nullopt;
            // Fetched before the file is moved, because the report states how many days were
            // rebuilt. It runs on the queue with the lock held, so the other copy must not query
            // this store: that call would wait for itself.
            Days rebuilt = otherCopy ? otherCopy() : Days{};
            if (rebuilt.size() > static_cast<std::size_t>(maxDays))
                rebuilt.erase(rebuilt.begin(), rebuilt.end() - maxDays);
            const auto reset = keepStoredFileAside(
                stored_file_store::usageDays, *fileURL, again.problem,
                rebuilt.empty() ? std::string("starting empty")
                                : "rebuilt " + std::to_string(rebuilt.size()) + " days from the usage history");
            // Without a kept copy the damaged file is the only one left, so nothing is written
            // over it and the days stay unavailable.
            if (!reset.copy) return std::nullopt;
            // An empty rebuild needs no file, since a missing one already reads as no days.
            if (!rebuilt.empty()) persistDays(rebuilt);
            return rebuilt;
        });
        // Either the lock call gave no result or the work inside it gave up. The comparison relies
        // on the exact text set in probeDays(): changing it in one place alone would report
        // corrupt content as unreadable.
        if (!restored || !*restored)
            return UsageHistoryAvailability::unavailable(read.problem == "does not decode"
                                                             ? UsageHistoryUnavailableReason::corrupt
                                                             : UsageHistoryUnavailableReason::unreadable);
        return UsageHistoryAvailability::available(std::move(**restored));
    }

    // Both callers hold the app-group lock. Encoding comes before the write, so days that cannot
    // be encoded never touch the file.
    bool persistDays(const Days& days) const {
        if (!fileURL) return false;
        auto path = history_files::checkedPath(*fileURL);
        if (!path) return false;
        auto bytes = encode(days);
        return bytes && platform::writeFileAtomically(*path, *bytes).ok();
    }

    UsageHistoryAvailability currentDays() {
        // The preview only hides the recorded days: recordings made meanwhile still reach the file
        // and the cache.
        if (previewDays) return UsageHistoryAvailability::available(*previewDays);
        if (cachedPersistedDays) return UsageHistoryAvailability::available(*cachedPersistedDays);
        if (cachedUnavailable) return UsageHistoryAvailability::unavailable(*cachedUnavailable);
        ++loads;
        auto loaded = loadPersistedDays();
        if (loaded.isUnavailable())
            cachedUnavailable = loaded.reason();
        else
            cachedPersistedDays = *loaded.days();
        return loaded;
    }

    // A failed load looks like an empty history here; only availability() tells the two apart.
    Days servedDays() {
        auto served = currentDays();
        return served.isUnavailable() ? Days{} : *served.days();
    }

    void recordNow(const SpendSnapshot& snapshot, Date now) {
        if (!fileURL) {
            cachedPersistedDays = mergeSnapshot(snapshot, now, cachedPersistedDays.value_or(Days{}), maxDays);
            return;
        }
        // Always read afresh: another process may have written since.
        auto written = withAppGroupStateLock(fileURL->parent_path(), [&]() -> std::optional<Days> {
            // Reading, merging and writing share one hold of the lock. If it were released in
            // between, days written by another process after the read would be overwritten.
            auto loaded = loadPersistedDays();
            // Going on with an empty list after a failed read would replace the stored history
            // with today alone.
            if (loaded.isUnavailable()) return std::nullopt;
            Days merged = mergeSnapshot(snapshot, now, *loaded.days(), maxDays);
            if (!persistDays(merged)) return std::nullopt;
            return merged;
        });
        // After a failure both caches stay as they were, so reads never show a merge that was not
        // stored.
        if (!written || !*written) return;
        cachedPersistedDays = std::move(**written);
        cachedUnavailable.reset();
    }
};

UsageHistoryStore::UsageHistoryStore(std::optional<Path> fileURL, OtherCopy otherCopy)
    : impl_(std::make_shared<Impl>(std::move(fileURL), std::move(otherCopy))) {}

UsageHistoryStore::~UsageHistoryStore() = default;

// The second copy is passed as a function, so the repository is first asked for when a damaged
// file has to be rebuilt, not while this store is being constructed.
UsageHistoryStore& UsageHistoryStore::shared() {
    // Lives as long as the process; never destroyed, so no exit-time join.
    static auto* store = new UsageHistoryStore(
        defaultURL(), [] { return UsageHistoryRepository::dayRecords(UsageHistoryRepository::shared().file()); });
    return *store;
}

std::optional<Path> UsageHistoryStore::defaultURL() {
    auto snapshot = SpendSnapshot::snapshotURL();
    if (!snapshot) return std::nullopt;
    return snapshot->parent_path() / fileName;
}

const std::optional<Path>& UsageHistoryStore::fileURL() const { return impl_->fileURL; }

UsageHistoryAvailability UsageHistoryStore::availability() {
    return impl_->onQueue([this] { return impl_->currentDays(); });
}

std::vector<UsageHistoryDay> UsageHistoryStore::allDays() {
    return impl_->onQueue([this] { return impl_->servedDays(); });
}

// Gives the newest limit days, oldest first; a negative limit gives none. A day on which the
// provider is missing still yields a point with both values absent, so series of different
// providers line up by date.
std::vector<UsageHistoryStore::ProviderDayPoint> UsageHistoryStore::days(const std::string& slug, int limit) {
    const Days served = allDays();
    const std::size_t keep = std::min(served.size(), static_cast<std::size_t>(std::max(limit, 0)));
    std::vector<ProviderDayPoint> points;
    points.reserve(keep);
    for (auto it = served.end() - keep; it != served.end(); ++it) {
        auto entry = it->providers.find(slug);
        if (entry == it->providers.end())
            points.push_back({it->day, std::nullopt, std::nullopt});
        else
            points.push_back({it->day, entry->second.maxPercent, entry->second.spendUSD});
    }
    return points;
}

// A month takes the highest daily value, not the sum: days with a spend of 10, 12 and 15 give 15.
// The newest limit months are returned, oldest first.
std::vector<UsageHistoryStore::UsageHistoryMonth> UsageHistoryStore::months(const std::string& slug, int limit) {
    struct Accumulator {
        Date monthStart{};
        double maxPercent = 0;
        double spendUSD = 0;
        bool hasData = false;
    };
    std::map<std::string, Accumulator> byMonth;
    for (const auto& d : allDays()) {
        auto entry = d.providers.find(slug);
        // Skipped before a month is opened, since a month without data would otherwise use up one
        // of the limited places.
        if (entry == d.providers.end() || (!entry->second.maxPercent && !entry->second.spendUSD)) continue;
        auto day = calendar::parseDayKey(d.day);
        if (!day) continue;
        auto monthStart = calendar::startOfDay(QDate(day->year(), day->month(), 1));
        if (!monthStart) continue;
        char key[32];
        // The zero padding makes text order calendar order: "2024-09" sorts before "2024-10",
        // whereas "2024-9" would sort after it.
        std::snprintf(key, sizeof key, "%04d-%02d", day->year(), day->month());
        auto& acc = byMonth.try_emplace(key, Accumulator{*monthStart}).first->second;
        if (auto p = entry->second.maxPercent) {
            acc.maxPercent = std::max(acc.maxPercent, *p);
            acc.hasData = true;
        }
        if (auto s = entry->second.spendUSD) {
            acc.spendUSD = std::max(acc.spendUSD, *s);
            acc.hasData = true;
        }
    }
    const std::size_t keep = std::min(byMonth.size(), static_cast<std::size_t>(std::max(limit, 0)));
    std::vector<UsageHistoryMonth> months;
    auto it = byMonth.begin();
    std::advance(it, byMonth.size() - keep);
    for (; it != byMonth.end(); ++it)
        if (it->second.hasData) months.push_back({it->second.monthStart, it->second.maxPercent, it->second.spendUSD});
    return months;
}

std::optional<std::string> UsageHistoryStore::earliestDay() {
    return impl_->onQueue([this]() -> std::optional<std::string> {
        auto served = impl_->servedDays();
        if (served.empty()) return std::nullopt;
        // Relies on ascending order, as mergeSnapshot() leaves it; loaded days are not sorted
        // again.
        return served.front().day;
    });
}

std::uint64_t UsageHistoryStore::diskLoadCount() {
    return impl_->onQueue([this] { return impl_->loads; });
}

void UsageHistoryStore::record(const SpendSnapshot& snapshot, Date now) {
    if (!snapshot.hasData()) return;
    // The queued work holds only a weak reference, so pending recordings do not keep the state
    // alive. The snapshot is copied because the caller goes on at once.
    std::weak_ptr<Impl> weak = impl_;
    impl_->queue.post([weak, snapshot, now] {
        if (auto self = weak.lock()) self->recordNow(snapshot, now);
    });
}

void UsageHistoryStore::installDemoPreview(const SpendSnapshot& snapshot, Date endingAt, int dayCount) {
    // Fewer than 14 days are raised to 14. The loop then runs from n - 1 days before the end date
    // up to the end date itself.
    const int n = std::max(dayCount, 14);
    const QDate end = calendar::localDate(endingAt);
    std::vector<const SpendSnapshot::SnapshotProvider*> providers;
    for (const auto& p : snapshot.providers())
        if (p.isActive()) providers.push_back(&p);
    Days preview;
    for (int e = 0; e < n; ++e) {
        const QDate date = end.addDays(e - (n - 1));
        if (!date.isValid()) continue;
        // Rises evenly to 1 on the last day. With 14 days and a total spend of 100, the first day
        // shows 35 (1/14 * 0.7 + 0.3 = 0.35) and the last shows 100.
        const double w = double(e + 1) / n;
        UsageHistoryDay record{calendar::dayKey(date), {}};
        for (const auto* p : providers) {
            const auto length = static_cast<int>(p->slug().size());
            // Without windows the base comes from the slug's length, so it is the same on every
            // call: length 6 gives 6 * 0.045 + 0.24 = 0.51, and length 7 gives 0.24.
            const double base =
                p->windows().empty() ? std::min((length % 7) * 0.045 + 0.24, 0.72) : largestPercent(p->windows());
            // A rising trend plus a small ripple that repeats every four days. On the last of 14
            // days, base 0.5 and length 6 give 0.96 * 0.5 + 3 * 0.018 = 0.534.
            const double percent = (w * 0.44 + 0.52) * base + ((e + length) % 4) * 0.018;
            const double total = spendOf(*p);
            record.providers[p->slug()] = {std::min(std::max(percent, 0.04), 0.98),
                                           total > 0 ? std::optional<double>((w * 0.7 + 0.3) * total) : std::nullopt};
        }
        preview.push_back(std::move(record));
    }
    impl_->onQueue([this, &preview] { impl_->previewDays = std::move(preview); });
}

void UsageHistoryStore::clearPreview() {
    // The caches were left alone while the preview was shown, so recorded days already loaded are
    // served again without another read.
    impl_->onQueue([this] { impl_->previewDays.reset(); });
}

void UsageHistoryStore::clearPersistedCache() {
    impl_->onQueue([this] {
        impl_->cachedPersistedDays.reset();
        impl_->cachedUnavailable.reset();
    });
}

bool UsageHistoryStore::removePersisted() {
    return impl_->onQueue([this] {
        auto& self = *impl_;
        // Everything in memory goes before the lock is asked for, so even if the file stays, the
        // next read loads it afresh.
        self.previewDays.reset();
        self.cachedPersistedDays.reset();
        self.cachedUnavailable.reset();
        if (!self.fileURL) return true;
        // Deleting under the lock keeps another process from writing back days it read just
        // before. A failed delete is not reported: the result comes from the lock call alone.
        return withAppGroupStateLock(self.fileURL->parent_path(), [&] {
            if (auto path = history_files::checkedPath(*self.fileURL)) {
                std::error_code ignored;
                std::filesystem::remove(*path, ignored);
            }
        });
    });
}

// record() returns before anything is written, so a caller that needs its recordings carried out
// waits here.
void UsageHistoryStore::waitForPendingWork() { impl_->queue.drain(); }

}  // namespace corvane
