// The usage-history repository on a temporary app-group folder: ingestion
// and its outcomes, refusals, the optimistic commit and its fall-back, the
// lock held by another process, the one-time import, the decoded cache,
// deleting the document while a commit runs, and two processes at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/atomic_file.h"
#include "platform/base/notification_center.h"
#include "platform/base/system_log.h"
#include "shared/history/UsageHistoryRepository.h"
#include "shared/shell/StoredFileResets.h"
#include "testing/damaged_files.h"

#include <sys/stat.h>
#include "shared/history/tests/usage_history_test_support.h"
#include "shared/snapshot/tests/child_process.h"
#include "testing/build_paths.h"

namespace corvane::usage_history_repository_test {
namespace {

namespace fs = std::filesystem;
using namespace history_testing;
using snapshot_testing::ChildProcess;
using Repo = UsageHistoryRepository;
using Outcome = UsageHistoryIngestOutcome;
using Skip = UsageHistorySkipReason;

// A whole second, so that a document read back from the file can equal the one in memory.
const Date repositoryT0 = utc("2024-04-01T10:00:00Z");

// The percentage is a fraction of 1: 0.4 is stored as 4000 basis points. The series is
// claude|five_hour|18000 each time, so the readings of different tests and steps land in one
// series and are told apart by content identifier, time and value.
SpendSnapshot reading(std::optional<std::string> contentID, double percent, Date at) {
    return snapshot({provider("claude", {window("five_hour", percent, at, std::nullopt, 18000)})}, contentID);
}

// A storage whose calls can be counted and interrupted.
class SeamStorage final : public UsageHistoryRevisionedStorage {
public:
    explicit SeamStorage(std::shared_ptr<UsageHistoryRevisionedStorage> inner) : inner_(std::move(inner)) {}

    // The result is taken before the hook runs. Whatever the hook changes therefore happens behind
    // the caller's back, and the caller goes on with bytes that are already out of date.
    UsageHistoryStorageRead read() override {
        ++reads;
        auto result = inner_->read();
        // Exchanging the hook for null before the call makes it run once, even if the hook itself
        // leads to another read of this storage.
        if (auto hook = std::exchange(onNextRead, nullptr)) hook();
        return result;
    }
    bool write(const std::string& bytes) override {
        ++writes;
        // Here the hook runs ahead of the inner write: the commit has already decided to write,
        // but the bytes are not yet stored.
        if (auto hook = std::exchange(onNextWrite, nullptr)) hook();
        return inner_->write(bytes);
    }
    void remove() override { inner_->remove(); }
    bool keepAside(const std::string& problem) override { return inner_->keepAside(problem); }
    std::optional<AppGroupFileRevision> currentRevision() override {
        // A revision that never holds: someone else wrote every time.
        if (churn) return AppGroupFileRevision::generation(++churned_);
        return inner_->currentRevision();
    }

    std::function<void()> onNextRead, onNextWrite;
    bool churn = false;
    // Atomic because the test that clears during a commit reaches the storage from a second
    // thread.
    std::atomic<int> reads{0}, writes{0};

private:
    std::shared_ptr<UsageHistoryRevisionedStorage> inner_;
    std::uint64_t churned_ = 0;
};

class UsageHistoryRepositoryTest : public ZonedHistoryTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, since the document's path is built from the directory
        // that the base provides.
        ZonedHistoryTest::SetUp();
        file = directory / Repo::fileName;
        // Delivery on the posting thread means that the counter has already gone up when a call
        // such as ingest returns, so the tests can compare it straight away without waiting.
        observer_ = platform::NotificationCenter::defaultCenter().observe(
            Repo::didChange, platform::DeliveryThread::Posting, [this](const platform::Notification&) { ++changes; });
    }

