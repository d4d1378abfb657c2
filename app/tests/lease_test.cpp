/*
 * Drives the lease functions in-process to check who may hold the window (foreground) and producer
 * locks, and what a launch does when it can't get them. Most tests make a LeaseSlots, block or
 * damage a path from LeasePaths, call one of the take or wait functions, then check the outcome,
 * the slots filled and the number of waits. Locks are real flock locks in a per-test directory, so
 * a lease still held in a slot blocks later calls in the same test. Two tests at the end check how
 * command-line arguments choose the launch mode and the link.
 */
#include "app/LaunchEntry.h"
#include "app/LaunchLease.h"
#include "app/tests/app_test_support.h"
#include "testing/damaged_files.h"
#include "testing/polish_lookup_probe.h"
#include "testing/test_root.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Uses lstat so that a link at the path is judged itself, not its target. On Linux a link reports
// 0777, so one left in place of a lease would fail the 0600 checks.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 0777;
}

// Another holder of a lock: flock locks belong to the open file description,
// so a second open in this process conflicts like another process would.
struct ForeignHolder {
    // The parent folder has to exist, because O_CREAT makes just the file; hence the
    // create_directories calls before a holder is made. LOCK_NB turns a lock already taken into a
    // failed expectation instead of a hang.
    explicit ForeignHolder(const fs::path& path) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    // The lock goes with the last descriptor of its open file description, and this is the one
    // descriptor, so closing it releases the lock. Tests use this by resetting a unique_ptr at the
    // moment the other instance should quit.
    ~ForeignHolder() { ::close(fd); }
    int fd = -1;
};

class LeaseTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        // Names paths without creating anything here, so a test that plants a file, link or lock
        // there first creates the folder itself.
        paths = LeasePaths::in(testDirectory() / "dev.fennory.corvane.mac" / "producer");
    }
    // Returns at once, so even fifty attempts cost no real time, while checking that each
    // requested wait is 200 ms. The lambda keeps a pointer to the fixture and must not outlive the
    // test.
    Sleeper countingSleeper() {
        return [this](std::chrono::milliseconds wait) {
            EXPECT_EQ(wait, 200ms);
            ++sleeps;
        };
    }
    LeasePaths paths;
    // Counts over the whole test and is not reset between calls, so a zero after several launches
    // means none of them waited.
    int sleeps = 0;
};

