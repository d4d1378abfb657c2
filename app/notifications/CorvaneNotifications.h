#pragma once
// The one place through which first-generation notifications reach the
// desktop: it owns the legacy preferences (stored, announced after every
// save), registers the categories with their buttons, tracks whether
// notifications can be shown, and runs the central post with its gates,
// shadow observations and digests. It also delivers second-generation posts.
//
// Built once by the composition root; GUI thread only.

#include "platform/base/notification_center.h"
#include "platform/qt/notifications/user_notification_center.h"
#include "platform/qt/user_defaults.h"
#include "shared/notifications/CentralPostRules.h"
#include "shared/notifications/HeldNotices.h"
#include "shared/notifications/LegacyNotificationPoster.h"
#include "shared/notifications/NotificationPrefsHolder.h"
#include "shared/notifications/NotificationsV2Rendered.h"

#include <QObject>
#include <QTimeZone>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QTimer;

namespace corvane {

class CorvaneNotifications : public QObject, public NotificationPrefsHolder, public LegacyNotificationPoster {
    Q_OBJECT
public:
    using RecordedPost = corvane::RecordedPost;
    using LegacyShadowObservation = corvane::LegacyShadowObservation;
    using PostRecorder = std::function<void(const RecordedPost&)>;
    // The reminder scheduler's reconciliation, asked to keep no reminders:
    // it withdraws every pending window-reset reminder.
    using ResetReminderReconciler = std::function<void(const std::optional<std::string>& soundName, Date now)>;

    struct Dependencies {
        platform::UserNotificationCenter* center = nullptr;
        // The storage context's standard suite.
        std::optional<platform::UserDefaults> defaults;
        // Carries "corvaneNotificationPrefsChanged".
        platform::NotificationCenter* inProcess = nullptr;
        std::function<Date()> now = dateNow;
        QTimeZone timeZone = QTimeZone::systemTimeZone();  // of quiet hours
        bool underTestHost = false;
        ResetReminderReconciler reconcileResetReminders;  // empty: nothing to withdraw yet
    };

    // Reads the stored preferences (the defaults when missing or rejected;
    // nothing is written back), registers the categories and asks for the
    // authorisation status unless under the test host, and sets up the
    // digest timer.
    explicit CorvaneNotifications(Dependencies dependencies, QObject* parent = nullptr);
    ~CorvaneNotifications() override;

    // ---- preferences ----
    const NotificationPrefs& prefs() const override { return prefs_; }
    // Stores the record, then savePrefs().
    void setPrefs(NotificationPrefs prefs) override;
    void modifyPrefs(const std::function<void(NotificationPrefs&)>& change);
    // Takes over the alert rules' copy of quiet hours, which was set last:
    // stored with the date it came with (none for an older build's).
    void adoptQuietHours(const QuietHoursSetting& setting);
    // Writes the document, announces the change, re-plans the digest timer
    // (delivering what a digest mode collected when it is left) and, with
    // reminders off, withdraws pending reminders.
    void savePrefs();

    // ---- posting ----
    void post(NotificationCategory category, const std::string& title, const std::string& body,
              const std::optional<std::string>& slug = std::nullopt, std::optional<double> windowPercent = std::nullopt,
              bool criticalAlert = false, NoticeSettled settled = {}) override;
    // The same post, saying what became of it (the alert settings' test).
    CentralPostRules::PostResult postReporting(NotificationCategory category, const std::string& title, const std::string& body,
                             const std::optional<std::string>& slug = std::nullopt,
                             std::optional<double> windowPercent = std::nullopt, bool criticalAlert = false,
                             NoticeSettled settled = {});
    void flushDigest() override;
    void offerHeldNotices() override;
    void dropHeldNotices() override;
    // What quiet hours hold, oldest first.
    const std::vector<HeldNotice>& heldNotices() const { return held_.notices(); }
    // No gate, record or digest applies.
    void post(const NotificationsV2Rendered& rendered);
    // The category stays silent for `hours` from now (saved at once).
    void snooze(NotificationCategory category, int hours);
    // Before the process ends: the collected digest goes out and every
    // request reaches the server (bounded wait).
    void prepareForQuit(std::chrono::milliseconds limit = std::chrono::seconds(3));

    // ---- authorisation and categories ----
    void refreshAuthorizationStatus();
    void requestAuthorization();
    void registerCategories();
    platform::NotificationAuthorizationStatus authorizationStatus() const { return authorizationStatus_; }
    // Notices no server has taken yet; they go out once one appears.
    std::size_t waitingNotices() const { return deps_.center->waitingRequests(); }
    const std::optional<std::string>& authorizationError() const { return authorizationError_; }

    // ---- what the second-generation path and tests read ----
    const std::vector<LegacyShadowObservation>& recentLegacyShadowObservations() const { return shadow_; }
    // The observations, newest first; the list is left empty.
    std::vector<LegacyShadowObservation> takeRecentLegacyShadowObservations();
    const std::vector<RecordedPost>& pendingDigest() const { return pendingDigest_; }
    bool hasDigestTimer() const { return digestTimer_ != nullptr; }
    // The clock and time zone the gates use.
    Date now() const { return deps_.now(); }
    const QTimeZone& timeZone() const { return deps_.timeZone; }

    // When set, posts that pass the gates go to it instead of anywhere else.
    void setPostRecorder(PostRecorder recorder) { postRecorder_ = std::move(recorder); }
    // While true the central post returns at once.
    void setPostsSuppressed(bool suppressed) { postsSuppressed_ = suppressed; }
    bool postsSuppressed() const { return postsSuppressed_; }

signals:
    void prefsChanged();
    void authorizationStatusChanged();
    void authorizationErrorChanged();
    // Notices started or stopped waiting, or a server appeared or went.
    void deliveryStateChanged();
    // A notice was held for quiet hours, offered or withdrawn.
    void heldNoticesChanged();

private:
    void configureDigestTimer();
    void setAuthorizationStatus(platform::NotificationAuthorizationStatus status);
    void takeAuthorizationAnswer(bool granted, std::optional<std::string> error);
    int localHour(Date now) const;
    // Hands the request to the service; `settled` runs once it is shown.
    void deliver(platform::NotificationRequest request, const char* what, std::function<void()> settled);
    // What follows the gates: the recorder, the digest or the service.
    CentralPostRules::PostResult postPassed(RecordedPost recorded, std::optional<double> windowPercent,
                                            NoticeSettled settled);
    void saveHeld();

    Dependencies deps_;
    std::vector<LegacyShadowObservation> shadow_;
    NotificationPrefs prefs_;
    platform::NotificationAuthorizationStatus authorizationStatus_ = platform::NotificationAuthorizationStatus::notDetermined;
    std::optional<std::string> authorizationError_;
    PostRecorder postRecorder_;
    bool postsSuppressed_ = false;
    std::vector<RecordedPost> pendingDigest_;
    std::vector<NoticeSettled> pendingDigestSettled_;  // beside pendingDigest_
    std::set<std::string> failingKeys_;                 // logged once until shown
    HeldNotices held_;                                  // kept in the suite
    std::set<std::string> postedSinceOffer_;            // notice keys since the last offer
    QTimer* digestTimer_ = nullptr;
    NotificationGrouping activeDigestGrouping_ = NotificationGrouping::immediate;
};

}  // namespace corvane
