/*
 * Finds a place by trying a small grid of columns and rows derived from the taken rectangles, not
 * every pixel. freeWidgetSpot() falls back to a cascade when that grid has no clear spot.
 */
#include "widget/host/WidgetPlacement.h"

#include <algorithm>

#include "platform/qt/windowfit/window_fit.h"

namespace corvane {

std::optional<QPoint> freeWidgetSpotIfAny(QSize size, const QRect& area, const std::vector<QRect>& taken) {
    // Candidate columns start at the right margin or just left of a widget;
    // candidate rows at the top margin or just below one.
    const int rightmost = area.right() - widgetScreenMargin - size.width();
    const int topmost = area.top() + widgetScreenMargin;
    std::vector<int> xs{rightmost};
    std::vector<int> ys{topmost};
    for (const QRect& r : taken) {
        xs.push_back(r.left() - widgetGap - size.width());
        // bottom() is the last row inside: a widget at 24 and 200 high ends at 223, so the next
        // row is 223 + 1 + 16 = 240.
        ys.push_back(r.bottom() + 1 + widgetGap);
    }
    // Rightmost column first, each searched from the top down.
    std::sort(xs.begin(), xs.end(), std::greater<>());
    std::sort(ys.begin(), ys.end());
    for (int x : xs) {
        if (x < area.left() + widgetScreenMargin || x > rightmost) continue;
        for (int y : ys) {
            if (y < topmost) continue;
            const QRect spot(QPoint(x, y), size);
            // Rows ascend, so the remaining ones in this column would end too low as well.
            if (spot.bottom() > area.bottom() - widgetScreenMargin) break;
            // Grown by 15, one less than the gap, so a neighbour exactly 16 away does not count as
            // touching.
            const QRect clearance = spot.adjusted(-widgetGap + 1, -widgetGap + 1, widgetGap - 1, widgetGap - 1);
            if (std::none_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.intersects(clearance); }))
                return spot.topLeft();
        }
    }
    return std::nullopt;
}

QPoint freeWidgetSpot(QSize size, const QRect& area, const std::vector<QRect>& taken) {
    if (const auto spot = freeWidgetSpotIfAny(size, area, taken)) return *spot;
    const int rightmost = area.right() - widgetScreenMargin - size.width();
    const int topmost = area.top() + widgetScreenMargin;
    // Three taken rectangles shift it by 72 pixels left and down; at ten the cascade starts over.
    const int step = int(taken.size() % 10) * widgetScreenMargin;
    return {std::max(area.left(), rightmost - step), topmost + step};
}

QPoint keptInside(QPoint position, QSize size, const QList<QRect>& areas) {
    // Frameless, and never smaller than it is.
    return platform::fittedOnScreens(QRect(position, size), QMargins(), size, areas).topLeft();
}

}  // namespace corvane
