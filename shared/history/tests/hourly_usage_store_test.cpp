// The hourly usage store: recording rules, pruning, series and their cache,
// the shared file with its merges, failures and other processes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/base/atomic_file.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/history/SnapshotHistoryRecorders.h"
#include "shared/snapshot/tests/child_process.h"
#include "platform/base/kept_aside.h"
#include "platform/base/system_log.h"
#include "testing/damaged_files.h"
#include "testing/test_root.h"

// Its helpers are named like those of the other history tests; a namespace
// of its own keeps them apart where the sources are compiled together.
namespace corvane::hourly_usage_store_test {
namespace {

namespace fs = std::filesystem;
using snapshot_testing::ChildProcess;
using SnapshotWindow = SpendSnapshot::SnapshotWindow;
using SnapshotProvider = SpendSnapshot::SnapshotProvider;
using Window = HourlyUsageSample::Window;

// A whole number, so t0 plus whole seconds is exact in a double and the tests can compare stamps
// with ==.
constexpr double t0 = 760000000;  // seconds since 2001
constexpr double day = 86400;
Date at(double seconds) { return HourlyUsageStore::date(seconds); }

// Leaving out the key makes the recorded window carry one formed from the provider's slug, as in
// "claude-subscription|session-5h" for the label "Current session (5h)". A given key, such as
// "seven_day_opus", is recorded unchanged.
SnapshotWindow window(const std::string& label, double percent, std::optional<std::string> key = std::nullopt,
                      std::optional<std::int64_t> length = std::nullopt) {
    return SnapshotWindow({.label = label, .percent = percent, .windowKey = key, .limitWindowSeconds = length});
}

// The defaults describe a live provider. Turning off `active` or turning on `stale` is enough to
// keep its windows out of a recording.
SnapshotProvider provider(const std::string& slug, std::vector<SnapshotWindow> windows, bool active = true,
                          bool stale = false) {
    return SnapshotProvider({.slug = slug, .displayName = slug, .kind = "subscription", .isActive = active,
                             .isStale = stale, .windows = std::move(windows)});
}

// `writtenAt` does not decide the stamp of a sample, which comes from the second argument of
// record(). It matters when it is distantPast(), which stands for a snapshot without data.
SpendSnapshot snapshot(std::vector<SnapshotProvider> providers, Date writtenAt = at(t0)) {
    return SpendSnapshot({.writtenAt = writtenAt, .providers = std::move(providers)});
}

// One provider with one five-hour window at `percent`.
SpendSnapshot sessionAt(double percent) {
    return snapshot({provider("claude-subscription", {window("Current session (5h)", percent, std::nullopt, 18000)})});
}

// Keeps the order of the samples, so comparing the result with a list checks order, count and
// duplicates at once.
std::vector<double> stamps(const std::vector<HourlyUsageSample>& samples) {
    std::vector<double> out;
    for (const auto& s : samples) out.push_back(s.timestamp);
    return out;
}

class HourlyUsageStoreTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        directory = testDirectory() / "group";
        fs::create_directories(directory);
        file = directory / HourlyUsageStore::fileName;
    }
    // The recorders are static state of SpendSnapshot, and one test installs one for a store on
    // its own stack. Left installed, it would still be called by snapshot writes of later tests,
    // after that store is gone.
    void TearDown() override { SpendSnapshot::setHistoryRecorders({}); }

    // A file that can't be read gives the same empty string as an empty file, so a test that needs
    // the file to be absent asks fs::exists instead.
    std::string fileText() const {
        auto bytes = platform::readFile(file);
        return bytes ? bytes.value() : std::string();
    }
    // Text that does not decode comes back as no samples, which then fails the caller's comparison
    // with the stamps it expects.
    std::vector<HourlyUsageSample> fileSamples() const {
        return HourlyUsageStore::decode(fileText()).value_or(std::vector<HourlyUsageSample>{});
    }
    // ASSERT_TRUE returns from this helper and not from the test, so after a failed write the test
    // is marked as failed but its remaining lines still run.
    void writeFile(const std::string& text) const { ASSERT_TRUE(platform::writeFileAtomically(file, text)); }

    fs::path directory;
    fs::path file;
};

// ---------------------------------------------------------------- in memory

