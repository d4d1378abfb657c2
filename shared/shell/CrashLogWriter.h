#pragma once
// Local crash files "crashes/<seconds>.txt", written only while the user has
// opted in: from std::set_terminate for uncaught exceptions, and from fatal
// signal handlers that only write(2) to a descriptor opened in advance.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::CrashLogWriter {

inline constexpr const char* optInKey = "halvorin.crashReporting.optIn";

bool isOptedIn();
// The settings screen calls this when the switch changes, so that the signal
// handlers (which cannot read preferences) follow it at once.
void setOptedIn(bool on);

// "[2024-05-01 12:00:00 +0000] <name>: <reason or ->\n<frames joined by \n>\n".
std::string composeText(std::chrono::system_clock::time_point now, const std::string& name,
                        const std::optional<std::string>& reason, const std::vector<std::string>& symbols);

// Writes one crash file for an uncaught exception when opted in; failures
// are swallowed (the process is ending anyway).
void handleUncaughtException(const std::string& name, const std::optional<std::string>& reason,
                             const std::vector<std::string>& symbols);

// Installs the terminate handler and the fatal-signal handlers when the
// opt-in is on now; answers whether it did.
bool installIfOptedIn();

}  // namespace corvane::CrashLogWriter
