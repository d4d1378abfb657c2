/*
 * Runs the audit log against real files in a directory of the test's own: text rules, order and
 * cap, the move from the legacy value, damaged files, clearing, and a process that quits at once.
 * Logs made through the fixture share one file and one defaults suite, so a later log or a static
 * loader sees what an earlier one left. record() only queues, so the tests call flush() before
 * they look for new entries. The last test starts the disabled one as a child process and reads
 * the file it leaves.
 */
#include "shared/privacy/PrivacyAuditLog.h"
#include "platform/base/kept_aside.h"
#include "platform/base/system_log.h"
#include "testing/child_case.h"
#include "testing/damaged_files.h"
#include "testing/test_root.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Entry = PrivacyAuditLog::Entry;
using namespace std::chrono_literals;

constexpr const char* kLegacyKey = "test.privacyAuditLog";

// QCoreApplication keeps references to argc and argv for its whole life, so they are static. An
// instance that already exists is used as it is; one made here is never deleted.
QCoreApplication& auditApplication() {
    static int argc = 1;
    static char name[] = "privacy_audit_log_test";
    static char* argv[] = {name, nullptr};
    [[maybe_unused]] static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PrivacyAuditLogTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        auditApplication();
        file = testDirectory() / "Corvane" / "privacy-audit-log.v1.json";
    }
    platform::UserDefaults defaults() {
        return *platform::UserDefaults::open("standard", QString::fromStdString(testDirectory().string()));
    }
    std::unique_ptr<PrivacyAuditLog> makeLog(int maxEntries = 200) {
        return std::make_unique<PrivacyAuditLog>(PrivacyAuditLog::Options{defaults(), kLegacyKey, file, maxEntries});
    }
    // 1735689600 is the start of 2025 in UTC as Unix seconds, so entryAt(5) is five seconds into
    // that year. Each call draws a new identifier, so two entries of the same second still differ.
    static Entry entryAt(int secondsAfter2025, std::string purpose = "Fetch usage") {
        const auto at = PrivacyAuditLog::Clock::time_point(1735689600s + std::chrono::seconds(secondsAfter2025));
        return Entry::make(QUuid::createUuid(), at, "api.example.com", purpose, "ok", std::nullopt);
    }
    static void settle() { QCoreApplication::processEvents(); }

    fs::path file;
};

TEST_F(PrivacyAuditLogTest, TextsAreOneLineAndHostsAreReducedToTheHost) {
    EXPECT_EQ(PrivacyAuditLog::normalizedText(" a\r\nb \n"), "a  b");
    // As a URL, the first text loses its scheme, sign-in, port, path and query. Text without a
    // scheme is cut at the path or query only, so the relay keeps its :443, and white space leaves
    // the peer's name with its capitals.
    const std::pair<const char*, const char*> hosts[] = {
        {"https://User:pw@API.Example.com:8443/v1/usage?x=1", "api.example.com"},
        {"Claude.AI/api/organizations", "claude.ai"},
        {"chatgpt.com?session=1", "chatgpt.com"},
        {"Relay.Example.com:443", "relay.example.com:443"},
        {"Local Network Peer", "Local Network Peer"},
        {"", ""},
    };
    for (const auto& [in, out] : hosts) EXPECT_EQ(PrivacyAuditLog::normalizedHost(in), out) << in;
}

