#pragma once
// The rules of the central post that need no service: the user's gates, the
// title cut, sound and interruption choices, request identifiers and the
// digest's text.

#include "platform/qt/notifications/user_notification_center.h"
#include "shared/notifications/NotificationPrefs.h"
#include "shared/notifications/NotificationsV2Rendered.h"

#include <QTimeZone>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// One first-generation post that passed the gates.
struct RecordedPost {
    NotificationCategory category = NotificationCategory::budgetThreshold;
    std::string title;  // already cut
    std::string body;
    std::optional<std::string> slug;
    bool criticalAlert = false;
    bool operator==(const RecordedPost&) const = default;
};

// What the second-generation comparison learns of each legacy post.
struct LegacyShadowObservation {
    NotificationCategory category = NotificationCategory::budgetThreshold;
    std::optional<std::string> slug;
    std::optional<double> windowPercent;
    Date at;
    bool operator==(const LegacyShadowObservation&) const = default;
};

namespace CentralPostRules {

inline constexpr int titleLimit = 48;  // user-perceived characters
inline constexpr std::size_t shadowObservationLimit = 32;
inline constexpr std::size_t digestPreviewCount = 3;
inline constexpr double timeSensitiveThreshold = 0.95;
inline constexpr std::chrono::seconds hourlyDigestInterval{3600};
inline constexpr std::int64_t snoozeUnitSeconds = 3600;

inline constexpr const char* v2EventKey = "corvane.notifications.v2.event";
inline constexpr const char* v2DeepLinkKey = "corvane.notifications.v2.deepLink";
inline constexpr const char* providerSlugKey = "corvane_provider_slug";

// The first 48 grapheme clusters and "…" when the title is longer.
std::string cutTitle(const std::string& title);

// A start after the end spans midnight; equal hours mean no quiet period.
bool isQuietHour(int hour, int startHour, int endHour);
// When the quiet hours in force at `now` end: the next local end hour, on
// the hour. None while they are off or `now` lies outside them.
std::optional<Date> quietHoursEnd(const NotificationPrefs& prefs, Date now, const QTimeZone& timeZone);

enum class Gate { passed, disabledCategory, snoozed, quietHours, providerSilenced };

// What the central post did with one post: shown (or handed to the test
// recorder), kept for the digest, dropped while posts are held back, kept
// waiting until quiet hours end, or stopped by one of the gates.
enum class PostOutcome { shown, collectedForDigest, heldBack, waiting, stopped };
struct PostResult {
    PostOutcome outcome = PostOutcome::shown;
    Gate gate = Gate::passed;  // the gate that stopped it
    bool operator==(const PostResult&) const = default;
};
// The user's gates in order: category switch, snooze, quiet hours (critical
// posts pass them), per-provider switch. `localHour` is now's hour, 0-23.
Gate gate(const NotificationPrefs& prefs, NotificationCategory category, const std::optional<std::string>& slug,
          bool criticalAlert, Date now, int localHour);

// Critical: the critical sound; no name: the default; an empty name: silence.
platform::NotificationSound soundChoice(const std::optional<std::string>& soundName, bool critical);

// Passive for the daily summary; time-sensitive from 95 % of a window.
NotificationInterruption interruptionFor(NotificationCategory category, std::optional<double> windowPercent);
platform::NotificationInterruptionLevel platformLevel(NotificationInterruption interruption);

// Canonical upper-case 8-4-4-4-12.
std::string newUUIDString();
std::string requestIdentifier(NotificationCategory category);
std::string digestRequestIdentifier();
std::string v2RequestIdentifier(const std::string& eventID);

// The request of one legacy post delivered now.
platform::NotificationRequest legacyRequest(const RecordedPost& post, std::optional<double> windowPercent,
                                            const std::optional<std::string>& soundName);

struct Digest {
    std::string title;
    std::string body;
    bool critical = false;
};
// None for no posts. Three "title: body" lines, then "+N more".
std::optional<Digest> composeDigest(const std::vector<RecordedPost>& posts);
platform::NotificationRequest digestRequest(const Digest& digest, const std::optional<std::string>& soundName);

// Only "Open Corvane", and the deep link for a click.
platform::NotificationRequest v2Request(const NotificationsV2Rendered& rendered,
                                        const std::optional<std::string>& soundName);

}  // namespace CentralPostRules

}  // namespace corvane
