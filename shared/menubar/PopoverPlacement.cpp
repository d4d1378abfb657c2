#include "shared/menubar/PopoverPlacement.h"

#include <algorithm>
#include <limits>

namespace corvane::MenuBarPopover {

namespace {

// The screen the icon is on, or the one nearest to it (an icon said to be
// off every screen); the primary screen without an icon.
QRect screenOf(const QRect& anchor, const QList<QRect>& screens) {
    if (!anchor.isValid()) return screens.front();
    const QPoint at = anchor.center();
    QRect best = screens.front();
    long long nearest = std::numeric_limits<long long>::max();
    for (const QRect& area : screens) {
        const long long dx = std::max({area.left() - at.x(), 0, at.x() - area.right()});
        const long long dy = std::max({area.top() - at.y(), 0, at.y() - area.bottom()});
        if (dx * dx + dy * dy < nearest) {
            nearest = dx * dx + dy * dy;
            best = area;
        }
    }
    return best;
}

}  // namespace

QRect placement(QSize wanted, const QRect& anchor, const QList<QRect>& screens) {
    if (screens.isEmpty()) return QRect(QPoint(0, 0), wanted);
    const QRect area = screenOf(anchor, screens);
    const QRect room = area.adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
    const QSize size = wanted.boundedTo(room.size().expandedTo(QSize(1, 1)));
    QPoint origin;
    if (anchor.isValid()) {
        origin.setX(anchor.center().x() - size.width() / 2);
        // Below an icon at the top of the screen, above one at the bottom;
        // where neither side has room, the side with more.
        const int below = anchor.bottom() + 1 + anchorGap;
        const int above = anchor.top() - anchorGap - size.height();
        const int roomBelow = room.bottom() + 1 - below;
        const int roomAbove = anchor.top() - anchorGap - room.top();
        const bool goesBelow =
            roomBelow >= size.height() || (roomAbove < size.height() && roomBelow >= roomAbove);
        origin.setY(goesBelow ? below : above);
    } else {
        origin = QPoint(room.right() + 1 - size.width(), room.top());
    }
    origin.setX(std::clamp(origin.x(), room.left(), room.right() + 1 - size.width()));
    origin.setY(std::clamp(origin.y(), room.top(), room.bottom() + 1 - size.height()));
    return QRect(origin, size);
}

}  // namespace corvane::MenuBarPopover
