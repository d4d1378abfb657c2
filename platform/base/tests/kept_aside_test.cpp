/*
 * Checks how a file that cannot be used is moved aside under a dated name, made private, logged
 * and announced, and how lock files are taken whatever sits at their path. The fixture subscribes
 * to the reset notification before each test body and collects the payloads, so a test can count
 * what was announced. Damage comes from shared helpers that run through all the known forms and
 * return a record of what they placed, against which the kept copy is compared. Times are passed
 * in where a name is checked, which makes the expected copy names exact.
 */
#include "platform/base/kept_aside.h"
#include "platform/base/log_redaction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/lock_file.h"
#include "platform/base/notification_center.h"
#include "platform/base/system_log.h"
#include "testing/damaged_files.h"
#include "testing/test_root.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;
using corvane::testing::DamageForm;
using corvane::testing::kAllDamageForms;

// Takes calendar values as people write them; struct tm counts years from 1900 and months from 0,
// so 2026 and 1 become 126 and 0. timegm reads them as UTC, whatever the machine's zone, to match
// the Z in the copy names.
KeptAsideClock::time_point at(int year, int month, int day, int h, int m, int s) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    return KeptAsideClock::from_time_t(timegm(&tm));
}

// Adds to the isolated storage a record of the resets posted during one test. The base SetUp runs
// first, and the observer uses Posting delivery.
class KeptAsideTest : public corvane::testing::IsolatedStorageTest {
protected:
    // Every report posted while the test runs.
    std::vector<StoredFileReset> reports() {
        // Drained first, so that anything waiting for the main thread is delivered before the list
        // is copied.
        NotificationCenter::defaultCenter().drainMainThreadQueue();
        return reports_;
    }
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        token_ = NotificationCenter::defaultCenter().observe(
            kStoredFileResetNotification, DeliveryThread::Posting,
            [this](const Notification& n) { reports_.push_back(std::any_cast<StoredFileReset>(n.payload)); });
    }
    // Declared before token_, so destroyed after it: the observer's callback writes into this list
    // through the captured this.
    std::vector<StoredFileReset> reports_;
    ObserverToken token_;
};

TEST_F(KeptAsideTest, CopyNamesSayWhenAndReadBack) {
    const auto when = at(2026, 1, 5, 12, 3, 4);
    EXPECT_EQ(keptAsideCopyPath("/x/state.json", when), fs::path("/x/state.json.unreadable-20260105T120304Z"));
    // An empty original means the name must not parse. The refused rows lack the Z, have month 13,
    // end in a bare dash, carry a stray letter, have nothing before the marker, or have no marker.
    // In the row with two markers the last one divides, since the first belongs to the file's own
    // name.
    struct Case {
        const char* name;
        std::optional<std::string> original;
    } cases[] = {
        {"state.json.unreadable-20260105T120304Z", "state.json"},
        {"suite.json.unreadable-20260105T120304Z-2", "suite.json"},
        {"a.unreadable-b.unreadable-20260105T120304Z", "a.unreadable-b"},
        {"state.json.unreadable-20260105T120304", std::nullopt},
        {"state.json.unreadable-20261305T120304Z", std::nullopt},
        {"state.json.unreadable-20260105T120304Z-", std::nullopt},
        {"state.json.unreadable-20260105T120304Zx", std::nullopt},
        {".unreadable-20260105T120304Z", std::nullopt},
        {"state.json", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseKeptAsideCopyName(c.name);
        // Presence is compared before anything is dereferenced, so a wrongly accepted or refused
        // name ends the test with its trace.
        ASSERT_EQ(parsed.has_value(), c.original.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->original, *c.original);
        // The same moment is expected in all accepted rows: the "-2" counts copies and does not
        // alter the time.
        EXPECT_EQ(parsed->at, when);
    }
}

TEST_F(KeptAsideTest, EveryFormOfDamageIsMovedAsItIsAndMadePrivate) {
    const fs::path other = testDirectory() / "elsewhere" / "notes.txt";
    for (DamageForm form : kAllDamageForms) {
        SCOPED_TRACE(toString(form));
        // A new directory for each form keeps the copies apart; in a shared one the second would
        // get a "-2" and the fixed name below would not match.
        const fs::path file = makeTempDir("form") / "store.json";
        const auto damage = corvane::testing::damageFile(file, form, R"({"sound":[1,2,3,4,5,6]})", other);
        const auto kept = keepAside(file, at(2026, 1, 5, 12, 3, 4));
        ASSERT_TRUE(kept) << kept.error().message;
        EXPECT_EQ(kept.value().filename(), "store.json.unreadable-20260105T120304Z");
        // symlink_status looks at the entry itself. A plain exists() follows links and would miss
        // a dangling link left in place.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        corvane::testing::expectKeptAsIs(damage, kept.value());
    }
}

TEST_F(KeptAsideTest, AnEarlierCopyOfTheSameSecondIsNeverReplaced) {
    const fs::path file = testDirectory() / "store.json";
    const auto when = at(2026, 1, 5, 12, 3, 4);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        corvane::testing::damageFile(file, DamageForm::randomBytes, "", {});
        // The appended digit makes the three files differ in their last byte, so the loop below
        // can tell which content ended up under which name.
        std::ofstream(file, std::ios::app) << i;
        const auto kept = keepAside(file, when);
        ASSERT_TRUE(kept);
        names.push_back(kept.value().filename());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"store.json.unreadable-20260105T120304Z",
                                               "store.json.unreadable-20260105T120304Z-2",
                                               "store.json.unreadable-20260105T120304Z-3"}));
    for (int i = 0; i < 3; ++i) {
        std::ifstream in(testDirectory() / names[i], std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.back(), '0' + i);
    }
    // The third move took the file away, so a further call finds nothing to keep and says so.
    EXPECT_EQ(keepAside(file, when).error().code, FileErrorCode::NotFound);
}

