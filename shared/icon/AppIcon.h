#pragma once
// The program's icon, drawn in code so it needs no icon theme (headless
// machines and minimal desktops often have none). The same drawing is
// written out at build time as the theme icon the desktop files name.

#include <QIcon>
#include <QImage>

class QPainter;

namespace corvane {

// The icon's name in the icon theme, also the desktop files' Icon key.
inline constexpr const char* appIconName = "dev.fennory.corvane";

// Draws the icon into the square (0, 0, size, size).
void paintAppIcon(QPainter& painter, int size);
// The icon at one size, on a transparent background.
QImage appIconImage(int size);
// Every size a window, a tray or a menu asks for. Needs a QGuiApplication.
QIcon appIcon();

}  // namespace corvane
