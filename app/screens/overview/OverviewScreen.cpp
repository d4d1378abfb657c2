#include "app/screens/overview/OverviewScreen.h"

namespace corvane {

// Not built yet: a null screen makes the window show its placeholder.
QWidget* makeOverviewScreen(const ScreenServices&, QWidget*) { return nullptr; }

}  // namespace corvane
