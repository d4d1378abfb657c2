#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/base/atomic_file.h"
#include "platform/base/system_log.h"
#include "testing/test_root.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/snapshot/tests/child_process.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using platform::LogEntry;
using platform::LogLevel;
using platform::ScopedLogCapture;
using snapshot_testing::ChildProcess;
using Provider = SpendSnapshot::SnapshotProvider;
using Window = SpendSnapshot::SnapshotWindow;

Date isoAt(const char* iso) { return *parseIsoDate(iso); }

// `count` providers; monthlySpend carries the count so a reader can check
// that what it loaded is whole.
SpendSnapshot snapshotWith(int count, Date writtenAt = isoAt("2025-01-31T09:05:00Z")) {
    std::vector<Provider> providers;
    for (int i = 0; i < count; ++i) {
        std::vector<Window> windows;
        for (int w = 0; w < 4; ++w)
            windows.push_back(Window(Window::Init{.label = "Window " + std::to_string(w),
                                                  .percent = (i + w) / 100.0,
                                                  .resetAt = isoAt("2025-02-01T00:00:00Z"),
                                                  .sourceNote = std::string(40, 'n')}));
        providers.push_back(Provider(Provider::Init{.slug = "provider-" + std::to_string(i),
                                                    .displayName = "Provider " + std::to_string(i),
                                                    .kind = "subscription",
                                                    .monthlyPriceUSD = 20,
                                                    .windows = std::move(windows)}));
    }
    return SpendSnapshot(SpendSnapshot::Init{.writtenAt = writtenAt, .monthlySpend = double(count),
                                             .providers = std::move(providers)});
}

std::string readAll(const fs::path& path) {
    auto r = platform::readFile(path);
    return r ? r.value() : std::string();
}

bool logged(const std::vector<LogEntry>& entries, LogLevel level, const std::string& prefix) {
    for (const auto& e : entries)
        if (e.level == level && e.subsystem == "corvane.widget" && e.category == "snapshot" &&
            e.message.rfind(prefix, 0) == 0)
            return true;
    return false;
}

class SpendSnapshotFileTest : public testing::IsolatedStorageTest {
protected:
    void TearDown() override { SpendSnapshot::setHistoryRecorders({}); }
};

TEST_F(SpendSnapshotFileTest, TheFileLivesInThePrivateAppGroupContainer) {
    auto dir = SpendSnapshot::sharedContainerURL();
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, CorvaneStorageContext::current().appGroupContainerURL(SpendSnapshot::appGroupId));
    EXPECT_EQ(SpendSnapshot::snapshotURL(), *dir / "spend-snapshot.json");
    struct stat st {};
    ASSERT_EQ(::stat(dir->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(SpendSnapshotFileTest, LoadWithoutAFileGivesTheEmptySnapshot) {
    ScopedLogCapture capture;
    auto s = SpendSnapshot::load(testDirectory() / "none.json");
    EXPECT_FALSE(s.hasData());
    EXPECT_EQ(s.displayCurrency(), "USD");
    EXPECT_TRUE(logged(capture.entries(), LogLevel::Notice, "snapshot load failed: file missing or unreadable"));
}

TEST_F(SpendSnapshotFileTest, WriteThenLoadThroughTheSharedContainer) {
    ScopedLogCapture capture;
    ASSERT_TRUE(SpendSnapshot::write(snapshotWith(3)));
    const fs::path file = *SpendSnapshot::snapshotURL();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string bytes = readAll(file);
    EXPECT_EQ(bytes.find('\n'), std::string::npos);  // compact, one document
    auto back = SpendSnapshot::load();
    EXPECT_TRUE(back.hasData());
    EXPECT_EQ(back.providers().size(), 3u);
    EXPECT_EQ(back.encoded(), bytes);
    EXPECT_TRUE(logged(capture.entries(), LogLevel::Info, "snapshot written: providers=3 bytes="));
    EXPECT_TRUE(logged(capture.entries(), LogLevel::Info, "snapshot loaded: providers=3 bytes="));
}

TEST_F(SpendSnapshotFileTest, UnreadableFilesLoadAsTheEmptySnapshotWithADecodeLog) {
    const std::string bodies[] = {
        R"({"writtenAt":"2025-01-31T09:05:00.500Z","monthlySpend":5})",
        R"({"providers":[{"slug":"x"}]})",
        "not json",
        std::string(200000, '['),
    };
    const fs::path file = testDirectory() / "spend-snapshot.json";
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.substr(0, 60));
        std::ofstream(file, std::ios::trunc) << body;
        ScopedLogCapture capture;
        auto s = SpendSnapshot::load(file);
        EXPECT_FALSE(s.hasData());
        EXPECT_EQ(s.monthlySpend(), 0);
        EXPECT_TRUE(logged(capture.entries(), LogLevel::Error, "snapshot load failed: decode error="));
    }
}

