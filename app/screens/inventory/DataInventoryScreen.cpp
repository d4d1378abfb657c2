#include "app/screens/inventory/DataInventoryScreen.h"

namespace corvane {

// Not built yet: a null screen makes the window show its placeholder.
QWidget* makeDataInventoryScreen(const ScreenServices&, QWidget*) { return nullptr; }

}  // namespace corvane
