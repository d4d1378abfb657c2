#pragma once
// The Providers section's screen.

#include "app/screens/ScreenServices.h"

class QWidget;

namespace corvane {

QWidget* makeProvidersScreen(const ScreenServices& services, QWidget* parent);

}  // namespace corvane
