// The timeline provider's rules as data: the snapshot request keeps the
// stored interval, the timeline takes at least ten minutes; reload points a
// day before resets inside the timeline's span, one per rounded second; the
// gallery preview only for previews, never for the timeline; and the
// widget's declaration.
#include "widget/host/TimelineProvider.h"

#include <gtest/gtest.h>

#include "shared/surfaces/tests/surfaces_test_support.h"
#include "shared/widgetmodel/SpendEntries.h"
#include "widget/host/WidgetDeclaration.h"

namespace corvane {
namespace {

// The clock, the snapshot's write time and the test dates share this instant. at() and offset()
// repeat the number, so all three must change together.
const Date kNow = dateFromSecondsSince1970(1'800'000'000);
Date at(double secondsFromNow) { return dateFromSecondsSince1970(1'800'000'000 + secondsFromNow); }
// Inverse of at(). Whole seconds compare exactly, but a double near 1.8e9 steps by about 2.4e-7,
// so fractional offsets need a tolerance.
double offset(Date d) { return secondsSince1970(d) - 1'800'000'000; }

// One provider with one window, so a timeline built from it has at most one reset to derive a
// reload point from.
SpendSnapshot withReset(double resetIn) {
    using W = SpendSnapshot::SnapshotWindow;
    using P = SpendSnapshot::SnapshotProvider;
    return SpendSnapshot({.writtenAt = kNow,
                          .providers = {P({.slug = "x", .displayName = "X", .kind = "subscription",
                                           .windows = {W({.label = "Weekly", .percent = 0.3, .resetAt = at(resetIn)})}})}});
}

class TimelineProviderTest : public testing::SurfacesTest {
protected:
    // The snapshot is captured by value and so outlives the argument; the defaults lambda holds
    // the fixture itself, so the provider must not outlive the test.
    SpendTimelineProvider provider(SpendSnapshot snapshot) {
        return SpendTimelineProvider({.clock = [] { return kNow; },
                                      .loadSnapshot = [snapshot] { return snapshot; },
                                      .sharedDefaults = [this] { return std::optional(group()); }});
    }
};

TEST_F(TimelineProviderTest, IntervalOfSnapshotAndTimeline) {
    // Five lies below the timeline's floor, so the two paths differ: the snapshot reports 5, while
    // the timeline uses 10 and puts its second entry at 600 s.
    group().setDouble(SpendSnapshot::widgetRefreshIntervalDefaultsKey, 5);
    auto p = provider(SpendEntries::demoSnapshot(kNow, true));
    EXPECT_EQ(p.snapshot({}, {}).refreshIntervalMin, 5);
    const auto timeline = p.timeline({}, {});
    // Fatal on purpose: the lines below index entry 1 and call back().
    ASSERT_GE(timeline.entries.size(), 13u);
    EXPECT_EQ(offset(timeline.entries[1].date), 600);
    EXPECT_EQ(timeline.entries[1].refreshIntervalMin, 10);
    EXPECT_EQ(timeline.reloadAfter, timeline.entries.back().date);

    // The same provider must now fall back to 30 minutes, which holds only if it reads the
    // interval on each call and not once at construction.
    group().remove(SpendSnapshot::widgetRefreshIntervalDefaultsKey);
    EXPECT_EQ(p.snapshot({}, {}).refreshIntervalMin, 30);
    EXPECT_EQ(offset(p.timeline({}, {}).entries[1].date), 1800);
}

TEST_F(TimelineProviderTest, ReloadPointsADayBeforeResets) {
    struct Case {
        const char* name;
        double resetIn;
        bool extraAtShift;
    };
    // A reset 20 h away shifts to four hours in the past, and one at exactly 24 h shifts to now
    // itself; neither may add an entry.
    for (const auto& c : std::vector<Case>{{"reset in 30 h", 30 * 3600.0, true},
                                           {"reset in 20 h", 20 * 3600.0, false},
                                           {"reset in exactly 24 h", 24 * 3600.0, false}}) {
        const auto entries = widgetTimelineEntries(withReset(c.resetIn), {}, kNow, group(),
                                                   WidgetCustomWindowSelectionStore::defaultsKey, 30);
        // The same inputs without the reload points, so the size difference counts just what they
        // add.
        const auto base = SpendEntries::timelineEntries(withReset(c.resetIn), {}, kNow, 30,
                                                        WidgetCustomWindowSelectionStore(group()));
        EXPECT_EQ(entries.size(), base.size() + (c.extraAtShift ? 1 : 0)) << c.name;
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const SpendEntry& e) { return offset(e.date) == c.resetIn - 86400; });
        if (c.extraAtShift) {
            // Stops the test before an end iterator is dereferenced.
            ASSERT_NE(found, entries.end()) << c.name;
            EXPECT_EQ(found->customWindowRows.at(0).percent, 0.3) << c.name;  // built at its own date
        }
        // Equal neighbours also pass as sorted, so duplicates are left to the size checks.
        EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                                   [](const SpendEntry& a, const SpendEntry& b) { return a.date < b.date; }))
            << c.name;
    }
    // Two resets in one rounded second give one reload date; the horizon counts.
    const Date r = at(30 * 3600.0);
    // The shifted dates are 21600.2 s and 21600.4 s, which both round to 21600. The one kept is
    // the first, with its fraction intact.
    const auto dates = widgetResetReloadDates({r + std::chrono::milliseconds(200), r + std::chrono::milliseconds(400)},
                                              kNow, at(30 * 3600.0));
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_NEAR(offset(dates[0]), 6 * 3600.0 + 0.2, 1e-6);
    // Shifted by a day, this reset is still 19 days off, far past the two-hour horizon.
    EXPECT_TRUE(widgetResetReloadDates({at(20 * 86400.0)}, kNow, at(7200)).empty());
    // A reload date on a grid entry's second: the grid entry stays, once.
    const auto onGrid = widgetTimelineEntries(withReset(86400 + 1800.3), {}, kNow, group(),
                                              WidgetCustomWindowSelectionStore::defaultsKey, 30);
    // The shifted date, 1800.3 s, rounds to 1800, where the 30-minute grid already has an entry,
    // so the size must not grow.
    EXPECT_EQ(onGrid.size(), SpendEntries::timelineEntries(withReset(86400 + 1800.3), {}, kNow, 30,
                                                           WidgetCustomWindowSelectionStore(group()))
                                 .size());
    // Counts by rounded second, so an entry at 1800.3 s beside the one at 1800 s would show up as
    // two.
    EXPECT_EQ(std::count_if(onGrid.begin(), onGrid.end(),
                            [](const SpendEntry& e) { return std::llround(offset(e.date)) == 1800; }),
              1);
}

TEST_F(TimelineProviderTest, GalleryPreviewOnlyForPreviews) {
    auto p = provider(SpendEntries::demoSnapshot(kNow, true));
    // Deliberately unlike the preview's customWindows mode, so each check below reveals whether
    // the intent or the preview was used.
    WidgetDisplayIntent budget;
    budget.mode = WidgetDisplayMode::budgetTotal;
    const TimelineContext gallery{WidgetFamily::systemMedium, true};
    const auto previewPlaceholder = p.placeholder(gallery);
    EXPECT_TRUE(previewPlaceholder.hasData);
    EXPECT_EQ(previewPlaceholder.mode, WidgetDisplayMode::customWindows);
    EXPECT_EQ(p.snapshot(budget, gallery).mode, WidgetDisplayMode::customWindows);
    EXPECT_EQ(budget.mode, WidgetDisplayMode::budgetTotal);  // the host's configuration is its own
    for (const auto& e : p.timeline(budget, gallery).entries) EXPECT_EQ(e.mode, WidgetDisplayMode::budgetTotal);
    // Outside the gallery the placeholder never reads the snapshot.
    EXPECT_FALSE(p.placeholder({}).hasData);
}

TEST(WidgetDeclarationTest, ThreeFamiliesInOrder) {
    // Vector equality also compares order, so rearranging the families fails here.
    EXPECT_EQ(MacSpendWidget::supportedFamilies(),
              (std::vector{WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}));
    EXPECT_STREQ(MacSpendWidget::kind, "CorvaneSpendWidget.mac");
    EXPECT_STREQ(MacSpendWidget::displayName, "Corvane");
    EXPECT_STREQ(MacSpendWidget::description, "Usage windows or budget/costs.");
}

}  // namespace
}  // namespace corvane
