#pragma once
// The Data Inventory section's screen.

#include "app/screens/ScreenServices.h"

class QWidget;

namespace corvane {

QWidget* makeDataInventoryScreen(const ScreenServices& services, QWidget* parent);

}  // namespace corvane