TEST_F(LeaseTest, FirstLeaseCreatesFolderAndPrivateFile) {
    auto lease = BackgroundProducerLease::acquire(paths.foreground);
    ASSERT_TRUE(lease);
    EXPECT_TRUE(fs::is_directory(paths.folder));
    EXPECT_EQ(modeOf(paths.foreground), 0600u);
    // Without close-on-exec a started child process would inherit the descriptor, share its open
    // file description and keep the lock after this process let it go.
    EXPECT_EQ(fcntl(lease->descriptor(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_FALSE(BackgroundProducerLease::acquire(paths.foreground)) << "held by this lease";
    lease.reset();
    EXPECT_TRUE(BackgroundProducerLease::acquire(paths.foreground)) << "released with the last reference";
}

TEST_F(LeaseTest, ALinkAtTheLeaseIsKeptAsideNotFollowed) {
    fs::create_directories(paths.folder);
    const fs::path target = testDirectory() / "elsewhere";
    // The target doesn't exist, so an open with O_CREAT that followed the link would create it;
    // its absence afterwards shows that the link was not followed.
    fs::create_symlink(target, paths.foreground);
    auto lease = BackgroundProducerLease::acquire(paths.foreground);
    ASSERT_TRUE(lease) << "a link holds nothing: a new lease file replaces it";
    EXPECT_FALSE(fs::exists(target)) << "nothing created through the link";
    EXPECT_FALSE(fs::is_symlink(paths.foreground));
    EXPECT_EQ(modeOf(paths.foreground), 0600u);
    const auto kept = testing::keptAsideCopyOf(paths.foreground);
    ASSERT_TRUE(kept);
    EXPECT_EQ(fs::read_symlink(*kept), target);
}

TEST_F(LeaseTest, FolderThatCannotBeCreatedThrows) {
    fs::create_directories(testDirectory());
    { std::ofstream(testDirectory() / "file") << "x"; }
    // A regular file stands where a parent folder is needed. This failure is an exception, whereas
    // a lock held by someone else gives an empty result, so callers can tell "busy" from
    // "unusable".
    EXPECT_THROW(BackgroundProducerLease::acquire(testDirectory() / "file" / "producer" / "foreground.lock"),
                 std::system_error);
}

TEST_F(LeaseTest, InteractiveLaunchTakesBothLeases) {
    LeaseSlots leaseSlots;
    EXPECT_EQ(takeInteractiveLeases(paths, leaseSlots, countingSleeper()), InteractiveLeaseOutcome::start);
    EXPECT_TRUE(leaseSlots.window && leaseSlots.producer);
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(modeOf(paths.producer), 0600u);
}

TEST_F(LeaseTest, InteractiveLaunchGivesUpOnForegroundAfterTenAttempts) {
    fs::create_directories(paths.folder);
    ForeignHolder window(paths.foreground);
    LeaseSlots leaseSlots;
    EXPECT_EQ(takeInteractiveLeases(paths, leaseSlots, countingSleeper()), InteractiveLeaseOutcome::anotherWindowRuns);
    // A wait follows each failed attempt, the last included: 10 attempts give 10 waits, or 2 s at
    // 200 ms each.
    EXPECT_EQ(sleeps, 10);
    EXPECT_FALSE(leaseSlots.window);
}

TEST_F(LeaseTest, InteractiveLaunchFailsAfterFiftyProducerAttempts) {
    fs::create_directories(paths.folder);
    ForeignHolder background(paths.producer);
    LeaseSlots leaseSlots;
    EXPECT_EQ(takeInteractiveLeases(paths, leaseSlots, countingSleeper()), InteractiveLeaseOutcome::takeOverFailed);
    // The producer gets a longer limit than the window lease: 50 waits of 200 ms leave a
    // background instance 10 s to quit. The free window lease adds no waits to the count.
    EXPECT_EQ(sleeps, 50);
    EXPECT_TRUE(leaseSlots.window) << "the window lease stays taken";
}

TEST_F(LeaseTest, InteractiveLaunchTakesOverWhenTheBackgroundInstanceQuits) {
    fs::create_directories(paths.folder);
    auto background = std::make_unique<ForeignHolder>(paths.producer);
    LeaseSlots leaseSlots;
    Sleeper sleeper = [&](std::chrono::milliseconds) {
        // Attempts one to three fail, the lock is released during the third wait, and the fourth
        // attempt succeeds, which leaves the count at 3.
        if (++sleeps == 3) background.reset();
    };
    EXPECT_EQ(takeInteractiveLeases(paths, leaseSlots, sleeper), InteractiveLeaseOutcome::start);
    EXPECT_EQ(sleeps, 3);
}

TEST_F(LeaseTest, InteractiveLaunchOverALinkAtTheLeaseStarts) {
    fs::create_directories(paths.folder);
    fs::create_symlink(testDirectory() / "x", paths.producer);
    LeaseSlots leaseSlots;
    EXPECT_EQ(takeInteractiveLeases(paths, leaseSlots, countingSleeper()), InteractiveLeaseOutcome::start);
    EXPECT_EQ(sleeps, 0);
    EXPECT_FALSE(leaseSlots.problem);
}

TEST_F(LeaseTest, InteractiveLaunchOverAnUnusableLeaseNamesTheFileAndNeverWaits) {
    // A file where the lease folder belongs: nothing the program may replace.
    fs::create_directories(paths.folder.parent_path());
    { std::ofstream(paths.folder) << "x"; }
    LeaseSlots leaseSlots;
    EXPECT_EQ(takeInteractiveLeases(paths, leaseSlots, countingSleeper()), InteractiveLeaseOutcome::leaseUnusable);
    EXPECT_EQ(sleeps, 0) << "no waiting for something that will not change";
    ASSERT_TRUE(leaseSlots.problem);
    // The problem names the folder path, where the obstacle is, and not the lock file that would
    // have been inside it, so the message points at the thing to remove.
    EXPECT_EQ(leaseSlots.problem->file, paths.folder);
    const QString message = leaseUnusableAlertMessage(*leaseSlots.problem);
    EXPECT_TRUE(message.contains(QString::fromStdString(paths.folder.string()))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Remove it"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Wait a moment")));
}

// Each way a disk or an editor leaves either lease file: the window starts at
// once. A lease holds nothing, so a folder or a link there is kept aside as
// it was and replaced, and a file of any content is locked where it is.
TEST_F(LeaseTest, EveryDamagedLeaseFileStillLetsTheWindowStartAtOnce) {
    using testing::DamageForm;
    const fs::path other = testDirectory() / "notes.txt";
    for (const fs::path& lease : {paths.foreground, paths.producer}) {
        for (const DamageForm form : testing::kAllDamageForms) {
            SCOPED_TRACE(lease.filename().string() + ", " + testing::toString(form));
            // Copies kept from an earlier damage form would spoil both checks below: the one for a
            // kept copy and the one that there is none.
            for (const auto& copy : testing::keptAsideCopiesOf(lease)) fs::remove_all(copy);
            const auto damage = testing::damageFile(lease, form, "", other);
            // Declared inside the loop so that both leases are released before the next form
            // damages the file; a lease still held would block the next launch.
            LeaseSlots leaseSlots;
            {
                testing::WithoutFileAccessOverride asAUser;  // or root opens a mode-000 file
                EXPECT_EQ(takeInteractiveLeases(paths, leaseSlots, countingSleeper()), InteractiveLeaseOutcome::start);
            }
            EXPECT_EQ(sleeps, 0);
            EXPECT_FALSE(leaseSlots.problem);
            struct stat st {};
            ASSERT_EQ(::lstat(lease.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // The wider mask also covers the setuid, setgid and sticky bits, which modeOf leaves
            // out.
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            if (form == DamageForm::directory || form == DamageForm::symlinkToOther)
                testing::expectKeptAsIs(damage, testing::keptAsideCopyOf(lease));
            else
                EXPECT_TRUE(testing::keptAsideCopiesOf(lease).empty());
            if (fs::exists(other)) {
                std::ifstream in(other);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), testing::kOtherFileBytes);
            }
        }
    }

    // A folder at the lease that cannot be moved (the lease folder is not
    // writable): the launch names the file and what to do, and never waits.
    fs::remove_all(paths.producer);
    // Renaming an entry needs write permission on the folder that contains it, so mode 0500 on the
    // lease folder stops the move. The nested folder shows later that the contents were left
    // alone, and 0700 is put back before the paths are examined.
    fs::create_directories(paths.producer / "inside");
    ::chmod(paths.folder.c_str(), 0500);
    LeaseSlots leaseSlots;
    {
        testing::WithoutFileAccessOverride asAUser;
        EXPECT_EQ(takeInteractiveLeases(paths, leaseSlots, countingSleeper()), InteractiveLeaseOutcome::leaseUnusable);
    }
    ::chmod(paths.folder.c_str(), 0700);
    EXPECT_EQ(sleeps, 0);
    ASSERT_TRUE(leaseSlots.problem);
    EXPECT_EQ(leaseSlots.problem->file, paths.producer);
    const QString message = leaseUnusableAlertMessage(*leaseSlots.problem);
    EXPECT_TRUE(message.contains(QString::fromStdString(paths.producer.string()))) << message.toStdString();
    EXPECT_TRUE(fs::is_directory(paths.producer / "inside")) << "left as it was";
}

TEST_F(LeaseTest, TheUnusableLeaseAlertIsPolishUnderAPolishInterface) {
    test::application();
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    EXPECT_EQ(leaseUnusableAlertTitle(), QStringLiteral("Corvane nie może użyć jednego ze swoich plików blokady"));
    const QString message = leaseUnusableAlertMessage({paths.producer, "Permission denied"});
    EXPECT_TRUE(message.startsWith(QStringLiteral("Nie można użyć ") + QString::fromStdString(paths.producer.string())))
        << message.toStdString();
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

TEST_F(LeaseTest, BackgroundLaunchWaitsWhileAWindowRunsAndStartsWhenItEnds) {
    fs::create_directories(paths.folder);
    auto window = std::make_unique<ForeignHolder>(paths.foreground);
    // Taken before the thread starts, so the 400 ms sleep lies wholly inside the measured time and
    // the lower bound can't fail through a late thread start.
    const auto started = std::chrono::steady_clock::now();
    std::thread quits([&] {
        std::this_thread::sleep_for(400ms);
        window.reset();  // the window instance ends
    });
    LeaseSlots leaseSlots;
    EXPECT_EQ(takeBackgroundLeases(paths, leaseSlots), BackgroundLeaseOutcome::start);
    const auto waited = std::chrono::steady_clock::now() - started;
    // Joined before the slots are checked; a std::thread destroyed while still joinable would
    // terminate the test program.
    quits.join();
    EXPECT_GE(waited, 400ms) << "it did not wait for the window instance";
    EXPECT_LT(waited, 5s);
    EXPECT_TRUE(leaseSlots.producer);
    EXPECT_FALSE(leaseSlots.window);
    EXPECT_TRUE(BackgroundProducerLease::acquire(paths.foreground)) << "the wait let the window lease go";
}

TEST_F(LeaseTest, TheWindowInstanceWaitsForItsLeasesWhileItsEventLoopRuns) {
    test::application();
    fs::create_directories(paths.folder);
    // Shorter waits keep real time low: 10 × 20 ms is about 200 ms for the window lease and 50 ×
    // 20 ms about 1 s for the producer. The release at the sixth 5 ms tick, after about 30 ms,
    // falls well within the latter.
    const LeaseSchedule schedule{.foregroundAttempts = 10, .producerAttempts = 50, .wait = 20ms};
    {
        // The background instance lets its lease go from an event of this
        // thread: only a thread that keeps handling its events gets it.
        auto background = std::make_unique<ForeignHolder>(paths.producer);
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(5ms);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (++ticks == 6) background.reset();
        });
        ticker.start();
        LeaseSlots leaseSlots;
        // A wait that blocked this thread would stop the ticker, the holder would never let go,
        // and the attempts would run out.
        EXPECT_EQ(waitForInteractiveLeases(paths, leaseSlots, schedule), InteractiveLeaseOutcome::start);
        EXPECT_GE(ticks, 6);
        EXPECT_TRUE(leaseSlots.window && leaseSlots.producer);
    }
    {
        // Another window keeps its lease: ten attempts, each followed by a wait.
        ForeignHolder window(paths.foreground);
        LeaseSlots leaseSlots;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(waitForInteractiveLeases(paths, leaseSlots, schedule), InteractiveLeaseOutcome::anotherWindowRuns);
        EXPECT_GE(clock.elapsed(), 10 * 20);
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_FALSE(leaseSlots.window);
    }
}

