#pragma once
// The sections of the Settings screen: their names, titles, subtitles and
// symbols, the six the sidebar lists, and how an older section name finds
// its section.

#include <QString>

#include <optional>
#include <vector>

namespace corvane {

enum class SettingsSectionID {
    connectionAndSource,
    appearanceAndLayout,  // never listed, so never shown
    glanceSurfaces,
    alertsAndDigests,
    dataHistoryAndRefresh,
    privacy,
    diagnosticsAndAbout,
};

namespace SettingsSections {
const std::vector<SettingsSectionID>& allCases();
// Every case but appearanceAndLayout, in declaration order.
const std::vector<SettingsSectionID>& sidebarSections();
// Where every visit starts.
constexpr SettingsSectionID defaultSection = SettingsSectionID::connectionAndSource;

QString rawValue(SettingsSectionID id);
// Looked up in the translations each time.
QString title(SettingsSectionID id);
QString subtitle(SettingsSectionID id);
// The freedesktop icon name standing for the section's symbol.
QString iconName(SettingsSectionID id);
// "settings-section-" + raw value.
QString identifier(SettingsSectionID id);

// Exact, case-sensitive: a raw value, or one of the older names.
std::optional<SettingsSectionID> resolving(const QString& name);
// The section a visit opens at: a resolved name only when the sidebar lists it.
SettingsSectionID initialSection(const std::optional<QString>& name);
}  // namespace SettingsSections

}  // namespace corvane
