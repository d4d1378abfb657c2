#pragma once
// Where the tray popup goes: beside the tray icon where the desktop tells
// where that is, else in the top right corner of the screen; always whole on
// one screen's free area, however tall its content (it scrolls then) and
// wherever the icon is said to be.

#include <QList>
#include <QRect>

namespace corvane::MenuBarPopover {

inline constexpr int anchorGap = 4;      // between the icon and the popup
inline constexpr int screenMargin = 8;   // kept free at a screen's edges

// `screens`: each screen's free area, the primary one first. `anchor`: the
// tray icon (or the point clicked on it); empty when nothing is known.
QRect placement(QSize wanted, const QRect& anchor, const QList<QRect>& screens);

}  // namespace corvane::MenuBarPopover
