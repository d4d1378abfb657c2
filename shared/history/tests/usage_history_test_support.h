/*
 * Gives history tests fixed clocks and small builders. The fixture sets the process-wide TZ before
 * a test body runs, and local() depends on that setting, so it must be called while the fixture is
 * active; utc() does not depend on it. The builders nest: window() results go into provider(),
 * whose results go into snapshot().
 */
#pragma once
// Shared pieces of the usage-history tests: a fixture in a time zone whose
// daylight-saving change (31 March 2024, 02:00 → 03:00) falls inside the
// ranges the tests use, local and UTC instants, and snapshot builders.
#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shared/snapshot/SpendSnapshot.h"
#include "testing/test_root.h"

namespace corvane::history_testing {

using SnapshotWindow = SpendSnapshot::SnapshotWindow;
using SnapshotProvider = SpendSnapshot::SnapshotProvider;

class ZonedHistoryTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        // Kept as an optional so that teardown can tell an unset TZ from one set to an empty text.
        if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
        ::setenv("TZ", "Europe/Warsaw", 1);
        ::tzset();
        directory = testDirectory() / "group";
        std::filesystem::create_directories(directory);
    }
    void TearDown() override {
        if (savedZone_)
            ::setenv("TZ", savedZone_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        // The recorders are set through a static call and so outlive the test object; clearing
        // them stops one test's recorders from receiving the next test's snapshots.
        SpendSnapshot::setHistoryRecorders({});
    }

    std::filesystem::path directory;

private:
    std::optional<std::string> savedZone_;
};

// A wall-clock time in the test's zone.
inline Date local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    // With the fixture's zone, noon on 30 March 2024 is 11:00 UTC, while noon on 1 April is 10:00
    // UTC.
    QDateTime t(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
    return Date(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

// The text must be one parseIsoDate accepts, because the result is dereferenced unchecked.
inline Date utc(const std::string& iso) { return *parseIsoDate(iso); }

// Fractions finer than a Date tick are cut toward zero.
inline Date plusSeconds(Date at, double seconds) {
    return at + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

// A window with a key and a reading time; everything else optional.
inline SnapshotWindow window(std::string key, double percent, Date readAt, std::optional<Date> resetAt = std::nullopt,
                     std::optional<std::int64_t> length = std::nullopt) {
    return SnapshotWindow({.label = key, .percent = percent, .resetAt = resetAt, .windowKey = key,
                   .limitWindowSeconds = length, .lastReadAt = readAt});
}

inline SnapshotProvider provider(std::string slug, std::vector<SnapshotWindow> windows, bool active = true, bool stale = false) {
    return SnapshotProvider({.slug = slug, .displayName = slug, .kind = "subscription", .isActive = active, .isStale = stale,
                     .windows = std::move(windows)});
}

inline SpendSnapshot snapshot(std::vector<SnapshotProvider> providers, std::optional<std::string> contentID = std::nullopt,
                              Date writtenAt = utc("2024-04-01T12:00:00Z")) {
    return SpendSnapshot({.writtenAt = writtenAt, .providers = std::move(providers), .usageTruthContentID = contentID});
}

}  // namespace corvane::history_testing
