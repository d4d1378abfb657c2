#pragma once

#include <QIcon>

namespace corvane {

// The program's icon, drawn in code so it needs no icon theme (headless
// machines and minimal desktops often have none).
QIcon appIcon();

}  // namespace corvane
