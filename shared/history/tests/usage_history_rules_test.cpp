// The rules that turn spend snapshots and the older day store into samples:
// readings, series identities, basis points, resets, duplicates, trimming,
// order, the import and captured days.
#include <gtest/gtest.h>

#include <limits>

#include "shared/history/UsageHistoryRepository.h"
#include "shared/history/tests/usage_history_test_support.h"

namespace corvane::usage_history_rules_test {
namespace {

using namespace history_testing;
using Repo = UsageHistoryRepository;
using Row = Repo::CarrierRow;
using Outcome = UsageHistoryIngestOutcome;

class UsageHistoryRulesTest : public ZonedHistoryTest {};

// The tests count most offsets in seconds from this fixed instant. It is built from UTC text, so
// its value does not depend on the zone the fixture works in.
const Date t0 = utc("2024-04-01T10:00:00Z");

// Stored samples for the tests below. Provider, window key and origin are fixed, so cases differ
// in series, time, share, reset, segment and length. The initialiser goes by position and must
// follow the field order of the sample type. The origin matters: an imported sample would not be
// taken as the previous one of its series.
UsageHistorySample carrierSample(std::string series, Date at, std::int64_t points, std::optional<Date> resetAt,
                                 std::int64_t segment = 0, std::optional<std::int64_t> length = std::nullopt) {
    return {series, "claude", "k", length, "", at, points, std::nullopt, resetAt, segment,
            UsageHistorySampleOrigin::carrier};
}

// The counterpart of carrierSample for a fresh reading. It has no content identifier, segment or
// origin, because applyIngest settles those when the row becomes a sample. The series "s" matches
// the one the reset cases give to their previous sample.
Row row(Date at, std::int64_t points, std::optional<Date> resetAt, std::optional<std::int64_t> length = std::nullopt) {
    return {"s", "claude", "k", length, at, points, std::nullopt, resetAt};
}

// A stable identifier, once trimmed, is the whole identity and needs neither key nor slug. Without
// one the identity is slug, trimmed key and a positive length, joined by bars. A blank key or an
// empty slug then gives no row at all.
TEST_F(UsageHistoryRulesTest, SeriesIdentityOfAWindow) {
    struct Case {
        std::optional<std::string> stable;
        std::optional<std::string> key;
        std::optional<std::int64_t> length;
        std::string slug;
        std::optional<std::string> expected;
    };
    // In the first case the stable identifier is blank, so the key is used: " weekly " loses its
    // spaces and 604800 is appended. Lengths of 0 and -5 are left out of the identity exactly as a
    // missing length is, so these three cases share one series, "claude|weekly".
    const std::vector<Case> cases = {
        {"   ", " weekly ", 604800, "claude", "claude|weekly|604800"},
        {std::nullopt, " weekly ", 0, "claude", "claude|weekly"},
        {std::nullopt, "weekly", std::nullopt, "claude", "claude|weekly"},
        {std::nullopt, "weekly", -5, "claude", "claude|weekly"},
        {"  claude:seven_day  ", "other", 60, "claude", "claude:seven_day"},
        {"claude:seven_day", std::nullopt, std::nullopt, "", "claude:seven_day"},
        {std::nullopt, " \n", 60, "claude", std::nullopt},
        {std::nullopt, std::nullopt, 60, "claude", std::nullopt},
        {std::nullopt, "weekly", 60, "", std::nullopt},
    };
    for (const auto& c : cases) {
        // Share and reading time are valid in each case, so a missing row can come from the
        // identity alone.
        SnapshotWindow w({.label = "Weekly", .percent = 0.5, .windowKey = c.key, .limitWindowSeconds = c.length,
                  .usageTruthStableWindowID = c.stable, .lastReadAt = t0});
        auto rows = Repo::carrierRows(snapshot({provider(c.slug, {w})}));
        SCOPED_TRACE(c.expected.value_or("no row"));
        // This has to be an ASSERT: rows[0] is read below, and a wrongly missing row would
        // otherwise be an access past the end.
        ASSERT_EQ(rows.size(), c.expected ? 1u : 0u);
        if (!c.expected) continue;
        EXPECT_EQ(rows[0].seriesID, *c.expected);
        EXPECT_EQ(rows[0].windowKey, c.key.value_or(""));  // kept untrimmed
        // The length is passed on as given, even the 0 and -5 that the identity ignores.
        EXPECT_EQ(rows[0].durationSeconds, c.length);
    }
}

TEST_F(UsageHistoryRulesTest, UsedShareReadingTimeAndWhichWindowsGiveRows) {
    const double inf = std::numeric_limits<double>::infinity();
    // A share becomes basis points by multiplying by 10000 and rounding, and the range 0 to 10000
    // is judged on the rounded value. So -0.00004 gives -0.4, rounds to 0 and is accepted, while
    // 1.01 gives 10100 and is refused. 0.00005 gives 0.5 and rounds up to 1. 1e300 is finite but
    // far beyond a 64-bit integer, so it must be refused before any conversion.
    const std::vector<std::pair<double, std::optional<std::int64_t>>> shares = {
        {1.0, 10000}, {1.01, std::nullopt}, {-0.00004, 0}, {-0.01, std::nullopt}, {0.42, 4200},
        {0.00005, 1}, {inf, std::nullopt}, {std::nan(""), std::nullopt}, {1e300, std::nullopt},
    };
    for (const auto& [percent, points] : shares) {
        auto rows = Repo::carrierRows(snapshot({provider("claude", {window("k", percent, t0)})}));
        ASSERT_EQ(rows.size(), points ? 1u : 0u) << percent;
        if (points) {
            EXPECT_EQ(rows[0].usedBasisPoints, *points) << percent;
        }
    }

    // Reading time: the window's, else the provider's content time, else the snapshot's.
    const Date providerRead = plusSeconds(t0, -60), snapshotRead = plusSeconds(t0, -120);
    // No reading time of its own, so the same window shows the fallback to the provider in one
    // place and to the snapshot in another.
    SnapshotWindow bare({.label = "k", .percent = 0.1, .windowKey = "k"});
    // Reset and reading time are equal here. A window already due for its reset when it was read
    // says nothing about current use and is dropped.
    SnapshotWindow reset({.label = "r", .percent = 0.1, .resetAt = t0, .windowKey = "r", .lastReadAt = t0});
    SnapshotProvider withContent({.slug = "a", .kind = "subscription", .contentReadAt = providerRead, .windows = {bare}});
    // Five providers go in and two rows come out. The ones named "off", "stale" and "none" add
    // nothing, although the first two hold a window that would count elsewhere. The writing time
    // differs from both fallback times, so taking it by mistake would show.
    SpendSnapshot s({.writtenAt = t0,
                     .providers = {withContent, provider("b", {bare, reset}),
                                   provider("off", {window("k", 0.1, t0)}, false),
                                   provider("stale", {window("k", 0.1, t0)}, true, true), provider("none", {})},
                     .usageTruthSnapshotContentAt = snapshotRead});
    auto rows = Repo::carrierRows(s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].observedAt, providerRead);
    EXPECT_EQ(rows[1].observedAt, snapshotRead);  // the window reset at its reading time gave none
    // With no reading time at any of the three levels the window is left out, not dated by a
    // guess.
    EXPECT_TRUE(Repo::carrierRows(snapshot({provider("b", {bare})})).empty());
}

// A reset starts a new segment, so a false one would split a series and a missed one would join
// two windows. The row must be read later than the previous sample, and that sample must have
// announced a reset.
TEST_F(UsageHistoryRulesTest, ResetDetection) {
    const Date T = utc("2024-04-01T15:00:00Z");
    const Date ten = utc("2024-04-01T10:00:00Z"), eleven = utc("2024-04-01T11:00:00Z");
    struct Case {
        const char* what;
        UsageHistorySample previous;
        Row row;
        bool reset;
    };
    // Past the announced reset no fall is needed: even a rise from 80 % to 90 % counts. Before it,
    // 80 % to 8 % is enough by itself, but 80 % to 12 % and 59 % to 10 % are not. A later new
    // reset helps weaker falls: with a reset at 16:00 and a length of 18000 seconds the window
    // began at 11:00, the time of the reading, so 60 % to 20 % counts. A length of 36000 puts the
    // start at 06:00, before the previous reading, and does not.
    const std::vector<Case> cases = {
        {"after the announced reset", carrierSample("s", ten, 8000, T), row(plusSeconds(T, 1), 7000, std::nullopt),
         true},
        {"fell to 8 % before it", carrierSample("s", ten, 8000, T), row(eleven, 800, std::nullopt), true},
        {"12 % before it", carrierSample("s", ten, 8000, T), row(eleven, 1200, std::nullopt), false},
        {"10 % after 59 %", carrierSample("s", ten, 5900, T), row(eleven, 1000, std::nullopt), false},
        {"read at the same time", carrierSample("s", ten, 8000, T), row(ten, 0, std::nullopt), false},
        {"read earlier", carrierSample("s", eleven, 8000, T), row(ten, 0, std::nullopt), false},
        {"no reset known before", carrierSample("s", ten, 8000, std::nullopt), row(eleven, 0, std::nullopt), false},
        {"old window over, later reset", carrierSample("s", ten, 8000, T),
         row(plusSeconds(T, 60), 9000, plusSeconds(T, 18000)), true},
        {"reset moved by one hour, window began at 11:00", carrierSample("s", ten, 6000, T, 0, 18000),
         row(eleven, 2000, plusSeconds(T, 3600), 18000), true},
        {"reset moved by five minutes", carrierSample("s", ten, 6000, T, 0, 18000),
         row(eleven, 2000, plusSeconds(T, 300), 18000), false},
        {"35 % is neither small nor halved", carrierSample("s", ten, 6000, T, 0, 18000),
         row(eleven, 3500, plusSeconds(T, 3600), 18000), false},
        {"window would have begun too early", carrierSample("s", ten, 6000, T, 0, 18000),
         row(eleven, 2000, plusSeconds(T, 3600), 36000), false},
        {"no length, moved 30 minutes", carrierSample("s", ten, 6000, T), row(eleven, 2000, plusSeconds(T, 1800)),
         false},
        {"no length, moved one hour", carrierSample("s", ten, 6000, T), row(eleven, 2000, plusSeconds(T, 3600)), true},
        {"new reset not after the reading", carrierSample("s", ten, 6000, T), row(eleven, 2000, eleven), false},
    };
    // The new row comes first and the older sample second. EXPECT with the case name lets the
    // remaining cases run after one fails.
    for (const auto& c : cases) EXPECT_EQ(Repo::isReset(c.row, c.previous), c.reset) << c.what;
}

TEST_F(UsageHistoryRulesTest, IngestAppendsSegmentsAndSkipsRepeats) {
    const Date T = utc("2024-04-01T15:00:00Z");
    auto weekly = [&](double percent, Date at, std::optional<Date> reset) {
        return provider("claude", {window("weekly", percent, at, reset, 604800)});
    };
    // Two rows of one series in one snapshot: the second compares against the first.
    const SpendSnapshot first = snapshot({provider("claude", {window("weekly", 0.8, t0, T, 604800),
                                                              window("weekly", 0.05, plusSeconds(t0, 60), std::nullopt,
                                                                     604800)})},
                                         "c1");
    // The first reading opens segment 0. The second comes a minute later, well before the reset at
    // 15:00, but fell from 80 % to 5 %, so it opens segment 1. The outcome counts two samples and
    // one reset.
    auto one = Repo::applyIngest(first, UsageHistoryFile::empty(), plusSeconds(t0, 100));
    EXPECT_EQ(one.outcome, Outcome::recorded(2, 1));
    ASSERT_EQ(one.file.samples.size(), 2u);
    EXPECT_EQ(one.file.samples[0].segment, 0);
    EXPECT_EQ(one.file.samples[1].segment, 1);
    EXPECT_EQ(one.file.samples[1].contentID, "c1");
    EXPECT_EQ(one.file.samples[1].seriesID, "claude|weekly|604800");
    EXPECT_EQ(one.file.lastContentID, "c1");
    EXPECT_EQ(one.file.schemaVersion, 1);

    // Same content identifier: nothing to do, even with other readings.
    auto again = Repo::applyIngest(snapshot({weekly(0.9, plusSeconds(t0, 120), T)}, "c1"), one.file, t0);
    EXPECT_EQ(again.outcome, Outcome::unchangedContent());
    EXPECT_EQ(again.file, one.file);

    // Same readings under a new identifier: no sample, but the identifier moves.
    auto repeat = Repo::applyIngest(snapshot({provider("claude", {window("weekly", 0.05, plusSeconds(t0, 60),
                                                                         std::nullopt, 604800)})},
                                             "c2"),
                                    one.file, t0);
    EXPECT_EQ(repeat.outcome, Outcome::skipped(UsageHistorySkipReason::contentChangedElsewhere));
    EXPECT_EQ(repeat.file.samples, one.file.samples);
    // Moving the identifier on matters although no sample was added: the next ingest of "c2" can
    // then stop at the comparison.
    EXPECT_EQ(repeat.file.lastContentID, "c2");

    // Without an identifier the last one stays, and samples carry none.
    auto later = Repo::applyIngest(snapshot({weekly(0.1, plusSeconds(t0, 180), std::nullopt)}), repeat.file, t0);
    EXPECT_EQ(later.outcome, Outcome::recorded(1, 0));
    EXPECT_EQ(later.file.samples.back().contentID, "");
    EXPECT_EQ(later.file.samples.back().segment, 1);
    EXPECT_EQ(later.file.lastContentID, "c2");
}

// Only the bookkeeping fields move when a snapshot gives no rows: the version is raised from 0 to
// 1 and the new identifier is stored, so the same snapshot is not examined again.
TEST_F(UsageHistoryRulesTest, NothingUsableLeavesTheSamplesAsStored) {
    UsageHistoryFile file;
    file.schemaVersion = 0;
    file.lastContentID = "old";
    // Out of order on purpose: no readings, no trimming or sorting.
    file.samples = {carrierSample("b", plusSeconds(t0, 10), 1, std::nullopt),
                    carrierSample("a", t0, 1, std::nullopt)};
    // The ingest time lies 1e9 seconds, more than 31 years, after the samples. Had the trimming
    // run, both would have been dropped as older than 400 days.
    auto stale = Repo::applyIngest(snapshot({provider("claude", {window("k", 0.5, t0)}, true, true)}, "new"), file,
                                   plusSeconds(t0, 1e9));
    EXPECT_EQ(stale.outcome, Outcome::skipped(UsageHistorySkipReason::noKnownWindows));
    EXPECT_EQ(stale.file.samples, file.samples);
    EXPECT_EQ(stale.file.schemaVersion, 1);
    EXPECT_EQ(stale.file.lastContentID, "new");
}

TEST_F(UsageHistoryRulesTest, ImportedSamplesNeverServeAsThePreviousOne) {
    UsageHistoryFile file;
    // Same series as the reading below and just a minute older, with segment 7 as a marker. Were
    // it taken as the previous sample, the new one would carry 7 instead of starting at 0.
    file.samples = {{"claude|weekly", "claude", "", std::nullopt, "", plusSeconds(t0, -60), 9000, std::nullopt, std::nullopt, 7,
                     UsageHistorySampleOrigin::importedLocalHistory}};
    auto next = Repo::applyIngest(snapshot({provider("claude", {window("weekly", 0.9, t0)})}), file, t0);
    EXPECT_EQ(next.outcome, Outcome::recorded(1, 0));
    ASSERT_EQ(next.file.samples.size(), 2u);
    EXPECT_EQ(next.file.samples[1].segment, 0);
}

TEST_F(UsageHistoryRulesTest, TrimmingKeepsFourHundredDaysAndTheNewestTwentyThousand) {
    const Date now = utc("2025-06-01T00:00:00Z");
    std::vector<UsageHistorySample> samples;
    // One sample a minute, the oldest first, with its index as its points so that survivors can be
    // told apart. The span is about 14 days, well inside the 400, so the cap alone decides here.
    // Two series take turns because the cap holds for the whole file, not for each series.
    for (int i = 0; i < 20005; ++i)
        samples.push_back(carrierSample(i % 2 ? "b" : "a", plusSeconds(now, -(20005 - i) * 60.0), i, std::nullopt));
    // Newest first is the reverse of the stored order, so cutting from the front without sorting
    // first would drop the wrong samples.
    std::reverse(samples.begin(), samples.end());
    UsageHistoryFile file;
    file.samples = samples;
    // The new reading makes 20006 samples. Six must go, those with points 0 to 5, which leaves 6
    // at the front.
    auto next = Repo::applyIngest(snapshot({provider("claude", {window("k", 0.5, now)})}), file, now);
    ASSERT_EQ(next.file.samples.size(), Repo::maxSamples);
    EXPECT_EQ(next.file.samples.front().usedBasisPoints, 6);  // five over the cap, one for the new sample
    EXPECT_EQ(next.file.samples.back().observedAt, now);
    EXPECT_TRUE(std::is_sorted(next.file.samples.begin(), next.file.samples.end(), Repo::sampleOrder));

    // The limit itself is included: a sample exactly as old as the retention stays, one a second
    // older goes.
    const Date edge = plusSeconds(now, -Repo::retention);
    auto kept = Repo::pruned({carrierSample("a", edge, 1, std::nullopt),
                              carrierSample("a", plusSeconds(edge, -1), 2, std::nullopt)},
                             now);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].usedBasisPoints, 1);

    // Equal times: by series, then by segment.
    auto ordered = Repo::pruned({carrierSample("b", t0, 1, std::nullopt, 0), carrierSample("a", t0, 2, std::nullopt, 1),
                                 carrierSample("a", t0, 3, std::nullopt, 0)},
                                t0);
    // The points name the samples: 3 is series a with segment 0, 2 is series a with segment 1, and
    // 1 is series b.
    EXPECT_EQ((std::vector<std::int64_t>{ordered[0].usedBasisPoints, ordered[1].usedBasisPoints,
                                         ordered[2].usedBasisPoints}),
              (std::vector<std::int64_t>{3, 2, 1}));
}

