#pragma once
// Where a widget without a stored place goes: down the right edge of the
// screen's free area from the top, then the column to its left, and so on,
// at the first spot that keeps clear of every widget shown. When the screen
// holds no such spot the widget cascades from the top right instead.
#include <optional>
#include <vector>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace corvane {

inline constexpr int widgetScreenMargin = 24;
inline constexpr int widgetGap = 16;

QPoint freeWidgetSpot(QSize size, const QRect& area, const std::vector<QRect>& taken);
// The same without the cascade: none when no spot keeps clear.
std::optional<QPoint> freeWidgetSpotIfAny(QSize size, const QRect& area, const std::vector<QRect>& taken);

// Where a widget with a stored place is shown: there, moved the least so it
// lies within the free area of the screen holding most of it (a panel that
// reserves its edge, a smaller screen), or of the first screen where none
// holds any of it (its monitor gone); one larger than the area keeps the
// area's top left.
QPoint keptInside(QPoint position, QSize size, const QList<QRect>& areas);
inline QPoint keptInside(QPoint position, QSize size, const QRect& area) {
    return keptInside(position, size, QList<QRect>{area});
}

}  // namespace corvane
