#pragma once
// The History section's screen.

#include "app/screens/ScreenServices.h"

class QWidget;

namespace corvane {

QWidget* makeHistoryScreen(const ScreenServices& services, QWidget* parent);

}  // namespace corvane
