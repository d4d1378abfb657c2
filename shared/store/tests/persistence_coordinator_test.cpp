/*
 * Exercises the queue that saves the state: generation numbers, the usage-truth sidecar it carries
 * from one save to the next, commit notifications, and the real file writer. A scripted writer
 * stands in for the disk in most tests, and the last ones use the real one inside isolated
 * storage. Saves are queued and finish later, so a test must call drain() before it looks at
 * written states, committed generations or counts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/atomic_file.h"
#include "platform/base/notification_center.h"
#include "platform/base/system_log.h"
#include "testing/test_root.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/PersistenceCoordinator.h"
#include "shared/store/tests/test_support.h"

namespace corvane {
namespace {

using nlohmann::json;
using Outcome = UsageTruthV2LegacyAdapter::BuildOutcome;
namespace fs = std::filesystem;

// Dereferences the decoded state without a check, so this text must stay a valid minimal document.
CorvanePersistedState emptyState() { return *decodePersistedState(R"({"providers":[]})").state; }

CorvaneOpaqueJSONValue opaque(const char* text) { return *CorvaneOpaqueJSONValue::parse(text).value; }

// Records every document handed to the writer; results are scripted.
struct RecordingWriter {
    // Guards the fields while the writer runs; the tests read them without it, but only after
    // drain().
    std::mutex lock;
    std::vector<CorvanePersistedState> written;
    // One result per call, in order; calls beyond the end of the list succeed.
    std::vector<bool> results;
    std::size_t calls = 0;

    ProviderStorePersistenceCoordinator::Writer writer() {
        // Captures this, so the recorder has to outlive the coordinator. The tests get that by
        // declaring it first.
        return [this](const CorvanePersistedState& s) {
            std::lock_guard g(lock);
            bool ok = calls < results.size() ? results[calls] : true;
            ++calls;
            // A refused state is not recorded, so written holds only what would have reached the
            // disk.
            if (ok) written.push_back(s);
            return ok;
        };
    }
};

struct CommitCounter {
    std::atomic<int> count{0};
    // Declared after count, so the counter exists before the observer can fire and is still there
    // while the token is destroyed. Delivery is on the posting thread, which is why the counter is
    // atomic.
    platform::ObserverToken token = platform::NotificationCenter::defaultCenter().observe(
        providerStateCommittedNotification, platform::DeliveryThread::Posting, [this](const auto&) { ++count; });
};

class CoordinatorTest : public corvane::testing::IsolatedStorageTest {};

// A number is reserved when a save is queued and becomes the committed one only if its write
// succeeds. The second write fails, so the committed number reads 1, 1, 3: number 2 is not used
// again, and no notification is posted for it.
TEST_F(CoordinatorTest, GenerationsOfSucceedFailSucceed) {
    RecordingWriter w;
    w.results = {true, false, true};
    CommitCounter commits;
    ProviderStorePersistenceCoordinator c(std::nullopt, {}, w.writer());
    std::vector<std::uint64_t> committed;
    EXPECT_EQ(c.enqueuePreservingUsageTruth(emptyState()), 1u);
    c.drain();
    committed.push_back(c.lastCommittedGeneration());
    EXPECT_EQ(c.enqueueRefresh(emptyState(), store_test::at("2026-01-05T12:00:00Z"),
                               store_test::at("2026-01-05T12:00:00Z")),
              2u);
    c.drain();
    committed.push_back(c.lastCommittedGeneration());
    EXPECT_EQ(c.enqueuePreservingUsageTruth(emptyState()), 3u);
    c.drain();
    committed.push_back(c.lastCommittedGeneration());
    EXPECT_EQ(committed, (std::vector<std::uint64_t>{1, 1, 3}));
    EXPECT_EQ(commits.count, 2);
    EXPECT_EQ(c.lastReservedGeneration(), 3u);
}

TEST_F(CoordinatorTest, PreservingSaveQueuedAfterRefreshCarriesTheNewSidecar) {
    RecordingWriter w;
    ProviderStorePersistenceCoordinator c(opaque(R"({"old":true})"), {}, w.writer());
    auto builder = [](auto&, auto&, auto&) { return Outcome::built(R"({"fresh":0.1})"); };
    const Date t = store_test::at("2026-01-05T12:00:00Z");
    // A state carrying its own sidecar is written with the coordinator's.
    auto withOwn = emptyState();
    // This value must never be written: a preserving save replaces the caller's sidecar with the
    // one the coordinator holds.
    withOwn.usageTruthV2 = opaque(R"({"caller":1})");
    // All three are queued without a drain in between. The last save can carry the fresh sidecar
    // only if it is picked when the job runs, not when it is queued.
    c.enqueuePreservingUsageTruth(withOwn);
    c.enqueueRefresh(emptyState(), t, t, builder);
    c.enqueuePreservingUsageTruth(withOwn);
    c.drain();
    ASSERT_EQ(w.written.size(), 3u);
    EXPECT_EQ(w.written[0].usageTruthV2->dump(), R"({"old":true})");
    EXPECT_EQ(w.written[1].usageTruthV2->dump(), R"({"fresh":0.1})");
    EXPECT_EQ(w.written[2].usageTruthV2->dump(), R"({"fresh":0.1})");
}

// A refresh with nothing to project drops the old sidecar instead of leaving it beside newer
// provider data, and later preserving saves then have none to carry.
TEST_F(CoordinatorTest, RefreshThatBuildsNothingClearsTheSidecar) {
    RecordingWriter w;
    ProviderStorePersistenceCoordinator c(opaque(R"({"old":true})"), {}, w.writer());
    const Date t = store_test::at("2026-01-05T12:00:00Z");
    c.enqueueRefresh(emptyState(), t, t, [](auto&, auto&, auto&) { return Outcome::noProjectableContent(); });
    c.enqueuePreservingUsageTruth(emptyState());
    // Without a builder of its own the default one runs.
    c.enqueueRefresh(emptyState(), t, t);
    c.drain();
    ASSERT_EQ(w.written.size(), 3u);
    for (const auto& s : w.written) EXPECT_FALSE(s.usageTruthV2);
}

// The sidecar built by a refresh takes over only once its write has succeeded. Otherwise the next
// save would carry one that belongs to a state never stored.
TEST_F(CoordinatorTest, FailedRefreshKeepsThePreviousSidecar) {
    RecordingWriter w;
    w.results = {false, true};
    ProviderStorePersistenceCoordinator c(opaque(R"({"old":true})"), {}, w.writer());
    const Date t = store_test::at("2026-01-05T12:00:00Z");
    c.enqueueRefresh(emptyState(), t, t, [](auto&, auto&, auto&) { return Outcome::built(R"({"new":1})"); });
    c.enqueuePreservingUsageTruth(emptyState());
    c.drain();
    ASSERT_EQ(w.written.size(), 1u);
    EXPECT_EQ(w.written[0].usageTruthV2->dump(), R"({"old":true})");
}

TEST_F(CoordinatorTest, SeedChangesNoGeneration) {
    RecordingWriter w;
    ProviderStorePersistenceCoordinator c(std::nullopt, {}, w.writer());
    c.seedUsageTruthV2(opaque(R"([1,2])"));
    // Seeding sets what later saves carry but queues no write, so no number is taken.
    EXPECT_EQ(c.lastReservedGeneration(), 0u);
    c.enqueuePreservingUsageTruth(emptyState());
    c.drain();
    ASSERT_EQ(w.written.size(), 1u);
    EXPECT_EQ(w.written[0].usageTruthV2->dump(), "[1,2]");
}

TEST_F(CoordinatorTest, DrainWaitsForQueuedJobsAndTheirNotifications) {
    CommitCounter commits;
    std::atomic<int> writes{0};
    ProviderStorePersistenceCoordinator c(std::nullopt, {}, [&](const CorvanePersistedState&) {
        // The delay keeps jobs waiting when drain() is called, so a drain that returned early
        // would leave the counts below 3.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++writes;
        return true;
    });
    for (int i = 0; i < 3; ++i) c.enqueuePreservingUsageTruth(emptyState());
    c.drain();
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(commits.count, 3);
    EXPECT_EQ(c.lastCommittedGeneration(), 3u);
}

TEST_F(CoordinatorTest, RealWriterNonFiniteBudgetIsLoggedAndNotCommitted) {
    const fs::path url = ProviderStorePersistence::storeURL();
    // save() also takes a location, which the lambda leaves at its default.
    ProviderStorePersistenceCoordinator c(std::nullopt, {}, [](const auto& s) { return ProviderStorePersistence::save(s); });
    CommitCounter commits;
    c.enqueuePreservingUsageTruth(emptyState());
    c.drain();
    // Bytes of the good first save, kept to show that the refused one leaves the file as it was.
    auto before = platform::readFile(url);
    ASSERT_TRUE(before);

    // Starts after the good save, so the entries come from the failing one.
    platform::ScopedLogCapture capture;
    auto bad = emptyState();
    bad.monthlyBudgetUSD = std::numeric_limits<double>::infinity();
    c.enqueuePreservingUsageTruth(bad);
    c.drain();
    EXPECT_EQ(c.lastCommittedGeneration(), 1u);
    EXPECT_EQ(commits.count, 1);
    EXPECT_EQ(platform::readFile(url).value(), before.value());
    bool logged = false;
    // rfind with position 0 matches only at the start of the message, so the reason that follows
    // may be any text.
    for (const auto& e : capture.entries())
        if (e.level == platform::LogLevel::Error && e.subsystem == "dev.fennory.corvane.mac" &&
            e.category == "provider-persistence" && e.message.rfind("save failed: ", 0) == 0)
            logged = true;
    EXPECT_TRUE(logged);
}

TEST_F(CoordinatorTest, SavedFileIsPrivateAndReadsBack) {
    const fs::path url = ProviderStorePersistence::storeURL();
    auto state = emptyState().replacingUsageTruthV2(std::nullopt);
    state.monthlyBudgetUSD = 12.5;
    ASSERT_TRUE(ProviderStorePersistence::save(state));
    struct stat fileStat {}, dirStat {};
    ASSERT_EQ(::stat(url.c_str(), &fileStat), 0);
    ASSERT_EQ(::stat(url.parent_path().c_str(), &dirStat), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: owner only, for
    // the file and its directory alike.
    EXPECT_EQ(fileStat.st_mode & 0777, 0600u);
    EXPECT_EQ(dirStat.st_mode & 0777, 0700u);
    auto loaded = ProviderStorePersistence::load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->monthlyBudgetUSD, 12.5);
    // The starting document had no privacy key; after a save it is present with the default flags.
    EXPECT_EQ(loaded->privacy, PrivacyMode{});
}

TEST_F(CoordinatorTest, LocationsOutsideTheTestRootAreRefused) {
    const fs::path outside = "/tmp/corvane-store-test-outside/state.json";
    platform::ScopedLogCapture capture;
    EXPECT_FALSE(ProviderStorePersistence::save(emptyState(), outside));
    EXPECT_FALSE(fs::exists(outside));
    auto loaded = ProviderStorePersistence::loadDetailed(outside);
    EXPECT_FALSE(loaded.state);
    ASSERT_TRUE(loaded.error);
    // A refused path carries an error, so it cannot be mistaken for a missing file, which has
    // none.
    EXPECT_EQ(loaded.error->kind, StateFileError::Kind::refusedLocation);
}

TEST_F(CoordinatorTest, LoadTellsMissingFromUnreadable) {
    const fs::path dir = makeTempDir("load");
    auto missing = ProviderStorePersistence::loadDetailed(dir / "state.json");
    // No state and no error together mean there is no file, as on a first start. A caller that
    // must not overwrite a damaged file has to look at error, since load() returns nothing in both
    // cases.
    EXPECT_FALSE(missing.state);
    EXPECT_FALSE(missing.error);
    // Cut off after the key, so the file exists but does not parse.
    ASSERT_TRUE(platform::writeFileAtomically(dir / "state.json", std::string_view("{\"providers\":")));
    auto broken = ProviderStorePersistence::loadDetailed(dir / "state.json");
    ASSERT_TRUE(broken.error);
    EXPECT_EQ(broken.error->kind, StateFileError::Kind::notJson);
    EXPECT_FALSE(ProviderStorePersistence::load(dir / "state.json"));
}

}  // namespace
}  // namespace corvane
