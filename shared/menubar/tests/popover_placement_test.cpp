// Where the tray popup opens: beside the icon, else in the screen's top
// right corner, and whole on one screen's free area whatever the desktop
// tells of the icon (nothing, a place off every screen) and however tall
// the content is.
#include <gtest/gtest.h>

#include "shared/menubar/PopoverPlacement.h"

void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace corvane {
namespace {

namespace P = MenuBarPopover;

// A 1920 × 1080 screen under a 24-px top panel, and a second one to its right.
const QRect kLeft(0, 24, 1920, 1056);
const QRect kRight(1920, 0, 1280, 1024);

TEST(PopoverPlacement, BesideTheIconAndAlwaysWholeOnOneScreen) {
    struct Case {
        const char* name;
        QSize wanted;
        QRect anchor;
        QList<QRect> screens;
        QRect expected;  // empty: only "whole on the screen it chose" is asked
        QRect screen;    // the one it must lie on
    };
    const QSize column(340, 600);
    const std::vector<Case> cases = {
        {"under an icon in the top panel, centred on it", column, QRect(1500, 0, 24, 24), {kLeft}, QRect(1341, 32, 340, 600),
         kLeft},
        {"above an icon in a bottom panel", column, QRect(800, 1056, 24, 24), {QRect(0, 0, 1920, 1056)},
         QRect(641, 1056 - 8 - 600, 340, 600), QRect(0, 0, 1920, 1056)},
        {"an icon at the right edge: kept inside", column, QRect(1910, 0, 10, 24), {kLeft},
         QRect(1920 - 8 - 340, 32, 340, 600), kLeft},
        {"no icon geometry: the top right corner", column, QRect(), {kLeft}, QRect(1920 - 8 - 340, 24 + 8, 340, 600),
         kLeft},
        {"an icon said to be off every screen", column, QRect(-5000, 9000, 24, 24), {kLeft, kRight}, QRect(), kLeft},
        {"an icon off to the right of the second screen", column, QRect(9000, 10, 24, 24), {kLeft, kRight}, QRect(),
         kRight},
        {"the icon on the second screen", column, QRect(3000, 0, 24, 24), {kLeft, kRight}, QRect(2841, 28, 340, 600),
         kRight},
        {"taller than the screen: cut to it", QSize(354, 1400), QRect(1500, 0, 24, 24), {kLeft},
         QRect(1334, 32, 354, 1056 - 16), kLeft},
        {"a click point (no icon size) on a small screen", QSize(340, 700), QRect(600, 500, 1, 1),
         {QRect(0, 0, 800, 600)}, QRect(), QRect(0, 0, 800, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = P::placement(c.wanted, c.anchor, c.screens);
        if (!c.expected.isEmpty()) { EXPECT_EQ(placed, c.expected); }
        EXPECT_TRUE(c.screen.contains(placed)) << ::testing::PrintToString(placed);
        EXPECT_EQ(placed.width(), std::min(c.wanted.width(), c.screen.width() - 2 * P::screenMargin));
        EXPECT_EQ(placed.height(), std::min(c.wanted.height(), c.screen.height() - 2 * P::screenMargin));
    }
}

}  // namespace
}  // namespace corvane
