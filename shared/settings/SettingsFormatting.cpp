/*
 * Turns settings values into text: names for control kinds, translated age wording and the version
 * line. The age and version helpers come in pairs, where one overload gathers the input and hands
 * it to the other for the wording. They share no state, and translated text is looked up on each
 * call, so it follows the translators installed at that moment.
 */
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

// Compares against rawValue(), so both directions share one spelling. The list is written by hand:
// a kind added to the enum but not here could be named but not read back. The match is
// case-sensitive.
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

namespace {
QString trAge(const char* text) { return QCoreApplication::translate("SettingsFormatting", text); }
}  // namespace

QString relativeAge(std::int64_t s, AgeWording wording) {
    // Negative ages land here too, so a timestamp ahead of the clock reads as "just now".
    if (s < 60) return trAge("just now");
    const bool full = wording == AgeWording::fullUnits;
    if (s < 3600) {
        // Division drops the remainder: 119 s is 1 minute and 3599 s is 59, while 3600 s falls to
        // the hours branch.
        const auto minutes = s / 60;
        if (!full) return trAge("%1 min ago").arg(minutes);
        return minutes == 1 ? trAge("1 minute ago") : trAge("%1 minutes ago").arg(minutes);
    }
    if (s < 86400) {
        const auto hours = s / 3600;
        if (!full) return trAge("%1h ago").arg(hours);
        return hours == 1 ? trAge("1 hour ago") : trAge("%1 hours ago").arg(hours);
    }
    const auto days = s / 86400;
    if (!full) return trAge("%1d ago").arg(days);
    return days == 1 ? trAge("1 day ago") : trAge("%1 days ago").arg(days);
}

std::string relativeAge(Date from, Date now) {
    return relativeAge(std::chrono::duration_cast<std::chrono::seconds>(now - from).count()).toStdString();
}

std::string appVersionString(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the version text
    // would not be replaced by the build.
    return QCoreApplication::translate("SettingsFormatting", "%1 \u00b7 build %2")
        .arg(QString::fromStdString(shortVersion.value_or("0.2.1")), QString::fromStdString(build.value_or("2")))
        .toStdString();
}

std::string appVersionString() {
    std::optional<std::string> version;
    if (QCoreApplication::instance()) {
        const auto v = QCoreApplication::applicationVersion();
        // An empty version stays nullopt, so the fallback applies instead of a blank.
        if (!v.isEmpty()) version = v.toStdString();
    }
    return appVersionString(version, buildNumber());
}

}  // namespace SettingsFormatting
}  // namespace corvane