    // Every call builds a new repository over the same path and lock directory. What one instance
    // remembers is not handed to the next, while the document on disk is shared.
    std::unique_ptr<Repo> repository(std::shared_ptr<UsageHistoryFileStorage> storage = nullptr,
                                     Repo::LegacyDays legacy = {}, bool decodedCache = true) {
        Repo::Options options;
        options.storage = storage ? storage : std::make_shared<UsageHistoryDiskStorage>(file);
        options.lockDirectory = directory;
        options.legacyDays = std::move(legacy);
        options.decodedCache = decodedCache;
        return std::make_unique<Repo>(std::move(options));
    }
    std::string fileBytes() const {
        auto bytes = platform::readFile(file);
        return bytes ? bytes.value() : std::string();
    }
    // Decodes the bytes on disk itself and so bypasses the repository and its cache; the tests use
    // it to see what was really written.
    UsageHistoryFile fileDocument() const { return Repo::decode(fileBytes()).file(); }
    std::optional<AppGroupFileRevision> revision() const { return AppGroupFileRevision::current(file); }

    fs::path file;
    std::atomic<int> changes{0};

private:
    // Declared after the counter and thus destroyed before it, so the callback's target outlives
    // the registration.
    platform::ObserverToken observer_;
};

TEST_F(UsageHistoryRepositoryTest, TheSameSnapshotTwiceIsWrittenOnce) {
    auto repo = repository();
    // A snapshot without usable windows must not even create the file.
    EXPECT_EQ(repo->ingest(SpendSnapshot::fallback(), repositoryT0), Outcome::skipped(Skip::noKnownWindows));
    EXPECT_FALSE(fs::exists(file));

    const SpendSnapshot s = reading("c1", 0.4, repositoryT0);
    EXPECT_EQ(repo->ingest(s, repositoryT0), Outcome::recorded(1, 0));
    EXPECT_EQ(changes.load(), 1);
    const auto written = revision();
    // The content identifier c1 is already recorded as the last one, so nothing is written. The
    // revision would change even if the same bytes were written again, which makes it a sharper
    // test than comparing the content.
    EXPECT_EQ(repo->ingest(s, repositoryT0), Outcome::unchangedContent());
    EXPECT_EQ(revision(), written);
    EXPECT_EQ(changes.load(), 1);

    const auto document = fileDocument();
    ASSERT_EQ(document.samples.size(), 1u);
    EXPECT_EQ(document.samples[0].seriesID, "claude|five_hour|18000");
    EXPECT_EQ(document.lastContentID, "c1");
    EXPECT_EQ(repo->file(), document);
}

TEST_F(UsageHistoryRepositoryTest, ASkipThatChangesTheDocumentStillWritesIt) {
    auto repo = repository();
    const auto staleOnly = snapshot({provider("claude", {window("k", 0.5, repositoryT0)}, true, true)}, "c9");
    // The outcome reports that no sample was taken, yet lastContentID goes from absent to c9. That
    // is a change to the document, so it is written and announced.
    EXPECT_EQ(repo->ingest(staleOnly, repositoryT0), Outcome::skipped(Skip::noKnownWindows));
    EXPECT_EQ(changes.load(), 1);
    EXPECT_EQ(fileDocument().lastContentID, "c9");
}