TEST_F(HourlyUsageStoreTest, RecordingClampsPercentsKeysWindowsAndSkipsWhatIsNotLive) {
    // Without a path the store works in memory alone, so these tests read the result straight
    // after record() and have no pending work to wait for.
    HourlyUsageStore store(std::nullopt, HourlyUsageStore::defaultMaxSamples);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Percents are fractions limited to 0 through 1: 1.4 becomes 1 and -0.1 becomes 0. NaN has no
    // nearest limit, so that window is dropped, while a true 0 is kept.
    store.record(snapshot({
                     provider("claude-subscription",
                              {window("Current session (5h)", 1.4, std::nullopt, 18000),
                               window("Weekly · All models", -0.1), window("Opus", 0.37, "seven_day_opus", 604800),
                               window("Broken", nan), window("Idle", 0, std::nullopt, 12345)}),
                     provider("off", {window("Daily", 0.5)}, /*active=*/false),
                     provider("stale", {window("Daily", 0.5)}, true, /*stale=*/true),
                     provider("only-nan", {window("Daily", nan)}),
                 }),
                 at(t0));

    const auto samples = store.allSamples(at(t0));
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].timestamp, t0);
    // The windows keep the snapshot's order. "only-nan" is missing although it is live, because a
    // provider left with no usable window is not recorded at all.
    const std::map<std::string, std::vector<Window>> expected = {
        {"claude-subscription",
         {{"claude-subscription|session-5h", "Current session (5h)", 1},
          {"claude-subscription|weekly-all", "Weekly · All models", 0},
          {"seven_day_opus", "Opus", 0.37},
          {"claude-subscription|idle", "Idle", 0}}},
    };
    EXPECT_EQ(samples[0].providers, expected);

    // Nothing live, or no data at all: nothing recorded.
    store.record(snapshot({provider("off", {window("Daily", 0.5)}, false)}), at(t0 + 60));
    // The provider is active and its window valid, so `writtenAt` is the one thing that can hold
    // this snapshot back.
    store.record(snapshot({provider("claude-subscription", {window("Daily", 0.5)})}, distantPast()), at(t0 + 120));
    store.record(snapshot({provider("empty", {})}), at(t0 + 180));
    // Asked for a time after all three attempts, so that a sample wrongly recorded at t0 + 60, +
    // 120 or + 180 would show.
    EXPECT_EQ(stamps(store.allSamples(at(t0 + 200))), (std::vector<double>{t0}));
}

TEST_F(HourlyUsageStoreTest, PruningKeepsBothEndsOfTheWeekAndTheNewestSamples) {
    HourlyUsageStore store(std::nullopt, HourlyUsageStore::defaultMaxSamples);
    store.record(sessionAt(0.1), at(t0));
    store.record(sessionAt(0.2), at(t0 + 7 * day));
    // The limit is inclusive: a sample exactly seven days old still belongs to the week.
    EXPECT_EQ(stamps(store.allSamples(at(t0 + 7 * day))), (std::vector<double>{t0, t0 + 7 * day}));
    auto series = store.series("claude-subscription", distantPast(), at(t0 + 7 * day));
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].points.size(), 2u);

    // One millisecond later the week starts at t0 + 0.001, so the sample at t0 falls out and the
    // one at t0 + 7 days stays.
    store.record(sessionAt(0.3), at(t0 + 7 * day + 0.001));
    EXPECT_EQ(stamps(store.allSamples(at(t0 + 7 * day + 0.001))),
              (std::vector<double>{t0 + 7 * day, t0 + 7 * day + 0.001}));
    // A recording stamped before the others removes the later ones.
    store.record(sessionAt(0.4), at(t0 + 6 * day));
    EXPECT_EQ(stamps(store.allSamples(at(t0 + 6 * day))), (std::vector<double>{t0 + 6 * day}));

    // The 10,501st sample pushes out the oldest.
    HourlyUsageStore full(std::nullopt, HourlyUsageStore::defaultMaxSamples);
    // These 10,501 samples span less than three hours, so none is old enough to be pruned by age
    // and the count limit alone decides.
    for (int i = 0; i <= 10500; ++i) full.record(sessionAt(0.5), at(t0 + i));
    const auto kept = full.allSamples(at(t0 + 10500));
    ASSERT_EQ(kept.size(), 10500u);
    EXPECT_EQ(kept.front().timestamp, t0 + 1);

    // A limit of 0 is raised to 1, so the newest sample survives its own recording.
    HourlyUsageStore tiny(std::nullopt, 0);
    EXPECT_EQ(tiny.maxSamples(), 1);
    tiny.record(sessionAt(0.5), at(t0));
    tiny.record(sessionAt(0.6), at(t0 + 1));
    EXPECT_EQ(stamps(tiny.allSamples(at(t0 + 1))), (std::vector<double>{t0 + 1}));
}

