/*
 * Exercises the JSON settings store from its codec up to sharing between processes. The codec
 * tests need no disk; the fixture tests open suites in the test's own directory and compare what a
 * handle answers with the bytes of the suite's .json file, read without going through the class.
 * The last two tests are a pair: one writes, starts the disabled one in a child process with the
 * directory in an environment variable, then syncs and reads what the child left.
 */
#include "platform/qt/user_defaults.h"
#include "platform/base/atomic_file.h"
#include "platform/base/system_log.h"
#include "testing/child_case.h"
#include "testing/damaged_files.h"
#include "testing/test_root.h"

#include <QDir>
#include <QSize>
#include <QFile>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace corvane::platform::user_defaults_test {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

// Set for the child by the cross-process test and read by the helper test, which has no other way
// to learn the parent's directory.
constexpr const char* kHelperDirKey = "CORVANE_DEFAULTS_HELPER_DIR";

// Goes around the class under test, so the checks see the real bytes. A file that cannot be opened
// gives an empty string.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Truncates and rewrites in place, so an existing file keeps its inode, unlike one that is
// replaced by a rename.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

class UserDefaultsTest : public corvane::testing::IsolatedStorageTest {
protected:
    // Two calls with one name give two handles on the same file, which the sharing test relies on.
    UserDefaults openSuite(const QString& name = QStringLiteral("suite.one")) {
        auto suite = UserDefaults::open(name, q(testDirectory()));
        EXPECT_TRUE(suite.has_value());
        return *suite;
    }
};

// ---- the file codec ----

