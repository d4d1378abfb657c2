#include "app/screens/history/HistoryScreen.h"

namespace corvane {

// Not built yet: a null screen makes the window show its placeholder.
QWidget* makeHistoryScreen(const ScreenServices&, QWidget*) { return nullptr; }

}  // namespace corvane
