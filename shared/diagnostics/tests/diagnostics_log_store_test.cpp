// The diagnostics log store against real files in the test session (and a
// storage seam where a write must be held or fail), with a clock the test
// moves.

#include "shared/diagnostics/DiagnosticsLogStore.h"
#include "platform/base/kept_aside.h"
#include "platform/base/system_log.h"
#include "shared/shell/AppLog.h"
#include "testing/damaged_files.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>
#include <QUuid>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using LogEntry = DiagnosticsLogEntry;

// QCoreApplication keeps references to argc and argv for as long as it lives, so both are static.
// The object is made on the first call, shared by later ones and not deleted.
QCoreApplication& logApplication() {
    static int argc = 1;
    static char name[] = "diagnostics-test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs the event loop on the calling thread until the condition holds, so signals and callbacks
// queued for that thread can arrive. The condition is tested before the time limit, and false
// means that the 60 seconds ran out.
bool runUntil(const std::function<bool()>& done) {
    QDeadlineTimer cap(60s);  // only ends a hung test
    while (!done()) {
        if (cap.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A file that cannot be opened reads as an empty string, so a test that cares about the difference
// checks that the file exists as well.
std::string readLogText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// 2025-03-04T09:15:02.123Z
const LogEntry::TimePoint kStart = LogEntry::TimePoint(1741079702123ms);

// The function handed out reads this object through a captured pointer, so moving now changes the
// time for a store already made. The clock must outlive every store that uses it and must not be
// copied or moved in between.
struct FakeClock {
    LogEntry::TimePoint now = kStart;
    DiagnosticsLogStore::Clock function() {
        return [this] { return now; };
    }
};

// Holds every write until released; counts the writes that reach it.
class HeldStorage : public DiagnosticsLogStorage {
public:
    // Counts the write and wakes the waiting test before it blocks. The lock is dropped first: if
    // it were held during the wait, writes() and waitUntilWriting() would block until the release.
    platform::WriteResult write(const fs::path& path, std::string_view bytes) const override {
        {
            std::lock_guard g(lock_);
            ++writes_;
        }
        started_.notify_all();
        // A shared future stays ready once it is set, so writes that come after the release pass
        // straight through.
        release_.wait();
        return DiagnosticsLogStorage::write(path, bytes);
    }
    // Blocks until at least count writes have entered write(), with no time limit. It does not
    // wait for them to finish.
    void waitUntilWriting(int count) const {
        std::unique_lock l(lock_);
        started_.wait(l, [&] { return writes_ >= count; });
    }
    int writes() const {
        std::lock_guard g(lock_);
        return writes_;
    }
    // Call this once per object: a second set_value on the same promise throws.
    void release() { releasePromise_.set_value(); }

private:
    // Declared before release_, whose initializer takes its future from this promise; members are
    // initialized in declaration order.
    std::promise<void> releasePromise_;
    std::shared_future<void> release_ = releasePromise_.get_future().share();
    // Mutable, like the condition and the counter, because write() is const in the interface and
    // still has to record its call.
    mutable std::mutex lock_;
    mutable std::condition_variable started_;
    mutable int writes_ = 0;
};

// Gives each test its own storage path and movable clock. Stores are made inside the test bodies,
// so they are gone before clock_, which their options point to.
class DiagnosticsLogStoreTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        logApplication();
        file_ = testDirectory() / "Corvane" / "diagnostics-log.v1.json";
    }
    DiagnosticsLogStore::Options options() {
        DiagnosticsLogStore::Options o;
        o.storageURL = file_;
        o.clock = clock_.function();
        o.exportDirectory = testDirectory() / "Scratch";
        return o;
    }
    std::unique_ptr<DiagnosticsLogStore> make(DiagnosticsLogStore::Options o) {
        return std::make_unique<DiagnosticsLogStore>(std::move(o));
    }
    std::unique_ptr<DiagnosticsLogStore> make() { return make(options()); }
    // Waits for the next applied write outcome.
    static bool nextOutcome(DiagnosticsLogStore& store) {
        // The connection is made after the call that started the write, so this relies on the
        // outcome arriving while runUntil processes events. The lambda writes to a local variable,
        // hence the disconnect before returning.
        std::optional<bool> outcome;
        auto c = QObject::connect(&store, &DiagnosticsLogStore::persistFinished, [&](bool ok) { outcome = ok; });
        EXPECT_TRUE(runUntil([&] { return outcome.has_value(); }));
        QObject::disconnect(c);
        // A timeout also returns false, but by then the expectation above has already failed the
        // test, so it is not mistaken for a failed write.
        return outcome.value_or(false);
    }
    static std::vector<std::string> messages(const DiagnosticsLogStore& store) {
        std::vector<std::string> out;
        for (const LogEntry& e : store.entries()) out.push_back(e.message);
        return out;
    }
    // A file of `count` entries, one second apart, message "m<i>".
    void writeFileOf(int count) {
        // Entries are listed oldest first, the reverse of the order that the store is expected to
        // show after loading.
        std::vector<LogEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(LogEntry::make(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(),
                                          kStart + std::chrono::seconds(i), AppLogLevel::info, "app",
                                          "m" + std::to_string(i)));
        fs::create_directories(file_.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a store opens it.
        std::ofstream(file_) << DiagnosticsLogStore::encode(entries);
    }

    fs::path file_;
    FakeClock clock_;
};

TEST_F(DiagnosticsLogStoreTest, KeepsTheNewestEntriesUpToItsCapInMemoryAndFromTheFile) {
    auto store = make();
    // The bound is inclusive, which makes 801 entries, m0 to m800. The clock moves 1 ms after each
    // one, so no two share a timestamp and m0 is plainly the oldest.
    for (int i = 0; i <= 800; ++i) {
        store->append(AppLogLevel::info, "app", "m" + std::to_string(i));
        clock_.now += 1ms;
    }
    ASSERT_EQ(store->entries().size(), 800u) << "the 801st entry drops the oldest";
    EXPECT_EQ(store->entries().front().message, "m800");
    EXPECT_EQ(store->entries().back().message, "m1");
    // A clock set back files a line by its time (the oldest goes), and a
    // line older than all the others is the one that goes.
    clock_.now -= 10500us;
    // The clock stood at 801 ms after the start and now reads 790.5 ms. Ten entries, m800 to m791,
    // are newer, so this line lands at index 10, and m1 falls off the end.
    store->append(AppLogLevel::info, "app", "set back");
    // The oldest entry left is m2, at 2 ms after the start. A line at 0 ms sorts behind it and is
    // the one removed, so the back stays m2.
    clock_.now = kStart;
    store->append(AppLogLevel::info, "app", "older than all");
    ASSERT_EQ(store->entries().size(), 800u);
    EXPECT_EQ(store->entries().front().message, "m800");
    EXPECT_EQ(store->entries()[10].message, "set back");
    EXPECT_EQ(store->entries().back().message, "m2");
    EXPECT_TRUE(std::is_sorted(store->entries().begin(), store->entries().end(), DiagnosticsLogStore::newerFirst));

    store.reset();
    writeFileOf(1000);
    store = make();
    ASSERT_EQ(store->entries().size(), 800u);
    EXPECT_EQ(store->entries().front().message, "m999");
    // Of m0 to m999 the newest 800 are kept, so the last one is 999 - 799 = 200.
    EXPECT_EQ(store->entries().back().message, "m200");
    EXPECT_EQ(store->persistExecutionCount(), 0) << "loading writes nothing";

    // A cap below 1 is raised to 1: both 0 and -3 give 1, while 2 stays as asked.
    for (const auto& [asked, cap] : std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 1}, {1, 1}, {-3, 1}, {2, 2}}) {
        auto o = options();
        o.maxEntries = asked;
        EXPECT_EQ(make(o)->maxEntries(), cap) << asked;
    }
    // NaN needs its own case because every ordered comparison with it is false, so a plain check
    // for less than zero would let it through.
    for (double asked : {-1.0, std::nan("")}) {
        auto o = options();
        o.persistDebounceInterval = asked;
        EXPECT_EQ(make(o)->persistDebounceInterval(), 0.0);
    }
}

TEST_F(DiagnosticsLogStoreTest, DebugEntriesAreThrottledPerCategoryForFiveSeconds) {
    auto o = options();
    o.persistDebounceInterval = 3600;  // nothing is written while the test runs
    auto store = make(o);
    store->append(AppLogLevel::debug, "syncd", "first");
    // At 4.9 s the second debug line is dropped. The steps after it add 1, 1 and 98 ms, which
    // brings the clock to exactly 5.0 s, where the next one is accepted. So the limit is
    // inclusive, and a dropped line does not restart the wait.
    clock_.now += 4900ms;
    store->append(AppLogLevel::debug, "syncd", "too soon");
    clock_.now += 1ms;
    store->append(AppLogLevel::debug, "relay", "other category");
    clock_.now += 1ms;
    store->append(AppLogLevel::info, "syncd", "info is never throttled");
    clock_.now += 98ms;  // 5.0 s after the first
    store->append(AppLogLevel::debug, "syncd", "second");
    EXPECT_EQ(messages(*store),
              (std::vector<std::string>{"second", "info is never throttled", "other category", "first"}));

    // A dropped entry leaves nothing to write.
    auto quiet = make(o);
    quiet->clear();
    quiet->append(AppLogLevel::debug, "syncd", "kept");
    // Takes the accepted line out of the pending state. Whatever is pending afterwards could then
    // come only from the second debug line, which arrives at the same clock time and is dropped.
    quiet->flushSynchronously(60s);
    quiet->append(AppLogLevel::debug, "syncd", "dropped");
    EXPECT_FALSE(quiet->hasPendingPersist());
}

TEST_F(DiagnosticsLogStoreTest, AnErrorWritesAtOnceWithTheEntriesBeforeIt) {
    auto o = options();
    o.persistDebounceInterval = 3600;
    auto store = make(o);
    store->append(AppLogLevel::notice, "app", "waiting for the debounce");
    EXPECT_TRUE(store->hasPendingPersist());
    // Lets work already handed over finish before looking for the file. The notice is only
    // pending, with an hour of debounce left, so draining the queue must not write it.
    store->waitForQueuedWork();
    EXPECT_FALSE(fs::exists(file_));

    // Separates the two timestamps, so the order expected after the reload does not depend on the
    // ids.
    clock_.now += 1s;
    store->append(AppLogLevel::error, "refresh", "refresh failed status=503");
    ASSERT_TRUE(nextOutcome(*store));
    EXPECT_FALSE(store->hasPendingPersist()) << "the error took the waiting write with it";
    EXPECT_TRUE(fs::exists(file_));
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    // Only the owner may read or write the log file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second store on the same path reads what the first one wrote, and comparing whole entries
    // shows that the round trip through the file loses nothing the comparison looks at.
    auto reloaded = make(o);
    EXPECT_EQ(reloaded->entries(), store->entries());
    EXPECT_EQ(messages(*reloaded), (std::vector<std::string>{"refresh failed status=503", "waiting for the debounce"}));
}

TEST_F(DiagnosticsLogStoreTest, TheFileIsCompactOrderedJsonAndOneBadObjectEmptiesIt) {
    const std::string id = "6F1C7C5E-8E1B-4B57-9D57-2B1D3A0C9E11";
    const LogEntry entry = LogEntry::make(id, kStart, AppLogLevel::fault, "app", "store broken");
    const std::string text = DiagnosticsLogStore::encode({entry});
    // Searching backwards from position 0 tests for a prefix. The Unix time 1741079702.123 is
    // written as 762772502.123, which is 978307200 less, so the file counts seconds from
    // 2001-01-01 UTC. The prefix stops at .123 because a floating-point number may print further
    // digits.
    EXPECT_EQ(text.rfind("[{\"id\":\"" + id + "\",\"timestamp\":762772502.123", 0), 0u) << text;
    EXPECT_NE(text.find(",\"level\":\"fault\",\"category\":\"app\",\"message\":\"store broken\"}]"), std::string::npos)
        << text;
    const auto back = DiagnosticsLogStore::decode(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ(back->front().id, id);
    EXPECT_EQ(back->front().level, AppLogLevel::fault);
    // The timestamp passes through a decimal number of seconds, so the direct decode is held to
    // within 1 ms and not to equality.
    EXPECT_LT(std::chrono::abs(back->front().timestamp - kStart), 1ms);

    const std::string good = R"({"id":")" + id + R"(","timestamp":1.5,"level":"info","category":"a","message":"b"})";
    // In order: an unknown level, no timestamp, a malformed id, a timestamp given as text, a sound
    // entry followed by one without a message, a single object outside an array, and text that is
    // not JSON. The fifth case shows that one bad object rejects its sound neighbour too.
    const std::vector<std::string> unreadable{
        R"([{"id":")" + id + R"(","timestamp":1.5,"level":"warning","category":"a","message":"b"}])",
        R"([{"id":")" + id + R"(","level":"info","category":"a","message":"b"}])",
        R"([{"id":"not-a-uuid","timestamp":1.5,"level":"info","category":"a","message":"b"}])",
        R"([{"id":")" + id + R"(","timestamp":"1.5","level":"info","category":"a","message":"b"}])",
        "[" + good + R"(,{"id":")" + id + R"(","timestamp":1.5,"level":"info","category":"a"}])",
        good,
        "not json",
    };
    for (const std::string& bytes : unreadable) {
        fs::create_directories(file_.parent_path());
        std::ofstream(file_) << bytes;
        EXPECT_TRUE(make()->entries().empty()) << bytes;
        // Never written over: kept aside as it was before the next write.
        const auto kept = testing::keptAsideCopyOf(file_);
        ASSERT_TRUE(kept) << bytes;
        EXPECT_EQ(readLogText(*kept), bytes);
        // Removed so that the next round can find only the copy made from its own bytes.
        fs::remove(*kept);
    }

    // Equal timestamps: the greater id comes first.
    const LogEntry a = LogEntry::make("00000000-0000-0000-0000-00000000000A", kStart, AppLogLevel::info, "c", "a");
    const LogEntry b = LogEntry::make("00000000-0000-0000-0000-00000000000B", kStart, AppLogLevel::info, "c", "b");
    // Written with a before b, so reading b first proves that loading sorts by id when the times
    // are equal.
    std::ofstream(file_) << DiagnosticsLogStore::encode({a, b});
    EXPECT_EQ(messages(*make()), (std::vector<std::string>{"b", "a"}));
}

// Each way a disk or an editor leaves the file: the log starts again empty,
// the damaged file is kept as it was and named in the journal once, and the
// next error makes a sound private file in its place.
TEST_F(DiagnosticsLogStoreTest, EveryDamagedFileIsKeptAsIsAndTheLogStartsAgain) {
    writeFileOf(5);
    // The undamaged bytes are read once and handed to each round, because every round ends with a
    // different file in place.
    const std::string sound = readLogText(file_);
    const fs::path notes = testDirectory() / "notes.txt";
    using testing::DamageForm;
    for (const DamageForm form : testing::kAllDamageForms) {
        SCOPED_TRACE(testing::toString(form));
        // Clears copies left by the round before, which could otherwise be taken for this one. The
        // recursive remove also handles a copy that is a directory.
        for (const auto& copy : testing::keptAsideCopiesOf(file_)) fs::remove_all(copy);
        const auto damage = testing::damageFile(file_, form, sound, notes);
        // Capture starts before the store is made, because the damage is found and logged while
        // the file is loaded.
        platform::ScopedLogCapture capture;
        std::unique_ptr<DiagnosticsLogStore> store;
        {
            // The inner scope limits the override to the load; the write further down runs with
            // the process's usual access.
            testing::WithoutFileAccessOverride asAUser;  // or root reads a mode-000 file
            store = make();
        }
        EXPECT_TRUE(store->entries().empty());
        const auto copy = testing::expectKeptAsIsAndNamedOnce(damage, capture.entries());
        ASSERT_TRUE(copy);

        store->append(AppLogLevel::error, "app", "after the reset");
        ASSERT_TRUE(nextOutcome(*store));
        const auto back = DiagnosticsLogStore::decode(readLogText(file_));
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), 1u);
        EXPECT_EQ(back->front().message, "after the reset");
        struct stat st {};
        // lstat looks at the entry itself and does not follow a link, so the check below proves
        // that a real file now stands at the path.
        ASSERT_EQ(::lstat(file_.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The wider mask also covers the setuid, setgid and sticky bits, which must all be clear.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // The notes file is present for some forms of damage only. Where it exists, its bytes must
        // be unchanged, which shows that neither the load nor the write reached through to it.
        if (fs::exists(notes)) { EXPECT_EQ(readLogText(notes), testing::kOtherFileBytes); }
        store.reset();
    }
}

TEST_F(DiagnosticsLogStoreTest, AFailedWriteIsShownUntilTheNextGoodOne) {
    // Where the folder should be, a plain file: the write cannot make it
    // (a read-only folder does not stop root, which runs these tests).
    fs::create_directories(testDirectory());
    // Closing the temporary stream leaves a plain file where the log's folder belongs, so the
    // folder cannot be created and the write fails even for root.
    std::ofstream(file_.parent_path()) << "in the way";
    auto store = make();
    store->append(AppLogLevel::error, "refresh", "one");
    EXPECT_FALSE(nextOutcome(*store));
    ASSERT_TRUE(store->lastPersistFailureAt());
    // The clock has not moved since the append, so the failure time can be compared exactly.
    EXPECT_EQ(*store->lastPersistFailureAt(), clock_.now);
    EXPECT_EQ(store->entries().size(), 1u) << "the entries stay in memory";

    store->clear();
    EXPECT_TRUE(store->lastPersistFailureAt()) << "a clear leaves the warning as it was";

    // With the plain file gone the folder can be made again. The error below triggers a write at
    // once, and its success is what clears the failure time.
    fs::remove(file_.parent_path());
    store->append(AppLogLevel::error, "refresh", "two");
    EXPECT_TRUE(nextOutcome(*store));
    EXPECT_FALSE(store->lastPersistFailureAt());
    // Only the second message is on disk, because the clear dropped the first one from memory
    // before this write.
    EXPECT_EQ(messages(*make()), std::vector<std::string>{"two"});
}

TEST_F(DiagnosticsLogStoreTest, AClearDuringASlowWriteLeavesTheLogEmpty) {
    auto storage = std::make_shared<HeldStorage>();
    auto o = options();
    o.storage = storage;
    auto store = make(o);
    store->append(AppLogLevel::error, "refresh", "written while the clear comes");
    store->flushPendingPersist();  // the immediate run and this one: both copies predate the clear
    store->flushPendingPersist();
    // Makes sure that the first write is already inside the storage when the clear comes. Without
    // this wait the clear could win the race, and no write at all might reach the storage.
    storage->waitUntilWriting(1);
    store->clear();
    // Must come before waitForQueuedWork: the held write is part of that work, so waiting first
    // would block for good.
    storage->release();
    store->waitForQueuedWork();

    EXPECT_EQ(storage->writes(), 1) << "the copies taken before the clear that had not started are dropped";
    // The held write goes on to the real storage after its release, so the missing file shows that
    // the clear also removes what a write already under way puts there.
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_TRUE(store->entries().empty());
    store.reset();
    EXPECT_TRUE(make()->entries().empty()) << "nothing comes back after a restart";
}

// Delete all data: lines logged afterwards (the daemon's shut-down, say) stay
// in memory; no write puts the file back, and callers waiting for one go on.
TEST_F(DiagnosticsLogStoreTest, AfterAClearForADeleteOfAllDataNothingIsWrittenAgain) {
    auto store = make();
    store->append(AppLogLevel::error, "refresh", "before");
    // Waits for a real file first, so its absence at the end comes from the clear and not from a
    // write that had not happened yet.
    ASSERT_TRUE(nextOutcome(*store));
    ASSERT_TRUE(fs::exists(file_));

    store->clearAndStopWriting();
    store->append(AppLogLevel::notice, "sync-lifecycle", "after, debounced");
    store->append(AppLogLevel::error, "refresh", "after, at once");
    EXPECT_FALSE(store->hasPendingPersist());
    // The callback has to run although nothing is written any more; a caller that waits for it
    // would otherwise hang.
    bool done = false;
    store->flushPendingPersist([&] { done = true; });
    EXPECT_TRUE(runUntil([&] { return done; }));
    EXPECT_TRUE(store->flushSynchronously(std::chrono::seconds(5)));
    store->waitForQueuedWork();
    EXPECT_FALSE(fs::exists(file_));
    auto kept = messages(*store);
    // Both lines carry the same clock time, so their order in the store depends on their ids.
    // Sorting the messages keeps that out of the comparison.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"after, at once", "after, debounced"}));
    store.reset();
    EXPECT_FALSE(fs::exists(file_)) << "nor when the store goes";
}

TEST_F(DiagnosticsLogStoreTest, ExportsOneLinePerEntryNewestFirst) {
    auto store = make();
    EXPECT_EQ(store->exportText(), "");
    const auto empty = store->exportLogFile();
    ASSERT_TRUE(empty);
    EXPECT_EQ(readLogText(*empty), "") << "no entries still give a file";

    store->append(AppLogLevel::notice, "sync-lifecycle", "syncd shutdown requested");
    // The second entry falls at 09:15:03.623, 1.5 s after 09:15:02.123, so newest first puts the
    // error on the first line.
    clock_.now += 1500ms;
    store->append(AppLogLevel::error, "syncd", "pair link halvorin://pair?host=a&port=7642&fp=ab&secret=S3cretValue42&v=1");
    const std::string text = store->exportText();
    const auto firstLineEnd = text.find('\n');
    ASSERT_NE(firstLineEnd, std::string::npos);
    // The first 39 characters are the 24-character UTC time, two spaces, the 7-character level in
    // brackets, two spaces and the first four letters of the category.
    EXPECT_EQ(text.substr(0, 39), "2025-03-04T09:15:03.623Z  [ERROR]  sync");
    EXPECT_EQ(text.substr(firstLineEnd + 1),
              "2025-03-04T09:15:02.123Z  [NOTICE]  sync-lifecycle: syncd shutdown requested");
    EXPECT_EQ(text.find("S3cretValue42"), std::string::npos) << "the pairing secret never reaches the export";

    const auto file = store->exportLogFile();
    ASSERT_TRUE(file);
    // The file name uses local time, while the lines inside use UTC. The expected name is built
    // the same way, so the test passes in any time zone.
    const QString local = QDateTime::fromMSecsSinceEpoch(
                              std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now.time_since_epoch()).count())
                              .toString(QStringLiteral("yyyyMMdd-HHmmss"));
    EXPECT_EQ(file->filename().string(), "corvane-diagnostics-" + local.toStdString() + ".log");
    EXPECT_EQ(file->parent_path(), testDirectory() / "Scratch");
    EXPECT_EQ(readLogText(*file), text);
    // The clock stands still between the two exports, so both get the same name.
    EXPECT_EQ(store->exportLogFile(), file) << "a second export in the same second replaces the first";
}

// The child half of the next case: logs an error the way the program does
// and quits at once through the shut-down flush, skipping every destructor.
void runChildThatLogsAndQuits(const fs::path& file) {
    logApplication();
    DiagnosticsLogStore::Options o;
    o.storageURL = file;
    auto* store = new DiagnosticsLogStore(o);
    store->installAsLogSink();
    // This flush is the last chance for the entry to reach the disk, since nothing else runs
    // between the end of the event loop and the exit. It waits for two seconds at most.
    QObject::connect(&logApplication(), &QCoreApplication::aboutToQuit, [store] { store->flushSynchronously(2s); });
    // The timer fires once exec() is running; a quit() called before that would have no effect.
    QTimer::singleShot(0, [] {
        // Logs from another thread and joins it before quitting, so the log call has returned by
        // the time the flush on quitting starts.
        std::thread([] { AppLog::error("child gave up status=500", "child"); }).join();
        QCoreApplication::quit();
    });
    logApplication().exec();
    // Ends the process here, so the child does not go on into the parent's half of the test.
    std::_Exit(0);
}

TEST_F(DiagnosticsLogStoreTest, AChildThatLogsAnErrorAndQuitsAtOnceLeavesTheEntryInTheFile) {
    // The same test body serves both processes. The variable is set for the child alone, and the
    // call does not return there.
    if (const char* childFile = std::getenv("CORVANE_DIAGNOSTICS_CHILD_FILE")) runChildThatLogsAndQuits(childFile);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_DIAGNOSTICS_CHILD_FILE"), QString::fromStdString(file_.string()));
    child.setProcessEnvironment(env);
    // On Linux this path is the running test program, so the child is the same binary, narrowed by
    // the filter to this one case.
    child.start(QStringLiteral("/proc/self/exe"),
                {QStringLiteral("--gtest_filter=DiagnosticsLogStoreTest.AChildThatLogsAnErrorAndQuitsAtOnce*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

    auto store = make();
    // Exactly one entry is expected, so the child must not have logged anything else into the
    // file.
    ASSERT_EQ(store->entries().size(), 1u);
    EXPECT_EQ(store->entries().front().level, AppLogLevel::error);
    EXPECT_EQ(store->entries().front().category, "child");
    EXPECT_EQ(store->entries().front().message, "child gave up status=500");
}

}  // namespace
}  // namespace corvane
