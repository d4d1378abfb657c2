// The older per-day store: folding snapshots into local days, its file with
// the 371-day limit, reads and their caches, months, the demo preview and
// deleting the file.
#include <gtest/gtest.h>

#include "platform/base/atomic_file.h"
#include "platform/base/kept_aside.h"
#include "platform/base/system_log.h"
#include "shared/history/SnapshotHistoryRecorders.h"
#include "shared/history/UsageHistoryRepository.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/history/tests/usage_history_test_support.h"
#include "shared/snapshot/tests/child_process.h"
#include "testing/damaged_files.h"

namespace corvane::usage_history_store_test {
namespace {

namespace fs = std::filesystem;
using namespace history_testing;
using Day = UsageHistoryDay;
using Entry = UsageHistoryDay::Entry;

// Spend is given apart from the windows because the store keeps the two maxima separately. The
// store adds the two spend figures: 10.0 and 2.5 are kept as 12.5.
SnapshotProvider spending(std::string slug, std::vector<SnapshotWindow> windows, std::optional<double> api,
                  std::optional<double> extra = std::nullopt, bool active = true) {
    return SnapshotProvider({.slug = slug, .kind = "api", .apiSpendMTD = api, .extraUsageSpentMTD = extra,
                     .isActive = active, .windows = std::move(windows)});
}

// The fixture only works out the path. Each test decides whether a document is already there
// before it builds its store, which matters because the store reads the file when first asked and
// then keeps the days.
class UsageHistoryStoreTest : public ZonedHistoryTest {
protected:
    void SetUp() override {
        // The base class has to run first: the directory used on the next line comes from it.
        ZonedHistoryTest::SetUp();
        file = directory / UsageHistoryStore::fileName;
    }
    // Reads the disk directly, past the store and its cache, so a test can compare what was
    // written with what the store answers. A missing and an undecodable file both give an empty
    // list.
    std::vector<Day> fileDays() const {
        auto bytes = platform::readFile(file);
        return bytes ? UsageHistoryStore::decode(bytes.value()).value_or(std::vector<Day>{}) : std::vector<Day>{};
    }
    fs::path file;
};

TEST_F(UsageHistoryStoreTest, DayKeysAreLocalDays) {
    // 00:30 in Warsaw is still the previous day in UTC, on both sides of the change.
    EXPECT_EQ(UsageHistoryStore::dayKey(utc("2024-03-30T23:30:00Z")), "2024-03-31");
    // After the change local time is two hours ahead, so 21:30 UTC is 23:30 on 31 March, and an
    // hour later it is 00:30 on 1 April.
    EXPECT_EQ(UsageHistoryStore::dayKey(utc("2024-03-31T21:30:00Z")), "2024-03-31");
    EXPECT_EQ(UsageHistoryStore::dayKey(utc("2024-03-31T22:30:00Z")), "2024-04-01");
    // Midnight comes before the clock change at 02:00, so the winter offset still holds. The next
    // day starts 23 hours later, not 24, and adding a fixed day length would miss it.
    EXPECT_EQ(UsageHistoryStore::startOfDay("2024-03-31"), utc("2024-03-30T23:00:00Z"));
    EXPECT_EQ(UsageHistoryStore::startOfDay("2024-04-01"), utc("2024-03-31T22:00:00Z"));
    // A date that does not exist is refused, not rolled over into March.
    EXPECT_EQ(UsageHistoryStore::startOfDay("2024-02-30"), std::nullopt);
    EXPECT_EQ(UsageHistoryStore::shortDayLabel("2025-03-07"), "03.07");
}

// Share and spend are each kept at their highest of the day, so a later and lower reading cannot
// undo an earlier one. Claude keeps 0.7 and 12.5 although the evening brings 0.2 and 5.0.
TEST_F(UsageHistoryStoreTest, RecordingsOfOneDayKeepTheMaxima) {
    UsageHistoryStore store(file);
    const Date morning = local(2024, 3, 31, 1), evening = local(2024, 3, 31, 23);
    store.record(snapshot({spending("claude", {window("a", 0.4, morning), window("b", 0.7, morning)}, 10.0, 2.5),
                           spending("zero", {window("a", 0, morning)}, 0.0),
                           spending("bare", {}, std::nullopt),
                           spending("off", {window("a", 0.9, morning)}, 50.0, std::nullopt, false)}),
                 morning);
    // Shares are clamped before they are compared: -3 cannot lower anything and 1.5 counts as 1.0.
    store.record(snapshot({spending("claude", {window("a", 0.2, evening)}, 5.0),
                           spending("zero", {window("a", -3, evening), window("b", 1.5, evening)}, 0.0)}),
                 evening);
    store.record(SpendSnapshot::fallback(), evening);  // no data: nothing
    // Recording finishes in the background, so the file may be looked at only after this wait.
    store.waitForPendingWork();

    // A spend of zero is stored as no spend. The provider without windows or spend still gets an
    // empty entry, while the inactive one gets none.
    const std::vector<Day> expected = {{"2024-03-31",
                                        {{"bare", {}},
                                         {"claude", {0.7, 12.5}},
                                         {"zero", {1.0, std::nullopt}}}}};
    EXPECT_EQ(fileDays(), expected);
    EXPECT_EQ(store.allDays(), expected);
    EXPECT_EQ(store.diskLoadCount(), 0u);  // served from what was written

    // The next local day starts a new record.
    store.record(snapshot({spending("claude", {window("a", 0.1, evening)}, 1.0)}), local(2024, 4, 1, 0, 10));
    store.waitForPendingWork();
    ASSERT_EQ(fileDays().size(), 2u);
    EXPECT_EQ(fileDays()[1], (Day{"2024-04-01", {{"claude", {0.1, 1.0}}}}));
    EXPECT_EQ(store.earliestDay(), "2024-03-31");
}

// The limit is applied when writing, not when reading. The order of steps matters too: duplicates
// have to be merged before days are counted, or one day too many would be dropped.
TEST_F(UsageHistoryStoreTest, TheThreeHundredSeventySecondDayDropsTheOldest) {
    std::vector<Day> days;
    QDate first(2023, 1, 1);
    for (int i = 0; i < UsageHistoryStore::maxDays; ++i) {
        // Calendar steps give 371 consecutive days, up to 6 January 2024, with no gap and no
        // effect of clock changes.
        const QDate d = first.addDays(i);
        days.push_back({QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day()).toStdString(),
                        {{"claude", {0.5, std::nullopt}}}});
    }
    // Two records for one day are read as they stand ...
    days.insert(days.begin() + 1, Day{"2023-01-02", {{"claude", {0.9, 4.0}}}});
    ASSERT_TRUE(platform::writeFileAtomically(file, *UsageHistoryStore::encode(days)));
    UsageHistoryStore store(file);
    EXPECT_EQ(store.allDays().size(), 372u);

