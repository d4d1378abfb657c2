#pragma once
// Start at login (an XDG autostart entry), the background-sync agent (a
// systemd user unit) and the facts behind the start-at-login offer.

#include "platform/qt/session/login_items.h"
#include "shared/settings/LocalDataWipe.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

using LoginItemStatus = platform::LoginItemStatus;
using LoginItemError = platform::LoginItemError;
using LoginItemResult = platform::LoginItemResult;

// This executable's absolute path, as the login items start it.
std::string currentExecutablePath();

// Blocking but cheap file work; callers may run it on any thread.
namespace AutostartService {
LoginItemStatus status();
bool isEnabled();
LoginItemResult setEnabled(bool enabled);
}  // namespace AutostartService

// Talks to the systemd user manager over the session bus; run it off the
// main thread (each call can wait for the manager).
namespace BackgroundPublisherAgent {
LoginItemStatus status();
LoginItemResult setEnabled(bool enabled);
// The user's answer to "requires approval": lift the unit's mask, then enable.
LoginItemResult unmaskAndEnable();
}  // namespace BackgroundPublisherAgent

// Delete-all's first steps: the background agent, start at login and the
// widget host's entry turned off, each with the file it keeps (none without
// a configuration folder).
std::vector<settings::LocalDataWipePlan::LoginItemOff> loginItemsToTurnOff();

namespace AutostartPromptState {
inline constexpr const char* launchCountKey = "corvane.autostartPrompt.launchCount.v1";
inline constexpr const char* respondedKey = "corvane.autostartPrompt.responded.v1";
std::int64_t launchCount();
std::int64_t recordLaunch();
bool hasResponded();
void markResponded();
void reset();
bool shouldShow(std::int64_t launchCount, bool hasResponded, bool isEnabled);
}  // namespace AutostartPromptState

}  // namespace corvane
