#pragma once
// Reminders handed in advance to the notification scheduler, a few minutes
// before a usage window resets. No state of their own: the scheduler's
// pending requests are the state, tied to a window by their identifier.
// Reminder texts are English whatever the interface language.
#include "shared/notifications/NotificationDispatcher.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::WindowResetReminders {

inline constexpr const char* identifierPrefix = "corvane.window-reset.";
inline constexpr const char* snoozeSuffix = ".snooze";
inline constexpr const char* category = "window_reset_reminder";
inline constexpr const char* snoozeAction = "snooze_30m";
namespace UserInfoKey {
inline constexpr const char* providerSlug = "corvane_provider_slug";
inline constexpr const char* progress = "corvane_progress";
inline constexpr const char* snoozedOnce = "corvane_snoozed_once";
inline constexpr const char* stableWindowID = "corvane.stableWindowID";
}  // namespace UserInfoKey

using Reminder = NotificationDispatcher::WindowResetReminder;

// Lower-case FNV-1a 64-bit hash of the UTF-8 bytes, no leading zeros.
std::string fnv1a64Hex(const std::string& text);
// Prefix + hash of "slug|window": one identifier per window across resets.
std::string identifier(const Reminder& reminder);

struct Copy {
    std::string title;
    std::string body;
};
Copy makeCopy(const std::string& providerName, const std::string& window, std::optional<double> percent,
              Date resetAt, Date referenceDate, const std::optional<std::string>& windowKey,
              std::optional<std::int64_t> limitWindowSeconds);

struct Scheduled {
    std::string identifier;
    std::string slug;
    std::string providerName;
    std::string window;
    Date resetAt{};
    Date fireAt{};
    std::optional<double> percent;
    std::optional<std::string> windowKey;
    std::optional<std::int64_t> limitWindowSeconds;
    bool operator==(const Scheduled&) const = default;
};

struct Plan {
    std::vector<std::string> removedIdentifiers;
    std::vector<Scheduled> scheduled;
    bool operator==(const Plan&) const = default;
};

// Every pending request with the prefix that is not planned again goes,
// except snooze follow-ups while reminders are on: a snooze must survive the
// reconciliations of later refreshes (muting its window removes it through
// `isMuted`).
Plan plan(const std::vector<Reminder>& reminders, const std::vector<std::string>& existingIdentifiers, bool enabled,
          Date now);

struct SnoozePlan {
    std::string identifier;
    Date fireAt{};
    bool marksSnoozed = true;
    bool operator==(const SnoozePlan&) const = default;
};
// The follow-up 30 minutes on, once: the original's identifier (with the
// prefix put in front when it lacks it) followed by ".snooze".
std::optional<SnoozePlan> makeSnoozePlan(const std::string& originalIdentifier, bool alreadySnoozed, Date now);

// Whether a pending reminder belongs to a muted window: its stable window ID
// when it has one, else any muted ID beginning with "slug:".
bool isMuted(const std::map<std::string, std::string>& userInfo, const std::set<std::string>& disabledIDs);

}  // namespace corvane::WindowResetReminders
