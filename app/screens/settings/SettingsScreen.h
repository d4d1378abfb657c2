#pragma once
// The Settings section's screen.

#include "app/screens/ScreenServices.h"

class QWidget;

namespace corvane {

QWidget* makeSettingsScreen(const ScreenServices& services, QWidget* parent);

}  // namespace corvane