TEST_F(LeaseTest, BackgroundLaunchOutcomes) {
    fs::create_directories(paths.folder);
    {
        ForeignHolder other(paths.producer);
        LeaseSlots leaseSlots;
        // A held producer lease ends a background launch, unlike a held window lease, which it
        // waits out.
        EXPECT_EQ(takeBackgroundLeases(paths, leaseSlots), BackgroundLeaseOutcome::end);
    }
    LeaseSlots leaseSlots;
    EXPECT_EQ(takeBackgroundLeases(paths, leaseSlots), BackgroundLeaseOutcome::start);
    EXPECT_TRUE(leaseSlots.producer);
    EXPECT_FALSE(leaseSlots.window);
    EXPECT_TRUE(BackgroundProducerLease::acquire(paths.foreground)) << "the probe let the window lease go";

    // A link at the window's lease is replaced, so the probe finds no window.
    fs::remove(paths.foreground);
    fs::create_symlink(testDirectory() / "y", paths.foreground);
    LeaseSlots again;
    // The first launch's producer lease is still held in leaseSlots and would make the next call
    // return end, so it is released first.
    leaseSlots.producer.reset();
    EXPECT_EQ(takeBackgroundLeases(paths, again), BackgroundLeaseOutcome::start);
    EXPECT_FALSE(fs::exists(testDirectory() / "y"));
}

