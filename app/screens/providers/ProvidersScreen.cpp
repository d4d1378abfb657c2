#include "app/screens/providers/ProvidersScreen.h"

namespace corvane {

// Not built yet: a null screen makes the window show its placeholder.
QWidget* makeProvidersScreen(const ScreenServices&, QWidget*) { return nullptr; }

}  // namespace corvane
