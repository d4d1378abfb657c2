// What a surface shows: higher-usage order, the explicit selection, rotation,
// capacity and overflow.
#include "shared/surfaces/EffectiveSurfaceConfiguration.h"
#include "shared/surfaces/UsageWindowSelection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace corvane {
namespace {

using std::chrono::hours;
using Ids = std::vector<std::string>;

// Reset times are offsets from this fixed instant, so no case depends on the clock.
const Date configNow = dateFromSecondsSince1970(1'800'000'000);

// Provider and label texts are the same in every row, so differences in order can come just from
// the id, the percentage and the reset time.
CustomWindowRow configRow(std::string id, std::optional<double> percent, std::optional<Date> resetAt = std::nullopt) {
    return CustomWindowRow(id, "claude-subscription", "Claude", "Weekly", "Weekly", percent, resetAt);
}

Ids configIdsOf(const std::vector<CustomWindowRow>& rows) {
    Ids out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

TEST(UsageWindowSelection, HigherUsageOrder) {
    using UsageWindowSelection::isHigherUsage;
    // The ids are picked to disagree with the stronger criteria: "z" has the highest usage, and
    // "y" resets before "a". If the id were compared too early, these pairs would come out
    // reversed.
    const UsageWindowSelectionItem high{"z", 0.9, std::nullopt};
    const UsageWindowSelectionItem soon{"y", 0.5, configNow + hours(1)};
    const UsageWindowSelectionItem late{"a", 0.5, configNow + hours(24)};
    const UsageWindowSelectionItem never{"b", 0.5, std::nullopt};
    const UsageWindowSelectionItem plainB{"c", 0.5, std::nullopt};
    const UsageWindowSelectionItem none{"a", std::nullopt, std::nullopt};
    const UsageWindowSelectionItem noneB{"b", std::nullopt, std::nullopt};
    // Pairs are checked in both directions, and two items against themselves. A comparison used
    // for sorting must be false for equal items and must not be true both ways round.
    const struct {
        UsageWindowSelectionItem a, b;
        bool before;
    } cases[] = {
        {high, soon, true},   {soon, high, false},  {soon, none, true},    {none, soon, false},
        {soon, late, true},   {late, soon, false},  {late, never, true},   {never, late, false},
        {never, plainB, true}, {plainB, never, false}, {none, noneB, true}, {noneB, none, false},
        {never, never, false}, {none, none, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isHigherUsage(c.a, c.b), c.before) << c.a.id << " vs " << c.b.id;
}

TEST(UsageWindowSelection, RowsFollowTheSelection) {
    const std::vector<CustomWindowRow> rows = {configRow("a", 0.1), configRow("b", 0.2)};
    // Hiding every row leaves an empty result; there is no fallback to showing all.
    EXPECT_TRUE(UsageWindowSelection::customWindowRows(rows, WindowDisplaySelection({}, {"a", "b"}, {}, {})).empty());
    // Two providers' rows under one stable id collapse to the first.
    struct Capacity {
        std::string provider, stableWindowID;
    };
    const std::vector<Capacity> capacity = {{"p1", "w"}, {"p2", "w"}, {"p3", "v"}};
    const auto shown = UsageWindowSelection::rows(capacity, WindowDisplaySelection(),
                                                  [](const Capacity& c) { return c.stableWindowID; });
    ASSERT_EQ(shown.size(), 2u);
    // The default selection orders by id ascending, so "v" comes before "w" although its row is
    // last in the input. For "w" the first row, p1, is kept.
    EXPECT_EQ(shown[0].provider, "p3");
    EXPECT_EQ(shown[1].provider, "p1");
}

// Usage rises with the index, from 0.1 for w0 to 0.8 for w7, so sorting by highest usage reverses
// the input and cannot be mistaken for input order.
SurfaceSnapshotInput eightRows() {
    SurfaceSnapshotInput input;
    for (int i = 0; i < 8; ++i) input.rows.push_back(configRow("w" + std::to_string(i), 0.1 * (i + 1)));
    return input;
}

TEST(EffectiveSurfaceConfiguration, WithoutSelectionSortsRotatesAndCuts) {
    auto preferences = SurfacePreferences::defaults();
    // This order is handed on as poolSortOrder and does not arrange the rows, which still go by
    // usage below.
    preferences.sortOrder = ProviderSortOrder::nextReset;
    preferences.valueMode = SurfaceValueMode::remaining;
    preferences.rotateLimits = true;
    const auto config = EffectiveSurfaceConfiguration::resolveRows(preferences, SurfaceKind::widgetMedium(), eightRows(),
                                                                   {configNow, 2, std::nullopt});
    EXPECT_EQ(config.rowCapacity, 5);
    // Highest first (w7…w0), rotated left by 2, cut to 5.
    EXPECT_EQ(configIdsOf(config.rows), (Ids{"w5", "w4", "w3", "w2", "w1"}));
    // The overflow counts rows cut by capacity: 8 rows less the 5 shown.
    EXPECT_EQ(config.overflowCount, 3);
    EXPECT_FALSE(config.hasExplicitSelection);
    EXPECT_TRUE(config.rotatesWindows);
    EXPECT_EQ(config.poolSortOrder, ProviderSortOrder::nextReset);
    EXPECT_EQ(config.valueMode, SurfaceValueMode::remaining);
    EXPECT_EQ(config.surface, SurfaceKind::widgetMedium());

    SurfaceSnapshotInput three;
    three.rows = {configRow("a", 0.1), configRow("b", 0.3), configRow("c", 0.2)};
    // Three rows fit the capacity of five, so the rotation step of 1 has no effect: the result is
    // plain highest-first, b, c, a. Rotated, it would begin with c.
    const auto fits = EffectiveSurfaceConfiguration::resolveRows(preferences, SurfaceKind::widgetMedium(), three,
                                                                 {configNow, 1, std::nullopt});
    EXPECT_EQ(configIdsOf(fits.rows), (Ids{"b", "c", "a"}));
    EXPECT_EQ(fits.overflowCount, 0);

    // Selected window keys count as an explicit selection by themselves, even with no stored
    // window selection.
    preferences.selectedWindowKeys = {"k"};
    EXPECT_TRUE(EffectiveSurfaceConfiguration::resolveRows(preferences, SurfaceKind::menuBar(), three, {configNow})
                    .hasExplicitSelection);
}

TEST(EffectiveSurfaceConfiguration, CapacityFollowsStalenessAndOverride) {
    const auto preferences = SurfacePreferences::defaults();
    auto stale = eightRows();
    stale.isStale = true;
    // The preview takes the capacity of the surface it wraps. An override below zero becomes 0,
    // and one above the surface's own capacity is held to it, so 100 still gives 7. The largest
    // int checks that a huge capacity passes through unchanged.
    const struct {
        SurfaceKind surface;
        std::optional<int> override;
        int capacity;
    } cases[] = {
        {SurfaceKind::settingsPreview(SurfaceKind::widgetSmall()), std::nullopt, 3},
        {SurfaceKind::widgetLarge(), std::nullopt, 7},
        {SurfaceKind::widgetLarge(), -2, 0},
        {SurfaceKind::widgetLarge(), 100, 7},
        {SurfaceKind::liveActivity(std::numeric_limits<int>::max()), std::nullopt, std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        const auto config = EffectiveSurfaceConfiguration::resolveRows(preferences, c.surface, stale,
                                                                       {configNow, std::nullopt, c.override});
        // Fewer rows than the capacity are shown as they are, so the expected count is limited to
        // the 8 available. With capacity 0 all 8 are overflow.
        EXPECT_EQ(int(config.rows.size()), std::min(c.capacity, 8));
        EXPECT_EQ(config.overflowCount, 8 - int(config.rows.size()));
        EXPECT_EQ(config.rowCapacity, c.capacity);
    }
}

TEST(EffectiveSurfaceConfiguration, StoredSelectionDecidesWithoutRotation) {
    auto preferences = SurfacePreferences::defaults();
    preferences.rotateLimits = true;
    preferences.windowSelection = WindowDisplaySelection({"w1", "w0"}, {"w7", "w6"}, {}, {});
    const auto config = EffectiveSurfaceConfiguration::resolveRows(preferences, SurfaceKind::widgetMedium(), eightRows(),
                                                                   {configNow, 3, std::nullopt});
    // The ordered w1 and w0 lead, then the other visible ids ascending. The rotation step of 3 is
    // ignored, although the preference asks for rotation.
    EXPECT_EQ(configIdsOf(config.rows), (Ids{"w1", "w0", "w2", "w3", "w4"}));
    // Hidden rows do not count as overflow: 8 rows less 2 hidden leave 6, and 5 of them fit.
    EXPECT_EQ(config.overflowCount, 1);
    EXPECT_TRUE(config.hasExplicitSelection);
    EXPECT_FALSE(config.rotatesWindows);

    // An empty stored selection is still a selection: the rows go by id, so c comes last despite
    // having the highest usage.
    preferences.windowSelection = WindowDisplaySelection();
    SurfaceSnapshotInput input;
    input.rows = {configRow("c", 0.9), configRow("a", 0.1), configRow("b", 0.5)};
    EXPECT_EQ(configIdsOf(EffectiveSurfaceConfiguration::resolveRows(preferences, SurfaceKind::menuBar(), input, {configNow}).rows),
              (Ids{"a", "b", "c"}));
}

TEST(EffectiveSurfaceConfiguration, Rotation) {
    const std::vector<CustomWindowRow> four = {configRow("a", 0), configRow("b", 0), configRow("c", 0), configRow("d", 0)};
    using E = EffectiveSurfaceConfiguration;
    // The step wraps around the row count, so -1 brings the last row to the front and 4 of 4
    // changes nothing.
    EXPECT_EQ(configIdsOf(E::rotated(four, -1)), (Ids{"d", "a", "b", "c"}));
    EXPECT_EQ(configIdsOf(E::rotated(four, 4)), (Ids{"a", "b", "c", "d"}));
    EXPECT_EQ(configIdsOf(E::rotated(four, 1)), (Ids{"b", "c", "d", "a"}));
    // The smallest int has no positive counterpart, so negating it would overflow. It is a
    // multiple of 4, which is why the order stays unchanged here.
    EXPECT_EQ(configIdsOf(E::rotated(four, std::numeric_limits<int>::min())), (Ids{"a", "b", "c", "d"}));
    EXPECT_EQ(configIdsOf(E::rotated({configRow("a", 0)}, 5)), Ids{"a"});
}

}  // namespace
}  // namespace corvane
