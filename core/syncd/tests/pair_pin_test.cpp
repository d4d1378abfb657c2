/*
 * Exercises how a pairing PIN is drawn, stored, reloaded, refreshed and rotated on time. The PIN
 * lives twice, in a shared value behind a lock and in a three-line text file, and the tests check
 * both. Most get the shared value from load_or_create_pair_pin and hand it to refresh_pair_pin or
 * spawn_pin_rotation. Hand-set clocks and fixed draws make most expected values exact. Rotation
 * runs beside the test, so a test waits for the task to sleep until a known second before it moves
 * the clock or checks a rotation.
 */
#include "core/syncd/pair_pin.h"

#include <gtest/gtest.h>

#include <set>
#include <shared_mutex>
#include <thread>

#include "core/syncd/tests/syncd_test_support.h"
#include "testing/time_scale.h"

namespace corvane_syncd {
namespace {

using testing::file_mode;
using testing::ManualClock;
using testing::read_file;
using testing::write_file;

class PairPinTest : public testing::SyncdTest {};

constexpr std::int64_t kPinTime = 1'700'000'000;

PinDraw constant(std::uint32_t v) {
    return [v] { return v; };
}

// Copies of the returned callable share one position through the shared pointer, so a copy carries
// on instead of starting again. The list must not be empty, because size() - 1 would wrap around.
PinDraw sequence(std::vector<std::uint32_t> values) {
    auto state = std::make_shared<std::pair<std::vector<std::uint32_t>, std::size_t>>(std::move(values), 0);
    return [state] {
        auto& [vals, i] = *state;
        // The last value repeats once the list is used up: two values are read at indexes 0, 1, 1,
        // 1 and so on.
        return vals[std::min(i++, vals.size() - 1)];
    };
}

// Returns a copy taken under the shared lock, so a test can compare it while a rotation task may
// be writing.
PinState current(const SharedPin& pin) {
    std::shared_lock lock(pin->mutex);
    return pin->value;
}

TEST(PinStateTest, FreshWritesSixDigitsWithLeadingZeros) {
    // Draws are reduced modulo 1,000,000 and padded to six digits, so 4,294,967,295 becomes 967295
    // and 1,000,000 becomes 000000.
    const std::vector<std::pair<std::uint32_t, std::string>> cases{
        {0, "000000"}, {42, "000042"}, {999'999, "999999"}, {1'000'000, "000000"}, {4'294'967'295u, "967295"}};
    for (const auto& [draw, text] : cases) {
        const PinState s = PinState::fresh(kPinTime, constant(draw));
        EXPECT_EQ(s.pin, text);
        EXPECT_EQ(s.issuedAt, static_cast<std::uint64_t>(kPinTime));
        EXPECT_EQ(s.lifetimeSecs, 300u);
    }
    const PinState real = PinState::fresh();
    EXPECT_EQ(real.pin.size(), 6u);
    EXPECT_EQ(real.pin.find_first_not_of("0123456789"), std::string::npos);
}

TEST(PinStateTest, FreshExcludingStepsPastAGeneratorStuckOnThePreviousPin) {
    // A generator that repeats the old PIN a few times and then moves on.
    EXPECT_EQ(PinState::freshExcluding("000123", kPinTime, sequence({123, 123, 123, 777})).pin, "000777");
    // With a draw that never changes, the result is the previous PIN plus one, and 999999 wraps to
    // 000000. Retrying alone would never end here.
    const std::vector<std::pair<std::uint32_t, std::string>> stuck{
        {999, "001000"}, {999'999, "000000"}, {41, "000042"}};
    for (const auto& [value, expected] : stuck) {
        char previous[8];
        std::snprintf(previous, sizeof previous, "%06u", value);
        EXPECT_EQ(PinState::freshExcluding(previous, kPinTime, constant(value)).pin, expected) << previous;
    }
}

TEST(PinStateTest, CurrentWindowIncludesItsLastSecond) {
    // Both ends count: issued at 1000 for 300 s, the PIN is current from 1000 through 1300.
    const PinState s{"123456", 1000, 300};
    EXPECT_FALSE(s.isCurrentAt(999));
    EXPECT_TRUE(s.isCurrentAt(1000));
    EXPECT_TRUE(s.isCurrentAt(1300));
    EXPECT_FALSE(s.isCurrentAt(1301));
    // The sum stops at the largest 64-bit value. Wrapping would give 294, an expiry far before the
    // issue time.
    EXPECT_EQ((PinState{"1", ~0ull - 5, 300}.expiresAt()), ~0ull);
}

TEST_F(PairPinTest, MissingFileGetsAFreshPinInThreeLines) {
    ManualClock clock(kPinTime);
    auto pin = load_or_create_pair_pin(config_, clock, constant(4711));
    ASSERT_TRUE(pin);
    EXPECT_EQ(current(pin.value()), (PinState{"004711", kPinTime, 300}));
    EXPECT_EQ(read_file(config_.pinPath), "004711\n1700000000\n300");
    EXPECT_EQ(file_mode(config_.pinPath), 0600u);
    EXPECT_EQ(file_mode(certDir_), 0700u);
}

TEST_F(PairPinTest, RestartKeepsACurrentPinUntilItsWindowEnds) {
    write_file(config_.pinPath, "012345\n1700000000\n300");
    // The draw would give 000001, so finding 012345 proves the file was kept, even in the last
    // second of its window.
    for (const std::int64_t now : {kPinTime, kPinTime + 120, kPinTime + 300}) {
        ManualClock clock(now);
        auto pin = load_or_create_pair_pin(config_, clock, constant(1));
        ASSERT_TRUE(pin);
        EXPECT_EQ(current(pin.value()), (PinState{"012345", kPinTime, 300})) << now;
        EXPECT_EQ(read_file(config_.pinPath), "012345\n1700000000\n300");
    }
    ManualClock late(kPinTime + 301);
    auto pin = load_or_create_pair_pin(config_, late, constant(1));
    ASSERT_TRUE(pin);
    EXPECT_EQ(current(pin.value()), (PinState{"000001", kPinTime + 301, 300}));
}

TEST_F(PairPinTest, FileContentDecidesWhetherThePinIsKept) {
    struct Case {
        const char* name;
        std::string content;
        bool kept;
    };
    // Each case is judged at 1700000000. The long lifetime is kept because 1699998000 + 3600 is
    // still ahead, while 1699999000 + 300 has passed. The overflowing lifetime is 2^64, one more
    // than 64 bits hold.
    const std::vector<Case> cases{
        {"exact", "654321\n1700000000\n300", true},
        {"final line end", "654321\n1700000000\n300\n", true},
        {"further lines", "654321\n1700000000\n300\nextra\nmore", true},
        {"plus signs", "654321\n+1700000000\n+300", true},
        {"long lifetime", "654321\n1699998000\n3600", true},
        {"expired", "654321\n1699999000\n300", false},
        {"issued in the future", "654321\n1700000100\n300", false},
        {"two lines", "654321\n1700000000", false},
        {"five digits", "65432\n1700000000\n300", false},
        {"seven digits", "6543210\n1700000000\n300", false},
        {"letter", "65a321\n1700000000\n300", false},
        {"negative time", "654321\n-1700000000\n300", false},
        {"crlf", "654321\r\n1700000000\r\n300", false},
        {"empty time", "654321\n\n300", false},
        {"overflowing lifetime", "654321\n1700000000\n18446744073709551616", false},
        {"not utf-8", "654321\n1700000000\n300\xff", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(config_.pinPath, c.content);
        ManualClock clock(kPinTime);
        auto pin = load_or_create_pair_pin(config_, clock, constant(7));
        ASSERT_TRUE(pin);
        if (c.kept) {
            EXPECT_EQ(current(pin.value()).pin, "654321");
            // A kept file stays byte for byte as it was, with its extra lines and plus signs, and
            // is not rewritten in the standard form.
            EXPECT_EQ(read_file(config_.pinPath), c.content);
        } else {
            EXPECT_EQ(current(pin.value()), (PinState{"000007", kPinTime, 300}));
            EXPECT_EQ(read_file(config_.pinPath), "000007\n1700000000\n300");
        }
    }
}

TEST_F(PairPinTest, UnwritablePinFileFailsTheStartWithIo) {
    // A regular file stands where a parent directory is needed, so creating the path fails
    // whatever the user's permissions are.
    write_file(root_ / "blocker", "x");
    const SyncdConfig blocked = SyncdConfig::forCertDir(root_, "studio", root_ / "blocker" / "d", 1);
    auto pin = load_or_create_pair_pin(blocked);
    ASSERT_FALSE(pin);
    EXPECT_EQ(pin.error().kind(), SyncdErrorKind::Io);
}

TEST_F(PairPinTest, TwoRefreshesGiveThreeDistinctPins) {
    ManualClock clock(kPinTime);
    auto pin = load_or_create_pair_pin(config_, clock);
    ASSERT_TRUE(pin);
    std::set<std::string> seen{current(pin.value()).pin};
    for (int i = 1; i <= 2; ++i) {
        // Only 10 s pass between refreshes, so a refresh replaces a PIN that is still current.
        clock.set(kPinTime + 10 * i);
        const PinState next = refresh_pair_pin(config_, pin.value(), clock);
        EXPECT_EQ(current(pin.value()), next);
        EXPECT_EQ(next.issuedAt, static_cast<std::uint64_t>(kPinTime + 10 * i));
        EXPECT_EQ(read_file(config_.pinPath), pair_pin_file_text(next));
        seen.insert(next.pin);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(PairPinTest, AccessorDoesNotWaitForAWriter) {
    auto pin = std::make_shared<SharedLocked<PinState>>(PinState{"123456", 10, 300});
    EXPECT_EQ(read_pair_pin_nowait(pin), (PinState{"123456", 10, 300}));
    std::unique_lock writer(pin->mutex);
    PinState seen;
    // The read needs its own thread, since a thread that owns a shared_mutex must not try to lock
    // it again. The writer lock is held until the test ends, so an accessor that waited would hang
    // the join.
    std::thread([&] { seen = read_pair_pin_nowait(pin); }).join();
    EXPECT_EQ(seen, (PinState{"", 0, 0}));
}

TEST_F(PairPinTest, RotationReplacesThePinExactlyWhenItsWindowEnds) {
    auto clock = std::make_shared<ManualClock>(kPinTime);
    write_file(config_.pinPath, "111111\n1699999880\n300");  // issued 120 s ago
    auto pin = load_or_create_pair_pin(config_, *clock, constant(1));
    ASSERT_TRUE(pin);
    auto task = spawn_pin_rotation(config_, pin.value(), clock, sequence({222222, 333333}));

    // The first sleep covers only what is left of the loaded PIN's window: 1699999880 + 300 is
    // kPinTime + 180.
    ASSERT_TRUE(clock->waitForSleeperUntil(kPinTime + 180));
    clock->set(kPinTime + 179);
    EXPECT_EQ(current(pin.value()).pin, "111111");

    clock->set(kPinTime + 180);
    // Seeing the task asleep until 180 + 300 = 480 shows that it has finished the replacement, so
    // the checks below do not race with it.
    ASSERT_TRUE(clock->waitForSleeperUntil(kPinTime + 480));
    EXPECT_EQ(current(pin.value()), (PinState{"222222", kPinTime + 180, 300}));
    EXPECT_EQ(read_file(config_.pinPath), "222222\n1700000180\n300");

    clock->set(kPinTime + 480);
    ASSERT_TRUE(clock->waitForSleeperUntil(kPinTime + 780));
    EXPECT_EQ(current(pin.value()), (PinState{"333333", kPinTime + 480, 300}));
}

TEST_F(PairPinTest, RefreshedPinKeepsItsFullWindowDespiteTheSleepingRotation) {
    auto clock = std::make_shared<ManualClock>(kPinTime);
    auto pin = load_or_create_pair_pin(config_, *clock, constant(111111));
    ASSERT_TRUE(pin);
    auto task = spawn_pin_rotation(config_, pin.value(), clock, constant(999999));
    ASSERT_TRUE(clock->waitForSleeperUntil(kPinTime + 300));

    clock->set(kPinTime + 250);
    // The task still sleeps towards kPinTime + 300, the end of the old PIN's window. Its own draw
    // is 999999, so a premature rotation would show.
    const PinState refreshed = refresh_pair_pin(config_, pin.value(), *clock, constant(555555));
    ASSERT_EQ(refreshed, (PinState{"555555", kPinTime + 250, 300}));

    // The old cycle ends: the task notices the new PIN and sleeps out its window.
    clock->set(kPinTime + 300);
    // The new deadline follows the refreshed PIN: 250 + 300 = 550.
    ASSERT_TRUE(clock->waitForSleeperUntil(kPinTime + 550));
    EXPECT_EQ(current(pin.value()), refreshed);
    EXPECT_EQ(read_file(config_.pinPath), "555555\n1700000250\n300");

    clock->set(kPinTime + 550);
    ASSERT_TRUE(clock->waitForSleeperUntil(kPinTime + 850));
    EXPECT_EQ(current(pin.value()), (PinState{"999999", kPinTime + 550, 300}));
}

TEST_F(PairPinTest, ClockBefore1970IssuesAtZeroAndWaitsAFullLifetime) {
    auto clock = std::make_shared<ManualClock>(-1000);
    auto pin = load_or_create_pair_pin(config_, *clock, constant(5));
    ASSERT_TRUE(pin);
    EXPECT_EQ(current(pin.value()), (PinState{"000005", 0, 300}));
    auto task = spawn_pin_rotation(config_, pin.value(), clock, constant(6));
    // The wait is counted from the clock's own time, -1000 + 300 = -700. Counting from the issue
    // time of zero would sleep until 300, which is 1300 s away.
    ASSERT_TRUE(clock->waitForSleeperUntil(-700));
    task->abort();
    task.reset();  // cancelled while it sleeps
    // A cancelled sleep must not pass for the end of the window, or the PIN would now be 000006.
    EXPECT_EQ(current(pin.value()).pin, "000005");
}

// On the system clock, rotations stopped as they start or while they sleep,
// one after another as at a daemon's quit: each ends at once, and the
// stopping thread's wake-up never outlives the sleep it woke.
TEST_F(PairPinTest, RotationsOnTheSystemClockEndAtOnceWhenStopped) {
    auto pin = load_or_create_pair_pin(config_, *system_clock(), constant(5));
    ASSERT_TRUE(pin);
    const PinState before = current(pin.value());
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
        auto task = spawn_pin_rotation(config_, pin.value(), system_clock(), constant(6));
        // Odd passes give the task a moment to fall asleep, while even passes stop it right after
        // it is spawned.
        if (i % 2 == 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
        task.reset();
    }
    // A single rotation that slept out its 300 s window would far exceed the 10 s base limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, corvane::testing::scaled(std::chrono::seconds(10)));
    EXPECT_EQ(current(pin.value()), before);
}

}  // namespace
}  // namespace corvane_syncd
