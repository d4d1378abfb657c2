#pragma once
// The main window's sections in sidebar order, one entry each: adding a
// section is one line in standardSections(), its screen one folder under
// app/screens/.

#include "app/screens/ScreenServices.h"

#include <QString>
#include <QStyle>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace corvane {

// The standard sections by name, for code that routes to one of them.
enum class Section { overview, providers, history, data, settings };
QString sectionRawValue(Section section);
std::optional<Section> sectionFromRawValue(const QString& raw);

using ScreenFactory = std::function<QWidget*(const ScreenServices& services, QWidget* parent)>;

struct SectionEntry {
    // Stored in "halvorin.mainSelection" and used by links; never translated.
    QString rawValue;
    // English. The sidebar shows it as it stands; the View menu command
    // translates it in the "Sections" context.
    const char* title;
    const char* themeIcon;  // name in the desktop's icon theme
    QStyle::StandardPixmap fallbackIcon;
    // Ctrl+digit of the View menu command (0: none); the menu lists the
    // commands in this order, which differs from the sidebar's.
    int menuShortcutDigit;
    ScreenFactory makeScreen;
    // A bundled glyph that stands in for the style's pixmap when the theme
    // has no icon: drawn for the screen's scale, never blown up.
    const char* glyph = nullptr;
};

// Overview, Providers, History, Data Inventory, Settings.
const std::vector<SectionEntry>& standardSections();

}  // namespace corvane