TEST_F(HourlyUsageStoreTest, SeriesComeFromTheCacheUntilTheStateChanges) {
    HourlyUsageStore store(std::nullopt, HourlyUsageStore::defaultMaxSamples);
    for (int i = 0; i < 4; ++i) store.record(sessionAt(0.1 * i), at(t0 + 3600 * i));
    const Date now = at(t0 + 3 * 3600);

    const auto first = store.series("claude-subscription", now - std::chrono::hours(24 * 30), now);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].points.size(), 4u);
    // A cached answer equals a rebuilt one, so the build count is what tells the two apart.
    EXPECT_EQ(store.seriesBuildCount(), 1u);
    EXPECT_EQ(store.series("claude-subscription", now - std::chrono::hours(24 * 30), now), first);
    EXPECT_EQ(store.seriesBuildCount(), 1u);

    // `since` after `now`: empty, and the cache is left alone.
    EXPECT_TRUE(store.series("claude-subscription", now + std::chrono::seconds(1), now).empty());
    EXPECT_EQ(store.series("claude-subscription", now - std::chrono::hours(24 * 30), now), first);
    EXPECT_EQ(store.seriesBuildCount(), 1u);

    // Any change of state drops the cache, even a sample outside the requested range: this one is
    // stamped an hour after `now`, yet the next call builds again.
    store.record(sessionAt(0.5), at(t0 + 4 * 3600));
    const auto rebuilt = store.series("claude-subscription", now - std::chrono::hours(24 * 30), now);
    EXPECT_EQ(store.seriesBuildCount(), 2u);
    EXPECT_EQ(rebuilt, first);  // the new sample lies after `now`
    EXPECT_TRUE(store.series("other", now - std::chrono::hours(1), now).empty());
}

TEST_F(HourlyUsageStoreTest, SeriesSplitRepeatedKeysByLabelAndShowTheLatestLabel) {
    HourlyUsageStore store(std::nullopt, HourlyUsageStore::defaultMaxSamples);
    // "k" occurs twice in one recording, so the key alone can't tell these two windows apart. "z"
    // occurs once and changes its label in the next recording.
    store.record(snapshot({provider("p", {window("Charlie", 0.1, "k"), window("beta", 0.2, "k"),
                                          window("old name", 0.3, "z")})}),
                 at(t0));
    store.record(snapshot({provider("p", {window("Charlie", 0.4, "k"), window("Alpha", 0.5, "z")})}), at(t0 + 60));

    const auto series = store.series("p", at(t0 - 60), at(t0 + 60));
    // The series are sorted by label without regard to case; by byte value "Charlie" would come
    // before "beta". A repeated key is split for the whole range, so the single "k" at t0 + 60
    // joins the "Charlie" series, while "z" stays one series under its latest label. The literals
    // are written in two pieces because the b of "beta" and the C of "Charlie" are hex digits and
    // would be read as part of \x1f.
    const std::vector<HourlyUsageStore::WindowSeries> expected = {
        {"z", "Alpha", {{at(t0), 0.3}, {at(t0 + 60), 0.5}}},
        {"k\x1f" "beta", "beta", {{at(t0), 0.2}}},
        {"k\x1f" "Charlie", "Charlie", {{at(t0), 0.1}, {at(t0 + 60), 0.4}}},
    };
    EXPECT_EQ(series, expected);
}

// ---------------------------------------------------------------- on disk