    // ... and merged by the next recording, which also adds a day.
    store.record(snapshot({spending("claude", {window("a", 0.2, local(2024, 3, 31, 12))}, std::nullopt)}),
                 local(2024, 3, 31, 12));
    store.waitForPendingWork();
    // The 372 records merge to 371 days, 31 March 2024 makes 372 again, and 1 January 2023 is
    // dropped. The merged 2 January keeps the higher share, 0.9 over 0.5, and the one spend that
    // was present.
    const auto kept = fileDays();
    ASSERT_EQ(kept.size(), 371u);
    EXPECT_EQ(kept.front(), (Day{"2023-01-02", {{"claude", {0.9, 4.0}}}}));
    EXPECT_EQ(kept.back().day, "2024-03-31");
    EXPECT_EQ(store.allDays(), kept);
}

// Days are counted in records, months by calendar. A day on which the provider is missing stays as
// a point without values, so a chart keeps its place for it.
TEST_F(UsageHistoryStoreTest, ProviderDaysAndMonths) {
    std::vector<Day> days = {
        {"2024-02-10", {{"claude", {0.3, 10.0}}}},
        {"2024-02-20", {{"claude", {0.6, 25.0}}}},
        {"2024-03-05", {{"openai", {0.5, std::nullopt}}}},
        {"2024-03-31", {{"claude", {std::nullopt, 7.0}}}},
        {"2024-04-02", {{"claude", {std::nullopt, std::nullopt}}}},
        {"someday", {{"claude", {0.9, 99.0}}}},
    };
    ASSERT_TRUE(platform::writeFileAtomically(file, *UsageHistoryStore::encode(days)));
    UsageHistoryStore store(file);

    EXPECT_TRUE(store.days("claude", 0).empty());
    // Asking for more than there is returns what there is, including the record whose key is no
    // date.
    const auto all = store.days("claude", 50);
    ASSERT_EQ(all.size(), days.size());
    EXPECT_EQ(all[2], (UsageHistoryStore::ProviderDayPoint{"2024-03-05", std::nullopt, std::nullopt}));
    // The limit counts from the end of the list, and "someday" stands last there.
    EXPECT_EQ(store.days("claude", 1), (std::vector<UsageHistoryStore::ProviderDayPoint>{{"someday", 0.9, 99.0}}));

    // The month's spend is its largest month-to-date figure, not a sum; a
    // month of spend alone has no percent; a key that is no date is left out.
    const std::vector<UsageHistoryStore::UsageHistoryMonth> months = {
        {utc("2024-01-31T23:00:00Z"), 0.6, 25.0},
        {utc("2024-02-29T23:00:00Z"), 0.0, 7.0},
    };
    // February takes 0.6 and 25.0, the larger of its two days. March has spend alone, so its share
    // reads 0.0. April has neither and gives no month. Each month is dated by its local start,
    // hence 23:00 UTC on the day before.
    EXPECT_EQ(store.months("claude", 12), months);
    EXPECT_EQ(store.months("claude", 1), (std::vector<UsageHistoryStore::UsageHistoryMonth>{months[1]}));
    // The day and month reads above share one load of the file.
    EXPECT_EQ(store.diskLoadCount(), 1u);
}

TEST_F(UsageHistoryStoreTest, ACorruptDocumentIsKeptAsideAndNeverOverwritten) {
    // Well-formed JSON that still cannot be decoded, because the record has no providers.
    const std::string corrupt = R"([{"day":"2024-03-31"}])";
    ASSERT_TRUE(platform::writeFileAtomically(file, corrupt));
    UsageHistoryStore store(file);
    // Kept aside byte for byte; the store starts again from nothing.
    EXPECT_EQ(store.availability(), UsageHistoryAvailability::available({}));
    const auto copies = testing::keptAsideCopiesOf(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(platform::readFile(copies[0]).value(), corrupt);
    store.record(snapshot({spending("claude", {window("a", 0.2, local(2024, 3, 31, 12))}, 1.0)}),
                 local(2024, 3, 31, 12));
    store.waitForPendingWork();
    EXPECT_EQ(fileDays().size(), 1u);
    EXPECT_EQ(platform::readFile(copies[0]).value(), corrupt) << "the copy is never written over";
    // The recording built on the days already in memory and did not read the file again.
    EXPECT_EQ(store.diskLoadCount(), 1u);

    ASSERT_TRUE(platform::writeFileAtomically(file, ""));
    // Without this the store would go on serving the day it holds and never notice the emptied
    // file.
    store.clearPersistedCache();
    EXPECT_EQ(store.availability(), UsageHistoryAvailability::available({}));
    EXPECT_EQ(store.diskLoadCount(), 2u);
    EXPECT_EQ(testing::keptAsideCopiesOf(file).size(), 1u) << "an empty file is no damage";

    // A spend that is not finite cannot be written: dropped, nothing changes.
    store.record(snapshot({spending("claude", {}, std::numeric_limits<double>::infinity())}),
                 local(2024, 3, 31, 12));
    store.waitForPendingWork();
    EXPECT_EQ(platform::readFile(file).value(), "");
}

// The daily history has a second copy of its maxima in the usage history it
// was imported into: each way a disk or an editor leaves the file, the days
// come back from there, the damaged file is kept as it was and named in the
// journal, and the usage history itself is not touched.
TEST_F(UsageHistoryStoreTest, ADamagedDocumentIsRebuiltFromTheUsageHistory) {
    const Date noon = local(2024, 3, 31, 12);
    auto sample = [](std::string slug, Date at, std::int64_t basisPoints) {
        UsageHistorySample s;
        // The series name has to be made before the next line moves the slug away.
        s.seriesID = slug + "|w";
        s.providerSlug = std::move(slug);
        s.observedAt = at;
        s.usedBasisPoints = basisPoints;
        return s;
    };
    UsageHistoryFile other;
    // The two claude samples of 31 March have 4000 and 6500 basis points, and the larger gives
    // 0.65. Samples hold no spend, so the rebuilt days have none.
    other.samples = {sample("claude", noon, 4000), sample("claude", noon + std::chrono::hours(2), 6500),
                     sample("codex", noon, 1000), sample("claude", local(2024, 4, 1, 9), 500)};
    // Not yet imported: days rebuilt from it would be imported once more.
    EXPECT_TRUE(UsageHistoryRepository::dayRecords(other).empty());
    other.migratedLocalHistory = true;
    const std::vector<Day> rebuilt = {
        {"2024-03-31", {{"claude", {0.65, std::nullopt}}, {"codex", {0.1, std::nullopt}}}},
        {"2024-04-01", {{"claude", {0.05, std::nullopt}}}},
    };
    // The intact document that the damage starts from. It differs from the rebuilt days in having
    // a spend of 3.5 and no 1 April, so days read from the damaged file could not pass for rebuilt
    // ones.
    const std::string sound = *UsageHistoryStore::encode(
        {{"2024-03-31", {{"claude", {0.65, 3.5}}, {"codex", {0.1, std::nullopt}}}}});
    const fs::path notes = testDirectory() / "notes.txt";

    using testing::DamageForm;
    for (const DamageForm form : testing::kAllDamageForms) {
        SCOPED_TRACE(testing::toString(form));
        // Copies from the previous round would spoil the count of this one. remove_all also takes
        // a copy that is a directory.
        for (const auto& copy : testing::keptAsideCopiesOf(file)) fs::remove_all(copy);
        const auto damage = testing::damageFile(file, form, sound, notes);
        // Started after the damage is done and before the store exists, so the entries checked
        // below cover the store's whole life.
        platform::ScopedLogCapture capture;
        std::vector<Day> days;
        {
            testing::WithoutFileAccessOverride asAUser;  // or root reads a mode-000 file
            // The source of the rebuilt days is a callback that refers to the local usage history,
            // which therefore has to outlive the store. The store is destroyed at the end of this
            // block, before the file is examined.
            UsageHistoryStore store(file, [&] { return UsageHistoryRepository::dayRecords(other); });
            days = store.allDays();
            store.waitForPendingWork();
        }
        if (form == DamageForm::empty) {
            // No days yet, not damage: nothing to keep or rebuild.
            EXPECT_TRUE(days.empty());
            EXPECT_TRUE(testing::keptAsideCopiesOf(file).empty());
            continue;
        }
        EXPECT_EQ(days, rebuilt);
        // Written back means that the next start finds a sound file and needs no second rebuild.
        EXPECT_EQ(fileDays(), rebuilt) << "the rebuilt days are written back";
        const auto copy = testing::expectKeptAsIsAndNamedOnce(damage, capture.entries());
        ASSERT_TRUE(copy);
        // Where this neighbouring file exists, repairing the history must leave its bytes alone.
        if (fs::exists(notes)) { EXPECT_EQ(platform::readFile(notes).value(), testing::kOtherFileBytes); }
    }
}

TEST_F(UsageHistoryStoreTest, InMemoryWithoutALocation) {
    UsageHistoryStore store(std::nullopt);
    store.record(snapshot({spending("claude", {window("a", 0.2, local(2024, 3, 31, 12))}, 1.0)}),
                 local(2024, 3, 31, 12));
    // Read without a wait: a recorded day has to be visible as soon as record has returned.
    EXPECT_EQ(store.allDays(), (std::vector<Day>{{"2024-03-31", {{"claude", {0.2, 1.0}}}}}));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(UsageHistoryStoreTest, TheDemoPreviewIsServedUntilCleared) {
    UsageHistoryStore store(file);
    store.installDemoPreview(snapshot({spending("claude", {window("a", 0.5, local(2024, 4, 2))}, 20.0),
                                       spending("off", {}, 1.0, std::nullopt, false)}),
                             local(2024, 4, 2, 15), 5);
    const auto preview = store.allDays();
    // Fourteen days ending with the given date: 20 March to 2 April. The inactive provider is left
    // out, so one remains on the last day.
    ASSERT_EQ(preview.size(), 14u);
    EXPECT_EQ(preview.front().day, "2024-03-20");
    EXPECT_EQ(preview.back().day, "2024-04-02");
    EXPECT_EQ(preview.back().providers.size(), 1u);
    const auto& last = preview.back().providers.at("claude");  // w = 1, L = 6
    // 0.48 plus 0.054 gives 0.534. The last day's spend is exactly the snapshot's 20.0.
    EXPECT_DOUBLE_EQ(*last.maxPercent, 0.96 * 0.5 + 3 * 0.018);
    EXPECT_DOUBLE_EQ(*last.spendUSD, 20.0);
    store.clearPreview();
    // Nothing of the preview was mixed into the days the store really holds.
    EXPECT_TRUE(store.allDays().empty());
}

TEST_F(UsageHistoryStoreTest, RemovingTheDocumentWaitsForTheLock) {
    UsageHistoryStore store(file);
    store.record(snapshot({spending("claude", {window("a", 0.2, local(2024, 3, 31, 12))}, 1.0)}),
                 local(2024, 3, 31, 12));
    store.waitForPendingWork();
    ASSERT_TRUE(fs::exists(file));
    {
        // A separate process holds the lock, as another running program would.
        snapshot_testing::ChildProcess holder(::corvane::testing::buildPath("hourly_usage_test_helper"), {"hold", directory.string()});
        // Waiting for this line makes sure the lock is taken before the removal is tried;
        // otherwise the two would race.
        ASSERT_EQ(holder.readLine(), "locked");
        EXPECT_FALSE(store.removePersisted());
        EXPECT_TRUE(fs::exists(file));
        // A recording meanwhile finds the lock taken and is dropped.
        store.record(snapshot({spending("claude", {window("a", 0.9, local(2024, 3, 31, 13))}, 1.0)}),
                     local(2024, 3, 31, 13));
        store.waitForPendingWork();
        // 0.9 would have raised the day's maximum, so an unchanged 0.2 shows that the recording
        // did not get through.
        EXPECT_EQ(fileDays()[0].providers.at("claude").maxPercent, 0.2);
    }
    // The helper went out of scope with the block above, and the same call now succeeds. The days
    // in memory go with the file, as the empty list below shows.
    EXPECT_TRUE(store.removePersisted());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(store.allDays().empty());
}

// One write of the snapshot has to reach the daily, hourly and sample stores, with the daily one
// done before the repository imports from it.
TEST_F(UsageHistoryStoreTest, TheSnapshotWriterFeedsAllThreeHistoryStores) {
    UsageHistoryStore days(file);
    HourlyUsageStore hourly(directory / HourlyUsageStore::fileName, HourlyUsageStore::defaultMaxSamples);
    UsageHistoryRepository::Options options;
    options.storage = std::make_shared<UsageHistoryDiskStorage>(directory / UsageHistoryRepository::fileName);
    options.lockDirectory = directory;
    // The repository asks the daily store at the time of the import, through a reference. The
    // daily store is declared first and so is destroyed last.
    options.legacyDays = [&] { return days.availability(); };
    UsageHistoryRepository repository(std::move(options));
    installSnapshotHistoryRecorders({.days = days, .hourly = hourly, .repository = repository});

    // One instant serves the window and the snapshot, so both belong to the same local day.
    const Date now = dateNow();
    ASSERT_TRUE(SpendSnapshot::write(snapshot({spending("claude", {window("a", 0.3, now)}, 2.0)}, "c1", now),
                                     directory / SpendSnapshot::fileName));
    days.waitForPendingWork();
    hourly.waitForPendingWork();
    repository.waitForPendingWork();

    ASSERT_EQ(fileDays().size(), 1u);
    EXPECT_EQ(fileDays()[0].providers.at("claude"), (Entry{0.3, 2.0}));
    EXPECT_EQ(hourly.allSamples(dateNow()).size(), 1u);
    // The day recorded first was imported before the snapshot was ingested.
    const auto document = repository.file();
    EXPECT_TRUE(document.migratedLocalHistory);
    // The same reading appears twice by design: once as the imported day, dated at local midnight
    // and therefore first, and once as the sample with its real time.
    ASSERT_EQ(document.samples.size(), 2u);
    EXPECT_EQ(document.samples[0].seriesID, "legacy:claude");
    EXPECT_EQ(document.samples[1].seriesID, "claude|a");
}

}  // namespace
}  // namespace corvane::usage_history_store_test