TEST(LaunchMode, OnlyTheExactArgumentSelectsBackgroundSync) {
    EXPECT_EQ(launchModeFor({"corvane"}), LaunchMode::interactive);
    EXPECT_EQ(launchModeFor({"corvane", "--corvane-background-sync"}), LaunchMode::backgroundSync);
    EXPECT_EQ(launchModeFor({"corvane", "x", "--corvane-background-sync"}), LaunchMode::backgroundSync);
    EXPECT_EQ(launchModeFor({"corvane", "--corvane-background-sync=1"}), LaunchMode::interactive);
    // The first element is skipped even when it equals the switch.
    EXPECT_EQ(launchModeFor({"--corvane-background-sync"}), LaunchMode::interactive) << "argv[0] is the program";
}

TEST(LaunchMode, LinkArgumentIsTheFirstOfTheScheme) {
    EXPECT_EQ(deepLinkArgument({"corvane", "corvane://open?screen=history"}),
              std::optional<QString>(QStringLiteral("corvane://open?screen=history")));
    // The scheme matches in any case, arguments before the link are passed over, and the link
    // comes back with its spelling unchanged.
    EXPECT_EQ(deepLinkArgument({"corvane", "--x", "CORVANE://settings"}),
              std::optional<QString>(QStringLiteral("CORVANE://settings")));
    EXPECT_FALSE(deepLinkArgument({"corvane", "https://example.com"}));
    // At 5010 characters the argument has the right scheme but is too long, and it counts as no
    // link at all rather than being cut short.
    EXPECT_FALSE(deepLinkArgument({"corvane", "corvane://" + std::string(5000, 'a')}));
}

}  // namespace
}  // namespace corvane