TEST_F(HourlyUsageStoreTest, TimestampsRoundTripExactlyThroughTheFile) {
    const double precise = 760000000.123456;
    // 0.1 + 0.2 is not the double nearest to 0.3, so a percent written with too few digits would
    // fail the comparison after decoding.
    const std::vector<HourlyUsageSample> samples = {{precise, {{"p", {{"p|daily", "Daily \"x\"", 0.1 + 0.2}}}}}};
    const auto text = HourlyUsageStore::encode(samples);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("760000000.123456"), std::string::npos);
    EXPECT_EQ(HourlyUsageStore::decode(*text), samples);

    // The second half sends the same stamp through a store's read, merge and rewrite, where a
    // detour through a coarser time type would lose the fraction.
    writeFile(*text);
    HourlyUsageStore store(file, HourlyUsageStore::defaultMaxSamples);
    store.record(sessionAt(0.5), at(t0 + 60));
    store.waitForPendingWork();
    EXPECT_NE(fileText().find("760000000.123456"), std::string::npos);
    EXPECT_EQ(stamps(fileSamples()), (std::vector<double>{precise, t0 + 60}));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HourlyUsageStoreTest, TextsAreWrittenAsJsonWritesThemAndTextThatIsNotUtf8IsRefused) {
    // Covers quotes, backslashes, a slash that stays unescaped, control characters, DEL,
    // multi-byte letters, the empty text and the line separator U+2028.
    const std::string texts[] = {"p|5h",      "Daily \"x\"", "back\\slash", "a/b",         "line\nbreak",
                                 "\x01\x1f",  "del\x7f",     "Z\xc3\xb3\xc5\x82\xc4\x87", "",  "\xe2\x80\xa8"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(nlohmann::json(text).dump());
        const std::vector<HourlyUsageSample> samples = {{1, {{text, {{text, text, 0.5}}}}}};
        const auto encoded = HourlyUsageStore::encode(samples);
        ASSERT_TRUE(encoded);
        // Each text is used as provider name, key and label, and the whole output must match the
        // JSON library's escaping byte for byte. The stamp 1 is written without a fraction.
        EXPECT_EQ(*encoded, "[{\"timestamp\":1,\"providers\":{" + nlohmann::json(text).dump() + ":[{\"windowKey\":" +
                                nlohmann::json(text).dump() + ",\"label\":" + nlohmann::json(text).dump() +
                                ",\"percent\":0.5}]}}]");
        EXPECT_EQ(HourlyUsageStore::decode(*encoded), samples);
    }
    // The byte 0xff can't occur in UTF-8. encode() then gives no text at all, instead of a file
    // with the byte replaced.
    const std::vector<HourlyUsageSample> broken = {{1, {{"p", {{"k", "bad \xff", 0.5}}}}}};
    EXPECT_FALSE(HourlyUsageStore::encode(broken));
}

TEST_F(HourlyUsageStoreTest, AFileThatDoesNotDecodeReadsEmptyAndIsReplaced) {
    // In turn: no JSON, an object where an array is expected, a sample without providers, and a
    // window without a percent. One missing field is enough to make the whole file undecodable.
    const char* bodies[] = {"not json", "{}", R"([{"timestamp":1}])",
                            R"([{"timestamp":1,"providers":{"p":[{"windowKey":"k","label":"l"}]}}])"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        writeFile(body);
        HourlyUsageStore store(file, HourlyUsageStore::defaultMaxSamples);
        store.record(sessionAt(0.5), at(t0));
        store.waitForPendingWork();
        EXPECT_EQ(stamps(fileSamples()), (std::vector<double>{t0}));
    }
}

