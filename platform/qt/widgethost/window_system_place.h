#pragma once
// Where the window system really has the host's windows, and which other
// windows cover the screen. What Qt reports is what the host last asked
// for: a window manager may place windows itself and leave a request to
// move one unanswered (weston's XWayland does), so the host asks the X
// server. Where the platform cannot tell (Wayland, offscreen) the answers
// are empty.
#include <QPoint>
#include <QRect>

#include <optional>
#include <vector>

class QWidget;

namespace corvane::platform {

// The top left of the window's client area on the screen, as the X server
// has it; none without an X connection or while the window is not shown
// there.
std::optional<QPoint> windowSystemOrigin(const QWidget& window);

// The other programs' windows shown on the screen (their frames), topmost
// last. Left out: the given windows of this program, windows that cover
// the whole screen (a desktop's own background window), and menus.
std::vector<QRect> coveringWindows(const std::vector<const QWidget*>& own);

}  // namespace corvane::platform
