#pragma once
// The older per-day usage history: one record per local calendar day and, in
// it, per provider slug the highest used fraction of any of its windows and
// the highest month-to-date spend seen that day. The records live in
// "usage-history.v1.json" beside the spend snapshot file (at most 371 days);
// without that location the store keeps its days in memory.
//
// Threads: every read and change runs on the store's serial queue
// "corvane.usage-history". Reads wait on it, so they must not be called from
// a task on that queue. Recording returns at once; its read-modify-write runs
// later on the queue under the app-group lock, tried once without waiting. A
// document that cannot be used (does not decode, too large, unreadable, a
// folder…) is never written over: it is kept aside as
// "usage-history.v1.json.unreadable-<time>" and reported (kept_aside.h), and
// the days start again from the other copy the store was given. Nothing
// throws.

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

struct UsageHistoryDay {
    struct Entry {
        std::optional<double> maxPercent;  // fraction 0…1
        std::optional<double> spendUSD;
        bool operator==(const Entry&) const = default;
    };
    std::string day;  // "yyyy-MM-dd" in the current time zone
    std::map<std::string, Entry> providers;
    bool operator==(const UsageHistoryDay&) const = default;
};

enum class UsageHistoryUnavailableReason {
    unreadable,  // the file exists but cannot be read, or its location is refused
    corrupt,     // the bytes do not decode
};
const char* rawValue(UsageHistoryUnavailableReason reason);

class UsageHistoryAvailability {
public:
    static UsageHistoryAvailability available(std::vector<UsageHistoryDay> days) {
        return UsageHistoryAvailability(std::move(days), std::nullopt);
    }
    static UsageHistoryAvailability unavailable(UsageHistoryUnavailableReason reason) {
        return UsageHistoryAvailability({}, reason);
    }

    bool isUnavailable() const { return reason_.has_value(); }
    // The days; null when unavailable.
    const std::vector<UsageHistoryDay>* days() const { return reason_ ? nullptr : &days_; }
    std::optional<UsageHistoryUnavailableReason> reason() const { return reason_; }

    bool operator==(const UsageHistoryAvailability&) const = default;

private:
    UsageHistoryAvailability(std::vector<UsageHistoryDay> days, std::optional<UsageHistoryUnavailableReason> reason)
        : days_(std::move(days)), reason_(reason) {}
    std::vector<UsageHistoryDay> days_;
    std::optional<UsageHistoryUnavailableReason> reason_;
};

class UsageHistoryStore final {
public:
    struct ProviderDayPoint {
        std::string day;
        std::optional<double> maxPercent;
        std::optional<double> spendUSD;
        bool operator==(const ProviderDayPoint&) const = default;
    };
    // A month without values of a kind carries 0 for it.
    struct UsageHistoryMonth {
        Date monthStart{};  // first instant of the month in the current time zone
        double maxPercent = 0;
        double spendUSD = 0;
        bool operator==(const UsageHistoryMonth&) const = default;
    };

    static constexpr const char* fileName = "usage-history.v1.json";
    static constexpr const char* queueLabel = "corvane.usage-history";
    static constexpr int maxDays = 371;

    // The process's store on defaultURL(), created on first use and never
    // destroyed. Reached only from the composition root.
    static UsageHistoryStore& shared();
    // The spend snapshot's folder with fileName; absent without that folder.
    static std::optional<std::filesystem::path> defaultURL();

    // Days rebuilt from another record of the same history, for a file that
    // cannot be used (the usage-history document holds most of it).
    using OtherCopy = std::function<std::vector<UsageHistoryDay>()>;

    // A location refused by the storage context, or none: memory only.
    explicit UsageHistoryStore(std::optional<std::filesystem::path> fileURL, OtherCopy otherCopy = {});
    // Work still queued when the store goes does nothing.
    ~UsageHistoryStore();
    UsageHistoryStore(const UsageHistoryStore&) = delete;
    UsageHistoryStore& operator=(const UsageHistoryStore&) = delete;

    const std::optional<std::filesystem::path>& fileURL() const;

    // ---- reads (wait on the queue) ----
    UsageHistoryAvailability availability();
    // Empty when unavailable.
    std::vector<UsageHistoryDay> allDays();
    // The last `limit` served days, oldest first, also days without the provider.
    std::vector<ProviderDayPoint> days(const std::string& providerSlug, int limit);
    // The last `limit` months with values, oldest first; a month's spend is
    // the largest daily month-to-date spend seen in it, never a sum.
    std::vector<UsageHistoryMonth> months(const std::string& providerSlug, int limit);
    std::optional<std::string> earliestDay();
    // How many times the document was loaded to serve a read.
    std::uint64_t diskLoadCount();

    // ---- changes ----
    // Returns at once; a snapshot without data records nothing.
    void record(const SpendSnapshot& snapshot, Date now);
    // Plausible days drawn from one snapshot (at least 14), served instead of
    // the stored ones until clearPreview() or removePersisted().
    void installDemoPreview(const SpendSnapshot& snapshot, Date endingAt, int dayCount);
    void clearPreview();
    // The next read loads the document again.
    void clearPersistedCache();
    // Forgets preview and caches and deletes the document, on the queue and
    // under the app-group lock, so that no recording running in another
    // process can write the deleted days back. False when the document was
    // not deleted because another process held the lock.
    bool removePersisted();
    // Waits until the work queued so far has run.
    void waitForPendingWork();

    // ---- rules, pure ----
    // "yyyy-MM-dd" of the local day of `date`.
    static std::string dayKey(Date date);
    // "2025-03-07" gives "03.07".
    static std::string shortDayLabel(const std::string& dayKey);
    // The locale's abbreviated month name.
    static std::string shortMonthLabel(Date date);
    // Start, in the current time zone, of the local day a "yyyy-MM-dd" text
    // names; absent when it names none.
    static std::optional<Date> startOfDay(const std::string& dayKey);
    // Folds one snapshot recorded at `now` into the days; sorted, the last maxDays.
    static std::vector<UsageHistoryDay> mergeSnapshot(const SpendSnapshot& snapshot, Date now,
                                                      std::vector<UsageHistoryDay> days, int maxDays);
    // The file's text; absent when a number is not finite or a text not UTF-8.
    static std::optional<std::string> encode(const std::vector<UsageHistoryDay>& days);
    // Absent unless the text is an array of complete day objects.
    static std::optional<std::vector<UsageHistoryDay>> decode(const std::string& bytes);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace corvane