// Each way a disk or an editor leaves the file: recording goes on from the
// next sample, the damaged file is kept as it was and named in the journal,
// and the other files of the shared folder are untouched.
TEST_F(HourlyUsageStoreTest, EveryDamagedFileIsKeptAsIsAndRecordingStartsAgain) {
    using testing::DamageForm;
    // These samples lie within three minutes before t0, so pruning would not remove them. If any
    // were read from a damaged file, they would appear beside t0 and fail the check below.
    const std::string sound = *HourlyUsageStore::encode(
        {{t0 - 180, {{"p", {{"p|daily", "Daily", 0.2}}}}}, {t0 - 120, {{"p", {{"p|daily", "Daily", 0.3}}}}},
         {t0 - 60, {{"p", {{"p|daily", "Daily", 0.4}}}}}});
    const fs::path neighbour = directory / "usage-days.v1.json";
    ASSERT_TRUE(platform::writeFileAtomically(neighbour, std::string("[\"kept\"]")));
    const fs::path other = testDirectory() / "notes.txt";
    for (const DamageForm form : testing::kAllDamageForms) {
        SCOPED_TRACE(testing::toString(form));
        // The copies kept for the previous form must go first, or they would be counted with those
        // of this one.
        for (const auto& copy : testing::keptAsideCopiesOf(file)) fs::remove_all(copy);
        const auto damage = testing::damageFile(file, form, sound, other);
        // Starts after the damage is done and before the store exists, so the captured entries are
        // those of the store's own run.
        platform::ScopedLogCapture capture;
        {
            testing::WithoutFileAccessOverride asAUser;  // the store's queue too: or root reads a mode-000 file
            HourlyUsageStore store(file, HourlyUsageStore::defaultMaxSamples);
            store.record(sessionAt(0.5), at(t0));
            store.waitForPendingWork();
        }
        EXPECT_EQ(stamps(fileSamples()), (std::vector<double>{t0}));
        testing::expectKeptAsIsAndNamedOnce(damage, capture.entries());
        struct stat st {};
        // lstat looks at the entry itself. With stat, a symbolic link left in place of the file
        // would pass as the regular file it points to.
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(platform::readFile(neighbour).value(), "[\"kept\"]");
        // The file outside the group folder exists for some forms of damage only; where it does,
        // recording must not have written through to it.
        if (fs::exists(other)) { EXPECT_EQ(platform::readFile(other).value(), testing::kOtherFileBytes); }
    }
}

TEST_F(HourlyUsageStoreTest, AReadErrorLeavesTheFileWholeAndTheSamplesWaitInMemory) {
    writeFile(*HourlyUsageStore::encode({{t0 - 60, {{"p", {{"p|daily", "Daily", 0.2}}}}}}));
    const std::string before = fileText();
    // Shared, because the function that captures it is copied into the store, and atomic, because
    // the store's queue reads it while the test changes it.
    auto failing = std::make_shared<std::atomic<bool>>(true);
    auto files = HourlyUsageStore::FileAccess::system();
    // Taken before `files.read` is replaced, so the wrapper can still reach the real read.
    auto read = files.read;
    files.read = [failing, read](const fs::path& path) {
        if (*failing) return HourlyUsageStore::FileAccess::Read{HourlyUsageStore::FileAccess::ReadStatus::failed, {}};
        return read(path);
    };
    HourlyUsageStore store(file, HourlyUsageStore::defaultMaxSamples, files);

    store.record(sessionAt(0.5), at(t0));
    store.waitForPendingWork();
    // A failed read differs from a file that does not decode: the contents are unknown, so writing
    // now could destroy good samples. The store leaves the file as it is and keeps t0 in memory.
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(stamps(store.allSamples(at(t0))), (std::vector<double>{t0}));

    *failing = false;
    store.record(sessionAt(0.6), at(t0 + 60));
    store.waitForPendingWork();
    // One later commit is enough to bring together the old sample from the file, the one that
    // waited and the new one.
    EXPECT_EQ(stamps(fileSamples()), (std::vector<double>{t0 - 60, t0, t0 + 60}));
}

TEST_F(HourlyUsageStoreTest, CommitsMergeWithWhatOthersWroteAndKeepTheirLaterSamples) {
    // The file's sample at t0 + 10 loses to the one in memory.
    writeFile(*HourlyUsageStore::encode({{t0 + 10, {{"p", {{"p|daily", "Daily", 0.9}}}}}}));
    HourlyUsageStore a(file, HourlyUsageStore::defaultMaxSamples);
    HourlyUsageStore b(file, HourlyUsageStore::defaultMaxSamples);
    // Puts a sample into the file that is later than anything `a` records in this test, to show
    // that a commit does not delete what another store wrote.
    b.record(sessionAt(0.1), at(t0 + 100));
    b.waitForPendingWork();
    a.record(sessionAt(0.2), at(t0 + 10));
    a.waitForPendingWork();
    auto samples = fileSamples();
    EXPECT_EQ(stamps(samples), (std::vector<double>{t0 + 10, t0 + 100}));
    // At equal stamps the sample in memory replaces the file's as a whole; the providers of the
    // two are not combined, so "p" is gone.
    EXPECT_EQ(samples[0].providers.count("p"), 0u);

    // a's next recording is stamped before b's sample: it leaves a's memory
    // but stays in the file.
    a.record(sessionAt(0.3), at(t0 + 20));
    a.waitForPendingWork();
    EXPECT_EQ(stamps(fileSamples()), (std::vector<double>{t0 + 10, t0 + 20, t0 + 100}));

    // Deleted from outside: the next commit writes it again from memory
    // (b's later sample had left a's memory).
    fs::remove(file);
    a.record(sessionAt(0.4), at(t0 + 30));
    a.waitForPendingWork();
    EXPECT_EQ(stamps(fileSamples()), (std::vector<double>{t0 + 10, t0 + 20, t0 + 30}));
}

