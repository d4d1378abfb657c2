#include "core/syncd/syncd_records.h"

#include <gtest/gtest.h>

#include <shared_mutex>

#include "core/syncd/syncd_error.h"
#include "core/syncd/tests/syncd_test_support.h"

namespace corvane_syncd {
namespace {

TEST(SyncdErrorTest, EveryVariantDisplaysItsFixedText) {
    const std::vector<std::pair<SyncdError, std::string>> cases{
        {SyncdError::io("No such file or directory"), "I/O error: No such file or directory"},
        {SyncdError::certificate("bad name"), "certificate generation failed: bad name"},
        {SyncdError::mdns("daemon gone"), "mDNS error: daemon gone"},
        {SyncdError::pemWithoutCertificate(), "certificate PEM does not contain a certificate"},
        {SyncdError::notListening(), "server did not start listening"},
        {SyncdError::noFreeHostname(), "could not find a free mDNS hostname after 100 attempts"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.text(), text);

    ::testing::internal::CaptureStderr();
    log_continuing("failed to persist new session", SyncdError::io("disk full"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "corvane-syncd: failed to persist new session; continuing: I/O error: disk full\n");

    // Sanitised like the application's log: no paths, no tokens.
    ::testing::internal::CaptureStderr();
    log_line("refused Authorization: Bearer abc123 reading /home/u/.local/share/x/sessions.json");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "corvane-syncd: refused <redacted> <redacted> <redacted> reading <path>\n");
}

TEST(UnixTsTest, ClockBefore1970IsAnErrorAndWholeSecondsOtherwise) {
    testing::ManualClock clock(-1);
    EXPECT_FALSE(unix_ts(clock).has_value());
    EXPECT_EQ(unix_ts_or_zero(clock), 0u);
    EXPECT_LT(clock.now().time_since_epoch().count(), 0) << "the clock itself still reports the time";
    clock.set(1'700'000'000);
    EXPECT_EQ(unix_ts(clock), 1'700'000'000u);
    EXPECT_TRUE(unix_ts().has_value());
}

TEST(AppStateTest, CopiesShareLockedMembersAndKeepTheirConfig) {
    SyncdConfig config = SyncdConfig::forCertDir("/tmp/state.json", "studio", "/tmp/certs", 7642, "acct");
    EXPECT_EQ(config.pinPath, std::filesystem::path("/tmp/certs/pair_pin.txt"));
    EXPECT_FALSE(config.mdnsEnabled);
    AppState a = AppState::create(config, Bytes{1, 2, 3}, PinState{"111111", 5, 300}, SessionStore{},
                                  "/tmp/certs/sessions.json");
    EXPECT_EQ(a.legacyWire->value, LegacyWireCompatibility::Disabled);
    EXPECT_EQ(a.publisherAccountId->value, std::optional<std::string>("acct"));
    AppState b = a;
    {
        std::unique_lock lock(b.pin->mutex);
        b.pin->value = PinState{"222222", 9, 300};
    }
    {
        std::unique_lock lock(b.lastFetch->mutex);
        b.lastFetch->value.enterPaired("10.0.0.2");
    }
    b.config.hostname = "changed";
    EXPECT_EQ(a.pin->value.pin, "222222");
    EXPECT_EQ(a.lastFetch->value.size(), 1u);
    EXPECT_EQ(a.config.hostname, "studio");
}

TEST(PairedDeviceTableTest, SummaryCountsAddressesAndLatestFetch) {
    PairedDeviceTable table;
    EXPECT_EQ(table.summary().count, 0u);
    table.enterPaired("::ffff:10.0.0.2");
    EXPECT_EQ(table.summary().count, 1u);
    EXPECT_EQ(table.summary().lastFetchAt, 0u);
    table.recordFetch("::ffff:10.0.0.2", 100);
    table.recordFetch("fe80::1", 250);
    table.enterPaired("fe80::1");  // pairing again keeps the fetch time
    EXPECT_EQ(table.find("fe80::1"), 250u);
    EXPECT_EQ(table.summary().count, 2u);
    EXPECT_EQ(table.summary().lastFetchAt, 250u);
}

TEST(PairedDeviceTableTest, FullTableMakesWayForTheNewestAddress) {
    PairedDeviceTable table(3);
    table.recordFetch("a", 30);
    table.recordFetch("b", 10);
    table.recordFetch("c", 20);
    table.recordFetch("a", 40);  // existing: nothing evicted
    EXPECT_EQ(table.size(), 3u);
    table.enterPaired("d");
    EXPECT_EQ(table.size(), 3u);
    EXPECT_FALSE(table.find("b"));
    EXPECT_EQ(table.find("d"), 0u);
}

TEST(PinAttemptLogTest, ThreeAttemptsPerWindowPerAddress) {
    PinAttemptLog log;
    using V = PinAttemptLog::Verdict;
    EXPECT_EQ(log.admit("a", 1000), V::Counted);
    EXPECT_EQ(log.admit("a", 1100), V::Counted);
    EXPECT_EQ(log.admit("a", 1299), V::Counted);
    EXPECT_EQ(log.admit("a", 1299), V::Limited);
    EXPECT_EQ(log.admit("b", 1299), V::Counted) << "limits are per address";
    // At 1300 the first attempt is exactly 300 s old and no longer counts.
    EXPECT_EQ(log.admit("a", 1300), V::Counted);
    EXPECT_EQ(log.attemptsOf("a"), (std::vector<std::uint64_t>{1100, 1299, 1300}));
    // A refused attempt does not extend the wait.
    EXPECT_EQ(log.admit("a", 1301), V::Limited);
    EXPECT_EQ(log.admit("a", 1400), V::Counted);
    // Times after now count as age 0.
    PinAttemptLog future;
    for (int i = 0; i < 3; ++i) future.admit("x", 5000);
    EXPECT_EQ(future.admit("x", 10), V::Limited);
}

TEST(PinAttemptLogTest, StaleListsArePrunedAndAFullLogDropsItsOldestList) {
    PinAttemptLog log(2);
    using V = PinAttemptLog::Verdict;
    EXPECT_EQ(log.admit("a", 1000), V::Counted);
    EXPECT_EQ(log.admit("b", 1100), V::Counted);
    EXPECT_EQ(log.admit("a", 1150), V::Counted);
    // Full of live lists: b's newest attempt is the oldest, so b makes way and c is judged.
    EXPECT_EQ(log.admit("c", 1200), V::Counted) << "a full log must not lock newcomers out";
    EXPECT_EQ(log.addressCount(), 2u);
    EXPECT_TRUE(log.attemptsOf("b").empty());
    EXPECT_EQ(log.attemptsOf("a"), (std::vector<std::uint64_t>{1000, 1150}));
    // Once a's attempts have left the window, its list goes.
    EXPECT_EQ(log.admit("d", 1460), V::Counted);
    EXPECT_EQ(log.addressCount(), 2u);
    EXPECT_TRUE(log.attemptsOf("a").empty());
    EXPECT_EQ(log.admit("d", 1600), V::Counted);
    EXPECT_EQ(log.addressCount(), 1u) << "c's list had gone stale";
}

// Ten wrong guesses from anywhere replace the PIN and pause PIN pairing; the
// pauses double from 5 s to an hour, and a day's rest starts them again.
TEST(PinFailureBudgetTest, EverySpentBudgetPausesTwiceAsLongUpToAnHour) {
    PinFailureBudget budget;
    std::uint64_t now = 10'000;
    const auto spend = [&] {
        for (std::size_t i = 1; i < PIN_FAILURES_PER_PIN; ++i) EXPECT_FALSE(budget.countFailure(now));
        EXPECT_TRUE(budget.countFailure(now));
    };
    std::vector<std::uint64_t> pauses;
    for (int k = 0; k < 13; ++k) {
        spend();
        EXPECT_TRUE(budget.pausedAt(now));
        pauses.push_back(budget.pausedUntil - now);
        EXPECT_EQ(budget.pausedUntilAt(budget.pausedUntil - 1), budget.pausedUntil);
        EXPECT_FALSE(budget.pausedAt(budget.pausedUntil)) << "the pause ends at its last second";
        now = budget.pausedUntil;
    }
    EXPECT_EQ(pauses, (std::vector<std::uint64_t>{5, 10, 20, 40, 80, 160, 320, 640, 1280, 2560, 3600, 3600, 3600}));

    // Failures carry over a PIN that changed on its own: waiting buys no guesses.
    for (int i = 0; i < 9; ++i) budget.countFailure(now + 600);
    EXPECT_TRUE(budget.countFailure(now + 900));
    EXPECT_EQ(budget.pausedUntil, now + 900 + 3600);

    // A day after the last pause ended the doubling starts again.
    now = budget.pausedUntil + PIN_PAUSE_RESET_SECS - 1;
    EXPECT_EQ(budget.nextPauseSecs(now), 3600u);
    now += 1;
    EXPECT_EQ(budget.nextPauseSecs(now), 5u);
    spend();
    EXPECT_EQ(budget.pausedUntil, now + 5);
    spend();
    EXPECT_EQ(budget.pausedUntil, now + 10);

    // A clock set far back does not leave PIN pairing paused for longer than a pause lasts.
    EXPECT_FALSE(budget.pausedAt(now - 2 * PIN_PAUSE_MAX_SECS));
    EXPECT_EQ(budget.pausedUntilAt(now - 2 * PIN_PAUSE_MAX_SECS), 0u);
}

}  // namespace
}  // namespace corvane_syncd
