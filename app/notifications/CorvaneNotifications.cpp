/*
 * Decides what becomes of each notification: dropped, held through quiet hours, collected for a
 * digest or handed to the notification centre. A post passes through Rules::gate in postReporting;
 * what gets by goes on to postPassed, and a held notice reaches the same place later through
 * offerHeldNotices. Requests leave through deliver, which runs the sender's settled callback only
 * once the centre reports the notice shown. Preferences and held notices are loaded in the
 * constructor and written back to the defaults on change, while the digest queue lives in memory
 * only and so has to be flushed before quitting.
 */
#include "app/notifications/CorvaneNotifications.h"

#include "shared/notifications/NotificationActions.h"
#include "shared/shell/AppLog.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace corvane {

namespace Rules = CentralPostRules;

CorvaneNotifications::CorvaneNotifications(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)) {
    // These three are used unchecked from here on. The clock gets a default below, and
    // reconcileResetReminders may stay empty because savePrefs tests it before use.
    if (!deps_.center || !deps_.inProcess || !deps_.defaults) {
        throw std::invalid_argument("CorvaneNotifications needs a notification service, defaults and a centre");
    }
    if (!deps_.now) deps_.now = dateNow;
    // A missing or undecodable record leaves the default preferences in place; the stored bytes
    // stay untouched until the next savePrefs.
    if (auto stored = deps_.defaults->dataValue(kNotificationPrefsDefaultsKey)) {
        if (auto decoded = NotificationPrefs::tryDecode(stored->toStdString())) prefs_ = std::move(*decoded);
    }
    if (auto stored = deps_.defaults->dataValue(QString::fromLatin1(kHeldNoticesDefaultsKey))) {
        if (auto decoded = HeldNotices::decode(stored->toStdString())) held_ = std::move(*decoded);
    }
    if (!deps_.underTestHost) {
        // Deferred to the event loop, so the question goes out after construction and whoever
        // created the object can connect to authorizationStatusChanged first. With this as
        // context, the call is dropped if the object is gone by then.
        QTimer::singleShot(0, this, [this] { refreshAuthorizationStatus(); });
        registerCategories();
    }
    // Has to follow the loading of prefs_, since the stored grouping decides whether a timer
    // starts.
    configureDigestTimer();
    deps_.center->setDeliveryStateHandler([self = QPointer(this)] {
        if (!self) return;
        emit self->deliveryStateChanged();
        // A server that came or went changes what the settings say.
        if (!self->deps_.underTestHost) self->refreshAuthorizationStatus();
    });
}

CorvaneNotifications::~CorvaneNotifications() = default;

// ---- preferences ----

void CorvaneNotifications::setPrefs(NotificationPrefs prefs) {
    // A change of quiet hours is dated, so that the alert rules' copy of
    // them can tell which of the two was set last. A record that brings a
    // date of its own keeps it.
    if (!prefs.quietHours().sameHours(prefs_.quietHours()) && prefs.quietHoursChangedAt == prefs_.quietHoursChangedAt)
        prefs.quietHoursChangedAt = deps_.now();
    // Assigned before the signal, so that slots reading the preferences see the new ones.
    prefs_ = std::move(prefs);
    emit prefsChanged();
    savePrefs();
}

// Goes round setPrefs on purpose of its effect: the hours are taken with the setting as given and
// not stamped with the current time. An equal setting returns early, with no signal and no write.
void CorvaneNotifications::adoptQuietHours(const QuietHoursSetting& setting) {
    if (prefs_.quietHours() == setting) return;
    prefs_.setQuietHours(setting);
    emit prefsChanged();
    savePrefs();
}

// The change is made on a copy because setPrefs compares the new quiet hours with those still in
// prefs_; editing in place would hide the difference and leave the change undated.
void CorvaneNotifications::modifyPrefs(const std::function<void(NotificationPrefs&)>& change) {
    auto copy = prefs_;
    change(copy);
    setPrefs(std::move(copy));
}

void CorvaneNotifications::savePrefs() {
    // A record JSON cannot hold is not stored; the rest still runs.
    if (auto document = prefs_.encoded()) {
        deps_.defaults->setData(kNotificationPrefsDefaultsKey, QByteArray::fromStdString(*document));
    }
    deps_.inProcess->post(kNotificationPrefsChangedNotification);
    configureDigestTimer();
    if (deps_.underTestHost) return;
    // Runs on each save while the category is off, not just when it is switched off. The sound is
    // captured now, the time is read when the deferred call runs.
    if (!prefs_.enabledCategories.contains(NotificationCategory::windowResetReminder) && deps_.reconcileResetReminders) {
        QTimer::singleShot(0, this, [this, sound = prefs_.soundName] { deps_.reconcileResetReminders(sound, deps_.now()); });
    }
}