TEST_F(KeptAsideTest, AReportIsLoggedAndPostedOnceWithTheCopy) {
    const fs::path file = testDirectory() / "hourly-usage.v1.json";
    corvane::testing::damageFile(file, DamageForm::oneNulByte, "[1,2,3,4]", {});
    // Starts capturing only after the damage is in place, so the single entry expected below comes
    // from the report.
    ScopedLogCapture log;
    const auto reset = keepAsideAndReport("hourly-usage", file, "does not decode", "recording starts again",
                                          at(2026, 1, 5, 12, 3, 4));
    ASSERT_TRUE(reset.copy);
    const auto posted = reports();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].copy, reset.copy);
    EXPECT_EQ(posted[0].store, "hourly-usage");
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Error);
    // Built with loggedPath because the test directory changes from run to run; the fixed words
    // around the paths are what is pinned down.
    EXPECT_EQ(entries[0].message, "hourly-usage file " + loggedPath(file) +
                                      " could not be used (does not decode); kept as " + loggedPath(*reset.copy) +
                                      "; recording starts again");

    // Nothing there: told, without a copy or a failure.
    const auto nothing = keepAsideAndReport("hourly-usage", file, "gone", "starting empty");
    EXPECT_FALSE(nothing.copy);
    EXPECT_TRUE(nothing.keepFailure.empty());
}