TEST_F(PrivacyAuditLogTest, RecordingAppendsNewestFirstAndWritesTheWholeList) {
    auto log = makeLog();
    log->record("https://Chatgpt.com/backend-api", "Fetch usage", "ok");
    log->record("claude.ai", "Fetch\nusage", "error", 503);
    EXPECT_TRUE(log->entries().empty()) << "entries change on the owner thread's next turn";
    log->flush();

    ASSERT_EQ(log->entries().size(), 2u);
    // Two records can fall on the same clock reading and are then ordered by random identifier. So
    // no strict order is asked for, and the loop below tells the entries apart by host.
    EXPECT_GE(log->entries()[0].timestamp, log->entries()[1].timestamp);
    const auto onDisk = PrivacyAuditLog::loadEntries(file, 200);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, log->entries());
    const auto json = nlohmann::json::parse(readText(file));
    for (const auto& element : json) {
        // An absent status code is left out of the JSON, not written as null: only the claude.ai
        // entry, recorded with 503, has the key.
        EXPECT_EQ(element.contains("statusCode"), element["host"] == "claude.ai") << element.dump();
        EXPECT_EQ(element["id"].get<std::string>(), QString::fromStdString(element["id"]).toUpper().toStdString());
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PrivacyAuditLogTest, TheCapDropsTheOldestAndEqualTimesOrderByDescendingId) {
    std::vector<Entry> seeded;
    for (int i = 0; i < 200; ++i) seeded.push_back(entryAt(i, "seed " + std::to_string(i)));
    ASSERT_TRUE(PrivacyAuditLog::persist(seeded, file));
    auto log = makeLog();
    ASSERT_EQ(log->entries().size(), 200u);
    // The new entry is stamped with the present, later than the seeds, which fill the first 200
    // seconds of 2025. That makes 201 entries against a cap of 200, so the last in the order, seed
    // 0, goes.
    log->record("relay.example.com", "Off-LAN relay upload", "ok");
    log->flush();
    ASSERT_EQ(log->entries().size(), 200u);
    EXPECT_EQ(log->entries().front().purpose, "Off-LAN relay upload");
    EXPECT_EQ(log->entries().back().purpose, "seed 1") << "seed 0 was the oldest";

    Entry a = entryAt(5), b = entryAt(5);
    a.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000A"));
    b.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000B"));
    std::vector<Entry> tie{a, b};
    PrivacyAuditLog::sortInLogOrder(tie);
    EXPECT_EQ(tie.front().id, b.id);

    auto single = std::make_unique<PrivacyAuditLog>(
        PrivacyAuditLog::Options{defaults(), kLegacyKey, testDirectory() / "one.json", 0});
    EXPECT_EQ(single->maxEntries(), 1);
}

TEST_F(PrivacyAuditLogTest, TheFileWinsEvenEmptyAndOnlyAVerifiedWriteRemovesTheLegacyValue) {
    const std::string legacy = PrivacyAuditLog::encode({entryAt(1, "legacy")});
    auto suite = defaults();
    suite.setData(kLegacyKey, QByteArray::fromStdString(legacy));

    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[]";
    EXPECT_TRUE(makeLog()->entries().empty());
    EXPECT_TRUE(defaults().contains(kLegacyKey)) << "an empty file is a file";

    // One malformed element makes the whole file unreadable.
    nlohmann::json broken = nlohmann::json::parse(PrivacyAuditLog::encode({entryAt(2, "good"), entryAt(3, "bad")}));
    broken[1].erase("outcome");
    std::ofstream(file) << broken.dump();
    // The sound element is not rescued from the broken file: the log falls back to the legacy
    // value, so its one entry is "legacy" and not "good".
    auto migrated = makeLog();
    ASSERT_EQ(migrated->entries().size(), 1u);
    EXPECT_EQ(migrated->entries()[0].purpose, "legacy");
    EXPECT_FALSE(defaults().contains(kLegacyKey));
    EXPECT_EQ(PrivacyAuditLog::loadEntries(file, 200)->size(), 1u);
}