// The import is stricter about dates and milder about shares than carrierRows. A day key that is
// no date is passed over, while a share out of range is clamped, not refused.
TEST_F(UsageHistoryRulesTest, ImportOfTheOlderDayStore) {
    // Of five entries three become samples. 1.7 is clamped to 10000 and -0.2 to 0. The claude
    // entry of 1 March has spend but no share and gives nothing, as does the whole record for
    // "yesterday". The days are out of order, so the result must have been sorted.
    const std::vector<UsageHistoryDay> days = {
        {"2024-03-31", {{"claude", {0.25, 4.0}}}},
        {"yesterday", {{"openai", {0.5, std::nullopt}}}},
        {"2024-03-01", {{"openai", {1.7, 12.0}}, {"claude", {std::nullopt, 3.0}}, {"gemini", {-0.2, std::nullopt}}}},
    };
    UsageHistoryFile file;
    file.lastContentID = "kept";
    const Date now = local(2024, 4, 15, 12);
    auto imported = Repo::applyMigration(file, days, now);
    EXPECT_EQ(imported.outcome, (UsageHistoryMigrationOutcome{3, false, false}));
    EXPECT_TRUE(imported.file.migratedLocalHistory);
    EXPECT_EQ(imported.file.lastContentID, "kept");
    ASSERT_EQ(imported.file.samples.size(), 3u);
    // Start of the local day: 1 March is still winter time, 31 March is the change.
    const UsageHistorySample openai{"legacy:openai", "openai", "", std::nullopt, "", utc("2024-02-29T23:00:00Z"),
                                    10000, std::nullopt, std::nullopt, 0,
                                    UsageHistorySampleOrigin::importedLocalHistory};
    // Gemini and openai share the same instant, so the series name decides and openai comes
    // second.
    EXPECT_EQ(imported.file.samples[1], openai);
    EXPECT_EQ(imported.file.samples[0].seriesID, "legacy:gemini");
    EXPECT_EQ(imported.file.samples[0].usedBasisPoints, 0);
    EXPECT_EQ(imported.file.samples[2].observedAt, utc("2024-03-30T23:00:00Z"));
    EXPECT_EQ(imported.file.samples[2].usedBasisPoints, 2500);

    // The flag set by the first import stops the second. Without it the same days would be added
    // again.
    auto twice = Repo::applyMigration(imported.file, days, now);
    EXPECT_EQ(twice.outcome, (UsageHistoryMigrationOutcome{0, true, false}));
    EXPECT_EQ(twice.file, imported.file);
}

