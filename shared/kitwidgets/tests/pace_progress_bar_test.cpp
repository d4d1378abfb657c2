/*
 * Renders bars into images and judges them by their pixels. The fill is measured by counting the
 * columns of the middle row that look more like the tint than the track, the marker is looked for
 * in the top row that the bar does not reach, and the pace tints are first compared with the
 * palette and then with what is drawn.
 */
#include <gtest/gtest.h>

#include "kit_widgets_test_support.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/PaceProgressBar.h"

using namespace corvane;
using kit_test::distance;

namespace {

// Columns of the bar's middle row that show the fill colour.
int filledColumns(const QImage& image, QColor tint) {
    const int y = image.height() / 2;
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        // The images have a white background, so the track colour is laid over white before it is
        // compared.
        const QColor track = kit_test::overWhite(kit::color(KitColor::quaternary, QApplication::palette()));
        const QColor pixel = image.pixelColor(x, y);
        // Taking the nearer of the two colours lets a blended edge pixel fall to one side; a tie
        // counts as track.
        if (distance(pixel, tint) < distance(pixel, track)) ++count;
    }
    return count;
}

}  // namespace

TEST(PaceProgressBarTest, FillWidthAndMarkerPosition) {
    kit_test::App app;
    const QColor tint(220, 0, 0);
    struct Case {
        double value;
        int filled;
    };
    // At 200 px wide, 0.5 fills 100 columns. 0.001 would be 0.2 px but must still show 3, 1.7
    // stops at the full width, and 0 and NaN draw no fill.
    for (const Case c : {Case{0.001, 3}, Case{0.5, 100}, Case{1.7, 200}, Case{0, 0}, Case{std::nan(""), 0}}) {
        PaceProgressBar bar(c.value, std::nullopt, tint, 6);
        bar.resize(200, bar.sizeHint().height());
        EXPECT_EQ(bar.height(), 9);  // the marker is 3 px taller than the bar
        EXPECT_EQ(filledColumns(kit_test::rendered(bar), tint), c.filled) << c.value;
    }

    // The marker belongs at 0.25 × 200 = 50, well past the fill, which ends at 20.
    PaceProgressBar marked(0.1, 0.25, tint, 6);
    marked.resize(200, marked.sizeHint().height());
    const QImage image = kit_test::rendered(marked);
    // Row 0 lies above the bar: only the marker reaches it, at x = 50.
    EXPECT_LT(image.pixelColor(50, 0).lightness(), 140);
    // White at 49 and 52 limits the marker to columns 50 and 51.
    EXPECT_EQ(image.pixelColor(49, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(52, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(120, 0), QColor(Qt::white));
    EXPECT_EQ(marked.accessibleName(), QStringLiteral("Usage progress"));
}

TEST(PaceProgressBarTest, PaceTintsAsDrawn) {
    kit_test::App app;
    const QPalette palette = QApplication::palette();
    // 0.4 and 0.39 sit on either side of the limit: 0.4 is already red, 0.39 still the warning
    // colour.
    const QColor red = PaceProgressBar::tint(0.4, false, palette);
    const QColor warning = PaceProgressBar::tint(0.39, false, palette);
    EXPECT_EQ(red, kit::color(KitColor::systemRed, palette));
    EXPECT_EQ(warning, namedColor(CorvaneNamedColor::warning, kit::isDark(palette)));
    // With the flag true the result is the secondary colour, although 0.5 lies above the red
    // limit.
    EXPECT_EQ(PaceProgressBar::tint(0.5, true, palette), kit::color(KitColor::secondary, palette));

    // A full bar puts the fill under the sampled centre; a distance of up to 3 allows for rounding
    // while painting.
    for (const QColor& tint : {red, warning}) {
        PaceProgressBar bar(1, std::nullopt, tint, 6);
        bar.resize(200, bar.sizeHint().height());
        const QImage image = kit_test::rendered(bar);
        EXPECT_LE(distance(image.pixelColor(100, image.height() / 2), tint), 3);
    }
}
