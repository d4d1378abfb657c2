/*
 * Exercises writeFileAtomically and readFile on real files: replacement is all or nothing,
 * failures carry a typed error, and a finished call leaves no temporary file behind. Tests share a
 * fixture that gives each one a new directory, and many end by listing it, so a stray temporary
 * shows up as an extra name. Where a test needs a second process, as a concurrent reader, a
 * limited writer or a dead pid, it forks, and a child that has something to tell answers through a
 * pipe or its exit status. The versioned content helpers let that reader judge any bytes it sees
 * without knowing which write they came from.
 */
#include "platform/base/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using corvane::platform::FileErrorCode;
using corvane::platform::readFile;
using corvane::platform::writeFileAtomically;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a mutable
        // string and holds the real directory name afterwards.
        std::string pattern = (fs::temp_directory_path() / "corvane-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Includes dot files, which is how leftover temporaries are found. The order is whatever the
    // directory gives, so a test expecting more than one name must sort first.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        return names;
    }

    fs::path dir_;
};

// Version k: "<length>:" followed by <length> copies of one digit.
std::string versionContent(int k) {
    // Lengths jump up and down between 1000 and 60999, so new content is often shorter than the
    // old: k = 1 gives 8919 copies of '1', k = 8 gives 4352 copies of '8'.
    const std::size_t length = 1000 + static_cast<std::size_t>((k * 7919) % 60000);
    return std::to_string(length) + ":" + std::string(length, static_cast<char>('0' + k % 10));
}

// Tells a complete version from a cut or mixed one: "3:777" passes, "3:77" fails on size and
// "3:778" fails on the stray digit.
bool isWholeVersion(const std::string& bytes) {
    const auto colon = bytes.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::size_t length = std::stoul(bytes.substr(0, colon));
    // The size check comes before the digit is read: with length zero there would be no byte after
    // the colon to index.
    if (bytes.size() != colon + 1 + length || length == 0) return false;
    const char digit = bytes[colon + 1];
    return bytes.find_first_not_of(digit, colon + 1) == std::string::npos;
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits. If stat
    // failed, st is still zeroed and the result is 0.
    return st.st_mode & 07777;
}

}  // namespace

TEST_F(AtomicFileTest, ReaderProcessNeverSeesPartialFile) {
    const fs::path target = dir_ / "state.json";
    ASSERT_TRUE(writeFileAtomically(target, versionContent(0)));

    // ready and report run from child to parent, stop from parent to child. Each side closes the
    // ends it does not use, so a read sees end of file if the other process dies.
    int ready[2], stop[2], report[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child makes no gtest assertions, since a failure recorded in its copy of memory would
    // not reach the parent. It leaves through _exit, so the fixture's TearDown does not delete the
    // directory under the parent.
    if (child == 0) {
        ::close(ready[0]);
        ::close(stop[1]);
        ::close(report[0]);
        long reads = 0, bad = 0;
        bool stopSeen = false;
        char c = 'r';
        (void)!::write(ready[1], &c, 1);
        // Keep reading until the writer is done, then read once more.
        while (true) {
            auto r = readFile(target);
            ++reads;
            if (!r.ok() || !isWholeVersion(r.value())) ++bad;
            // Tested after the read and before select, so once the stop byte is noticed one more
            // full read follows, and that one must see the final state.
            if (stopSeen) break;
            // select overwrites the set it is given, so it is built anew in each round; the zero
            // timeout makes the call a poll that does not slow the reading.
            fd_set set;
            FD_ZERO(&set);
            FD_SET(stop[0], &set);
            timeval zero{0, 0};
            if (::select(stop[0] + 1, &set, nullptr, nullptr, &zero) > 0) stopSeen = true;
        }
        // Two longs are far below PIPE_BUF, so they go through the pipe in one piece and the
        // parent's single read gets both.
        long out[2] = {reads, bad};
        (void)!::write(report[1], out, sizeof out);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    ::close(report[1]);
    char c;
    // Waits until the reader runs, so that the writes overlap with reads. A child that died early
    // gives 0 here rather than a hang.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    for (int k = 1; k <= 1000; ++k) {
        auto r = writeFileAtomically(target, versionContent(k));
        ASSERT_TRUE(r.ok()) << r.error().message;
    }
    ASSERT_EQ(::write(stop[1], "s", 1), 1);

    long result[2] = {0, 0};
    ASSERT_EQ(::read(report[0], result, sizeof result), static_cast<ssize_t>(sizeof result));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(result[0], 0);
    EXPECT_EQ(result[1], 0) << "partial or unreadable reads out of " << result[0];

    auto final = readFile(target);
    ASSERT_TRUE(final.ok());
    // Version 1000 is "60000:" and 60000 zeros. The single directory entry below shows that 1001
    // writes left no temporary.
    EXPECT_EQ(final.value(), versionContent(1000));
    EXPECT_EQ(entries(), std::vector<std::string>{"state.json"});
}

TEST_F(AtomicFileTest, TargetIsDirectoryFailsAndLeavesNothingBehind) {
    const fs::path target = dir_ / "taken";
    fs::create_directory(target);
    // Something inside the directory makes it visible if the failed write had emptied or replaced
    // it.
    ASSERT_TRUE(writeFileAtomically(target / "inner", "keep"));

    auto r = writeFileAtomically(target, "new");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, FileErrorCode::IsDirectory);
    EXPECT_NE(r.error().sysErrno, 0);
    EXPECT_NE(r.error().message.find("taken"), std::string::npos);

    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(readFile(target / "inner").value(), "keep");
    EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
}

