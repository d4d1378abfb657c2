#pragma once
// Turns the user's preferences into the settings record the core's evaluator
// takes. Everything the preferences do not decide comes from the core's
// shipped defaults; out-of-range choices never reach the core as such.

#include <cstdint>
#include <vector>

#include <QTimeZone>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/model/JsonCoding.h"
#include "shared/rules/NotificationsV2Preferences.h"

namespace corvane::NotificationsV2SettingsBuilder {

// ±18 hours, the range the core accepts.
inline constexpr std::int32_t maximumUtcOffsetMinutes = 1080;

NotificationsV2Settings settings(const NotificationsV2Preferences& preferences,
                                 const std::vector<NotificationsV2CatalogEntry>& catalog,
                                 std::int32_t utcOffsetMinutes);

// The zone's offset from UTC at `at`, in whole minutes (towards zero),
// clamped to ±1080.
std::int32_t utcOffsetMinutes(Date at, const QTimeZone& timeZone);
// The same for the process's current time zone (TZ honoured).
std::int32_t currentUtcOffsetMinutes(Date at);
// Seconds east of UTC to clamped whole minutes.
std::int32_t clampedOffsetMinutes(std::int64_t offsetSeconds);

}  // namespace corvane::NotificationsV2SettingsBuilder