void CorvaneNotifications::configureDigestTimer() {
    const bool unchanged = activeDigestGrouping_ == prefs_.grouping;
    // Nothing to do if the grouping is the same and its timer, where it needs one, exists. Without
    // this return, saving an unrelated preference would restart the interval, and frequent saves
    // could put the digest off without end.
    if (unchanged && (digestTimer_ || prefs_.grouping != NotificationGrouping::hourlyDigest)) return;
    // From hourlyDigest to immediate this is true and the queue is flushed below; from immediate
    // to hourlyDigest it is false, as immediate mode collects nothing.
    const bool leavingDigest = !unchanged && activeDigestGrouping_ != NotificationGrouping::immediate;
    delete digestTimer_;
    digestTimer_ = nullptr;
    activeDigestGrouping_ = prefs_.grouping;
    // What the old mode collected would otherwise wait for a flush that
    // never comes (immediate) or a different one.
    if (leavingDigest) flushDigest();
    if (prefs_.grouping == NotificationGrouping::hourlyDigest) {
        digestTimer_ = new QTimer(this);
        digestTimer_->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(Rules::hourlyDigestInterval));
        connect(digestTimer_, &QTimer::timeout, this, [this] { flushDigest(); });
        digestTimer_->start();
    }
}

// ---- posting ----

int CorvaneNotifications::localHour(Date now) const {
    // The count is passed as milliseconds, so Date has to tick in milliseconds. The hour is that
    // of deps_.timeZone, with minutes cut off: 22:59 gives 22.
    return QDateTime::fromMSecsSinceEpoch(now.time_since_epoch().count(), deps_.timeZone).time().hour();
}

void CorvaneNotifications::post(NotificationCategory category, const std::string& title, const std::string& body,
                                const std::optional<std::string>& slug, std::optional<double> windowPercent,
                                bool criticalAlert, NoticeSettled settled) {
    postReporting(category, title, body, slug, windowPercent, criticalAlert, std::move(settled));
}

// The checks run in a fixed order: suppression, the gate, holding for quiet hours, clearing an
// older held copy, then stopping or passing on. A post that is dropped is settled at once; one
// that passes is settled later, by postPassed or the delivery report.
Rules::PostResult CorvaneNotifications::postReporting(NotificationCategory category, const std::string& title,
                                               const std::string& body, const std::optional<std::string>& slug,
                                               std::optional<double> windowPercent, bool criticalAlert,
                                               NoticeSettled settled) {
    // Dropped by the person's choice: settled, as if shown.
    const auto settle = [&] {
        if (settled.record) settled.record();
    };
    // Returns before the key is noted, so a suppressed post does not count as the sender's renewal
    // of a held notice.
    if (postsSuppressed_) {
        settle();
        return {Rules::PostOutcome::heldBack};
    }
    const Date now = deps_.now();
    const auto gate = Rules::gate(prefs_, category, slug, criticalAlert, now, localHour(now));
    // Noted whatever the gate says: offerHeldNotices hands these keys to held_.release, which
    // sorts the held notices with them. A post without a key cannot be held; in quiet hours it
    // falls through to the stopped branch and is settled.
    if (!settled.key.empty()) postedSinceOffer_.insert(settled.key);
    if (gate == Rules::Gate::quietHours && !settled.key.empty()) {
        // Quiet hours only delay it: it waits, and the check run when they
        // end offers it (the sender's new post, or this one).
        const bool replaced = held_.contains(settled.key);
        const auto before = held_;
        held_.hold({settled.key, category, title, body, slug, windowPercent, criticalAlert, settled.rechecked, now});
        if (!replaced)
            AppLog::info(std::string("notification held for quiet hours: ") + NotificationCategories::rawValue(category),
                         "notifications");
        // A notice whose sender checks again stays unsettled, so the sender goes on posting it
        // while it is true. Any other is settled now, because the held copy takes over from here.
        if (!settled.rechecked) settle();
        // A check asks again every few minutes through the night: only news is written.
        if (!(held_ == before)) {
            saveHeld();
            emit heldNoticesChanged();
        }
        return {Rules::PostOutcome::waiting, gate};
    }
    // Outside quiet hours this post supersedes the held copy, whether it is shown or stopped; left
    // in place, the old copy would be offered as well.
    if (held_.take(settled.key)) {
        saveHeld();
        emit heldNoticesChanged();
    }
    if (gate != Rules::Gate::passed) {
        settle();
        return {Rules::PostOutcome::stopped, gate};
    }
    return postPassed(RecordedPost{category, Rules::cutTitle(title), body, slug, criticalAlert}, windowPercent,
                      std::move(settled));
}

