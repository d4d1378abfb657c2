/*
 * Decides whether a post may go out and turns accepted posts into platform requests. The gate and
 * quiet-hours functions work on the user's preferences and a time passed in by the caller, while
 * the builders share the sound, interruption and identifier helpers. Nothing is kept between
 * calls, so apart from the random part of identifiers the same input gives the same result. Legacy
 * posts must arrive with their title already cut; the digest and second-generation builders cut
 * theirs here.
 */
#include "shared/notifications/CentralPostRules.h"

#include "shared/notifications/NotificationActions.h"

#include <QDateTime>
#include <QString>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace corvane::CentralPostRules {

// Walks the cluster boundaries, so a combined emoji or accented letter is not split. A title of
// exactly 48 clusters comes back unchanged; one of 49 becomes the first 48 plus the ellipsis.
std::string cutTitle(const std::string& title) {
    const QString text = QString::fromStdString(title);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // A UTF-16 offset, not a cluster count. It is set at cluster 48, before cluster 49 can cause
    // it to be read.
    qsizetype cut = -1;
    while (graphemes.toNextBoundary() != -1) {
        ++count;
        if (count == titleLimit) cut = graphemes.position();
        if (count > titleLimit) return text.left(cut).toStdString() + "\u2026";
    }
    return title;
}

// The start hour is quiet and the end hour is not. With 22 to 7, hour 23 passes the first
// comparison and hour 3 the second, while 7 is outside.
bool isQuietHour(int hour, int startHour, int endHour) {
    if (endHour < startHour) return hour >= startHour || hour < endHour;
    return startHour <= hour && hour < endHour;
}