TEST_F(SpendSnapshotFileTest, HistoryRecordersRunInOrderUnderTheLockAfterASuccessfulWrite) {
    std::vector<std::string> calls;
    auto recorder = [&](const char* name) {
        return [&calls, name](const SpendSnapshot& s, Date) {
            // Still inside the writer's lock, so nested uses of it are free.
            calls.push_back(std::string(name) + ":" + std::to_string(s.providers().size()) + ":" +
                            std::to_string(app_group_state_lock::currentThreadDepth()));
        };
    };
    SpendSnapshot::setHistoryRecorders({recorder("day"), recorder("hourly"), recorder("repository")});
    const fs::path file = testDirectory() / "shared" / "spend-snapshot.json";
    ASSERT_TRUE(SpendSnapshot::write(snapshotWith(2), file));
    EXPECT_EQ(calls, (std::vector<std::string>{"day:2:1", "hourly:2:1", "repository:2:1"}));
    // The same readings again after a person's change: the file, no history.
    calls.clear();
    ASSERT_TRUE(SpendSnapshot::write(snapshotWith(3), file, SpendSnapshot::Write::figuresOnly));
    EXPECT_EQ(SpendSnapshot::load(file).providers().size(), 3u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SpendSnapshotFileTest, AFailedWriteKeepsTheOldFileAndRecordsNothing) {
    int recorded = 0;
    auto count = [&](const SpendSnapshot&, Date) { ++recorded; };
    SpendSnapshot::setHistoryRecorders({count, count, count});
    const fs::path dir = testDirectory() / "shared";
    const fs::path file = dir / "spend-snapshot.json";
    ASSERT_TRUE(SpendSnapshot::write(snapshotWith(1), file));
    const std::string before = readAll(file);
    recorded = 0;

    // An amount JSON cannot carry.
    {
        ScopedLogCapture capture;
        SpendSnapshot bad(SpendSnapshot::Init{.writtenAt = dateNow(),
                                              .monthlySpend = std::numeric_limits<double>::infinity()});
        EXPECT_FALSE(SpendSnapshot::write(bad, file));
        EXPECT_TRUE(logged(capture.entries(), LogLevel::Error, "write failed: "));
    }
    EXPECT_EQ(readAll(file), before);

    // Another process holds the container's lock.
    {
        ChildProcess holder({"hold", dir.string()});
        ASSERT_TRUE(holder.started());
        ASSERT_EQ(holder.readLine(), "locked");
        EXPECT_FALSE(SpendSnapshot::write(snapshotWith(5), file));
        holder.closeStdin();
        EXPECT_EQ(holder.wait(), 0);
    }
    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(recorded, 0);
    EXPECT_TRUE(SpendSnapshot::write(snapshotWith(5), file));
    EXPECT_EQ(recorded, 3);
}

TEST_F(SpendSnapshotFileTest, AReaderProcessNeverSeesATornOrFallbackFile) {
    const fs::path file = testDirectory() / "shared" / "spend-snapshot.json";
    const fs::path stop = testDirectory() / "stop";
    ASSERT_TRUE(SpendSnapshot::write(snapshotWith(1), file));
    ScopedLogCapture quiet;

    ChildProcess reader({"read-loop", file.string(), stop.string()});
    ASSERT_TRUE(reader.started());
    ASSERT_EQ(reader.readLine(), "ready");
    // Sizes vary so that a torn read would show as a wrong provider count;
    // each size is built once, the writes are what the reader races.
    std::vector<SpendSnapshot> sizes;
    for (int count = 1; count <= 40; ++count) sizes.push_back(snapshotWith(count));
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(SpendSnapshot::write(sizes[std::size_t(i % 40)], file)) << i;
    std::ofstream(stop) << "stop";
    const std::string summary = reader.readLine();
    EXPECT_EQ(reader.wait(), 0);
    long loads = -1, bad = -1;
    ASSERT_EQ(std::sscanf(summary.c_str(), "loads=%ld bad=%ld", &loads, &bad), 2) << summary;
    EXPECT_GT(loads, 1);
    EXPECT_EQ(bad, 0);
}

TEST_F(SpendSnapshotFileTest, MigrationCopiesTheLegacyFileAndMissingPreferencesOnce) {
    const auto& context = CorvaneStorageContext::current();
    const fs::path newDir = *context.appGroupContainerURL(SpendSnapshot::appGroupId);
    const fs::path legacyDir = *context.appGroupContainerURL(SpendSnapshot::legacyAppGroupId);
    const std::string legacyBytes = snapshotWith(2).encoded();
    ASSERT_TRUE(platform::writeFileAtomically(legacyDir / "spend-snapshot.json", legacyBytes));

    auto shared = *context.namedDefaults(SpendSnapshot::appGroupId);
    auto legacy = *context.namedDefaults(SpendSnapshot::legacyAppGroupId);
    shared.setString("corvane.widget.windowSort", "manual");
    legacy.setString("corvane.widget.windowSort", "highest_usage");
    legacy.setDouble("corvane.widget.refreshIntervalMin", 15);
    legacy.setStringList("widget.customWindows.v1", {"claude|weekly"});
    legacy.setString("corvane.widget.somethingElse", "kept out");
    legacy.sync();

    ScopedLogCapture capture;
    SpendSnapshot::migrateLegacyMacAppGroupIfNeeded();
    EXPECT_EQ(readAll(newDir / "spend-snapshot.json"), legacyBytes);
    EXPECT_TRUE(fs::exists(legacyDir / "spend-snapshot.json"));  // copied, never moved
    EXPECT_TRUE(logged(capture.entries(), LogLevel::Info, "migrated widget snapshot from legacy macOS app group"));

    auto after = *context.namedDefaults(SpendSnapshot::appGroupId);
    after.sync();
    EXPECT_EQ(after.stringValue("corvane.widget.windowSort"), QString("manual"));
    EXPECT_EQ(after.doubleValue("corvane.widget.refreshIntervalMin"), 15.0);
    EXPECT_EQ(after.stringListValue("widget.customWindows.v1"), QStringList{"claude|weekly"});
    EXPECT_FALSE(after.contains("corvane.widget.somethingElse"));
    EXPECT_EQ(after.boolValue(SpendSnapshot::migrationFlagKey), true);

    // Done once: a newer legacy file and preference are not taken again.
    ASSERT_TRUE(platform::writeFileAtomically(legacyDir / "spend-snapshot.json", snapshotWith(7).encoded()));
    ASSERT_TRUE(fs::remove(newDir / "spend-snapshot.json"));
    legacy.setBool("corvane.widget.privacyMode", true);
    legacy.sync();
    SpendSnapshot::migrateLegacyMacAppGroupIfNeeded();
    EXPECT_FALSE(fs::exists(newDir / "spend-snapshot.json"));
    after.sync();
    EXPECT_FALSE(after.contains("corvane.widget.privacyMode"));
}

TEST_F(SpendSnapshotFileTest, MigrationLeavesAnExistingNewFileAlone) {
    const auto& context = CorvaneStorageContext::current();
    const fs::path newDir = *context.appGroupContainerURL(SpendSnapshot::appGroupId);
    const fs::path legacyDir = *context.appGroupContainerURL(SpendSnapshot::legacyAppGroupId);
    const std::string current = snapshotWith(1).encoded();
    ASSERT_TRUE(platform::writeFileAtomically(newDir / "spend-snapshot.json", current));
    ASSERT_TRUE(platform::writeFileAtomically(legacyDir / "spend-snapshot.json",
                                              snapshotWith(4, isoAt("2030-01-01T00:00:00Z")).encoded()));
    SpendSnapshot::migrateLegacyMacAppGroupIfNeeded();
    EXPECT_EQ(readAll(newDir / "spend-snapshot.json"), current);
    auto shared = *context.namedDefaults(SpendSnapshot::appGroupId);
    shared.sync();
    EXPECT_EQ(shared.boolValue(SpendSnapshot::migrationFlagKey), true);
}

}  // namespace
}  // namespace corvane