TEST_F(AtomicFileTest, FailedWriteKeepsOldContent) {
    // A file size limit makes write() fail part-way, like a full disk.
    const fs::path target = dir_ / "state.json";
    ASSERT_TRUE(writeFileAtomically(target, "old content"));

    // The limit is set in a child because an unprivileged process cannot raise a lowered hard
    // limit again, and the parent still has files to write.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 100000 bytes cannot fit under 4096. With SIGXFSZ ignored the write returns an error; the
        // signal's default action would end the child before the error could be examined.
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto r = writeFileAtomically(target, std::string(100000, 'x'));
        ::_exit(!r.ok() && r.error().code == FileErrorCode::NoSpace ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The limited writer had to remove its own temporary: nothing else has written here since.
    EXPECT_EQ(readFile(target).value(), "old content");
    EXPECT_EQ(entries(), std::vector<std::string>{"state.json"});
}

TEST_F(AtomicFileTest, InvalidTargetsReportTypedErrors) {
    ASSERT_TRUE(writeFileAtomically(dir_ / "plain", "x"));
    // The rows fail for different reasons: no parent folder, a regular file used as a folder, an
    // empty path, a path ending in a slash and so without a file name, and a name of 300
    // characters.
    struct Case {
        fs::path path;
        FileErrorCode code;
    } cases[] = {
        {dir_ / "missing" / "state.json", FileErrorCode::NotFound},
        {dir_ / "plain" / "state.json", FileErrorCode::NotADirectory},
        {"", FileErrorCode::InvalidPath},
        {dir_ / "sub" / "", FileErrorCode::InvalidPath},
        {dir_ / std::string(300, 'n'), FileErrorCode::NameTooLong},
    };
    for (const auto& c : cases) {
        auto r = writeFileAtomically(c.path, "data");
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.error().code, c.code) << c.path << ": " << r.error().message;
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"plain"});
}

TEST_F(AtomicFileTest, ModeIsExactWhateverTheUmask) {
    // The two masks pull in opposite directions: 0 would let a wide default through, 077 would cut
    // 0644 down to 0600.
    const mode_t old = ::umask(0);
    auto a = writeFileAtomically(dir_ / "a", "x");
    ::umask(077);
    auto b = writeFileAtomically(dir_ / "b", "x", 0644);
    ::umask(old);
    // Checked only after the old mask is back, because a failed ASSERT returns from the test and
    // the umask belongs to the whole process.
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(modeOf(dir_ / "a"), 0600u);
    EXPECT_EQ(modeOf(dir_ / "b"), 0644u);

    // Replacing keeps the requested mode, not the old file's.
    ::chmod((dir_ / "a").c_str(), 0666);
    ASSERT_TRUE(writeFileAtomically(dir_ / "a", "y"));
    EXPECT_EQ(modeOf(dir_ / "a"), 0600u);
}

TEST_F(AtomicFileTest, SymlinkIsReplacedNotFollowed) {
    ASSERT_TRUE(writeFileAtomically(dir_ / "real", "real"));
    fs::create_symlink(dir_ / "real", dir_ / "link");
    ASSERT_TRUE(writeFileAtomically(dir_ / "link", "new"));
    // is_symlink looks at the entry itself. The link's name now holds a regular file and the
    // link's former target keeps its own bytes.
    EXPECT_FALSE(fs::is_symlink(dir_ / "link"));
    EXPECT_EQ(readFile(dir_ / "link").value(), "new");
    EXPECT_EQ(readFile(dir_ / "real").value(), "real");
}

