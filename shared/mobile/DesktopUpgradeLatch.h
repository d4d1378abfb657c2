#pragma once
// Since when the desktop has been found too old for the companion, kept in
// the app-group defaults suite so both executables (the widget's row texts)
// see it. The first recorded date stays until cleared. A missing suite makes
// every operation do nothing and answer absent or false.

#include <optional>
#include <string_view>

#include "platform/qt/user_defaults.h"
#include "shared/model/JsonCoding.h"

namespace corvane::DesktopUpgradeRequirementLatch {

// Seconds since 1970 as a double.
inline constexpr std::string_view defaultsKey = "corvane.desktopUpgradeRequiredSince";

// The app-group suite, opened anew at each call; absent when none can be had.
std::optional<platform::UserDefaults> store();

void record(Date at, platform::UserDefaults* suite);
void clear(platform::UserDefaults* suite);
std::optional<Date> requiredSince(const platform::UserDefaults* suite);
// requiredSince(store()) is present.
bool isRequired();

}  // namespace corvane::DesktopUpgradeRequirementLatch