// The common end for new posts and released ones; the gate must have been passed already. It ends
// in one of three ways: the recorder, the digest queue or a delivery.
Rules::PostResult CorvaneNotifications::postPassed(RecordedPost recorded, std::optional<double> windowPercent,
                                                   NoticeSettled settled) {
    const auto category = recorded.category;
    // Newest first, so the resize drops the oldest. It is noted before the branches and thus also
    // covers posts that only reach the digest.
    shadow_.insert(shadow_.begin(), LegacyShadowObservation{category, recorded.slug, windowPercent, deps_.now()});
    if (shadow_.size() > Rules::shadowObservationLimit) shadow_.resize(Rules::shadowObservationLimit);

    // A recorder stands in for the centre: the post counts as shown and nothing is queued or
    // delivered.
    if (postRecorder_) {
        postRecorder_(recorded);
        if (settled.record) settled.record();
        return {};
    }
    if (prefs_.grouping != NotificationGrouping::immediate && category != NotificationCategory::dailySummary) {
        // A newer post of the same notice takes the older one's place.
        if (!settled.key.empty()) {
            // The two vectors run in parallel, entry i of one belonging to entry i of the other,
            // so both are erased and appended together. With keys a, b queued, a new a leaves b,
            // a. The replaced entry's record callback never runs, and one match is enough because
            // each insertion removes its predecessor.
            for (std::size_t i = 0; i < pendingDigestSettled_.size(); ++i) {
                if (pendingDigestSettled_[i].key != settled.key) continue;
                pendingDigest_.erase(pendingDigest_.begin() + std::ptrdiff_t(i));
                pendingDigestSettled_.erase(pendingDigestSettled_.begin() + std::ptrdiff_t(i));
                break;
            }
        }
        pendingDigest_.push_back(std::move(recorded));
        pendingDigestSettled_.push_back(std::move(settled));
        return {Rules::PostOutcome::collectedForDigest};
    }
    auto request = Rules::legacyRequest(recorded, windowPercent, prefs_.soundName);
    request.waitingKey = settled.key;
    deliver(std::move(request), NotificationCategories::rawValue(category), std::move(settled.record));
    return {};
}

void CorvaneNotifications::offerHeldNotices() {
    // Emptied even when nothing is held, so each round starts with only the keys posted since the
    // last one.
    const auto posted = std::exchange(postedSinceOffer_, {});
    if (held_.empty()) return;
    const Date now = deps_.now();
    const int hour = localHour(now);
    const auto gateOf = [&](const HeldNotice& n) {
        return Rules::gate(prefs_, n.category, n.slug, n.criticalAlert, now, hour);
    };
    // Lets go of whatever quiet hours no longer stop, including notices now stopped for another
    // reason; the loop below skips those, and they are gone from held_ all the same.
    auto release = held_.release(posted, [&](const HeldNotice& n) { return gateOf(n) != Rules::Gate::quietHours; });
    for (const auto& n : release.withdrawn)
        AppLog::info(std::string("held notification withdrawn, it no longer holds: ") +
                         NotificationCategories::rawValue(n.category),
                     "notifications");
    for (auto& n : release.offered) {
        // Switched off or snoozed meanwhile: the person's choice stands.
        if (gateOf(n) != Rules::Gate::passed) continue;
        AppLog::info(std::string("held notification offered: ") + NotificationCategories::rawValue(n.category),
                     "notifications");
        // The record callback is not part of a held notice, so there is none to run here. The key
        // goes along, so a digest entry of the same notice is still replaced.
        postPassed(RecordedPost{n.category, Rules::cutTitle(n.title), n.body, n.slug, n.criticalAlert},
                   n.windowPercent, NoticeSettled{n.key, {}, false});
    }
    if (release.withdrawn.empty() && release.offered.empty()) return;
    saveHeld();
    emit heldNoticesChanged();
}

void CorvaneNotifications::dropHeldNotices() {
    postedSinceOffer_.clear();
    if (held_.empty()) return;
    AppLog::info("held notifications dropped: the alert rules send alerts now", "notifications");
    held_ = {};
    saveHeld();
    emit heldNoticesChanged();
}

// An empty list removes the stored value instead of writing an empty record.
void CorvaneNotifications::saveHeld() {
    const auto key = QString::fromLatin1(kHeldNoticesDefaultsKey);
    if (held_.empty()) {
        deps_.defaults->remove(key);
        return;
    }
    deps_.defaults->setData(key, QByteArray::fromStdString(held_.encoded()));
}

