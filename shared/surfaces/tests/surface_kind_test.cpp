// Row capacities of the display surfaces.
#include "shared/surfaces/SurfaceKind.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvane {
namespace {

// Pins how many rows a display surface offers with fresh and with stale data, and how previews
// stand in for the surface they wrap. A table of surfaces goes through rowCapacity and
// baseRowCapacity, and the second test unwraps nested previews and compares surfaces by kind and
// payload. The base capacity has to agree with the fresh one in each row of the table.
TEST(SurfaceKind, RowCapacities) {
    constexpr int largest = std::numeric_limits<int>::max();
    const struct {
        SurfaceKind kind;
        // Stale data costs the small and medium widgets one row (4 to 3, 5 to 4), and a preview of
        // either shows the same drop. A live activity holds its count plus one, with a negative
        // count taken as zero: 2 gives 3, -5 gives 1.
        int fresh, stale;
    } cases[] = {
        {SurfaceKind::menuBar(), 3, 3},
        {SurfaceKind::widgetSmall(), 4, 3},
        {SurfaceKind::widgetMedium(), 5, 4},
        {SurfaceKind::widgetLarge(), 7, 7},
        {SurfaceKind::widgetAccessory(), 1, 1},
        {SurfaceKind::widgetAccessoryRectangular(), 3, 3},
        {SurfaceKind::today(4), 4, 4},
        {SurfaceKind::today(-3), 0, 0},
        {SurfaceKind::liveActivity(2), 3, 3},
        {SurfaceKind::liveActivity(-5), 1, 1},
        // No capacity one above the largest int: it saturates.
        {SurfaceKind::liveActivity(largest), largest, largest},
        {SurfaceKind::liveActivity(largest - 1), largest, largest},
        {SurfaceKind::settingsPreview(SurfaceKind::widgetSmall()), 4, 3},
        {SurfaceKind::settingsPreview(SurfaceKind::settingsPreview(SurfaceKind::widgetMedium())), 5, 4},
        {SurfaceKind::settingsPreview(SurfaceKind::widgetLarge()), 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind.kind()) << "/" << c.kind.payload());
        EXPECT_EQ(c.kind.rowCapacity(false), c.fresh);
        EXPECT_EQ(c.kind.baseRowCapacity(), c.fresh);
        EXPECT_EQ(c.kind.rowCapacity(true), c.stale);
    }
}

TEST(SurfaceKind, PreviewsUnwrapAndCompareStructurally) {
    const auto nested = SurfaceKind::settingsPreview(SurfaceKind::settingsPreview(SurfaceKind::today(2)));
    // Both preview layers come off in one call.
    EXPECT_EQ(nested.runtimeSurface(), SurfaceKind::today(2));
    EXPECT_EQ(nested, SurfaceKind::settingsPreview(SurfaceKind::settingsPreview(SurfaceKind::today(2))));
    EXPECT_NE(nested, SurfaceKind::settingsPreview(SurfaceKind::settingsPreview(SurfaceKind::today(3))));
    EXPECT_NE(SurfaceKind::today(2), SurfaceKind::liveActivity(2));
    EXPECT_EQ(SurfaceKind(), SurfaceKind::menuBar());
}

}  // namespace
}  // namespace corvane
