#pragma once
// The settings kit's pure parts: which choice control a list gets, the
// relative-age text and the version line.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "shared/model/JsonCoding.h"

namespace corvane {

enum class SettingsControlKind { toggle, segmented, selection, slider };

namespace SettingsControlKinds {
inline constexpr int maximumSegmentedOptions = 3;
const char* rawValue(SettingsControlKind kind);
const char* componentName(SettingsControlKind kind);
std::optional<SettingsControlKind> fromRawValue(const std::string& text);
// Segments up to three options, a selection list for four or more.
SettingsControlKind forChoice(int optionCount);
}  // namespace SettingsControlKinds

namespace SettingsFormatting {
// The kit's wording of a relative age: short units ("5 min ago", "2h ago",
// "3d ago") or full unit names ("5 minutes ago", "1 hour ago").
enum class AgeWording { shortUnits, fullUnits };
// An age in whole seconds as "just now" (under a minute, or in the future)
// or the whole minutes, hours or days, in the interface language.
QString relativeAge(std::int64_t ageSeconds, AgeWording wording = AgeWording::shortUnits);
// The short wording of the age of `from` at `now`.
std::string relativeAge(Date from, Date now);
// "<short version> · build <build>"; a missing part falls back to 0.2.1 / 2.
std::string appVersionString(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build);
// The running program's line (its application version and build number).
std::string appVersionString();
}  // namespace SettingsFormatting

}  // namespace corvane
