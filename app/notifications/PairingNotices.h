#pragma once
// The pairing side's two notices. A backlog suppression lets the next
// evaluation after a fresh pairing catch its de-duplication state up without
// notifying. The disconnect notice tells the user, once per episode, that
// no contact with the desktop has been seen for more than six hours. Both
// stay silent while second-generation delivery is on.
//
// Built and tested; nothing in the program calls them yet (no pairing state
// supplies the last contact or the usable-pairing fact). GUI thread.

#include "app/notifications/CorvaneNotifications.h"
#include "shared/notifications/NotificationDispatcher.h"
#include "shared/notifications/SnapshotNotificationPass.h"

#include <functional>
#include <optional>
#include <string>

namespace corvane::NotificationDispatcher {

namespace PairingKeys {
inline constexpr const char* backlogSuppressed = Keys::pairingBacklogSuppressed;
inline constexpr const char* waitingSince = "corvane.disconnect.waitingSince";
inline constexpr const char* disconnectEpisodeNotified = "corvane.notifications.disconnectEpisodeNotified";
}  // namespace PairingKeys

// More than this without contact starts a notice.
inline constexpr double disconnectThresholdSeconds = 21600;

std::string desktopDisconnectTitle();
std::string desktopDisconnectBody();

// (suppressPairingBacklog and consumePairingBacklogSuppression: the snapshot pass's.)
// Runs `evaluate` (the dispatcher's evaluation with its own arguments);
// with a pending suppression, with the central post switched off for it.
void evaluateWithPairingBacklogSuppression(State& state, CorvaneNotifications& notifications,
                                           const std::function<void()>& evaluate);
void notifyDesktopDisconnectIfNeeded(State& state, LegacyNotificationPoster& notifications,
                                     std::optional<Date> lastContactAt, Date now, bool hasUsablePairing);

}  // namespace corvane::NotificationDispatcher
