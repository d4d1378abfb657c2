/*
 * Turns sections into their raw names and back, and holds the table that pairs a section with its
 * title, icons, shortcut digit and screen factory. The enum's numeric value is the index into the
 * name array, so the enum, the array and the loop's bound must change together.
 */
#include "app/screens/Sections.h"

#include "app/screens/history/HistoryScreen.h"
#include "app/screens/inventory/DataInventoryScreen.h"
#include "app/screens/overview/OverviewScreen.h"
#include "app/screens/providers/ProvidersScreen.h"
#include "app/screens/settings/SettingsScreen.h"

#include <QCoreApplication>

namespace corvane {

namespace {
// In the enum's order: Section::history has the value 2 and so finds "history".
constexpr const char* kRawValues[] = {"overview", "providers", "history", "data", "settings"};
}

QString sectionRawValue(Section section) { return QString::fromLatin1(kRawValues[static_cast<int>(section)]); }

// The match is exact and case-sensitive; an unknown or empty name gives nullopt.
std::optional<Section> sectionFromRawValue(const QString& raw) {
    for (int i = 0; i < 5; ++i) {
        if (raw == QLatin1String(kRawValues[i])) return static_cast<Section>(i);
    }
    return std::nullopt;
}

const std::vector<SectionEntry>& standardSections() {
    // Built on the first call and then shared. QT_TRANSLATE_NOOP only marks the titles for
    // translation, so the English text is what is stored.
    static const std::vector<SectionEntry> sections{
        {sectionRawValue(Section::overview), QT_TRANSLATE_NOOP("Sections", "Overview"), "view-statistics",
         QStyle::SP_ComputerIcon, 1, makeOverviewScreen},
        {sectionRawValue(Section::providers), QT_TRANSLATE_NOOP("Sections", "Providers"), "view-list-details",
         QStyle::SP_DirIcon, 2, makeProvidersScreen},
        {sectionRawValue(Section::history), QT_TRANSLATE_NOOP("Sections", "History"), "office-chart-line",
         QStyle::SP_FileDialogDetailedView, 5, makeHistoryScreen},
        {sectionRawValue(Section::data), QT_TRANSLATE_NOOP("Sections", "Data Inventory"), "security-high",
         QStyle::SP_DriveHDIcon, 3, makeDataInventoryScreen, "lock.shield"},
        {sectionRawValue(Section::settings), QT_TRANSLATE_NOOP("Sections", "Settings"), "preferences-system",
         QStyle::SP_FileDialogInfoView, 4, makeSettingsScreen},
    };
    return sections;
}

}  // namespace corvane
