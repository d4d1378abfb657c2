#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

enum class AppLogLevel { debug, info, notice, error, fault };

inline constexpr AppLogLevel kAllAppLogLevels[] = {AppLogLevel::debug, AppLogLevel::info, AppLogLevel::notice,
                                                   AppLogLevel::error, AppLogLevel::fault};

std::string_view toRawValue(AppLogLevel level);
// Unknown raw strings give no level, so a document holding one fails to decode.
std::optional<AppLogLevel> appLogLevelFromRawValue(std::string_view raw);

// Levels of the crash-report service's events and breadcrumbs.
enum class CrashLevel { debug, info, warning, error, fatal };
std::string_view toRawValue(CrashLevel level);

CrashLevel crashLevelFor(AppLogLevel level);
// syslog priority of the journal entry: notice stays notice, fault is critical.
int journalPriorityFor(AppLogLevel level);
// Errors and faults are offered to the crash reporter as events.
bool isCapturedAsEvent(AppLogLevel level);

}  // namespace corvane