// Each way a disk or an editor leaves the log's file: the log starts again
// empty, the damaged file is kept as it was and named in the journal once,
// and the next entry makes a sound private file in its place.
TEST_F(PrivacyAuditLogTest, EveryDamagedFileIsKeptAsIsAndTheLogStartsAgain) {
    std::vector<Entry> seeded;
    for (int i = 0; i < 5; ++i) seeded.push_back(entryAt(i, "seed " + std::to_string(i)));
    const std::string sound = PrivacyAuditLog::encode(seeded);
    const fs::path notes = testDirectory() / "notes.txt";
    using testing::DamageForm;
    for (const DamageForm form : testing::kAllDamageForms) {
        SCOPED_TRACE(testing::toString(form));
        // Copies from the round before are removed, so the check below can find only the one this
        // form produces.
        for (const auto& copy : testing::keptAsideCopiesOf(file)) fs::remove_all(copy);
        const auto damage = testing::damageFile(file, form, sound, notes);
        platform::ScopedLogCapture capture;
        // Declared outside the block so that the log outlives the override, which covers loading
        // alone; the later write runs with normal access.
        std::unique_ptr<PrivacyAuditLog> log;
        {
            testing::WithoutFileAccessOverride asAUser;  // or root reads a mode-000 file
            log = makeLog();
        }
        EXPECT_TRUE(log->entries().empty());
        const auto copy = testing::expectKeptAsIsAndNamedOnce(damage, capture.entries());
        ASSERT_TRUE(copy);

        log->record("claude.ai", "Fetch usage", "ok");
        log->flush();
        ASSERT_EQ(log->entries().size(), 1u);
        EXPECT_EQ(PrivacyAuditLog::loadEntries(file, 200)->size(), 1u);
        struct stat st {};
        // lstat looks at the path itself: a symbolic link left in place would show as a link,
        // where stat would report its target. The mask 07777 also takes in the set-id and sticky
        // bits.
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if (fs::exists(notes)) { EXPECT_EQ(readText(notes), testing::kOtherFileBytes); }
        log.reset();
    }
}

TEST_F(PrivacyAuditLogTest, ClearingKeepsAnEntryStillOnItsWayAndWritesItAgain) {
    auto log = makeLog();
    log->record("a.example", "Fetch usage", "ok");
    log->flush();
    // Not flushed, so b.example is still pending when clear() runs. clear() empties only the
    // entries already listed; the next flush adds b.example and writes a new file after the queued
    // delete.
    log->record("b.example", "Fetch usage", "ok");
    log->clear();
    EXPECT_TRUE(log->entries().empty());
    log->flush();
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].host, "b.example");
    EXPECT_EQ(PrivacyAuditLog::loadEntries(file, 200)->size(), 1u);
}

// Delete all data: connections made afterwards are listed in memory only.
TEST_F(PrivacyAuditLogTest, AfterAClearForADeleteOfAllDataNothingIsWrittenAgain) {
    auto log = makeLog();
    log->record("a.example", "Fetch usage", "ok");
    log->flush();
    ASSERT_TRUE(fs::exists(file));
    log->clearAndStopWriting();
    log->record("b.example", "Fetch usage", "ok");
    log->flush();
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].host, "b.example");
    // The destructor normally writes what is pending, so the file is checked again once the log is
    // gone.
    log.reset();
    EXPECT_FALSE(fs::exists(file));
}

// Run in a child process by the next test: records, flushes as the shut-down
// hook does, and ends without running any destructor.
TEST_F(PrivacyAuditLogTest, DISABLED_ChildRecordsAndQuits) {
    const char* target = std::getenv("CORVANE_AUDIT_CHILD_FILE");
    ASSERT_NE(target, nullptr);
    // Never deleted, and _Exit runs no destructors or exit handlers, so only flush() can have put
    // the entry on disk.
    auto* log = new PrivacyAuditLog(PrivacyAuditLog::Options{defaults(), kLegacyKey, fs::path(target), 200});
    log->record("chatgpt.com", "ChatGPT refresh token", "ok");
    log->flush();
    std::_Exit(0);
}

TEST_F(PrivacyAuditLogTest, AProcessThatRecordsAndQuitsAtOnceLeavesItsEntryOnDisk) {
    ASSERT_EQ(testing::runCaseInChild("PrivacyAuditLogTest.DISABLED_ChildRecordsAndQuits",
                                      {"CORVANE_AUDIT_CHILD_FILE=" + file.string()}),
              0);
    const auto onDisk = PrivacyAuditLog::loadEntries(file, 200);
    ASSERT_TRUE(onDisk);
    ASSERT_EQ(onDisk->size(), 1u);
    EXPECT_EQ((*onDisk)[0].purpose, "ChatGPT refresh token");
}

}  // namespace
}  // namespace corvane