TEST_F(HourlyUsageStoreTest, TheSnapshotWriterRecordsEachWrittenSnapshot) {
    HourlyUsageStore store(file, HourlyUsageStore::defaultMaxSamples);
    installSnapshotHistoryRecorders({.hourly = store});
    // The snapshot itself says it was written at t0. Comparing with the clock read here shows that
    // the sample is stamped with the time of the write.
    const Date before = dateNow();
    ASSERT_TRUE(SpendSnapshot::write(sessionAt(0.25), directory / SpendSnapshot::fileName));
    store.waitForPendingWork();
    const auto samples = fileSamples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_GE(samples[0].timestamp, HourlyUsageStore::timestamp(before));
    EXPECT_EQ(samples[0].providers.at("claude-subscription")[0].percent, 0.25);
}

// ---------------------------------------------------------------- other processes

TEST_F(HourlyUsageStoreTest, TwoProcessesRecordingAtOnceKeepEverySample) {
    // Each process stamps its samples two seconds apart, one on even and the other on odd seconds,
    // so the 2 × 200 stamps interleave without a collision into 400 consecutive seconds.
    ChildProcess first(::corvane::testing::buildPath("hourly_usage_test_helper"), {"record", file.string(), "700000000", "200"});
    ChildProcess second(::corvane::testing::buildPath("hourly_usage_test_helper"), {"record", file.string(), "700000001", "200"});
    ASSERT_TRUE(first.started() && second.started());
    // Both children must have opened their stores before either is released; closing stdin is the
    // starting signal, and this makes their recordings overlap.
    ASSERT_EQ(first.readLine(), "ready");
    ASSERT_EQ(second.readLine(), "ready");
    first.closeStdin();
    second.closeStdin();
    // A child prints this after it has found all its own samples in the file, repeating commits
    // that met the other's lock.
    EXPECT_EQ(first.readLine(), "done 200");
    EXPECT_EQ(second.readLine(), "done 200");
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);

    const auto samples = fileSamples();
    ASSERT_EQ(samples.size(), 400u);
    for (int i = 0; i < 400; ++i) EXPECT_EQ(samples[i].timestamp, 700000000 + i);
}

TEST_F(HourlyUsageStoreTest, ALockHeldByAnotherProcessDefersTheWriteToTheNextCommit) {
    HourlyUsageStore store(file, HourlyUsageStore::defaultMaxSamples);
    {
        ChildProcess holder(::corvane::testing::buildPath("hourly_usage_test_helper"), {"hold", directory.string()});
        // Waiting for this line makes sure the lock is taken before the store tries to commit.
        ASSERT_EQ(holder.readLine(), "locked");
        store.record(sessionAt(0.1), at(t0));
        store.waitForPendingWork();
        // The commit gives up instead of blocking: pending work finishes while the lock is still
        // held, and no file has been created.
        EXPECT_FALSE(fs::exists(file));
        holder.closeStdin();
        // The lock is released by the time the child has exited, so the next commit can't meet it
        // again. That commit also carries the sample from t0, which had stayed in memory.
        EXPECT_EQ(holder.wait(), 0);
    }
    store.record(sessionAt(0.2), at(t0 + 60));
    store.waitForPendingWork();
    EXPECT_EQ(stamps(fileSamples()), (std::vector<double>{t0, t0 + 60}));
}

}  // namespace
}  // namespace corvane::hourly_usage_store_test
