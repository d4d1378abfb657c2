/*
 * Turns planned window-reset reminders into requests for the notification queue and keeps that
 * queue in step with the plan. No list of reminders is held here: each operation asks the queue
 * what is pending or was delivered. The identifier and the userInfo written when a request is
 * built are therefore the memory of this code, read again when windows are muted or a reminder is
 * snoozed.
 */
#include "app/notifications/WindowResetReminderScheduler.h"

#include "platform/base/number_text.h"
#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/shell/AppLog.h"

namespace corvane {

namespace R = WindowResetReminders;

namespace {
std::chrono::system_clock::time_point timePoint(Date date) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        date.time_since_epoch()));
}
// Stored with the reminder and read back: the C-locale "%.17g" whatever the user's locale.
std::string numberText(double value) { return platform::significantText(value, 17); }
}  // namespace

platform::ScheduledNotificationRequest WindowResetReminderScheduler::request(const R::Scheduled& entry,
                                                                             const std::optional<std::string>& soundName) {
    const auto copy = R::makeCopy(entry.providerName, entry.window, entry.percent, entry.resetAt, entry.fireAt,
                                  entry.windowKey, entry.limitWindowSeconds);
    platform::ScheduledNotificationRequest r;
    r.identifier = entry.identifier;
    r.content.title = copy.title;
    r.content.body = copy.body;
    r.content.categoryIdentifier = R::category;
    // The values are text, so the snooze flag is the word "false" or "true", which rescheduleOnce
    // compares literally. An unknown percentage is stored as 0.
    r.content.userInfo = {{R::UserInfoKey::providerSlug, entry.slug},
                          {R::UserInfoKey::progress, numberText(entry.percent.value_or(0.0))},
                          {R::UserInfoKey::snoozedOnce, "false"}};
    // The key is left out when no stable id can be derived, rather than stored blank.
    if (const auto id = CanonicalWindowIdentity::stableWindowID(entry.slug, entry.windowKey, entry.limitWindowSeconds))
        r.content.userInfo[R::UserInfoKey::stableWindowID] = *id;
    r.content.threadIdentifier = entry.slug;
    // The percentage is a fraction: 0.95 is already time-sensitive, 0.94 is active, and so is a
    // reminder without a percentage.
    r.content.interruptionLevel = entry.percent && *entry.percent >= 0.95
                                      ? platform::NotificationInterruptionLevel::timeSensitive
                                      : platform::NotificationInterruptionLevel::active;
    // An empty sound name is the user's choice of silence.
    if (!soundName)
        r.content.sound = platform::NotificationSound::systemDefault();
    else if (soundName->empty())
        r.content.sound = platform::NotificationSound::none();
    else
        r.content.sound = platform::NotificationSound::named(*soundName);
    r.deliverAt = timePoint(entry.fireAt);
    // After the reset the countdown in the title is false: such a reminder goes unshown.
    r.expiresAt = timePoint(entry.resetAt);
    return r;
}

void WindowResetReminderScheduler::reconcile(const std::vector<R::Reminder>& reminders, bool enabled,
                                             const std::optional<std::string>& soundName, Date now) {
    // The plan is given the identifiers now in the queue, so it can name the ones to take out.
    // Removal comes before adding: if the plan uses an identifier again, removing afterwards would
    // take away the fresh request.
    std::vector<std::string> pending;
    for (const auto& r : queue_.pending()) pending.push_back(r.identifier);
    const auto plan = R::plan(reminders, pending, enabled, now);
    if (!plan.removedIdentifiers.empty()) queue_.remove(plan.removedIdentifiers);
    for (const auto& entry : plan.scheduled) {
        std::string error;
        // One refused request is logged and the remaining ones are still tried.
        if (!queue_.add(request(entry, soundName), &error))
            AppLog::error("reset reminder scheduling failed: " + error, "reset-reminders");
    }
}

void WindowResetReminderScheduler::cancelMuted(const std::set<std::string>& disabledIDs) {
    if (disabledIDs.empty()) return;
    std::vector<std::string> removed;
    // The prefix must stand at the very start of the identifier, so pending requests that are not
    // window-reset reminders keep their place whatever their userInfo holds.
    for (const auto& r : queue_.pending())
        if (r.identifier.rfind(R::identifierPrefix, 0) == 0 && R::isMuted(r.content.userInfo, disabledIDs))
            removed.push_back(r.identifier);
    queue_.remove(removed);
}

bool WindowResetReminderScheduler::rescheduleOnce(const std::string& requestIdentifier, Date now) {
    // The snooze starts from the delivered request, so title, body, sound and userInfo carry over,
    // and what changes is the identifier, the flag and the times.
    auto shown = queue_.delivered(requestIdentifier);
    if (!shown) return false;
    const auto flag = shown->content.userInfo.find(R::UserInfoKey::snoozedOnce);
    // A request without the flag counts as not yet snoozed.
    const bool already = flag != shown->content.userInfo.end() && flag->second == "true";
    const auto plan = R::makeSnoozePlan(requestIdentifier, already, now);
    if (!plan) return false;
    shown->identifier = plan->identifier;
    // Marks the copy before it is queued; when it is shown in turn, `already` is true for it.
    shown->content.userInfo[R::UserInfoKey::snoozedOnce] = "true";
    shown->deliverAt = timePoint(plan->fireAt);
    shown->expiresAt.reset();  // the person asked for it at that moment
    // False here means that the queue refused the request, although there was something to snooze.
    return queue_.add(*shown);
}

}  // namespace corvane
