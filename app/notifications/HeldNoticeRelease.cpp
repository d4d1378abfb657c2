#include "app/notifications/HeldNoticeRelease.h"

#include "shared/shell/AppLog.h"

#include <QDateTime>

#include <algorithm>
#include <stdexcept>

namespace corvane {

namespace {

using TimePoint = platform::WallClockDeadline::TimePoint;

TimePoint releaseTimePoint(Date date) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(date.time_since_epoch()));
}

Date releaseDate(TimePoint at) { return Date(std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch())); }

// The start of the local day after `now`'s.
Date nextLocalDayStart(Date now, const QTimeZone& zone) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(now.time_since_epoch().count(), zone);
    return Date(std::chrono::milliseconds(QDateTime(local.date().addDays(1), QTime(0, 0), zone).toMSecsSinceEpoch()));
}

bool ruleRowsHold(const NotificationEngineV2::Outcome& outcome, NotificationsV2AuditRow::Outcome kind) {
    return std::any_of(outcome.auditRows.begin(), outcome.auditRows.end(),
                       [kind](const NotificationsV2AuditRow& row) { return row.outcome == kind; });
}

}  // namespace

HeldNoticeRelease::HeldNoticeRelease(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      deps_(std::move(dependencies)),
      deadline_(deps_.clock ? deps_.clock : platform::WallClockDeadline::Clock([n = deps_.notifications] {
          return releaseTimePoint(n->now());
      })) {
    if (!deps_.notifications) throw std::invalid_argument("HeldNoticeRelease needs the notifications");
    connect(&deadline_, &platform::WallClockDeadline::fired, this, &HeldNoticeRelease::release);
    // Switched off, moved, or a notice newly held: the moment moves with them.
    connect(deps_.notifications, &CorvaneNotifications::prefsChanged, this, [this] { plan(); });
    connect(deps_.notifications, &CorvaneNotifications::heldNoticesChanged, this, [this] { plan(); });
    plan();
}

void HeldNoticeRelease::rulesRan(const std::optional<NotificationEngineV2::Outcome>& outcome) {
    // A run that decided nothing leaves what the last one held.
    if (!outcome || outcome->status != NotificationEngineV2::Status::evaluated()) return;
    // In shadow the rules deliver nothing: the alerts' own notices come instead.
    const bool delivering = outcome->deliveryEnabled;
    rulesHeldForQuietHours_ = delivering && ruleRowsHold(*outcome, NotificationsV2AuditRow::Outcome::quietHours);
    rulesCapEnds_.reset();
    if (delivering && ruleRowsHold(*outcome, NotificationsV2AuditRow::Outcome::capped))
        rulesCapEnds_ = nextLocalDayStart(deps_.notifications->now(), deps_.notifications->timeZone());
    plan();
}

std::optional<Date> HeldNoticeRelease::pendingRelease() const {
    if (!deadline_.deadline()) return std::nullopt;
    return releaseDate(*deadline_.deadline());
}

void HeldNoticeRelease::plan() {
    auto* n = deps_.notifications;
    const Date now = n->now();
    const auto quietEnd = CentralPostRules::quietHoursEnd(n->prefs(), now, n->timeZone());
    // What quiet hours held comes when they end, or now that they hold no longer.
    const Date afterQuiet = quietEnd ? *quietEnd : now;
    const bool alertsWait = !n->heldNotices().empty() && (quietEnd || wasQuiet_);
    wasQuiet_ = quietEnd.has_value();
    std::optional<Date> next;
    const auto consider = [&next](Date at) { next = next ? std::min(*next, at) : at; };
    if (alertsWait || rulesHeldForQuietHours_) consider(afterQuiet);
    if (rulesCapEnds_) consider(*rulesCapEnds_);
    if (!next) {
        deadline_.cancel();
        return;
    }
    // A release that changed nothing is not repeated at once.
    if (lastRelease_) next = std::max(*next, *lastRelease_ + std::chrono::seconds(1));
    deadline_.arm(releaseTimePoint(*next));
}

void HeldNoticeRelease::release() {
    auto* n = deps_.notifications;
    const Date now = n->now();
    lastRelease_ = now;
    const bool quiet = CentralPostRules::quietHoursEnd(n->prefs(), now, n->timeZone()).has_value();
    const bool capOver = rulesCapEnds_ && now >= *rulesCapEnds_;
    const bool rulesDue = (rulesHeldForQuietHours_ && !quiet) || capOver;
    if (rulesDue) {
        // The run tells what it holds anew.
        rulesHeldForQuietHours_ = false;
        rulesCapEnds_.reset();
    }
    if (!n->heldNotices().empty() && !quiet && deps_.checkAlerts) {
        AppLog::info("quiet hours over: the held notifications are checked now", "notifications");
        // Once: the check offers what they held, or a refresh does.
        wasQuiet_ = false;
        deps_.checkAlerts();
    }
    if (rulesDue && deps_.runRules) {
        AppLog::info("the alert rules run for what they held", "notifications");
        deps_.runRules();
    }
    plan();
}

}  // namespace corvane

#include "moc_HeldNoticeRelease.cpp"