TEST_F(UsageHistoryRulesTest, CapturedDaysCountLocalDaysOfTheLastThirty) {
    // 29 days before 15 April is 17 March, before the change to summer time:
    // counting 29 × 24 hours back would reach 23:00 on 16 March.
    const Date now = local(2024, 4, 15, 12);
    // Each call builds a fresh file, so the counts do not depend on one another. The series is the
    // same throughout and plays no part.
    auto count = [&](std::vector<Date> times) {
        UsageHistoryFile file;
        for (auto t : times) file.samples.push_back(carrierSample("a", t, 1, std::nullopt));
        return Repo::capturedDays(file, now);
    };
    EXPECT_EQ(count({}), 0);
    // Two minutes apart but on either side of local midnight, hence two days. The next case has
    // nearly 23 hours between its samples and is still one day.
    EXPECT_EQ(count({local(2024, 4, 14, 23, 59), local(2024, 4, 15, 0, 1)}), 2);
    // 23:00 is later than the current time of 12:00 but still today, so the upper bound is the end
    // of the day, not the moment itself.
    EXPECT_EQ(count({local(2024, 4, 15, 0, 1), local(2024, 4, 15, 23, 0)}), 1);
    EXPECT_EQ(count({local(2024, 3, 17, 0, 30)}), 1);
    EXPECT_EQ(count({local(2024, 3, 16, 23, 30)}), 0);
    EXPECT_EQ(count({local(2024, 4, 16, 0, 10)}), 0);  // after today
    std::vector<Date> everyDay;
    // Forty days from 10 March to 18 April: seven lie before the window, three after today, and
    // thirty remain. Steps of 86400 seconds move noon to 13:00 after the clock change, which still
    // leaves one sample on each day.
    for (int d = 0; d < 40; ++d) everyDay.push_back(plusSeconds(local(2024, 3, 10, 12), d * 86400.0));
    EXPECT_EQ(count(everyDay), Repo::coverageWindowDays);
}

}  // namespace
}  // namespace corvane::usage_history_rules_test