// With quiet hours from 22 to 7, 23:30 gives 07:00 tomorrow and 03:00 gives 07:00 the same day.
std::optional<Date> quietHoursEnd(const NotificationPrefs& prefs, Date now, const QTimeZone& timeZone) {
    if (!prefs.quietHoursEnabled) return std::nullopt;
    // The raw tick count is passed on as milliseconds, so this relies on Date counting in
    // milliseconds.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(now.time_since_epoch().count(), timeZone);
    if (!isQuietHour(local.time().hour(), prefs.quietHoursStartHour, prefs.quietHoursEndHour)) return std::nullopt;
    // QTime is valid for hours 0 to 23 only, hence the clamp.
    const QTime end(std::clamp(prefs.quietHoursEndHour, 0, 23), 0);
    QDateTime at(local.date(), end, timeZone);
    // Moving the calendar date, not adding 24 hours, keeps the local end hour right when a clock
    // change falls in between.
    if (at <= local) at = QDateTime(local.date().addDays(1), end, timeZone);
    return Date(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

// The first gate that blocks is the one reported. A critical alert gets past quiet hours but is
// still stopped by a disabled category, a snooze or a silenced provider.
Gate gate(const NotificationPrefs& prefs, NotificationCategory category, const std::optional<std::string>& slug,
          bool criticalAlert, Date now, int localHour) {
    if (!prefs.enabledCategories.contains(category)) return Gate::disabledCategory;
    const auto snooze = prefs.snoozedUntil.find(NotificationCategories::rawValue(category));
    // An expired snooze may stay in the map without effect, and one ending exactly now has already
    // ended.
    if (snooze != prefs.snoozedUntil.end() && snooze->second > now) return Gate::snoozed;
    if (prefs.quietHoursEnabled && !criticalAlert &&
        isQuietHour(localHour, prefs.quietHoursStartHour, prefs.quietHoursEndHour)) {
        return Gate::quietHours;
    }
    // Providers are on unless switched off: a post without a slug, or a slug with no entry,
    // passes.
    if (slug) {
        const auto entry = prefs.perProviderEnabled.find(*slug);
        if (entry != prefs.perProviderEnabled.end() && !entry->second) return Gate::providerSilenced;
    }
    return Gate::passed;
}

platform::NotificationSound soundChoice(const std::optional<std::string>& soundName, bool critical) {
    // Tested before the name, so an empty name cannot silence a critical post.
    if (critical) return platform::NotificationSound::defaultCritical();
    if (!soundName) return platform::NotificationSound::systemDefault();
    if (soundName->empty()) return platform::NotificationSound::none();
    return platform::NotificationSound::named(*soundName);
}

// The category is checked first, so a daily summary stays passive even at a high percentage. The
// value is a fraction compared with 0.95, and 0.95 itself counts as time-sensitive.
NotificationInterruption interruptionFor(NotificationCategory category, std::optional<double> windowPercent) {
    if (category == NotificationCategory::dailySummary) return NotificationInterruption::passive;
    // NaN compares false, so it counts as below.
    if (windowPercent && *windowPercent >= timeSensitiveThreshold) return NotificationInterruption::timeSensitive;
    return NotificationInterruption::active;
}

platform::NotificationInterruptionLevel platformLevel(NotificationInterruption interruption) {
    switch (interruption) {
    case NotificationInterruption::passive: return platform::NotificationInterruptionLevel::passive;
    case NotificationInterruption::active: return platform::NotificationInterruptionLevel::active;
    case NotificationInterruption::timeSensitive: return platform::NotificationInterruptionLevel::timeSensitive;
    }
    // Reached only for a value outside the enumerators; without it the function could end with no
    // return value.
    return platform::NotificationInterruptionLevel::active;
}

std::string newUUIDString() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

std::string requestIdentifier(NotificationCategory category) {
    return std::string(NotificationCategories::rawValue(category)) + "_" + newUUIDString();
}

// The prefix is spelled out here, while the digest's category identifier comes from the category's
// raw value, so changing one does not change the other.
std::string digestRequestIdentifier() { return "daily_summary_" + newUUIDString(); }

// The random part makes identifiers differ even when the same event is sent twice.
std::string v2RequestIdentifier(const std::string& eventID) { return "notifications_v2_" + eventID + "_" + newUUIDString(); }

// The critical flag affects only the sound and the window percentage only the interruption level.
// A critical post without a percentage therefore stays at the active level, unless it is a daily
// summary.
platform::NotificationRequest legacyRequest(const RecordedPost& post, std::optional<double> windowPercent,
                                            const std::optional<std::string>& soundName) {
    platform::NotificationRequest request;
    request.identifier = requestIdentifier(post.category);
    auto& content = request.content;
    content.title = post.title;
    content.body = post.body;
    content.categoryIdentifier = NotificationCategories::rawValue(post.category);
    content.sound = soundChoice(soundName, post.criticalAlert);
    content.threadIdentifier = post.slug.value_or("");
    content.interruptionLevel = platformLevel(interruptionFor(post.category, windowPercent));
    // "Open provider" needs to know which; notices about no provider carry nothing.
    if (post.slug) content.userInfo[providerSlugKey] = *post.slug;
    return request;
}

// Five posts give three lines in the order received, then "+2 more", and a title that counts all
// five.
std::optional<Digest> composeDigest(const std::vector<RecordedPost>& posts) {
    if (posts.empty()) return std::nullopt;
    Digest digest;
    const std::size_t n = posts.size();
    for (std::size_t i = 0; i < std::min(n, digestPreviewCount); ++i) {
        if (i > 0) digest.body += "\n";
        digest.body += posts[i].title + ": " + posts[i].body;
    }
    // The sizes are unsigned, so the subtraction depends on this check; with fewer than three
    // posts it would wrap around.
    if (n > digestPreviewCount) digest.body += "\n+" + std::to_string(n - digestPreviewCount) + " more";
    digest.title = cutTitle("Corvane digest (" + std::to_string(n) + " events)");
    // Looks at all posts, not just the previewed ones, so a critical post hidden behind "+N more"
    // still makes the digest critical.
    for (const auto& post : posts) digest.critical = digest.critical || post.criticalAlert;
    return digest;
}

platform::NotificationRequest digestRequest(const Digest& digest, const std::optional<std::string>& soundName) {
    platform::NotificationRequest request;
    request.identifier = digestRequestIdentifier();
    auto& content = request.content;
    content.title = digest.title;
    content.body = digest.body;
    content.categoryIdentifier = NotificationCategories::rawValue(NotificationCategory::dailySummary);
    content.sound = soundChoice(soundName, digest.critical);
    // Stays passive even for a critical digest, where only the sound changes.
    content.interruptionLevel = platform::NotificationInterruptionLevel::passive;
    return request;
}

platform::NotificationRequest v2Request(const NotificationsV2Rendered& rendered,
                                        const std::optional<std::string>& soundName) {
    platform::NotificationRequest request;
    request.identifier = v2RequestIdentifier(rendered.eventID);
    auto& content = request.content;
    content.title = cutTitle(rendered.title);
    content.body = rendered.body;
    content.categoryIdentifier = kNotificationsV2CategoryIdentifier;
    // These posts use the user's sound even when time-sensitive, so an empty name keeps them
    // silent.
    content.sound = soundChoice(soundName, false);
    content.threadIdentifier = rendered.threadIdentifier.value_or("");
    content.interruptionLevel = rendered.timeSensitive ? platform::NotificationInterruptionLevel::timeSensitive
                                                       : platform::NotificationInterruptionLevel::active;
    content.userInfo[v2EventKey] = rendered.eventID;
    // Full encoding writes the link as percent-encoded ASCII, which can be parsed back into a URL.
    content.userInfo[v2DeepLinkKey] = rendered.deepLink.toString(QUrl::FullyEncoded).toStdString();
    // The thread identifier doubles as the provider slug under the same key that legacy posts use.
    // Without one the key is absent, not empty.
    if (rendered.threadIdentifier) content.userInfo[providerSlugKey] = *rendered.threadIdentifier;
    return request;
}

}  // namespace corvane::CentralPostRules
