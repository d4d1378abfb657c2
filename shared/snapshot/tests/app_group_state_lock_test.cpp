/*
 * Checks the app-group state lock from its callers' side: when a body runs, what its optional
 * result says, and which files and reports are left behind. Threads of one process wait for each
 * other, whereas a lock held by another process gives an empty result at once and is not a
 * failure. A lock that can't be had for other reasons is reported once and stays the current
 * failure until a later use succeeds. The last tests cover the file revisions, which tell a
 * missing file, a present one and an undeterminable one apart. Most tests work in folders below
 * the test's own directory.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <fstream>
#include <thread>

#include "platform/base/notification_center.h"
#include "shared/shell/AppLog.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "shared/snapshot/RecordingStopped.h"
#include "testing/damaged_files.h"
#include "testing/diagnostics_lines.h"
#include "testing/test_root.h"
#include "shared/snapshot/tests/child_process.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
namespace lock = app_group_state_lock;
using snapshot_testing::ChildProcess;

class AppGroupStateLockTest : public testing::IsolatedStorageTest {};

TEST_F(AppGroupStateLockTest, RunsTheBodyAndCreatesAPrivateLockFileInNewFolders) {
    // None of the three levels exists yet, so the lock has to create the whole chain before it can
    // open its file.
    const fs::path dir = testDirectory() / "a" / "b" / "container";
    auto result = withAppGroupStateLock(dir, [] { return std::string("ran"); });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "ran");
    struct stat st {};
    ASSERT_EQ(::stat((dir / lock::lockFileName).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(lock::currentThreadDepth(), 0);

    // A void body reports only whether it ran.
    int runs = 0;
    // This second use also finds the lock file already there, so it covers opening as well as
    // creating.
    EXPECT_TRUE(withAppGroupStateLock(dir, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

TEST_F(AppGroupStateLockTest, NestedUseRunsAtOnceAndOpensTheLockFileOnce) {
    const fs::path dir = testDirectory() / "shared";
    const fs::path plainFile = testDirectory() / "plain";
    std::ofstream(plainFile) << "x";
    // The counter may already have risen through earlier locks, so the test compares the
    // difference and not the total.
    const auto opensBefore = lock::lockFileOpenCount();
    std::vector<int> depths;
    auto outer = withAppGroupStateLock(dir, [&] {
        depths.push_back(lock::currentThreadDepth());
        // Another directory, even an unusable one: the nested use touches no file.
        auto inner = withAppGroupStateLock(plainFile, [&] {
            depths.push_back(lock::currentThreadDepth());
            return withAppGroupStateLock(dir, [&] {
                depths.push_back(lock::currentThreadDepth());
                return 7;
            });
        });
        depths.push_back(lock::currentThreadDepth());
        // The innermost use returns an optional 7 and the middle one wraps it in a second
        // optional. The first value_or removes the outer layer and the second the inner one; -1
        // would mean that a nested body was not run.
        return inner.value_or(std::nullopt).value_or(-1);
    });
    ASSERT_TRUE(outer);
    EXPECT_EQ(*outer, 7);
    // Depth counts the uses nested on this thread, whatever their directory: 1 outside, 2 and 3
    // inside, then 1 again once both nested uses have returned.
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(lock::lockFileOpenCount() - opensBefore, 1u);
    EXPECT_EQ(lock::currentThreadDepth(), 0);
}

TEST_F(AppGroupStateLockTest, ABodyThatThrowsReleasesEverything) {
    const fs::path dir = testDirectory() / "shared";
    // The exception must reach the caller unchanged and not turn into an empty result.
    EXPECT_THROW(withAppGroupStateLock(dir, []() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    EXPECT_EQ(lock::currentThreadDepth(), 0);
    // The file lock was released: a separate open file description can take it.
    const int fd = ::open((dir / lock::lockFileName).c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // flock belongs to the open file description, so a lock still held would refuse this second
    // one even within the same process. LOCK_NB makes that a failed check instead of a hang.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

TEST_F(AppGroupStateLockTest, ThreadsOfOneProcessTakeTurnsAndBothSucceed) {
    const fs::path dir = testDirectory() / "shared";
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> firstInside{false};
    auto body = [&](bool first) {
        // fetch_add returns the count from before: 0 when this thread is alone in the body, 1 when
        // the other is still inside.
        if (inside.fetch_add(1) != 0) overlapped = true;
        if (first) {
            firstInside = true;
            // Hold the lock until the other thread is certainly waiting on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        inside.fetch_sub(1);
        return first ? 1 : 2;
    };
    // Optionals keep a refused lock (empty) apart from a body that ran and returned its number.
    std::optional<int> a, b;
    std::thread t1([&] { a = withAppGroupStateLock(dir, [&] { return body(true); }); });
    while (!firstInside) std::this_thread::yield();
    // Started only after the first body has reported itself inside, so this thread meets a lock
    // that is already held and has to wait for it.
    std::thread t2([&] { b = withAppGroupStateLock(dir, [&] { return body(false); }); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_FALSE(overlapped);
}

TEST_F(AppGroupStateLockTest, AnotherProcessHoldingTheLockMakesItAbsentAtOnce) {
    const fs::path dir = testDirectory() / "shared";
    fs::create_directories(dir);
    {
        ChildProcess holder({"hold", dir.string()});
        ASSERT_TRUE(holder.started());
        // Blocks until the helper says it has the lock, so the attempt below can't come too early.
        ASSERT_EQ(holder.readLine(), "locked");
        bool ran = false;
        auto result = withAppGroupStateLock(dir, [&] {
            ran = true;
            return 1;
        });
        EXPECT_FALSE(result);
        EXPECT_FALSE(ran);
        EXPECT_EQ(lock::currentThreadDepth(), 0);
        EXPECT_FALSE(lock::currentFailure()) << "another process holding it is no failure";
        // Closing its stdin is the helper's signal to finish. Waiting for its exit makes sure the
        // lock is gone before the last attempt.
        holder.closeStdin();
        EXPECT_EQ(holder.wait(), 0);
    }
    EXPECT_EQ(withAppGroupStateLock(dir, [] { return 2; }), 2);
}

// What the recorders said in the diagnostics log and how often the
// failure notice went out, while it lives.
class LockReports {
public:
    LockReports() {
        // Delivered on the posting thread, so a notice is counted by the time the post returns;
        // the counter is atomic because that thread needn't be the test's own.
        token_ = platform::NotificationCenter::defaultCenter().observe(
            lock::failureChangedNotification, platform::DeliveryThread::Posting,
            [this](const platform::Notification&) { ++notices_; });
    }
    int count(AppLogLevel level, const std::string& prefix) {
        // Lets work queued on the application run first, so that lines delivered through the event
        // loop are counted too.
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        // rfind with position 0 can match only at the start, so the message must begin with the
        // prefix; each line that fits adds 1.
        int n = 0;
        for (const auto& line : log_.lines())
            n += line.level == level && line.category == "storage" && line.message.rfind(prefix, 0) == 0;
        return n;
    }
    int notices() const { return notices_; }

private:
    testing::DiagnosticsLines log_;
    std::atomic<int> notices_{0};
    // Declared last and therefore destroyed first: the token goes before the counter its callback
    // adds to.
    platform::ObserverToken token_;
};

TEST_F(AppGroupStateLockTest, ALockThatCannotBeHadStopsRecordingOnceAndSaysWhereUntilItWorksAgain) {
    const fs::path plainFile = testDirectory() / "plain";
    std::ofstream(plainFile) << "x";
    const fs::path shared = testDirectory() / "shared";

    struct Case {
        const char* what;
        fs::path directory;
        std::string named;  // what the failure names
    };
    // For a path below a plain file, the failure must name the file in the way. The third case
    // looks for the folder's last name only.
    const Case cases[] = {
        {"the folder's name is taken by a file", plainFile, plainFile.string()},
        {"a parent is a file", plainFile / "below", plainFile.string()},
        {"outside the storage the test allows", "/tmp/corvane-outside-the-test-root", "corvane-outside-the-test-root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so its counts start at zero; the previous case ended with a
        // working lock, so no failure is carried over either.
        LockReports reports;
        bool ran = false;
        for (int attempt = 0; attempt < 3; ++attempt) EXPECT_FALSE(withAppGroupStateLock(c.directory, [&] { ran = true; }));
        EXPECT_FALSE(ran);
        const auto failure = lock::currentFailure();
        ASSERT_TRUE(failure);
        // The name may stand in the path or in the detail, so both are searched.
        const std::string said = failure->file.string() + " " + failure->detail;
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_EQ(reports.count(AppLogLevel::error, "app-group lock "), 1) << "said once, not at every attempt";
        EXPECT_EQ(reports.notices(), 1);
        const auto text = recording_stopped::text();
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->startsWith("Recording stopped: ")) << text->toStdString();
        EXPECT_TRUE(text->contains(QString::fromStdString(failure->file.string())));

        // One success in a different, usable folder clears the failure: it belongs to the process,
        // not to a directory.
        EXPECT_TRUE(withAppGroupStateLock(shared, [] {}));
        EXPECT_FALSE(lock::currentFailure());
        EXPECT_FALSE(recording_stopped::text());
        EXPECT_EQ(reports.count(AppLogLevel::notice, "app-group lock usable again"), 1);
        // Two notices for the whole case: one when recording stopped and one when it resumed, with
        // none for the repeated attempts.
        EXPECT_EQ(reports.notices(), 2);
    }
    // The refused folder must not have been created on the way to the refusal.
    EXPECT_FALSE(fs::exists("/tmp/corvane-outside-the-test-root"));
}

TEST_F(AppGroupStateLockTest, EveryDamagedLockFileStillLocksAndOnlyAFolderOrALinkIsPutAside) {
    using testing::DamageForm;
    const fs::path other = testDirectory() / "other.txt";
    int index = 0;
    for (const DamageForm form : testing::kAllDamageForms) {
        SCOPED_TRACE(testing::toString(form));
        // Each form gets a container of its own, so copies put aside for one don't show up in the
        // check of another.
        const fs::path dir = testDirectory() / ("container-" + std::to_string(index++));
        fs::create_directories(dir);
        const fs::path lockFile = dir / lock::lockFileName;
        const auto damage = testing::damageFile(lockFile, form, "lock file\n", other);
        LockReports reports;
        bool ran = false;
        {
            // Root would open a mode-000 file anyway: the test thread gives up that power.
            testing::WithoutFileAccessOverride asAUser;
            // Without this, a run as root could pass the unreadable form without testing it.
            ASSERT_TRUE(asAUser.active());
            EXPECT_TRUE(withAppGroupStateLock(dir, [&] { ran = true; }));
        }
        EXPECT_TRUE(ran);
        EXPECT_FALSE(lock::currentFailure());
        EXPECT_EQ(reports.notices(), 0);
        struct stat st {};
        // lstat doesn't follow links, so a link left in place would show up here as a link and
        // fail the regular-file check.
        ASSERT_EQ(::lstat(lockFile.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Holds for files locked in place too: one whose mode was damaged has to be back at 0600.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Neither of these two is a regular file under the lock's name, so a new, empty file has
        // to take its place.
        const bool replaced = form == DamageForm::directory || form == DamageForm::symlinkToOther;
        if (replaced) {
            // It held nothing; kept as it was all the same, and said.
            testing::expectKeptAsIs(damage, testing::keptAsideCopyOf(lockFile));
            EXPECT_EQ(st.st_size, 0);
        } else {
            // A lock file's bytes mean nothing: it is locked where it is.
            EXPECT_TRUE(testing::keptAsideCopiesOf(lockFile).empty());
        }
        EXPECT_EQ(reports.count(AppLogLevel::error, "app-group lock "), 0);
    }
    std::ifstream in(other);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), testing::kOtherFileBytes) << "no link was followed";
}

TEST_F(AppGroupStateLockTest, FileRevisionFollowsRewrites) {
    const fs::path file = testDirectory() / "doc.json";
    // A file that isn't there has a revision of its own, missing(); an empty optional is kept for
    // paths whose state can't be determined.
    EXPECT_EQ(AppGroupFileRevision::current(file), AppGroupFileRevision::missing());

    std::ofstream(file) << "one";
    auto first = AppGroupFileRevision::current(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind(), AppGroupFileRevision::Kind::present);
    EXPECT_EQ(first->size(), 3);
    EXPECT_EQ(AppGroupFileRevision::current(file), first);

    // Replaced by rename, as the atomic writers do: a new inode and size.
    const fs::path temp = testDirectory() / "doc.tmp";
    std::ofstream(temp) << "second";
    fs::rename(temp, file);
    auto second = AppGroupFileRevision::current(file);
    ASSERT_TRUE(second);
    // The size alone tells them apart, 3 bytes for "one" against 6 for "second", so the check
    // doesn't depend on the inode number.
    EXPECT_NE(*second, *first);

    std::ofstream(testDirectory() / "plain") << "x";
    // The parent is a plain file, so the lookup fails in another way than for an absent name, and
    // the answer must not be missing().
    EXPECT_FALSE(AppGroupFileRevision::current(testDirectory() / "plain" / "below"));  // ENOTDIR
    EXPECT_FALSE(AppGroupFileRevision::current("/etc/passwd"));  // outside the test storage
}

TEST(AppGroupFileRevisionEquality, ComparesCaseAndEveryValue) {
    using R = AppGroupFileRevision;
    EXPECT_EQ(R::generation(5), R::generation(5));
    EXPECT_NE(R::generation(5), R::generation(6));
    EXPECT_EQ(R::missing(), R::missing());
    EXPECT_NE(R::missing(), R::generation(0));
    // All values are zero on both sides, so only the kind can make these differ.
    EXPECT_NE(R::present(0, 0, 0, 0, 0), R::generation(0));
    EXPECT_NE(R::present(0, 0, 0, 0, 0), R::missing());
    const R base = R::present(1, 2, 3, 4, 5);
    EXPECT_EQ(base, R::present(1, 2, 3, 4, 5));
    // Each variant changes exactly one of the five values to 9, so a comparison that left out any
    // of them would fail here.
    for (const R& other : {R::present(9, 2, 3, 4, 5), R::present(1, 9, 3, 4, 5), R::present(1, 2, 9, 4, 5),
                           R::present(1, 2, 3, 9, 5), R::present(1, 2, 3, 4, 9)})
        EXPECT_NE(base, other);
}

}  // namespace
}  // namespace corvane
