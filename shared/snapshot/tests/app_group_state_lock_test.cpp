#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "testing/test_root.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "shared/snapshot/tests/child_process.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
namespace lock = app_group_state_lock;
using snapshot_testing::ChildProcess;

class AppGroupStateLockTest : public testing::IsolatedStorageTest {};

TEST_F(AppGroupStateLockTest, RunsTheBodyAndCreatesAPrivateLockFileInNewFolders) {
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
    EXPECT_TRUE(withAppGroupStateLock(dir, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

TEST_F(AppGroupStateLockTest, NestedUseRunsAtOnceAndOpensTheLockFileOnce) {
    const fs::path dir = testDirectory() / "shared";
    const fs::path plainFile = testDirectory() / "plain";
    std::ofstream(plainFile) << "x";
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
        return inner.value_or(std::nullopt).value_or(-1);
    });
    ASSERT_TRUE(outer);
    EXPECT_EQ(*outer, 7);
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(lock::lockFileOpenCount() - opensBefore, 1u);
    EXPECT_EQ(lock::currentThreadDepth(), 0);
}

TEST_F(AppGroupStateLockTest, ABodyThatThrowsReleasesEverything) {
    const fs::path dir = testDirectory() / "shared";
    EXPECT_THROW(withAppGroupStateLock(dir, []() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    EXPECT_EQ(lock::currentThreadDepth(), 0);
    // The file lock was released: a separate open file description can take it.
    const int fd = ::open((dir / lock::lockFileName).c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

TEST_F(AppGroupStateLockTest, ThreadsOfOneProcessTakeTurnsAndBothSucceed) {
    const fs::path dir = testDirectory() / "shared";
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> firstInside{false};
    auto body = [&](bool first) {
        if (inside.fetch_add(1) != 0) overlapped = true;
        if (first) {
            firstInside = true;
            // Hold the lock until the other thread is certainly waiting on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        inside.fetch_sub(1);
        return first ? 1 : 2;
    };
    std::optional<int> a, b;
    std::thread t1([&] { a = withAppGroupStateLock(dir, [&] { return body(true); }); });
    while (!firstInside) std::this_thread::yield();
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
        ASSERT_EQ(holder.readLine(), "locked");
        bool ran = false;
        auto result = withAppGroupStateLock(dir, [&] {
            ran = true;
            return 1;
        });
        EXPECT_FALSE(result);
        EXPECT_FALSE(ran);
        EXPECT_EQ(lock::currentThreadDepth(), 0);
        holder.closeStdin();
        EXPECT_EQ(holder.wait(), 0);
    }
    EXPECT_EQ(withAppGroupStateLock(dir, [] { return 2; }), 2);
}

TEST_F(AppGroupStateLockTest, UnusableLocationsGiveAbsentWithoutRunningTheBody) {
    const fs::path plainFile = testDirectory() / "plain";
    std::ofstream(plainFile) << "x";
    const fs::path linkDir = testDirectory() / "linked";
    fs::create_directories(linkDir);
    fs::create_symlink(testDirectory() / "elsewhere", linkDir / lock::lockFileName);
    const fs::path lockIsFolder = testDirectory() / "folder-lock";
    fs::create_directories(lockIsFolder / lock::lockFileName);

    const fs::path cases[] = {
        plainFile,                 // the folder's name is taken by a file
        plainFile / "below",       // a parent is a file
        linkDir,                   // the lock file is a symbolic link
        lockIsFolder,              // the lock file is a folder
        "/tmp/corvane-outside-the-test-root",  // rejected by the test storage context
    };
    for (const auto& dir : cases) {
        SCOPED_TRACE(dir.string());
        bool ran = false;
        EXPECT_FALSE(withAppGroupStateLock(dir, [&] { ran = true; }));
        EXPECT_FALSE(ran);
    }
    EXPECT_FALSE(fs::exists(testDirectory() / "elsewhere"));
    EXPECT_FALSE(fs::exists("/tmp/corvane-outside-the-test-root"));
}

TEST_F(AppGroupStateLockTest, FileRevisionFollowsRewrites) {
    const fs::path file = testDirectory() / "doc.json";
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
    EXPECT_NE(*second, *first);

    std::ofstream(testDirectory() / "plain") << "x";
    EXPECT_FALSE(AppGroupFileRevision::current(testDirectory() / "plain" / "below"));  // ENOTDIR
    EXPECT_FALSE(AppGroupFileRevision::current("/etc/passwd"));  // outside the test storage
}

TEST(AppGroupFileRevisionEquality, ComparesCaseAndEveryValue) {
    using R = AppGroupFileRevision;
    EXPECT_EQ(R::generation(5), R::generation(5));
    EXPECT_NE(R::generation(5), R::generation(6));
    EXPECT_EQ(R::missing(), R::missing());
    EXPECT_NE(R::missing(), R::generation(0));
    EXPECT_NE(R::present(0, 0, 0, 0, 0), R::generation(0));
    EXPECT_NE(R::present(0, 0, 0, 0, 0), R::missing());
    const R base = R::present(1, 2, 3, 4, 5);
    EXPECT_EQ(base, R::present(1, 2, 3, 4, 5));
    for (const R& other : {R::present(9, 2, 3, 4, 5), R::present(1, 9, 3, 4, 5), R::present(1, 2, 9, 4, 5),
                           R::present(1, 2, 3, 9, 5), R::present(1, 2, 3, 4, 9)})
        EXPECT_NE(base, other);
}

}  // namespace
}  // namespace corvane
