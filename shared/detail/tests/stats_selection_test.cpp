/*
 * Checks the choice of granularity and range behind the statistics charts, and how it is stored.
 * CorvaneStatsSelection::load reads the choice from the user defaults; StatsSelectionModel holds
 * it, writes it back on a choice and signals the change. The tests share one stored suite, so
 * those that touch it begin by removing the statistics keys.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "shared/detail/StatsSelection.h"
#include "shared/model/Localization.h"
#include "shared/storage/CorvaneStorageContext.h"

using namespace corvane;
using G = CorvaneStatsGranularity;
using R = CorvaneStatsRange;

namespace {
// The suite the program uses, emptied of the statistics keys.
platform::UserDefaults freshDefaults() {
    auto d = CorvaneStorageContext::current().standardDefaults();
    for (const char* key : {"corvane.stats.granularity", "corvane.providers.historyGranularity",
                            "corvane.stats.range.hourly", "corvane.stats.range.daily", "corvane.stats.range.monthly"})
        d.remove(QString::fromLatin1(key));
    return d;
}
}  // namespace

TEST(StatsSelectionTest, TablesAndIds) {
    EXPECT_EQ(stats_range::allCases().size(), 11u);
    for (auto g : stats_granularity::allCases()) {
        auto allowed = stats_granularity::allowedRanges(g);
        // Ties the order of the two enums together: the range at index 1 is the default for
        // granularity 0, the one at 5 for granularity 1 and the one at 9 for granularity 2.
        // Inserting or moving a range breaks this.
        EXPECT_EQ(static_cast<int>(stats_granularity::defaultRange(g)), 4 * static_cast<int>(g) + 1);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), stats_granularity::defaultRange(g)), allowed.end());
    }
    EXPECT_EQ(CorvaneStatsRangeControlPresentation::forGranularity(G::hourly).id(), "hourly|hours12|hours24|hours48|days7");
    EXPECT_EQ(CorvaneStatsRangeControlPresentation::forGranularity(G::monthly).id(), "monthly|months3|months6|months12");
    EXPECT_FALSE(stats_range::fromRawValue("90d"));
    EXPECT_FALSE(stats_range::fromRawValue("Days90"));
    // The override is global to the program, so it is cleared at the end of the test to keep later
    // texts unaffected.
    setPolishLanguageOverride(true);
    EXPECT_EQ(granularitySegmentText(G::daily), "Dziennie");
    EXPECT_EQ(rangeSegmentText(R::days7), "7 dni");
    setPolishLanguageOverride(false);
    EXPECT_EQ(granularitySegmentText(G::daily), "Daily");
    EXPECT_EQ(rangeSegmentText(R::days7), "7d");
    setPolishLanguageOverride(std::nullopt);
}

TEST(StatsSelectionTest, LoadsDefaultsAndTheOlderKey) {
    auto d = freshDefaults();
    auto s = CorvaneStatsSelection::load(d);
    EXPECT_EQ(s.granularity, G::daily);
    EXPECT_EQ(s.currentRange(), R::days30);

    d.setString("corvane.providers.historyGranularity", "hourly");
    StatsSelectionModel model(d);
    EXPECT_EQ(model.selection().granularity, G::hourly);
    EXPECT_EQ(model.selection().currentRange(), R::hours24);
    // One choice writes the whole selection: the granularity under the new key and the three
    // ranges, including the two still at their defaults. The older key is only read and keeps its
    // value.
    model.chooseRange(R::hours48);
    EXPECT_EQ(d.stringValue("corvane.stats.granularity"), QStringLiteral("hourly"));
    EXPECT_EQ(d.stringValue("corvane.stats.range.hourly"), QStringLiteral("hours48"));
    EXPECT_EQ(d.stringValue("corvane.stats.range.daily"), QStringLiteral("days30"));
    EXPECT_EQ(d.stringValue("corvane.stats.range.monthly"), QStringLiteral("months6"));
    EXPECT_EQ(d.stringValue("corvane.providers.historyGranularity"), QStringLiteral("hourly"));

    // An unknown value under the new key does not fall back to the older one.
    d = freshDefaults();
    d.setString("corvane.stats.granularity", "weekly");
    d.setString("corvane.providers.historyGranularity", "monthly");
    EXPECT_EQ(CorvaneStatsSelection::load(d).granularity, G::daily);
}

TEST(StatsSelectionTest, DisallowedStoredRangeIsShownAsDefaultAndRewritten) {
    auto d = freshDefaults();
    d.setString("corvane.stats.granularity", "hourly");
    d.setString("corvane.stats.range.hourly", "days30");
    StatsSelectionModel model(d);
    // Loading keeps the stored range as it was, and currentRange puts the default in its place
    // only when asked. Choosing a granularity, even the current one, then stores the default over
    // it.
    EXPECT_EQ(model.selection().ranges.at(G::hourly), R::days30);
    EXPECT_EQ(model.selection().currentRange(), R::hours24);
    model.chooseGranularity(G::hourly);
    EXPECT_EQ(d.stringValue("corvane.stats.range.hourly"), QStringLiteral("hours24"));

    CorvaneStatsSelection s(G::daily, {});
    // Months3 is not allowed for the daily granularity, so the entry ends up as that granularity's
    // default.
    s.setRange(R::months3);
    EXPECT_EQ(s.ranges.at(G::daily), R::days30);
}

TEST(StatsSelectionTest, EachGranularityKeepsItsRangeAndSheetsShareOneSelection) {
    auto d = freshDefaults();
    StatsSelectionModel shared(d);
    QSignalSpy spy(&shared, &StatsSelectionModel::changed);
    shared.chooseRange(R::days90);
    shared.chooseGranularity(G::hourly);
    shared.chooseRange(R::days7);
    EXPECT_EQ(shared.selection().currentRange(), R::days7);
    shared.chooseGranularity(G::daily);
    EXPECT_EQ(shared.selection().currentRange(), R::days90);
    // Four choices were made and each emitted one signal. No separate save follows: the load below
    // already finds the last choice in the defaults.
    EXPECT_EQ(spy.count(), 4);
    // The next launch reads the same choice.
    EXPECT_EQ(CorvaneStatsSelection::load(d), shared.selection());
}
