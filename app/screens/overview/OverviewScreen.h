#pragma once
// The Overview section's screen.

#include "app/screens/ScreenServices.h"

class QWidget;

namespace corvane {

QWidget* makeOverviewScreen(const ScreenServices& services, QWidget* parent);

}  // namespace corvane
