// The History screen without a display: its texts, load arbitration, content
// states, subtitle, live names, statistics, reset rules, table and chart
// description.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include "shared/history/HistoryViewModel.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/history/UsageHistoryDescription.h"
#include "shared/history/tests/usage_history_test_support.h"

namespace corvane::history_view_model_test {
namespace {

using namespace history_testing;
namespace D = UsageHistoryDescription;
namespace V = HistoryView;
using Range = V::HistoryRange;

// The expected texts below hold month names, decimal separators and a first weekday, which follow
// the default QLocale. The fixture therefore pins that locale for each test on top of what its
// base class sets up. A test may change the default midway, because TearDown puts the C locale
// back even when an expectation failed.
class HistoryViewModelTest : public ZonedHistoryTest {
protected:
    void SetUp() override {
        ZonedHistoryTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        // QLocale::setDefault acts on the whole process, so the English locale would otherwise
        // leak into the tests that run next. The undoing runs in the reverse order of SetUp: the
        // locale first, then the base class.
        QLocale::setDefault(QLocale::c());
        ZonedHistoryTest::TearDown();
    }
};

// The one clock reading handed to the code under test, so results do not depend on when the suite
// runs. It is a Monday, 14:00 in Warsaw.
const Date now = utc("2024-04-08T12:00:00Z");

// A series with the optional parts of its description filled in, so that a test can take away one
// part and see what the text loses. Shares are in basis points: 4200 is 42%. It has no segments,
// so a test that needs readings must add its own.
UsageHistorySeries claudeWeekly() {
    UsageHistorySeries s;
    s.seriesID = "claude|weekly";
    s.displayName = "Claude weekly";
    s.latestUsedBasisPoints = 4200;
    s.deltaBasisPoints = 300;
    s.minUsedBasisPoints = 1000;
    s.maxUsedBasisPoints = 5550;
    s.resetMarkers = {{now, 0, 1}, {now, 1, 2}};
    // By position: the verdict (left open), 18 samples, 1.5 percent per hour, 7200 seconds of
    // runway and the moment of exhaustion (left open). The window's reset, the optional last
    // member, is not given here.
    s.forecast = UsageHistoryForecast{true, std::nullopt, 18, 1.5, 7200, std::nullopt};
    return s;
}

// The default age of 330 seconds reads as "5m", because started minutes are not counted. Passing
// nullopt stands for a summary without an age, which drops that part from the sentences and from
// the subtitle.
UsageHistorySummary summaryOf(std::vector<UsageHistorySeries> series, std::optional<double> age = 330) {
    UsageHistorySummary summary;
    summary.capturedDays = 12;
    summary.dataAge = age;
    summary.series = std::move(series);
    return summary;
}

TEST_F(HistoryViewModelTest, SentencesOfASeries) {
    const auto copy = UsageHistoryCopy::standard();
    auto s = claudeWeekly();
    // The upper end of the range is 5550 basis points, that is 55.5%, a tie that goes to the even
    // 56. The two reset markers give "2 resets", although they carry the same instant.
    EXPECT_EQ(D::describe(s, summaryOf({}), copy),
              "Claude weekly. Latest 42%. change +3 percentage points. range 10% to 56%. 12 of 30 days captured. "
              "2 resets in range. data age 5m. estimated forecast from 18 samples.");
    // Without a latest value the description ends after the name and one fixed sentence, even
    // though change, range, markers and forecast are still set.
    auto bare = s;
    bare.latestUsedBasisPoints.reset();
    EXPECT_EQ(D::describe(bare, summaryOf({}), copy), "Claude weekly. No usage recorded yet");
    auto imported = s;
    // A name of spaces counts as no name and leaves no empty sentence behind. Each part cleared
    // below vanishes with its full stop, and clearing the minimum alone is enough to remove the
    // range, though the maximum is still there.
    imported.displayName = "  ";
    imported.origin = UsageHistorySampleOrigin::importedLocalHistory;
    imported.deltaBasisPoints.reset();
    imported.resetMarkers.clear();
    imported.forecast.reset();
    imported.minUsedBasisPoints.reset();
    // Zero captured days are still spoken, whereas an absent age is left out.
    auto nothing = summaryOf({}, std::nullopt);
    nothing.capturedDays = 0;
    EXPECT_EQ(D::describe(imported, nothing, copy),
              "imported from local history. Latest 42%. 0 of 30 days captured.");
    EXPECT_EQ(copy.resets(1), "1 reset in range");
    auto b = s;
    b.displayName = "B";
    s.displayName = "A";
    EXPECT_EQ(D::describeChart({s, b}, copy), "Usage over time for A, B");
    // With no usable name the chart gets an empty description and not a sentence that ends in
    // "for".
    s.displayName = b.displayName = "";
    EXPECT_EQ(D::describeChart({s, b}, copy), "");
    EXPECT_EQ(D::describeAll({}, nothing, copy), "");
}

TEST_F(HistoryViewModelTest, NumberTexts) {
    // Whole percentages, ties to the even neighbour, as every surface writes them.
    for (auto [points, text] : std::vector<std::pair<int, std::string>>{
             {0, "0%"}, {10000, "100%"}, {4250, "42%"}, {4350, "44%"}, {4251, "43%"}, {10300, "103%"}, {-200, "-2%"}})
        EXPECT_EQ(D::percentText(points), text) << points;
    // Only a rise carries an explicit sign; zero stands bare.
    for (auto [points, text] : std::vector<std::pair<int, std::string>>{{0, "0"}, {3, "+3"}, {-2, "-2"}})
        EXPECT_EQ(D::deltaPointsText(points), text) << points;
    // Ages are cut, not rounded: 3599 seconds stay "59m". At most two units appear, so 90060
    // seconds, which is 1 day, 1 hour and 1 minute, lose the minute. A negative age, as after a
    // clock set back, reads "0m".
    for (auto [seconds, text] : std::vector<std::pair<double, std::string>>{
             {59, "0m"}, {60, "1m"}, {3599, "59m"}, {3600, "1h"}, {5400, "1h 30m"}, {86399, "23h 59m"},
             {86400, "1d"}, {90000, "1d 1h"}, {93600, "1d 2h"}, {90060, "1d 1h"}, {-30, "0m"}})
        EXPECT_EQ(D::ageText(seconds), text) << seconds;
    // The locale changes how a decimal number is written, but not the whole percentage nor the
    // language of the words. The rate 2.25 is a tie at one decimal and goes to the even 2.2,
    // written with a comma. TearDown undoes this default.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    EXPECT_EQ(D::percentText(4250), "42%");
    EXPECT_EQ(V::burnText({true, std::nullopt, 3, 2.25, 3600, now + std::chrono::hours(1)}, now),
              "2,2%/h \u00b7 ~1h left");
}

// beginLoad hands out a ticket, and apply takes a result only with the newest ticket of the
// current generation. This keeps a slow, superseded load from overwriting what a later one
// delivered.
TEST_F(HistoryViewModelTest, OnlyTheNewestLoadOfTheCurrentGenerationApplies) {
    V::ScreenModel model(now);
    EXPECT_EQ(model.content(), V::Content::progress);
    EXPECT_EQ(model.subtitle(), "Reading history\u2026");
    EXPECT_EQ(model.range(), Range::month);
    EXPECT_EQ(model.mode(), V::DisplayMode::chart);

    auto first = model.beginLoad(now);
    auto second = model.beginLoad(now + std::chrono::seconds(5));  // a refresh while the first runs
    // The first ticket became stale the moment the second was drawn, not when the second result
    // arrived. Its result is refused although nothing has been shown yet, so state() stays empty
    // and loadedAt() does not move.
    EXPECT_FALSE(model.apply(first, UsageHistoryScreenState::available({})));
    EXPECT_FALSE(model.state());
    EXPECT_EQ(model.loadedAt(), now);
    EXPECT_TRUE(model.apply(second, UsageHistoryScreenState::unavailable(UsageHistoryUnavailableKind::futureSchema)));
    // An accepted result also brings the model's clock to the time its load began, here five
    // seconds later.
    EXPECT_EQ(model.now(), now + std::chrono::seconds(5));
    EXPECT_EQ(model.content(), V::Content::unavailable);
    EXPECT_EQ(model.subtitle(), "Written by a newer version of Corvane");

    auto cancelled = model.beginLoad(now);
    // Raising the generation voids even the newest ticket. The state applied before survives, so
    // the screen keeps its "unavailable" content and does not fall back to progress.
    model.bumpGeneration();
    EXPECT_FALSE(model.apply(cancelled, UsageHistoryScreenState::available({})));
    EXPECT_FALSE(model.state()->isAvailable());
}

TEST_F(HistoryViewModelTest, ContentStatesSubtitleAndAge) {
    V::ScreenModel model(now);
    auto empty = summaryOf({}, std::nullopt);
    empty.capturedDays = 0;
    model.apply(model.beginLoad(now), UsageHistoryScreenState::available(empty));
    EXPECT_EQ(model.content(), V::Content::noUsage);
    EXPECT_EQ(model.subtitle(), "0 of 30 days captured");

    auto old = claudeWeekly();
    // One reading from 2022 lies outside the month range the model starts with. The series exists
    // but has nothing to draw, which is emptySpan and must stay distinct from noUsage, where there
    // is no series.
    old.segments = {{0, {{utc("2022-01-01T00:00:00Z"), 100, 0}}}};
    auto summary = summaryOf({old}, 600);
    summary.migratedLocalHistory = true;
    model.apply(model.beginLoad(now), UsageHistoryScreenState::available(summary));
    EXPECT_EQ(model.content(), V::Content::emptySpan);
    EXPECT_EQ(V::emptySpanText(Range::day), "No samples in the last 24 hours.");
    EXPECT_EQ(V::emptySpanText(Range::year), "No samples in the last 12 months.");
    // The migration flag alone does not add the words about imported history; they appear further
    // down, once the series is of imported origin and has a reading within the range.
    EXPECT_EQ(model.subtitle(), "12 of 30 days captured \u00b7 updated 10m ago");

    // The age moves with the clock alone, in its 30-second steps.
    for (int tick = 1; tick <= 10; ++tick) model.tick(now + std::chrono::seconds(30 * tick));
    // Ten ticks of 30 seconds add 300 seconds to the 600 the summary was loaded with, and 900
    // seconds read "15m". No new load takes part.
    EXPECT_EQ(model.subtitle(), "12 of 30 days captured \u00b7 updated 15m ago");

    summary.series[0].origin = UsageHistorySampleOrigin::importedLocalHistory;
    summary.series[0].segments = {{0, {{now - std::chrono::hours(1), 100, 0}}}};
    // A new load starts the age again from the summary's own 600 seconds, so the five minutes
    // ticked before no longer count.
    model.apply(model.beginLoad(now), UsageHistoryScreenState::available(summary));
    EXPECT_EQ(model.content(), V::Content::series);
    EXPECT_EQ(model.subtitle(), "12 of 30 days captured \u00b7 updated 10m ago \u00b7 includes imported local history");

    // The press passes the limit that was in force, and the model raises it by 100 rows. A change
    // of range brings the series back to 40.
    model.showOlderObservations("claude|weekly", model.tableLimit("claude|weekly"));
    EXPECT_EQ(model.tableLimit("claude|weekly"), 140);
    model.setRange(Range::week);
    EXPECT_EQ(model.tableLimit("claude|weekly"), 40);
    // An unavailable state has no age to carry forward, so it comes back unchanged even with the
    // two times an hour apart.
    EXPECT_EQ(V::displayState(UsageHistoryScreenState::unavailable(UsageHistoryUnavailableKind::unreadable), now,
                              now - std::chrono::hours(1)),
              UsageHistoryScreenState::unavailable(UsageHistoryUnavailableKind::unreadable));
}

TEST_F(HistoryViewModelTest, LiveNamesFollowTheSnapshotsWindows) {
    auto codex = SnapshotProvider({.slug = "chatgpt-subscription", .displayName = "OpenAI", .kind = "subscription",
                                   .windows = {SnapshotWindow({.label = "Codex", .windowKey = "codex"}),
                                               SnapshotWindow({.label = "Codex Spark", .windowKey = "spark",
                                                               .limitWindowSeconds = 604800,
                                                               .usageTruthStableWindowID = "stable-1"}),
                                               SnapshotWindow({.label = "No key"})}});
    // One window can be looked up under several keys: the slug with the window key, the same with
    // the window's length in seconds, and its stable ID. Series IDs of differing detail thus find
    // the same live name.
    auto names = V::liveNames(snapshot({codex}));
    EXPECT_EQ(names.at("chatgpt-subscription"), "OpenAI");
    EXPECT_EQ(names.at("chatgpt-subscription|codex"), "OpenAI Codex");
    // The first window gives no length, so no key with a zero length may arise from it.
    EXPECT_EQ(names.count("chatgpt-subscription|codex|0"), 0u);
    EXPECT_EQ(names.at("stable-1"), names.at("chatgpt-subscription|spark|604800"));
    EXPECT_EQ(names.at("stable-1").rfind("OpenAI ", 0), 0u) << names.at("stable-1");
    // The label "Codex Spark" already begins with the product word, which must not be put in front
    // a second time.
    EXPECT_EQ(names.at("stable-1").find("Codex Codex"), std::string::npos);
    EXPECT_EQ(names.size(), 5u);  // nothing built from "|" without a key
    EXPECT_TRUE(V::liveNames(snapshot({})).empty());
}

TEST_F(HistoryViewModelTest, StatisticsOfASeries) {
    auto s = claudeWeekly();
    auto stats = V::statistics(s);
    ASSERT_EQ(stats.size(), 4u);
    EXPECT_EQ(stats[0], (V::Statistic{"Latest", "42%"}));
    EXPECT_EQ(stats[1].value, "+3 pp");
    EXPECT_EQ(stats[2].value, "10%\u201356%");
    // One percent rule: 37.5 % after 28 % is 38 % (a tie goes to the even
    // neighbour, as everywhere) and the change between the two figures shown.
    s.latestUsedBasisPoints = 3750;
    s.deltaBasisPoints = 950;
    s.deltaSinceReset = true;
    stats = V::statistics(s);
    EXPECT_EQ(stats[0].value, "38%");
    EXPECT_EQ(stats[1], (V::Statistic{"Change since reset", "+10 pp"}));
    EXPECT_NE(D::describe(s, summaryOf({}), UsageHistoryCopy::standard()).find(
                  "Latest 38%. change since reset +10 percentage points. "),
              std::string::npos);
    s.deltaSinceReset = false;
    s.deltaBasisPoints = 0;
    // One end alone makes no range. The statistic keeps its place and shows a dash, where the
    // spoken description leaves the part out.
    s.maxUsedBasisPoints.reset();
    s.sampleCount = 7;
    stats = V::statistics(s);
    EXPECT_EQ(stats[1].value, "0 pp");
    EXPECT_EQ(stats[2].value, "\u2014");
    EXPECT_EQ(stats[3].value, "7");
}

TEST_F(HistoryViewModelTest, ResetRulesOnePerSixthOfTheRange) {
    UsageHistorySeries s;
    const Date weekStart = now - std::chrono::hours(7 * 24);
    // A week split in six gives buckets of 28 hours. The three markers shortly after the start
    // fall in bucket 0, and the one 30 hours before the start is clamped into it. The marker at
    // now would be bucket 168 / 28 = 6 and is clamped to 5. The input is deliberately out of
    // order.
    s.resetMarkers = {{weekStart + std::chrono::hours(3), 0, 1},
                      {weekStart + std::chrono::hours(1), 1, 2},
                      {weekStart + std::chrono::hours(2), 2, 3},
                      {now, 3, 4},
                      {weekStart - std::chrono::hours(30), 4, 5}};
    auto rules = V::resetAnnotations(s, Range::week, now);
    ASSERT_EQ(rules.size(), 2u);
    // A rule holds the bucket, the earliest instant in it and how many markers it stands for: four
    // here, drawn at the one before the range.
    EXPECT_EQ(rules[0], (V::ResetAnnotation{0, weekStart - std::chrono::hours(30), 4}));
    EXPECT_EQ(rules[1], (V::ResetAnnotation{5, now, 1}));
    EXPECT_EQ(V::cyclesText(3), "Cycles: 3");
    // The day range: buckets of 14,400 s.
    s.resetMarkers = {{now - std::chrono::seconds(86400 - 14399), 0, 1}, {now - std::chrono::seconds(86400 - 14400), 1, 2}};
    rules = V::resetAnnotations(s, Range::day, now);
    // 14,399 seconds after the start is still bucket 0, while 14,400 already opens bucket 1.
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].id, 0);
    EXPECT_EQ(rules[1].id, 1);
    EXPECT_EQ(V::fixedLengthSeconds(Range::year), 31536000);
    EXPECT_EQ(V::percentAxisLabel(25), QString("25%"));
    EXPECT_FALSE(V::percentAxisLabel(12.5));
}