TEST(UserDefaultsCodec, EveryTypeSurvivesEncodeAndDecode) {
    // The codec marks special values with objects keyed "$data", "$double" or "$dict", so a user's
    // map with such a key must still come back as a map and not as bytes.
    QVariantMap inner{{QStringLiteral("$data"), QStringLiteral("a key that looks like a tag")},
                      {QStringLiteral("n"), QVariant(qlonglong(7))}};
    // Values picked for what plain JSON loses. -9007199254740993 is one past 2^53 in size and
    // would become ...992 as a double; 1.0 could return as an integer; NaN and infinity have no
    // JSON number; "42" must stay text. The byte array needs its explicit length of 10 because it
    // starts with a zero byte.
    const QVariantMap values{
        {QStringLiteral("flag"), true},
        {QStringLiteral("int"), QVariant(qlonglong(-9007199254740993LL))},
        {QStringLiteral("wholeDouble"), 1.0},
        {QStringLiteral("double"), 0.1},
        {QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()},
        {QStringLiteral("inf"), -std::numeric_limits<double>::infinity()},
        {QStringLiteral("text"), QStringLiteral("zażółć \"gęślą\" {\"$data\":\"x\"}")},
        {QStringLiteral("numericText"), QStringLiteral("42")},
        {QStringLiteral("data"), QByteArray("\x00\x01\xff binary", 10)},
        {QStringLiteral("list"), QVariantList{QVariant(qlonglong(1)), QStringLiteral("two"), false,
                                              QByteArray("x")}},
        {QStringLiteral("dict"), inner},
        {QStringLiteral("emptyList"), QVariantList{}},
    };
    auto bytes = UserDefaults::encodeDocument(values);
    ASSERT_TRUE(bytes);
    auto decoded = UserDefaults::decodeDocument(*bytes);
    ASSERT_TRUE(decoded) << bytes->toStdString();

    ASSERT_EQ(decoded->size(), values.size());
    // Types are checked apart from values because QVariant equality converts between numbers: an
    // integer 1 would compare equal to 1.0.
    EXPECT_EQ(decoded->value("flag").metaType().id(), QMetaType::Bool);
    EXPECT_EQ(decoded->value("int").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(decoded->value("int").toLongLong(), -9007199254740993LL);
    EXPECT_EQ(decoded->value("wholeDouble").metaType().id(), QMetaType::Double);
    EXPECT_EQ(decoded->value("double").toDouble(), 0.1);
    // NaN is unequal to itself, which also rules out comparing the two maps as a whole.
    EXPECT_TRUE(std::isnan(decoded->value("nan").toDouble()));
    EXPECT_EQ(decoded->value("inf").toDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(decoded->value("text"), values.value("text"));
    EXPECT_EQ(decoded->value("numericText").metaType().id(), QMetaType::QString);
    EXPECT_EQ(decoded->value("data").metaType().id(), QMetaType::QByteArray);
    EXPECT_EQ(decoded->value("data").toByteArray(), QByteArray("\x00\x01\xff binary", 10));
    EXPECT_EQ(decoded->value("list"), values.value("list"));
    EXPECT_EQ(decoded->value("dict").metaType().id(), QMetaType::QVariantMap);
    EXPECT_EQ(decoded->value("dict").toMap(), inner);
    EXPECT_EQ(decoded->value("emptyList").metaType().id(), QMetaType::QVariantList);
}

TEST(UserDefaultsCodec, DamagedDocumentsAreRejected) {
    // An object used as a value must be exactly one known tag with a payload of the right kind.
    // "AA==" is valid base64, so that case fails on its extra key alone. One bad value rejects the
    // whole document.
    const char* cases[] = {
        "{",                                   // truncated
        "[1, 2]",                              // not an object
        "\"text\"",                            // not an object
        "{\"k\": {\"plain\": 1}}",             // untagged object
        "{\"k\": {\"$data\": \"@@not base64\"}}",
        "{\"k\": {\"$data\": 5}}",
        "{\"k\": {\"$double\": \"huge\"}}",
        "{\"k\": {\"$dict\": [1]}}",
        "{\"k\": {\"$data\": \"AA==\", \"extra\": 1}}",
        "{\"k\": \"\xff\xfe\"}",               // invalid UTF-8
    };
    for (const char* text : cases) EXPECT_FALSE(UserDefaults::decodeDocument(QByteArray(text))) << text;
    // Blank content is an empty suite, not damage; the damaged-file test below expects the same of
    // an empty file.
    auto empty = UserDefaults::decodeDocument(QByteArray("  \n"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(UserDefaultsCodec, UnsupportedValuesAreNotStorable) {
    // A URL converts to a string easily, but storability goes by the type itself.
    EXPECT_FALSE(UserDefaults::isStorable(QVariant(QUrl("https://example.invalid"))));
    // The check descends into lists. The integer beside the URL is not what fails it, as a list
    // holding one is stored further down.
    EXPECT_FALSE(UserDefaults::isStorable(QVariant(QVariantList{1, QVariant(QUrl("x"))})));
    EXPECT_TRUE(UserDefaults::isStorable(QVariant(QStringList{"a", "b"})));
}

// ---- suites on disk ----

TEST_F(UserDefaultsTest, SuiteNamesThatCannotBeFileNamesAreRefused) {
    // The name becomes a file name inside the given directory, so an empty name, a dot name or a
    // slash could point somewhere else.
    for (const char* name : {"", ".", "..", "a/b", "/abs"})
        EXPECT_FALSE(UserDefaults::open(QString::fromUtf8(name), q(testDirectory()))) << name;
    // The zero character is appended separately because a C string would end there; as a C path,
    // this name would be cut to "nul".
    EXPECT_FALSE(UserDefaults::open(QString("nul") + QChar(u'\0') + "x", q(testDirectory())));
    auto suite = UserDefaults::open(QStringLiteral("K7QX2ZR4PN.dev.fennory.corvane"), q(testDirectory()));
    ASSERT_TRUE(suite);
    // The suffix is appended, not swapped in: replacing the extension would drop the last dotted
    // part of the name.
    EXPECT_EQ(suite->filePath(), q(testDirectory() / "K7QX2ZR4PN.dev.fennory.corvane.json"));
}

TEST_F(UserDefaultsTest, TypedGettersRefuseOtherTypes) {
    UserDefaults suite = openSuite();
    // Text that looks like a number is not parsed, and an integer is not taken as a bool. The one
    // widening allowed is from integer to double.
    ASSERT_EQ(suite.setString("n", "5"), DefaultsStatus::ok);
    ASSERT_EQ(suite.setInt64("i", 5), DefaultsStatus::ok);
    ASSERT_EQ(suite.setList("mixed", QVariantList{QStringLiteral("a"), 1}), DefaultsStatus::ok);
    EXPECT_FALSE(suite.int64Value("n"));
    EXPECT_FALSE(suite.boolValue("i"));
    EXPECT_EQ(suite.doubleValue("i"), 5.0);  // integers read as doubles
    // One element that is not a string refuses the whole list; no shortened list comes back.
    EXPECT_FALSE(suite.stringListValue("mixed"));
    EXPECT_FALSE(suite.stringValue("missing"));
    EXPECT_EQ(suite.stringValue("missing", "fallback"), "fallback");
    EXPECT_THAT(suite.keys(), UnorderedElementsAre("n", "i", "mixed"));
}

TEST_F(UserDefaultsTest, EverySetterWritesThroughAndRemoveDeletes) {
    UserDefaults suite = openSuite();
    ASSERT_EQ(suite.setBool("a", true), DefaultsStatus::ok);
    ASSERT_EQ(suite.setDictionary("d", {{"k", QStringLiteral("v")}}), DefaultsStatus::ok);
    // No sync() comes before this read, so the values must have reached the file within the
    // setters.
    auto onDisk = UserDefaults::decodeDocument(QByteArray::fromStdString(readText(testDirectory() / "suite.one.json")));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->value("a"), QVariant(true));
    EXPECT_EQ(onDisk->value("d").toMap().value("k"), QVariant(QStringLiteral("v")));

    ASSERT_EQ(suite.remove("a"), DefaultsStatus::ok);
    EXPECT_FALSE(suite.contains("a"));
    onDisk = UserDefaults::decodeDocument(QByteArray::fromStdString(readText(testDirectory() / "suite.one.json")));
    EXPECT_FALSE(onDisk->contains("a"));

    // A refused value must leave no trace in the handle either.
    EXPECT_EQ(suite.setValue("u", QVariant(QUrl("x"))), DefaultsStatus::unsupportedValue);
    EXPECT_FALSE(suite.contains("u"));
}

TEST_F(UserDefaultsTest, DamagedFileIsKeptAsideBeforeItIsReplaced) {
    const fs::path file = testDirectory() / "suite.one.json";
    // Cut off inside a literal, as an interrupted write would leave it.
    writeText(file, "{\"half\": tru");
    UserDefaults suite = openSuite();
    EXPECT_EQ(suite.status(), DefaultsStatus::formatError);
    EXPECT_TRUE(suite.keys().isEmpty());

    suite.setBool("fresh", true);
    // The end of the copy's name is not fixed, so copies are found by prefix. There must be
    // exactly one, holding the damaged bytes unchanged.
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(testDirectory()))
        if (entry.path().filename().string().starts_with("suite.one.json.unreadable-")) copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readText(copies[0]), "{\"half\": tru");
    // The suite is usable again and the new file is sound.
    EXPECT_EQ(suite.sync(), DefaultsStatus::ok);
    EXPECT_EQ(suite.boolValue("fresh"), true);
    EXPECT_TRUE(UserDefaults::decodeDocument(QByteArray::fromStdString(readText(file))));
}

// Each way a disk or an editor leaves a suite's file: the suite opens empty,
// the file is kept as it was (an empty one is simply an empty suite) and
// named in the journal once, the next write makes a sound private file, and
// the suite beside it is untouched.
TEST_F(UserDefaultsTest, EveryDamagedSuiteFileIsKeptAsIsAndTheSuiteStartsEmpty) {
    using corvane::testing::DamageForm;
    const fs::path file = testDirectory() / "suite.one.json";
    UserDefaults sound = openSuite();
    ASSERT_EQ(sound.setString("window", QStringLiteral("Claude 5h")), DefaultsStatus::ok);
    ASSERT_EQ(sound.setDouble("interval", 15), DefaultsStatus::ok);
    // Taken before the loop starts to damage the file, so each form begins from the same sound
    // content.
    const std::string soundBytes = readText(file);
    UserDefaults beside = openSuite(QStringLiteral("suite.two"));
    ASSERT_EQ(beside.setString("installation", QStringLiteral("6F1C2E0A")), DefaultsStatus::ok);
    const std::string besideBytes = readText(testDirectory() / "suite.two.json");
    // Not created here. It is handed to damageFile(), and the check at the end of the loop applies
    // only when the file exists.
    const fs::path other = testDirectory() / "notes.txt";

    for (const DamageForm form : corvane::testing::kAllDamageForms) {
        SCOPED_TRACE(corvane::testing::toString(form));
        // Copies from the previous round go first, or one of them could be mistaken for this
        // form's copy. remove_all also copes with a copy that is a directory.
        for (const auto& copy : corvane::testing::keptAsideCopiesOf(file)) fs::remove_all(copy);
        const auto damage = corvane::testing::damageFile(file, form, soundBytes, other);
        ScopedLogCapture capture;
        // Optional so that the handle outlives the inner block: the file is read without the
        // access override, and the later write happens with it back.
        std::optional<UserDefaults> suite;
        {
            corvane::testing::WithoutFileAccessOverride asAUser;  // or root reads a mode-000 file
            suite = openSuite();
            // Handles on one file share state and `sound` is still open, so the explicit sync()
            // makes sure the damaged file is what is read. Even after open and sync together, one
            // report is expected.
            suite->sync();
        }
        EXPECT_TRUE(suite->keys().isEmpty());
        const bool keptAside = form != DamageForm::empty;
        // Each matching entry adds one. It must be an error that names both the suite's file and
        // the copy, and the count is taken before the next write.
        int reports = 0;
        for (const auto& e : capture.entries())
            reports += e.level == LogLevel::Error && e.message.find("suite.one.json") != std::string::npos &&
                       e.message.find(".unreadable-") != std::string::npos;
        if (keptAside) {
            EXPECT_EQ(suite->status(), DefaultsStatus::formatError);
            corvane::testing::expectKeptAsIs(damage, corvane::testing::keptAsideCopyOf(file));
            EXPECT_EQ(reports, 1);
        } else {
            EXPECT_TRUE(corvane::testing::keptAsideCopiesOf(file).empty());
            EXPECT_EQ(reports, 0);
        }

        ASSERT_EQ(suite->setBool("fresh", true), DefaultsStatus::ok);
        struct stat st {};
        // lstat, not stat: a symbolic link left at this path must fail the regular-file check
        // instead of passing through its target.
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The mask drops the file type and keeps the permission and special bits, so an extra
        // setuid or group bit would show.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_TRUE(UserDefaults::decodeDocument(QByteArray::fromStdString(readText(file))));
        EXPECT_EQ(readText(testDirectory() / "suite.two.json"), besideBytes);
        if (fs::exists(other)) { EXPECT_EQ(readText(other), corvane::testing::kOtherFileBytes); }
    }
}

TEST_F(UserDefaultsTest, FailedWriteReportsAccessErrorAndKeepsTheOldFile) {
    const fs::path file = testDirectory() / "suite.one.json";
    {
        // The block closes the suite, so no handle is open when the child starts.
        UserDefaults suite = openSuite();
        ASSERT_EQ(suite.setString("kept", QStringLiteral("old value")), DefaultsStatus::ok);
    }
    const std::string before = readText(file);
    // In a child: a file-size limit makes the replacement file fail mid-write.
    auto writeTooMuch = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // process. The 100000-character value is far over 4096 bytes. The hard limit is lowered
        // too, which an ordinary process cannot undo, so this must stay in the child.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        UserDefaults suite = *UserDefaults::open(QStringLiteral("suite.one"), q(testDirectory()));
        const DefaultsStatus status = suite.setString("big", QString(100000, QLatin1Char('x')));
        // A death test can match only the exit status and stderr, so the result is passed out as
        // text.
        std::fprintf(stderr, "status=%s\n", toString(status));
        // Returning from the statement would count as a failure of EXPECT_EXIT.
        std::exit(0);
    };
    EXPECT_EXIT(writeTooMuch(), ::testing::ExitedWithCode(0), "status=accessError");
    // Unchanged bytes show that the failed write never touched the file in place.
    EXPECT_EQ(readText(file), before);
    auto decoded = UserDefaults::decodeDocument(QByteArray::fromStdString(readText(file)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->value("kept"), QVariant(QStringLiteral("old value")));
}

TEST_F(UserDefaultsTest, RemovePersistentDomainDeletesTheSuite) {
    UserDefaults suite = openSuite();
    ASSERT_EQ(suite.setInt64("k", 1), DefaultsStatus::ok);
    ASSERT_TRUE(fs::exists(testDirectory() / "suite.one.json"));
    // Both the file and the values in memory must go. The later sync() finds no file, which is ok
    // and an empty suite, not an error.
    EXPECT_EQ(suite.removePersistentDomain(), DefaultsStatus::ok);
    EXPECT_FALSE(fs::exists(testDirectory() / "suite.one.json"));
    EXPECT_FALSE(suite.contains("k"));
    EXPECT_EQ(suite.sync(), DefaultsStatus::ok);
    EXPECT_TRUE(suite.keys().isEmpty());
}

// Another process can replace the file with one of the same size within the
// same clock tick; sync() must still see it (a size-and-time shortcut left a
// reader on the older content for good).
TEST_F(UserDefaultsTest, SyncSeesAReplacementOfTheSameSizeAndTime) {
    const fs::path file = testDirectory() / "suite.one.json";
    UserDefaults suite = openSuite();
    ASSERT_EQ(suite.setInt64("k", 1), DefaultsStatus::ok);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const std::string replaced = readText(file);
    // The key is "k" and the document holds nothing else, so the first '1' is the stored value.
    // Swapping it for '2' keeps the length.
    const auto at = replaced.find('1');
    ASSERT_NE(at, std::string::npos);
    writeText(file, replaced.substr(0, at) + "2" + replaced.substr(at + 1));
    // utimensat takes the access time first, then the modification time. After the rewrite in
    // place, inode, size and both times equal the old ones, so only the content tells the files
    // apart.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    ASSERT_EQ(suite.sync(), DefaultsStatus::ok);
    EXPECT_EQ(suite.int64Value("k"), 2);
}

// Suites opened on one file in one process are one state: a write through one
// reads back through the other without a sync, and both write over what the
// file holds, never over each other.
TEST_F(UserDefaultsTest, SuitesOnOneFileInAProcessShareTheirState) {
    UserDefaults first = openSuite();
    // Opened before the first write, so it cannot have picked up "a" merely by loading the file at
    // open.
    UserDefaults second = openSuite();
    ASSERT_EQ(first.setBool("a", true), DefaultsStatus::ok);
    EXPECT_EQ(second.boolValue("a"), true);
    ASSERT_EQ(second.setBool("b", true), DefaultsStatus::ok);
    EXPECT_THAT(first.keys(), UnorderedElementsAre("a", "b"));
    auto onDisk = UserDefaults::decodeDocument(QByteArray::fromStdString(readText(testDirectory() / "suite.one.json")));
    ASSERT_TRUE(onDisk);
    // Two keys on disk mean that the second handle's write kept the first one's.
    EXPECT_EQ(onDisk->size(), 2);
}

TEST_F(UserDefaultsTest, ConcurrentWritersFromThreadsLoseNothing) {
    UserDefaults suite = openSuite();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread gets its own copy of the handle, and the copies work on the same suite.
        threads.emplace_back([suite, t]() mutable {
            // Keys run from "t0.0" to "t3.9", 4 x 10 = 40 distinct ones. Results are not checked
            // here: a failed write, or one based on stale content, shows as a count below 40.
            for (int i = 0; i < 10; ++i) suite.setInt64(QStringLiteral("t%1.%2").arg(t).arg(i), i);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(suite.keys().size(), 40);
    auto reopened = UserDefaults::decodeDocument(
        QByteArray::fromStdString(readText(testDirectory() / "suite.one.json")));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->size(), 40);
}

// One read, change and write: the change sees the file as it is now (also a
// write of another handle or process since this one last read), and a value
// the file cannot hold writes nothing at all.
TEST_F(UserDefaultsTest, AnUpdateChangesTheFileAsItIsNowOrNothing) {
    UserDefaults suite = openSuite(QStringLiteral("update.suite"));
    ASSERT_EQ(suite.setString("kept", QStringLiteral("before")), DefaultsStatus::ok);
    // Another process's write, straight into the file.
    QVariantMap values{{"other", QStringLiteral("theirs")}, {"kept", QStringLiteral("before")}};
    // No sync() follows, so update() itself has to read the file again for the change below to
    // find "other".
    ASSERT_TRUE(platform::writeFileAtomically(suite.filePath().toStdString(),
                                              UserDefaults::encodeDocument(values)->toStdString()));
    ASSERT_EQ(suite.update([](UserDefaults::Values& v) {
        EXPECT_EQ(v.stringValue("other"), QStringLiteral("theirs"));
        v.setValue("mine", QVariant(qlonglong(3)));
        v.remove("kept");
    }),
              DefaultsStatus::ok);
    EXPECT_EQ(suite.int64Value("mine"), 3);
    EXPECT_EQ(suite.stringValue("other"), QStringLiteral("theirs"));
    EXPECT_FALSE(suite.contains("kept"));

    // The bytes before the refused update, to show that it writes nothing.
    const auto bytes = platform::readFile(suite.filePath().toStdString()).value();
    EXPECT_EQ(suite.update([](UserDefaults::Values& v) {
        // This value is storable by itself, yet it must be dropped with the refused one: the
        // update is stored whole or not at all, on disk and in the handle.
        v.setValue("fine", QStringLiteral("x"));
        EXPECT_FALSE(v.setValue("bad", QVariant::fromValue(QSize(1, 2))));
    }),
              DefaultsStatus::unsupportedValue);
    EXPECT_EQ(platform::readFile(suite.filePath().toStdString()).value(), bytes);
    EXPECT_FALSE(suite.contains("fine"));

    // The step runs before the update takes the file, as another process's
    // write would land there; a change that sets and removes nothing (one
    // that finds the file moved on) leaves the file as that write left it,
    // and the suite reads it so.
    const auto inode = [&] {
        // An atomic write puts a new file in place, so an unchanged inode shows that no write
        // happened, even one of identical content. 0 stands for a failed stat.
        struct stat info {};
        return ::stat(suite.filePath().toLocal8Bit().constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    suite.setBeforeUpdate([&] {
        // Holds neither "mine" nor "kept", so a handle still on its older state would be noticed.
        const QVariantMap theirs{{"other", QStringLiteral("moved")}};
        ASSERT_TRUE(platform::writeFileAtomically(suite.filePath().toStdString(),
                                                  UserDefaults::encodeDocument(theirs)->toStdString()));
    });
    ino_t written = 0;
    EXPECT_EQ(suite.update([&](UserDefaults::Values& v) {
        // Taken inside the change, after the hook's write and before the update could make its
        // own.
        written = inode();
        // The value is "moved" by now, so nothing is set and the update has nothing to store.
        if (v.stringValue("other") == QStringLiteral("theirs")) v.setValue("mine", QVariant(qlonglong(4)));
    }),
              DefaultsStatus::ok);
    // Cleared so that a later update would not run the hook, which refers to this test's locals.
    suite.setBeforeUpdate({});
    EXPECT_EQ(inode(), written);
    EXPECT_EQ(suite.stringValue("other"), QStringLiteral("moved"));
    // "mine" was 3 before the hook's write. It is gone because the suite took over the file's
    // content, and 4 was never set.
    EXPECT_FALSE(suite.contains("mine"));
}

// ---- across processes ----

// Runs only inside the child process that CrossProcess starts.
TEST(UserDefaultsCrossProcessHelper, DISABLED_WriteFromSecondProcess) {
    // The DISABLED_ prefix keeps this case out of ordinary runs. Started by hand without the
    // variable, it stops here.
    const char* dir = std::getenv(kHelperDirKey);
    ASSERT_NE(dir, nullptr);
    auto suite = UserDefaults::open(QStringLiteral("shared.suite"), QString::fromUtf8(dir));
    ASSERT_TRUE(suite);
    // What the first process wrote arrives with its types.
    ASSERT_EQ(suite->int64Value("fromParent"), 41);
    ASSERT_EQ(suite->doubleValue("parentDouble"), 2.0);
    // doubleValue() also accepts integers, so the check above would pass even if 2.0 had been
    // stored as 2.
    ASSERT_EQ(suite->value("parentDouble").metaType().id(), QMetaType::Double);

    ASSERT_EQ(suite->setBool("bool", false), DefaultsStatus::ok);
    // The largest 64-bit integer has no exact double, so it comes back intact only if it is never
    // turned into one.
    ASSERT_EQ(suite->setInt64("int", std::numeric_limits<std::int64_t>::max()), DefaultsStatus::ok);
    ASSERT_EQ(suite->setDouble("double", 3.0), DefaultsStatus::ok);
    // Text that spells a bool must arrive in the parent as text.
    ASSERT_EQ(suite->setString("string", QStringLiteral("true")), DefaultsStatus::ok);
    ASSERT_EQ(suite->setData("data", QByteArray("\x00zz", 3)), DefaultsStatus::ok);
    ASSERT_EQ(suite->setStringList("strings", {"a", "b"}), DefaultsStatus::ok);
    ASSERT_EQ(suite->setList("list", QVariantList{QVariant(qlonglong(1)), 1.5, QStringLiteral("x")}),
              DefaultsStatus::ok);
    ASSERT_EQ(suite->setDictionary("dict", {{"inner", QVariant(qlonglong(2))}}), DefaultsStatus::ok);
    ASSERT_EQ(suite->remove("removedByChild"), DefaultsStatus::ok);
}

TEST_F(UserDefaultsTest, SecondProcessSeesTypesAndFirstSeesItsWritesAfterSync) {
    // This handle stays open while the child writes, so what it holds is out of date until the
    // sync() below.
    UserDefaults suite = openSuite(QStringLiteral("shared.suite"));
    ASSERT_EQ(suite.setInt64("fromParent", 41), DefaultsStatus::ok);
    ASSERT_EQ(suite.setDouble("parentDouble", 2.0), DefaultsStatus::ok);
    ASSERT_EQ(suite.setString("removedByChild", QStringLiteral("x")), DefaultsStatus::ok);

    // The string must match the helper's test suite and case names exactly; renaming the helper
    // means changing it here too.
    const int rc = corvane::testing::runCaseInChild("UserDefaultsCrossProcessHelper.DISABLED_WriteFromSecondProcess",
                                                    {std::string(kHelperDirKey) + "=" + testDirectory().string()});
    // A failed assertion in the child shows up only as this exit code, so nothing below is worth
    // reading without it.
    ASSERT_EQ(rc, 0) << "the second process failed";

    ASSERT_EQ(suite.sync(), DefaultsStatus::ok);
    EXPECT_EQ(suite.boolValue("bool"), false);
    EXPECT_EQ(suite.int64Value("int"), std::numeric_limits<std::int64_t>::max());
    // The type is checked as well because 3.0 is whole and could have come back as an integer.
    EXPECT_EQ(suite.value("double").metaType().id(), QMetaType::Double);
    EXPECT_EQ(suite.doubleValue("double"), 3.0);
    EXPECT_EQ(suite.stringValue("string"), QStringLiteral("true"));
    EXPECT_EQ(suite.dataValue("data"), QByteArray("\x00zz", 3));
    EXPECT_EQ(suite.stringListValue("strings"), (QStringList{"a", "b"}));
    auto list = suite.listValue("list");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3);
    // Elements keep their own types within one list: 1 stays an integer beside 1.5.
    EXPECT_EQ(list->at(0).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(list->at(1).metaType().id(), QMetaType::Double);
    EXPECT_EQ(list->at(2).metaType().id(), QMetaType::QString);
    EXPECT_EQ(suite.dictionaryValue("dict")->value("inner"), QVariant(qlonglong(2)));
    // A removal by the other process must arrive too, so sync() has to replace the old values, not
    // merge new ones into them.
    EXPECT_FALSE(suite.contains("removedByChild"));
    // The child never set this key, so its writes must have carried over what the file already
    // held.
    EXPECT_EQ(suite.int64Value("fromParent"), 41);
}

}  // namespace
}  // namespace corvane::platform::user_defaults_test
