#pragma once
// The screen of a section whose own screen is not built yet: its title and
// a note that there is nothing to show.

#include <QString>

class QWidget;

namespace corvane {

QWidget* makePlaceholderScreen(const QString& title, const QString& rawValue, QWidget* parent);

}  // namespace corvane