TEST_F(HistoryViewModelTest, TableShowsTheNewestRowsWithCycleAndDateHeaders) {
    UsageHistorySeries s;
    s.seriesID = "s";
    UsageHistorySegment first{0, {}}, second{1, {}};
    const Date day = utc("2024-04-01T08:00:00Z");
    // 21 readings a minute apart, then 20 an hour apart starting a day later: 41 in total, one
    // more than the limit of 40 used below.
    for (int i = 0; i < 21; ++i) first.points.push_back({day + std::chrono::minutes(i), 100 * i, 0});
    for (int i = 0; i < 20; ++i) second.points.push_back({day + std::chrono::hours(24 + i), 50 * i, 1});
    s.segments = {first, second};
    // The limit counts observations only; cycle and date headers come on top. The rows run oldest
    // first, yet it is the oldest reading that is cut.
    auto table = V::observationTable(s, 40);
    EXPECT_EQ(V::showingText(table.visibleCount, table.totalCount), "Showing 40 of 41 observations");
    EXPECT_TRUE(table.showsOlderButton);
    using Kind = V::TableRow::Kind;
    ASSERT_EQ(table.rows[0].kind, Kind::cycleHeader);
    ASSERT_EQ(table.rows[1].kind, Kind::dateHeader);
    EXPECT_EQ(table.rows[2].at, day + std::chrono::minutes(1));  // the oldest one is not shown
    auto counts = [&](Kind k) {
        return std::count_if(table.rows.begin(), table.rows.end(), [&](const auto& r) { return r.kind == k; });
    };
    EXPECT_EQ(counts(Kind::observation), 40);
    EXPECT_EQ(counts(Kind::cycleHeader), 2);
    EXPECT_EQ(counts(Kind::dateHeader), 3);  // one day in cycle 1; cycle 2's hourly readings cross local midnight
    table = V::observationTable(s, 40 + V::tableRowsPerPress);
    EXPECT_EQ(table.visibleCount, 41);
    EXPECT_FALSE(table.showsOlderButton);
    // Cycle indexes start at 0 and the shown numbers at 1.
    EXPECT_EQ(V::cycleHeaderText(1), "Cycle 2");
    EXPECT_EQ(V::observationTable(UsageHistorySeries{}, 40).totalCount, 0);
}

