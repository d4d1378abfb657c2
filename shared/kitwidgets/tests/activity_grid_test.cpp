/*
 * Renders one grid of activity cells off screen and checks its size, its colours and its hit
 * testing. The expected positions come from cellRect, so painting and cellAt are held to the same
 * geometry.
 */
#include <gtest/gtest.h>

#include "kit_widgets_test_support.h"
#include "shared/kitwidgets/ActivityGrid.h"
#include "shared/kitwidgets/KitPalette.h"

using namespace corvane;

TEST(ActivityGridTest, DrawsEveryCellByLevel) {
    kit_test::App app;
    const KitCalendar calendar{QTimeZone::utc(), Qt::Monday};
    const Date end = dateFromSecondsSince1970(1'776'081'600);  // Monday 13 April 2026
    CorvaneActivityGrid grid;
    grid.setCells(CorvaneBento::activityGrid({{"2026-04-13", 0.9}, {"2026-04-06", 0.1}}, end, calendar));
    grid.setCellSize(10);
    grid.setSpacing(3);
    // A cell and its gap take 10 + 3 = 13 pixels, and the last gap is dropped: 53 weeks give 686
    // wide, 7 days give 88 high.
    EXPECT_EQ(grid.sizeHint(), QSize(53 * 13 - 3, 7 * 13 - 3));
    grid.resize(grid.sizeHint());
    const QImage image = kit_test::rendered(grid);

    const QPalette palette = grid.palette();
    auto centre = [&](int week, int day) { return image.pixelColor(grid.cellRect(week, day).center()); };
    EXPECT_LE(kit_test::distance(centre(52, 0), kit::color(KitColor::accent, palette)), 3);
    // The level 1 tint is translucent, so the expected colour is first blended over white, as the
    // rendered pixel is.
    EXPECT_LE(kit_test::distance(centre(51, 0), kit_test::overWhite(kit::color(
                                                    KitTint{KitColor::accent, CorvaneActivityGrid::levelOpacity(1)}, palette))),
              4);
    EXPECT_LE(kit_test::distance(centre(0, 0), kit_test::overWhite(kit::color(KitColor::quaternary, palette))), 4);
    // Cells of the first column cover x 0 to 9, so x = 11 falls in its gap.
    EXPECT_EQ(image.pixelColor(11, 5), QColor(Qt::white));  // the gap between columns

    auto hit = grid.cellAt(grid.cellRect(52, 0).center());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->day, "2026-04-13");
    EXPECT_EQ(hit->level, 4);
    EXPECT_FALSE(grid.cellAt(QPoint(11, 5)));
}