TEST_F(AtomicFileTest, LongFileNameStillGetsATemporary) {
    // 255 bytes is the usual longest file name on Linux, so a temporary named by adding to the
    // target's name would not fit.
    const fs::path target = dir_ / std::string(255, 'L');
    ASSERT_TRUE(writeFileAtomically(target, "ok"));
    EXPECT_EQ(readFile(target).value(), "ok");
}

TEST_F(AtomicFileTest, NextWriteRemovesOnlyItsOwnStaleTemporaries) {
    // A writer that has ended: its pid names no running process.
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) ::_exit(0);
    // Reaping matters: until then the ended child is a zombie and its pid still exists.
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const std::string deadTail = std::to_string(dead) + "-00112233445566ff";
    // The parent of the test process is alive and is not the process doing the writing.
    const std::string liveTail = std::to_string(::getppid()) + "-00112233445566ff";

    // Creates each leftover with the writer itself, so every name here is also a target in its own
    // right. The asserts inside return from the lambda only, not from the test.
    auto leave = [&](const std::string& name, bool old = false) {
        ASSERT_TRUE(writeFileAtomically(dir_ / name, "partial"));
        if (old) {
            // Entry 0 is the access time, left alone; entry 1 sets the modification time 120
            // seconds back. This name carries no pid, so its age is what marks it as stale.
            const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 120, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / name).c_str(), times, 0), 0);
        }
    };
    ASSERT_TRUE(writeFileAtomically(dir_ / "state.json", "v1"));
    leave(".state.json.tmp-" + deadTail);                    // killed writer
    leave(".state.json.tmp-8899aabbccddeeff", true);         // older form, two minutes old
    leave(".state.json.tmp-" + liveTail);                    // a writer still at work
    leave(".sessions.json.tmp-" + deadTail);                 // another file's
    leave(".state.json.tmp-x.tmp-" + deadTail);              // the file "state.json.tmp-x"'s
    leave(".state.json.tmp-notes");                          // not a temporary at all

    ASSERT_TRUE(writeFileAtomically(dir_ / "state.json", "v2"));
    EXPECT_EQ(readFile(dir_ / "state.json").value(), "v2");
    auto names = entries();
    std::sort(names.begin(), names.end());
    // Of the six leftovers two go: the one with the dead pid and the aged one without a pid. The
    // other four stay next to the target.
    std::vector<std::string> expected = {".sessions.json.tmp-" + deadTail, ".state.json.tmp-" + liveTail,
                                         ".state.json.tmp-notes", ".state.json.tmp-x.tmp-" + deadTail, "state.json"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST_F(AtomicFileTest, ReadFileRoundTripsBytesAndReportsErrors) {
    // The explicit length keeps the bytes after the embedded NUL; without it the string would end
    // after "a".
    const std::string binary("a\0b\xff\n", 5);
    ASSERT_TRUE(writeFileAtomically(dir_ / "bin", binary));
    EXPECT_EQ(readFile(dir_ / "bin").value(), binary);

    ASSERT_TRUE(writeFileAtomically(dir_ / "empty", ""));
    EXPECT_EQ(readFile(dir_ / "empty").value(), "");

    const std::vector<std::uint8_t> raw{1, 2, 3};
    ASSERT_TRUE(writeFileAtomically(dir_ / "raw", std::span<const std::uint8_t>(raw)));
    EXPECT_EQ(readFile(dir_ / "raw").value(), std::string("\x01\x02\x03"));

    // A blocking open of a FIFO for reading waits for a writer, and none comes here, so a readFile
    // that waited would hang the test.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::size_t limit;
        FileErrorCode code;
    } cases[] = {
        {dir_ / "nope", SIZE_MAX, FileErrorCode::NotFound},
        {dir_, SIZE_MAX, FileErrorCode::IsDirectory},
        {dir_ / "fifo", SIZE_MAX, FileErrorCode::NotRegularFile},
        {dir_ / "bin", 4, FileErrorCode::TooLarge},
        {"", SIZE_MAX, FileErrorCode::InvalidPath},
    };
    for (const auto& c : cases) {
        auto r = readFile(c.path, c.limit);
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.error().code, c.code) << c.path << ": " << r.error().message;
    }
    // The limit is inclusive: the five-byte file fails with 4 and reads with 5.
    EXPECT_TRUE(readFile(dir_ / "bin", 5).ok());
}