// A later version's document, and a document the storage cannot read just
// now, are never written over; the next update tries again.
TEST_F(UsageHistoryRepositoryTest, DocumentsItCannotReadAreNeverWrittenOver) {
    const std::string later = R"({"schemaVersion":2,"samples":[]})";
    ASSERT_TRUE(platform::writeFileAtomically(file, later));
    {
        auto repo = repository();
        platform::ScopedLogCapture log;
        EXPECT_EQ(repo->ingest(reading("c1", 0.4, repositoryT0), repositoryT0), Outcome::skipped(Skip::futureSchema));
        // The migration is refused as well, and reports it in the same form as a document that has
        // already been migrated. The bytes have to stay as they were after both calls.
        EXPECT_EQ(repo->migrateOnce(repositoryT0), (UsageHistoryMigrationOutcome{0, true, false}));
        EXPECT_EQ(fileBytes(), later);
        // The two ways of asking differ: availability gives the reason, while file falls back to
        // the empty document.
        EXPECT_EQ(repo->availability(), UsageHistoryFileResult(UsageHistoryDecodeError::futureSchema(2)));
        EXPECT_EQ(repo->file(), UsageHistoryFile::empty());
        const auto entries = log.entries();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].message, "history write refused: futureSchema(2)");
        EXPECT_EQ(entries[0].level, platform::LogLevel::Error);
        EXPECT_EQ(entries[0].subsystem, "corvane.widget");
        EXPECT_EQ(entries[0].category, "history");
        // A document from a later version is not damaged, so no copy is put aside and the file
        // stays in its place.
        EXPECT_TRUE(testing::keptAsideCopiesOf(file).empty());
    }
    {
        // The stored document is sound and only reading it fails. The refusal has to leave it
        // alone, which the last check confirms once reads work again.
        auto memory = std::make_shared<UsageHistoryMemoryStorage>(std::string(R"({"samples":[]})"));
        memory->setFailsToRead(true);
        auto repo = repository(memory);
        platform::ScopedLogCapture log;
        EXPECT_EQ(repo->ingest(reading("c1", 0.4, repositoryT0), repositoryT0),
                  Outcome::skipped(Skip::storageUnavailable));
        ASSERT_FALSE(log.entries().empty());
        EXPECT_EQ(log.entries()[0].message, "history write refused: malformed");
        memory->setFailsToRead(false);
        EXPECT_EQ(memory->read().bytes, std::string(R"({"samples":[]})"));
    }
    EXPECT_EQ(changes.load(), 0);

    // No shared container: no location, nothing written anywhere.
    Repo::Options options;
    // Neither a file location nor a lock directory is given, so both calls have to be refused
    // before anything is written.
    options.storage = std::make_shared<UsageHistoryDiskStorage>(std::nullopt);
    Repo nowhere(std::move(options));
    EXPECT_EQ(nowhere.ingest(reading("c1", 0.4, repositoryT0), repositoryT0), Outcome::skipped(Skip::storageUnavailable));
    EXPECT_EQ(nowhere.migrateOnce(repositoryT0), (UsageHistoryMigrationOutcome{0, true, false}));
}

// Each way a disk, a backup tool or an editor leaves the document: the next
// update records again into a new document (with the older day store imported
// once more), the damaged file is kept as it was, named in the journal and
// told to the window's notice bar; the day store beside it is untouched. An
// empty file is the empty document, no damage.
TEST_F(UsageHistoryRepositoryTest, EveryDamagedDocumentIsKeptAsIsAndRecordingStartsAgain) {
    using testing::DamageForm;
    // A real document with one reading at 20 % supplies the bytes to be damaged. Its repository is
    // then destroyed, so nothing it holds in memory can stand in for the damaged file.
    auto soundRepo = repository();
    ASSERT_EQ(soundRepo->ingest(reading("c0", 0.2, repositoryT0 - std::chrono::hours(2)), repositoryT0),
              Outcome::recorded(1, 0));
    soundRepo.reset();
    const std::string sound = fileBytes();
    const fs::path neighbour = directory / "usage-days.v1.json";
    ASSERT_TRUE(platform::writeFileAtomically(neighbour, std::string("[\"kept\"]")));
    const fs::path other = testDirectory() / "notes.txt";
    const Repo::LegacyDays legacy = [] {
        return UsageHistoryAvailability::available({{"2024-03-30", {{"claude", {0.5, std::nullopt}}}}});
    };
    std::vector<platform::StoredFileReset> told;
    auto observer = platform::NotificationCenter::defaultCenter().observe(
        platform::kStoredFileResetNotification, platform::DeliveryThread::Posting,
        [&](const platform::Notification& n) {
            // The pointer form of any_cast gives null for a payload of another type, where the
            // reference form would throw inside the observer.
            if (const auto* reset = std::any_cast<platform::StoredFileReset>(&n.payload)) told.push_back(*reset);
        });
    for (const DamageForm form : testing::kAllDamageForms) {
        SCOPED_TRACE(testing::toString(form));
        // Copies and notices from the previous form are removed first, so the counts of exactly
        // one below belong to this form alone.
        for (const auto& copy : testing::keptAsideCopiesOf(file)) fs::remove_all(copy);
        told.clear();
        const auto damage = testing::damageFile(file, form, sound, other);
        platform::ScopedLogCapture capture;
        Outcome outcome;
        {
            // The block ends the restricted access and destroys the repository before the test
            // inspects the files itself.
            testing::WithoutFileAccessOverride asAUser;  // or root reads a mode-000 file
            auto repo = repository(nullptr, legacy);
            // The import runs first and so is the first to meet the damage. The reading then goes
            // into the new document, which explains the two samples and the single notice.
            repo->migrateIfNeeded(repositoryT0);
            outcome = repo->ingest(reading("c1", 0.4, repositoryT0), repositoryT0);
        }
        EXPECT_EQ(outcome, Outcome::recorded(1, 0));
        const auto document = fileDocument();
        EXPECT_TRUE(document.migratedLocalHistory);
        ASSERT_EQ(document.samples.size(), 2u) << "the imported day and the new reading";
        EXPECT_EQ(document.lastContentID, "c1");
        struct stat st {};
        // lstat does not follow links, so a symbolic link left at the document's path would fail
        // the check for a regular file.
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(platform::readFile(neighbour).value(), "[\"kept\"]");
        // Not every form leaves this file behind. Where it exists, its bytes must be untouched, so
        // a repair did not write through to a file elsewhere.
        if (fs::exists(other)) { EXPECT_EQ(platform::readFile(other).value(), testing::kOtherFileBytes); }
        if (form == DamageForm::empty) {
            EXPECT_TRUE(testing::keptAsideCopiesOf(file).empty());
            EXPECT_TRUE(told.empty());
            continue;
        }
        const auto copy = testing::expectKeptAsIsAndNamedOnce(damage, capture.entries());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].store, "usage-history");
        EXPECT_EQ(told[0].copy, copy);
        // The notice bar goes by the store's name, so the name sent with the notification has to
        // be one it knows and has a title for.
        EXPECT_TRUE(StoredFileResets::isNoticed(told[0].store));
        EXPECT_EQ(StoredFileResets::title({told[0].store, told[0].file.string(), copy->string(), repositoryT0}),
                  QStringLiteral("Your usage history could not be read"));
    }
}

