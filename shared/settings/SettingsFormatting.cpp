#include "shared/settings/SettingsFormatting.h"

#include <chrono>

#include <QCoreApplication>

#include "shared/shell/BuildNumber.h"

namespace corvane {
namespace SettingsControlKinds {

const char* rawValue(SettingsControlKind kind) {
    switch (kind) {
        case SettingsControlKind::toggle: return "toggle";
        case SettingsControlKind::segmented: return "segmented";
        case SettingsControlKind::selection: return "selection";
        case SettingsControlKind::slider: return "slider";
    }
    return "";
}

const char* componentName(SettingsControlKind kind) {
    switch (kind) {
        case SettingsControlKind::toggle: return "SettingsToggleControl";
        case SettingsControlKind::segmented: return "SettingsSegmentedControl";
        case SettingsControlKind::selection: return "SettingsSelectionControl";
        case SettingsControlKind::slider: return "SettingsSliderControl";
    }
    return "";
}

std::optional<SettingsControlKind> fromRawValue(const std::string& text) {
    for (auto k : {SettingsControlKind::toggle, SettingsControlKind::segmented, SettingsControlKind::selection,
                   SettingsControlKind::slider})
        if (text == rawValue(k)) return k;
    return std::nullopt;
}

SettingsControlKind forChoice(int optionCount) {
    return optionCount <= maximumSegmentedOptions ? SettingsControlKind::segmented : SettingsControlKind::selection;
}

}  // namespace SettingsControlKinds

namespace SettingsFormatting {

std::string relativeAge(Date from, Date now) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(now - from).count();
    if (s < 60) return "just now";
    if (s < 3600) return std::to_string(s / 60) + " min ago";
    if (s < 86400) return std::to_string(s / 3600) + "h ago";
    return std::to_string(s / 86400) + "d ago";
}

std::string appVersionString(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build) {
    return shortVersion.value_or("0.2.1") + " \u00b7 build " + build.value_or("2");
}

std::string appVersionString() {
    std::optional<std::string> version;
    if (QCoreApplication::instance()) {
        const auto v = QCoreApplication::applicationVersion();
        if (!v.isEmpty()) version = v.toStdString();
    }
    return appVersionString(version, buildNumber());
}

}  // namespace SettingsFormatting
}  // namespace corvane