TEST_F(HistoryViewModelTest, ForecastTextsAndChartDescription) {
    // The burn rate in the words of every other surface.
    using Verdict = WindowBurnRate::Verdict;
    const auto in = [](int seconds) { return now + std::chrono::seconds(seconds); };
    // Each case leads to another ending of the text. With a reset at 7200 and exhaustion at 3600
    // seconds the limit comes 1h early; with the reset first, the runway gives way to the verdict.
    // A rate of 42.2 is written without decimals, 1.5 keeps one.
    const struct {
        UsageHistoryForecast forecast;
        std::string text;
    } cases[] = {
        {{true, std::nullopt, 3, std::nullopt, std::nullopt, std::nullopt}, "Burn rate unavailable"},
        {{true, Verdict::idle, 3, 0, std::nullopt, std::nullopt}, "idle - no meaningful burn"},
        {{true, std::nullopt, 3, 1.5, 0, now}, "limit reached"},
        {{true, std::nullopt, 3, 1.5, 7200, in(7200)}, "1.5%/h \u00b7 ~2h left"},
        {{true, Verdict::willExhaustEarly, 3, 42.2, 3600, in(3600), in(7200)},
         "42%/h \u00b7 ~1h left \u00b7 out " + resetMomentText(in(3600), now).toStdString() + " (1h early)"},
        // The reset comes first: the runway past it is no time left.
        {{true, Verdict::comfortable, 3, 1.5, 7200, in(7200), in(3600)},
         "1.5%/h \u00b7 lasts until the reset \u00b7 comfortable"},
        {{true, Verdict::tight, 3, 1.5, 7200, in(7200), in(7000)},
         "1.5%/h \u00b7 lasts until the reset \u00b7 tight - near reset"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(V::burnText(c.forecast, now), c.text);
        // The second comparison ties the screen to WindowBurnRate, so a wording changed in one
        // place alone fails here.
        EXPECT_EQ(V::burnText(c.forecast, now), c.forecast.burnRate().displayText(now));
    }
    // One sample, a few, many: in English and in Polish's three forms.
    EXPECT_EQ(V::samplesText(1), "from 1 sample in this reset cycle");
    EXPECT_EQ(V::samplesText(18), "from 18 samples in this reset cycle");
    {
        // The table itself: this suite runs without an application to install it in.
        QTranslator polish;
        // The translations come from a Qt resource built into the test program. Without the table
        // each later lookup would yield an empty text, hence the assertion that ends the test.
        ASSERT_TRUE(polish.load(QStringLiteral(":/i18n/corvane_pl.qm")));
        EXPECT_EQ(polish.translate("HistoryView", "from 1 sample in this reset cycle").toStdString(),
                  "z 1 próbki w tym cyklu resetu");
        // The number picks the plural form, and 2, 5 and 22 cover Polish's "few" and "many" forms.
        // QTranslator itself leaves "%n" in the text, so the test fills it in.
        for (const auto& [n, text] : std::vector<std::pair<int, const char*>>{
                 {2, "z 2 próbek w tym cyklu resetu"}, {5, "z 5 próbek w tym cyklu resetu"},
                 {22, "z 22 próbek w tym cyklu resetu"}})
            EXPECT_EQ(polish.translate("HistoryView", "from %n samples in this reset cycle", nullptr, n)
                          .replace(QStringLiteral("%n"), QString::number(n))
                          .toStdString(),
                      text);
    }

    auto s = claudeWeekly();
    // Two readings at the same instant would give an axis of no width; the upper bound is
    // therefore moved one second on, from 1000 to 1001. A series without readings likewise still
    // gets an upper bound of 1.
    s.segments = {{0, {{Date(std::chrono::seconds(1000)), 100, 0}, {Date(std::chrono::seconds(1000)), 200, 0}}}};
    auto descriptor = V::chartDescriptor(s, summaryOf({s}));
    EXPECT_EQ(descriptor.xLower, 1000);
    EXPECT_EQ(descriptor.xUpper, 1001);
    EXPECT_EQ(descriptor.title, "Claude weekly");
    EXPECT_EQ(descriptor.seriesNames, std::vector<std::string>{"Cycle 1"});
    EXPECT_EQ(V::chartDescriptor(UsageHistorySeries{}, summaryOf({})).xUpper, 1);
    EXPECT_EQ(V::yValueDescription(49.5), "50%");

    s.forecast->projectedExhaustionAt = Date(std::chrono::seconds(5000));
    // The line starts at the last reading, 200 basis points or 2%, and ends where the use is
    // projected to run out. An exhaustion no later than that reading gives no line.
    EXPECT_EQ(V::forecastSegment(s), (V::ForecastSegment{Date(std::chrono::seconds(1000)), 2, Date(std::chrono::seconds(5000))}));
    s.forecast->projectedExhaustionAt = Date(std::chrono::seconds(1000));
    EXPECT_FALSE(V::forecastSegment(s));

    // A window that resets before it would run out: the line stops at the
    // reset, at the use it reaches there; a reset at or before the last
    // reading leaves nothing to project.
    s.forecast->projectedExhaustionAt = Date(std::chrono::seconds(5000));
    s.forecast->windowResetAt = Date(std::chrono::seconds(3000));
    // The reset lies halfway between the reading at 1000 and exhaustion at 5000, so the line
    // covers half of the remaining 98 points: 2 + 49 = 51.
    EXPECT_EQ(V::forecastSegment(s), (V::ForecastSegment{Date(std::chrono::seconds(1000)), 2,
                                                         Date(std::chrono::seconds(3000)), 51}));
    s.forecast->windowResetAt = Date(std::chrono::seconds(5000));
    EXPECT_EQ(V::forecastSegment(s)->toPercent, 100);
    s.forecast->windowResetAt = Date(std::chrono::seconds(1000));
    EXPECT_FALSE(V::forecastSegment(s));
}

// The time axis marks calendar boundaries in the local zone (Warsaw here).
TEST_F(HistoryViewModelTest, TimeAxisTicksFollowTheCalendar) {
    using U = V::TimeAxisUnit;
    // The step grows with the span so that the marks stay few: one day at four hours gives about
    // six, a week at one day about seven, a year at two months about six.
    const struct {
        double days;
        V::TimeAxisScale scale;
    } scales[] = {{0.25, {U::hours, 1}}, {1, {U::hours, 4}}, {1.5, {U::hours, 6}}, {7, {U::days, 1}},
                  {14, {U::days, 2}},    {30, {U::weeks, 1}}, {90, {U::months, 1}}, {365, {U::months, 2}}};
    for (const auto& c : scales) EXPECT_EQ(V::timeAxisScale(c.days * 86400), c.scale) << c.days;

    const auto times = [](const std::vector<V::TimeAxisTick>& ticks) {
        std::vector<Date> out;
        for (const auto& t : ticks) out.push_back(t.at);
        return out;
    };
    const auto labels = [](const std::vector<V::TimeAxisTick>& ticks) {
        QStringList out;
        for (const auto& t : ticks) out << t.label;
        return out;
    };
    // A day: every four hours from 07:10 local; local midnight is named by its date.
    const auto day = V::timeAxisTicks(utc("2024-04-08T05:10:00Z"), utc("2024-04-09T04:50:00Z"));
    // The marks sit on local hours divisible by four, 08:00 to 04:00 in Warsaw, which is two hours
    // ahead of UTC on this date.
    EXPECT_EQ(times(day), (std::vector<Date>{utc("2024-04-08T06:00:00Z"), utc("2024-04-08T10:00:00Z"),
                                             utc("2024-04-08T14:00:00Z"), utc("2024-04-08T18:00:00Z"),
                                             utc("2024-04-08T22:00:00Z"), utc("2024-04-09T02:00:00Z")}));
    EXPECT_EQ(labels(day).at(4), "Apr 9");
    // The expected time is taken from QLocale, since the exact short form belongs to the library's
    // locale data.
    EXPECT_EQ(labels(day).at(0), QLocale().toString(QTime(8, 0), QLocale::ShortFormat));
    // A week: each local midnight, also across the spring clock change.
    const auto week = V::timeAxisTicks(utc("2024-03-27T10:00:00Z"), utc("2024-04-03T10:00:00Z"));
    EXPECT_EQ(labels(week), (QStringList{"Mar 28", "Mar 29", "Mar 30", "Mar 31", "Apr 1", "Apr 2", "Apr 3"}));
    EXPECT_EQ(week.at(3).at, utc("2024-03-30T23:00:00Z"));
    // The local day of 31 March has only 23 hours, from 23:00 to 22:00 UTC. Adding 86,400 seconds
    // per mark would put this one an hour off midnight.
    EXPECT_EQ(week.at(4).at, utc("2024-03-31T22:00:00Z"));
    // A month: the locale's first weekday (Sunday for en_US).
    EXPECT_EQ(labels(V::timeAxisTicks(utc("2024-03-09T12:00:00Z"), utc("2024-04-08T12:00:00Z"))),
              (QStringList{"Mar 10", "Mar 17", "Mar 24", "Mar 31", "Apr 7"}));
    // Three months: first days of months; a year: every other month, January with its year.
    EXPECT_EQ(labels(V::timeAxisTicks(utc("2024-01-10T12:00:00Z"), utc("2024-04-08T12:00:00Z"))),
              (QStringList{"Feb", "Mar", "Apr"}));
    EXPECT_EQ(labels(V::timeAxisTicks(utc("2023-04-09T12:00:00Z"), utc("2024-04-08T12:00:00Z"))),
              (QStringList{"May", "Jul", "Sep", "Nov", "Jan 2024", "Mar"}));
    // A span that ends before it starts yields no ticks.
    EXPECT_TRUE(V::timeAxisTicks(utc("2024-04-08T12:00:00Z"), utc("2024-04-08T11:00:00Z")).empty());
    // A narrow chart: the next coarser steps until the marks fit (every other midnight, then Sundays).
    const auto narrow = V::timeAxisTicks(utc("2024-03-27T10:00:00Z"), utc("2024-04-03T10:00:00Z"), 4);
    // The checks after this read front(), which is undefined on an empty vector, so the test must
    // stop here if there are no marks.
    ASSERT_FALSE(narrow.empty());
    EXPECT_LE(narrow.size(), 4u);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(narrow.front().at.time_since_epoch().count()).time(), QTime(0, 0));
    // With room for one mark only the weekly step fits: 31 March is the single Sunday in this
    // span.
    EXPECT_EQ(labels(V::timeAxisTicks(utc("2024-03-27T10:00:00Z"), utc("2024-04-03T10:00:00Z"), 1)),
              QStringList{"Mar 31"});

    // The day and month in the region's order and form, whatever language
    // the texts are in (an English program on a German desktop among them);
    // these weeks start on Monday, 1 April.
    const struct {
        QLocale locale;
        const char* day;  // of the month the locale abbreviates
    } regions[] = {{QLocale(QLocale::German, QLocale::Germany), "1. %1"},
                   {QLocale(QLocale::Polish, QLocale::Poland), "1 %1"},
                   {QLocale(QLocale::English, QLocale::UnitedKingdom), "1 %1"}};
    // A default-constructed QLocale copies the current default, so it must be taken before the
    // loop replaces that.
    const QLocale kept;
    for (const auto& r : regions) {
        QLocale::setDefault(r.locale);
        // The month's abbreviation comes from the locale itself; the test fixes only the order and
        // the dot. British English differs from the American case above in both the week's first
        // day and the order, though the language is the same.
        const QString april = r.locale.toString(QDate(2024, 4, 1), QStringLiteral("MMM"));
        EXPECT_EQ(labels(V::timeAxisTicks(utc("2024-03-27T10:00:00Z"), utc("2024-04-03T10:00:00Z"), 1)),
                  QStringList{QString::fromUtf8(r.day).arg(april)})
            << r.locale.name().toStdString();
    }
    QLocale::setDefault(kept);
}

}  // namespace
}  // namespace corvane::history_view_model_test