TEST_F(UsageHistoryRepositoryTest, ThreeLostRacesEndInTheLockedReadModifyWrite) {
    auto storage = std::make_shared<SeamStorage>(std::make_shared<UsageHistoryMemoryStorage>());
    // With a revision that never holds, each of the three optimistic attempts is lost. The fourth
    // read happens under the lock, where the revision no longer decides, and leads to the only
    // write.
    storage->churn = true;
    auto repo = repository(storage);
    EXPECT_EQ(repo->ingest(reading("c1", 0.4, repositoryT0), repositoryT0), Outcome::recorded(1, 0));
    EXPECT_EQ(storage->reads.load(), 4);  // three optimistic reads, one under the lock
    EXPECT_EQ(storage->writes.load(), 1);
    // One sample shows that the three lost attempts left nothing behind.
    EXPECT_EQ(repo->loadFile().file().samples.size(), 1u);
}

TEST_F(UsageHistoryRepositoryTest, AnotherProcessHoldingTheLockSkipsAtOnce) {
    ChildProcess holder(::corvane::testing::buildPath("hourly_usage_test_helper"), {"hold", directory.string()});
    ASSERT_TRUE(holder.started());
    // Waiting for this line makes sure that the other process has the lock before the ingestion is
    // tried; otherwise either could come first.
    ASSERT_EQ(holder.readLine(), "locked");
    auto repo = repository();
    EXPECT_EQ(repo->ingest(reading("c1", 0.4, repositoryT0), repositoryT0), Outcome::skipped(Skip::storageUnavailable));
    EXPECT_FALSE(fs::exists(file));
    // The helper keeps the lock until its input closes. Once it has exited, the same reading is
    // recorded, so the earlier skip was not remembered as done.
    holder.closeStdin();
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_EQ(repo->ingest(reading("c1", 0.4, repositoryT0), repositoryT0), Outcome::recorded(1, 0));

    ChildProcess again(::corvane::testing::buildPath("hourly_usage_test_helper"), {"hold", directory.string()});
    ASSERT_EQ(again.readLine(), "locked");
    // Clearing needs the lock too. It reports false and leaves the file instead of deleting it
    // under another process.
    EXPECT_FALSE(repo->clearAll());
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(UsageHistoryRepositoryTest, TheImportRunsOncePerProcessUnlessTheOlderStoreIsUnavailable) {
    int asked = 0;
    std::optional<UsageHistoryAvailability> legacy = UsageHistoryAvailability::unavailable(
        UsageHistoryUnavailableReason::corrupt);
    // The callback reads a variable of the test, so the older store's answer can change between
    // calls while the repository stays the same.
    auto repo = repository(nullptr, [&] {
        ++asked;
        return *legacy;
    });
    EXPECT_EQ(repo->migrateOnce(repositoryT0), (UsageHistoryMigrationOutcome{0, false, true}));
    // An unavailable older store does not count as imported: the next call asks again, which makes
    // two. Only the third answer, with one day in it, completes the import.
    repo->migrateIfNeeded(repositoryT0);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(fs::exists(file));

    legacy = UsageHistoryAvailability::available({{"2024-03-31", {{"claude", {0.5, std::nullopt}}}}});
    repo->migrateIfNeeded(repositoryT0);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(fileDocument().migratedLocalHistory);
    EXPECT_EQ(fileDocument().samples.size(), 1u);
    // The import is finished for this repository, so the older store is not asked again. The
    // direct call below returns that the document is already migrated.
    repo->migrateIfNeeded(repositoryT0);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(repo->migrateOnce(repositoryT0), (UsageHistoryMigrationOutcome{0, true, false}));
    EXPECT_EQ(changes.load(), 1);

    // An empty older store still marks the document migrated.
    fs::remove(file);
    legacy = UsageHistoryAvailability::available({});
    // Called directly, because migrateIfNeeded has finished its work in this process and would not
    // run again after the file was removed. The flag must be written even with nothing to import,
    // or each start would ask again.
    EXPECT_EQ(repo->migrateOnce(repositoryT0), (UsageHistoryMigrationOutcome{0, false, false}));
    EXPECT_TRUE(fileDocument().migratedLocalHistory);
}

TEST_F(UsageHistoryRepositoryTest, AnUnchangedRevisionIsServedFromTheDecodedCache) {
    // The fraction serves as a tracer: the encoder drops it, so it can only come back from memory.
    const Date fractional = plusSeconds(repositoryT0, 0.25);
    for (bool cache : {true, false}) {
        fs::remove(file);
        auto repo = repository(nullptr, {}, cache);
        ASSERT_EQ(repo->ingest(reading("c1", 0.4, fractional), repositoryT0), Outcome::recorded(1, 0));
        // Passing the file's current revision lets the repository compare it with the one it
        // cached. With the cache on, the quarter second survives; with it off, the bytes are
        // decoded and the time is the whole second.
        auto served = repo->loadFile(*revision());
        ASSERT_TRUE(served);
        // In memory the written document keeps its fraction; the file does not.
        EXPECT_EQ(served.file().samples[0].observedAt, cache ? fractional : repositoryT0) << cache;
        EXPECT_EQ(fileDocument().samples[0].observedAt, repositoryT0);
    }
    EXPECT_TRUE(Repo::decodedCacheEnabledInProcess());
}

TEST_F(UsageHistoryRepositoryTest, ClearingDeletesTheDocumentAndDoesNotImportAgain) {
    int asked = 0;
    auto repo = repository(nullptr, [&] {
        ++asked;
        return UsageHistoryAvailability::available({{"2024-03-31", {{"claude", {0.5, std::nullopt}}}}});
    });
    // Queued: the import comes before the first ingestion.
    repo->ingestAsync(reading("c1", 0.4, repositoryT0), repositoryT0);
    // The ingestion runs on a queue, so the file may be read only after the pending work is done.
    repo->waitForPendingWork();
    EXPECT_EQ(asked, 1);
    auto document = fileDocument();
    EXPECT_TRUE(document.migratedLocalHistory);
    ASSERT_EQ(document.samples.size(), 2u);

    // The clear is counted from here and must be announced exactly once.
    const int before = changes.load();
    EXPECT_TRUE(repo->clearAll());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(changes.load(), before + 1);
    EXPECT_EQ(repo->file(), UsageHistoryFile::empty());

    repo->ingestAsync(reading("c2", 0.5, plusSeconds(repositoryT0, 60)), plusSeconds(repositoryT0, 60));
    repo->waitForPendingWork();
    // The new document is not marked as migrated, and still the older store is not asked. The
    // repository remembers that the import has run; otherwise the history the user has just
    // deleted would return from the older store.
    EXPECT_EQ(asked, 1);
    document = fileDocument();
    EXPECT_FALSE(document.migratedLocalHistory);
    ASSERT_EQ(document.samples.size(), 1u);
    EXPECT_EQ(document.samples[0].usedBasisPoints, 5000);
}

TEST_F(UsageHistoryRepositoryTest, AClearDuringACommitIsNeverUndone) {
    // Old samples, written by an earlier run.
    {
        auto earlier = repository();
        ASSERT_EQ(earlier->ingest(reading("c0", 0.9, repositoryT0), repositoryT0), Outcome::recorded(1, 0));
    }
    const SpendSnapshot fresh = reading("c1", 0.1, plusSeconds(repositoryT0, 60));

    // Cleared after the commit read the document: the commit finds the
    // revision gone and records only its own reading into the empty document.
    auto storage = std::make_shared<SeamStorage>(std::make_shared<UsageHistoryDiskStorage>(file));
    auto repo = repository(storage);
    // The clear runs on a thread of its own and is joined inside the hook, so it is complete
    // before the commit goes on with its stale copy. This works only because the optimistic read
    // happens outside the lock that clearing needs.
    storage->onNextRead = [&] { std::thread([&] { EXPECT_TRUE(repo->clearAll()); }).join(); };
    EXPECT_EQ(repo->ingest(fresh, repositoryT0), Outcome::recorded(1, 0));
    auto document = fileDocument();
    ASSERT_EQ(document.samples.size(), 1u);
    // The value is the new 10 %. A stale copy written back would have brought the 90 % reading
    // with it.
    EXPECT_EQ(document.samples[0].usedBasisPoints, 1000);

    // Cleared while the commit holds the lock between its revision check and
    // its write: the clear waits for the write and then deletes it.
    std::thread clearing;
    // This time the thread is only started in the hook and joined after the ingestion. The commit
    // holds the lock here and the clear waits for it, so joining inside the hook would block both
    // for good.
    storage->onNextWrite = [&] { clearing = std::thread([&] { EXPECT_TRUE(repo->clearAll()); }); };
    EXPECT_EQ(repo->ingest(reading("c2", 0.2, plusSeconds(repositoryT0, 120)), repositoryT0), Outcome::recorded(1, 0));
    clearing.join();
    EXPECT_FALSE(fs::exists(file));
    // The repository itself must also see the empty document, and not its cached copy of the one
    // just deleted.
    EXPECT_EQ(repo->file().samples.size(), 0u);
}

TEST_F(UsageHistoryRepositoryTest, TwoProcessesIngestingAtOnceKeepEverySample) {
    ChildProcess first(::corvane::testing::buildPath("usage_history_test_helper"), {"ingest", directory.string(), "first", "150"});
    ChildProcess second(::corvane::testing::buildPath("usage_history_test_helper"), {"ingest", directory.string(), "second", "150"});
    ASSERT_TRUE(first.started() && second.started());
    ASSERT_EQ(first.readLine(), "ready");
    ASSERT_EQ(second.readLine(), "ready");
    // Both helpers have reported ready and wait for their input to close, so closing the two in
    // succession starts them at nearly the same time and their commits overlap.
    first.closeStdin();
    second.closeStdin();
    EXPECT_EQ(first.readLine(), "done 150");
    EXPECT_EQ(second.readLine(), "done 150");
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);

    // Each process writes its own series. The set keeps distinct values, so 150 in each proves
    // that no reading was lost when one process wrote over a document the other had just changed.
    std::map<std::string, std::set<std::int64_t>> seen;
    for (const auto& s : fileDocument().samples) seen[s.seriesID].insert(s.usedBasisPoints);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen["first"].size(), 150u);
    EXPECT_EQ(seen["second"].size(), 150u);
}

}  // namespace
}  // namespace corvane::usage_history_repository_test
