#include "app/screens/settings/SettingsScreen.h"

namespace corvane {

// Not built yet: a null screen makes the window show its placeholder.
QWidget* makeSettingsScreen(const ScreenServices&, QWidget*) { return nullptr; }

}  // namespace corvane