// The log's path rule would turn a home path into "<path>"; written from the
// home folder the line still names the file, without the user's name.
TEST_F(KeptAsideTest, LoggedPathsNameTheFileFromTheHomeFolder) {
    const char* saved = std::getenv("HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // calls below.
    const std::string savedHome = saved ? saved : "";
    struct Case {
        const char* home;
        const char* path;
        const char* logged;
    };
    // The prefix must end at a folder boundary and leave something after it: a trailing slash on
    // HOME makes no difference, while a longer sibling name, the home folder itself, a HOME of "/"
    // and an empty HOME leave the path as it was.
    const Case cases[] = {
        {"/home/ewa", "/home/ewa/.config/dev.fennory.corvane.mac/state.json", "~/.config/dev.fennory.corvane.mac/state.json"},
        {"/home/ewa/", "/home/ewa/.local/share/Corvane/x.json", "~/.local/share/Corvane/x.json"},
        {"/home/ewa", "/home/ewanowak/x.json", "/home/ewanowak/x.json"},  // another user's folder
        {"/home/ewa", "/home/ewa", "/home/ewa"},
        {"/", "/etc/x", "/etc/x"},
        {"", "/home/ewa/x", "/home/ewa/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.home) + " " + c.path);
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(loggedPath(c.path), c.logged);
    }
    ::setenv("HOME", "/home/ewa", 1);
    // Filled in by hand so that the exact line is known. It then passes through the redactor,
    // which must leave the shortened paths readable.
    StoredFileReset reset;
    reset.store = "state";
    reset.file = "/home/ewa/.config/Corvane/state.json";
    reset.copy = fs::path("/home/ewa/.config/Corvane/state.json.unreadable-20260105T120304Z");
    reset.problem = "does not decode";
    reset.outcome = "started from the catalogue";
    EXPECT_EQ(log_redaction::redactLine(reset.logLine()),
              "state file ~/.config/Corvane/state.json could not be used (does not decode); kept as "
              "~/.config/Corvane/state.json.unreadable-20260105T120304Z; started from the catalogue");
    // A variable that was unset is unset again; setting it to an empty string would be a different
    // state for later tests.
    if (saved)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST_F(KeptAsideTest, PrivateFoldersAreMadeAndNarrowedButTheirParentsAreLeftAlone) {
    const fs::path parent = testDirectory() / "share";
    fs::create_directories(parent);
    ::chmod(parent.c_str(), 0755);
    // Two levels are missing below the parent, so the test also covers the folder in between, not
    // just the last one.
    const fs::path folder = parent / "dev.fennory.corvane.mac" / "syncd";
    std::string failure;
    ASSERT_TRUE(ensurePrivateFolder(folder, &failure)) << failure;
    auto mode = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    };
    // The parent existed before the call and keeps its 0755; the two levels that the call made are
    // both 0700.
    EXPECT_EQ(mode(parent), 0755u);
    EXPECT_EQ(mode(parent / "dev.fennory.corvane.mac"), 0700u);
    EXPECT_EQ(mode(folder), 0700u);
    ::chmod(folder.c_str(), 0755);
    // A folder that already exists is narrowed too. Its mode was widened just above, and the call
    // works without a place for the failure text.
    ASSERT_TRUE(ensurePrivateFolder(folder));
    EXPECT_EQ(mode(folder), 0700u);

    std::ofstream(parent / "file") << "x";
    // A regular file in the middle of the path cannot hold a folder; the failure text must carry
    // the system's reason.
    EXPECT_FALSE(ensurePrivateFolder(parent / "file" / "below", &failure));
    EXPECT_NE(failure.find("Not a directory"), std::string::npos) << failure;
}

// The launch leases and the app-group lock over whatever is at their path.
TEST_F(KeptAsideTest, LockFilesAreTakenOverEveryFormOfDamage) {
    const fs::path other = testDirectory() / "elsewhere" / "notes.txt";
    for (DamageForm form : kAllDamageForms) {
        SCOPED_TRACE(toString(form));
        const fs::path file = makeTempDir("lock") / "producer.lock";
        const auto damage = corvane::testing::damageFile(file, form, "", other);
        // Clears what earlier forms posted, since the count below expects exactly one report for
        // this form.
        reports_.clear();
        const auto result = openAndLockFile(file, "lease");
        ASSERT_EQ(result.kind, LockFileResult::Kind::locked) << (result.failure ? result.failure->message : "");
        struct stat st {};
        // Asks the descriptor and not the path, so the type and mode belong to the very file that
        // was locked.
        ASSERT_EQ(::fstat(result.descriptor, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // Only a directory or a link to another file has to make way for a new lock file. The
        // unreadable form is repaired in place, and only when the test does not run as root,
        // because root can open the file whatever its mode.
        const bool replaced = form == DamageForm::directory || form == DamageForm::symlinkToOther;
        EXPECT_EQ(result.repaired.has_value(), replaced || (form == DamageForm::unreadable && ::geteuid() != 0));
        if (replaced) {
            corvane::testing::expectKeptAsIs(damage, corvane::testing::keptAsideCopyOf(file));
            EXPECT_EQ(reports().size(), 1u);
        } else {
            // A regular file holds nothing a lock needs: locked in place, nothing moved.
            EXPECT_TRUE(corvane::testing::keptAsideCopiesOf(file).empty());
        }
        // Held: a second open finds it busy, and a released one can be taken again.
        EXPECT_EQ(openAndLockFile(file, "lease").kind, LockFileResult::Kind::busy);
        ::close(result.descriptor);
        // Closing the descriptor is what gives up the lock. The busy result before it shows that
        // two opens within one process exclude each other, which fcntl record locks would not do.
        const auto again = openAndLockFile(file, "lease");
        EXPECT_EQ(again.kind, LockFileResult::Kind::locked);
        ::close(again.descriptor);
    }
}

TEST_F(KeptAsideTest, UnreadableLockFileOfTheUserGetsItsModeBack) {
    const fs::path file = testDirectory() / "foreground.lock";
    std::ofstream(file) << "";
    ::chmod(file.c_str(), 0);
    // Root ignores file modes, so that power is put aside until the test ends. The two asserts
    // after it prove that the file really cannot be read; without them the repair might not be
    // exercised at all.
    corvane::testing::WithoutFileAccessOverride noOverride;
    ASSERT_TRUE(noOverride.active());
    ASSERT_TRUE(corvane::testing::cannotRead(file));
    const auto result = openAndLockFile(file, "lease");
    ASSERT_EQ(result.kind, LockFileResult::Kind::locked);
    ASSERT_TRUE(result.repaired);
    EXPECT_EQ(result.repaired->outcome, "its permissions were set back to 0600");
    // Only the mode was wrong, so the file stayed where it was: a repair is reported, but with no
    // copy.
    EXPECT_FALSE(result.repaired->copy);
    ::close(result.descriptor);
}

TEST_F(KeptAsideTest, LockFileInAFolderThatCannotTakeOneIsReportedWithItsPath) {
    // The lock's parent is a regular file, so the folder can be neither used nor made. The result
    // must be unusable rather than busy, because no other holder is involved.
    const fs::path blocker = testDirectory() / "producer";
    std::ofstream(blocker) << "a file where the folder should be";
    const auto result = openAndLockFile(blocker / "producer.lock", "lease");
    EXPECT_EQ(result.kind, LockFileResult::Kind::unusable);
    ASSERT_TRUE(result.failure);
    // The message must name the lock file itself and not just the blocking parent, so that a log
    // reader can find it.
    EXPECT_NE(result.failure->message.find((blocker / "producer.lock").string()), std::string::npos);
    EXPECT_EQ(result.failure->code, FileErrorCode::NotADirectory);
}

}  // namespace
}  // namespace corvane::platform