void CorvaneNotifications::deliver(platform::NotificationRequest request, const char* what,
                                   std::function<void()> settled) {
    const std::string key = request.waitingKey.empty() ? request.identifier : request.waitingKey;
    // The report may arrive after this object is gone, hence the QPointer; the settled callback is
    // then not run.
    deps_.center->add(request, [self = QPointer(this), key, what = std::string(what),
                                settled = std::move(settled)](const platform::DeliveryReport& report) {
        if (!self) return;
        if (report.shown) {
            // Forgetting the key makes a later failure news again. Fail, fail, shown, fail logs
            // error, debug, nothing, error.
            self->failingKeys_.erase(key);
            if (settled) settled();
            return;
        }
        // Each later try of the same notice fails the same way.
        const std::string line = "notification not shown, kept until a notification server takes it: " + what +
                                 " (" + report.error + ")";
        if (self->failingKeys_.insert(key).second)
            AppLog::error(line, "notifications");
        else
            AppLog::debug(line, "notifications");
    });
}

void CorvaneNotifications::flushDigest() {
    // Both queues are emptied together before composing, which keeps them in step. The senders'
    // callbacks travel with the request and run only when the digest is shown.
    const auto posts = std::exchange(pendingDigest_, {});
    auto settled = std::exchange(pendingDigestSettled_, {});
    auto digest = Rules::composeDigest(posts);
    if (!digest) return;
    deliver(Rules::digestRequest(*digest, prefs_.soundName), "daily_summary", [settled = std::move(settled)] {
        for (const auto& each : settled)
            if (each.record) each.record();
    });
}

// Goes straight to deliver, without the gate, the digest or the shadow list.
void CorvaneNotifications::post(const NotificationsV2Rendered& rendered) {
    // The rules' ledger has it as delivered already: nobody posts it again,
    // so it waits for a server also across a restart.
    auto request = Rules::v2Request(rendered, prefs_.soundName);
    request.waitingKey = "v2|" + rendered.eventID;
    request.keptAcrossRestarts = true;
    deliver(std::move(request), "notifications_v2", {});
}

void CorvaneNotifications::snooze(NotificationCategory category, int hours) {
    // Widened to 64 bits before multiplying, so a large hour count does not overflow int. The new
    // end replaces an earlier one even if that was later.
    const Date until = deps_.now() + std::chrono::seconds(std::int64_t(hours) * Rules::snoozeUnitSeconds);
    modifyPrefs([&](NotificationPrefs& prefs) { prefs.snoozedUntil[NotificationCategories::rawValue(category)] = until; });
}

void CorvaneNotifications::prepareForQuit(std::chrono::milliseconds limit) {
    // Flushed first, so that the digest is among the deliveries the centre is given time to
    // finish.
    flushDigest();
    deps_.center->finishDeliveries(limit);
}

std::vector<LegacyShadowObservation> CorvaneNotifications::takeRecentLegacyShadowObservations() {
    // Hands the list over and leaves it empty; a second call right after returns nothing.
    return std::exchange(shadow_, {});
}

// ---- authorisation and categories ----

void CorvaneNotifications::refreshAuthorizationStatus() {
    deps_.center->getAuthorizationStatus([self = QPointer(this)](platform::NotificationAuthorizationStatus status) {
        if (self) self->setAuthorizationStatus(status);
    });
}

void CorvaneNotifications::setAuthorizationStatus(platform::NotificationAuthorizationStatus status) {
    if (status == authorizationStatus_) return;
    authorizationStatus_ = status;
    emit authorizationStatusChanged();
}

void CorvaneNotifications::requestAuthorization() {
    deps_.center->requestAuthorization([self = QPointer(this)](bool granted, std::optional<std::string> error) {
        if (self) self->takeAuthorizationAnswer(granted, std::move(error));
    });
}

void CorvaneNotifications::takeAuthorizationAnswer(bool granted, std::optional<std::string> error) {
    if (error) {
        // The status stays as it was.
        authorizationError_ = *error;
        emit authorizationErrorChanged();
        AppLog::error("authorization error: " + *error, "notifications");
        return;
    }
    // The answer itself is only logged; the status is asked of the centre anew.
    refreshAuthorizationStatus();
    if (authorizationError_) {
        authorizationError_.reset();
        emit authorizationErrorChanged();
    }
    AppLog::info(std::string("authorization granted=") + (granted ? "true" : "false"), "notifications");
}

void CorvaneNotifications::registerCategories() { deps_.center->setNotificationCategories(notificationCategorySpecs()); }

}  // namespace corvane

#include "moc_CorvaneNotifications.cpp"
