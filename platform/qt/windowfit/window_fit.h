#pragma once
// Every window of the process opens inside the screen's free area (what the
// panels leave), its frame included, whatever size it asks for: the size it
// asks for where that fits, else the free area less the frame (never below
// its minimum); a place that no longer fits (a smaller screen, a monitor
// gone) is brought inside by the least move. The frame the window manager
// draws is known once the window is shown; until then the last one seen on
// another window of the process stands in for it, and the window is fitted
// again once its own is known.
#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;
class QWindow;

namespace corvane::platform {

// The free area a window belongs in: the one holding most of its frame;
// where none holds any of it (its monitor is gone), the first (the primary).
// None when there is no area.
std::optional<QRect> areaFor(const QRect& frame, const QList<QRect>& areas);

// The window's client geometry (`client`, with `frame` drawn around it)
// brought inside `area`: as large as asked where that fits, else the area
// less the frame, never below `minimum`; moved the least. One that cannot
// fit even at its minimum keeps the area's top left.
QRect fittedInside(const QRect& client, const QMargins& frame, QSize minimum, const QRect& area);

// The same on whichever of `areas` the window belongs in.
QRect fittedOnScreens(const QRect& client, const QMargins& frame, QSize minimum, const QList<QRect>& areas);

// The screens' free areas, the primary's first.
QList<QRect> freeScreenAreas();

// The frame the desktop draws around the window: its own once known, else
// the last one seen on a framed window of this process (or `seed`), none for
// a frameless window.
QMargins expectedFrame(const QWidget& window);
// What the frame is expected to be before any window of the process was
// shown (a helper process told it by the program).
void seedExpectedFrame(const QMargins& frame);

// Brings the window inside now (its size and, where the platform lets a
// program place its windows, its place).
void fitOnScreen(QWidget& window);

// A window that keeps itself on the screen by its own rules (the tray
// popup under its icon, a desktop widget at its stored place) carries this
// property set to true; the others are fitted by keepWindowsOnScreen().
inline constexpr const char* placesItselfProperty = "corvanePlacesItselfOnScreen";

// From now on, for the whole process: every top-level window is fitted as it
// is about to be shown, again once its frame is known, whenever it grows past
// the screen's edge, and when the screens change. Installed once; later
// calls do nothing.
void keepWindowsOnScreen();

}  // namespace corvane::platform
