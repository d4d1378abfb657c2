#pragma once
// The "Alerts & digests" page: the second-generation alerts card over its
// rules settings model, then the "Notifications" card editing the
// first-generation preferences of the notification wrapper. Each change is
// applied and saved at once.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QDialog>
#include <QProcessEnvironment>
#include <QPointer>
#include <QWidget>

#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/settings/NotificationsV2SettingsModel.h"

class QLabel;
class QPushButton;

namespace corvane {

class CorvaneNotifications;
class DailySummaryController;
class ProviderStore;

// "Recent notification decisions": a list that only shows; Done runs dismiss.
class NotificationsV2DecisionsView : public QDialog {
    Q_OBJECT
public:
    NotificationsV2DecisionsView(std::vector<NotificationsV2DecisionEntry> rows, std::function<void()> dismiss,
                                 QWidget* parent = nullptr);
    QPushButton* doneButton() const { return done_; }

private:
    QPushButton* done_;
};

class SettingsAlertsV2Card : public SettingsCard {
    Q_OBJECT
public:
    // Takes the model over; showing the card loads it.
    SettingsAlertsV2Card(NotificationsV2SettingsModel* model, ProviderStore* providers, QWidget* parent = nullptr);

    NotificationsV2SettingsModel* model() const { return model_; }
    // Rows of notices waiting elsewhere (what quiet hours hold), listed
    // before the rules' own decisions.
    void setWaitingDecisions(std::function<std::vector<NotificationsV2DecisionEntry>()> rows);
    bool isShowingDecisions() const { return decisions_ != nullptr; }
    NotificationsV2DecisionsView* decisionsView() const { return decisions_; }
    void showDecisions();
    // Rebuilds the content from the model now.
    void rebuild();

protected:
    void showEvent(QShowEvent* event) override;

private:
    NotificationsV2SettingsModel* model_;
    ProviderStore* providers_;
    QPointer<QWidget> page_;  // a storage note and the content
    NotificationsV2DecisionsView* decisions_ = nullptr;
    std::function<std::vector<NotificationsV2DecisionEntry>()> waitingDecisions_;
    std::vector<NotificationsV2DecisionEntry> decisionRows() const;
};

class SettingsAlertsSection : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        ProviderStore* store = nullptr;
        CorvaneNotifications* notifications = nullptr;  // none: the first-generation card is left out
        DailySummaryController* dailySummary = nullptr;
        NotificationsV2SettingsModel::Dependencies rules;  // store: default locations when empty
        // The process's environment; tests give their own desktop and PATH.
        std::function<QProcessEnvironment()> environment = [] { return QProcessEnvironment::systemEnvironment(); };
    };

    explicit SettingsAlertsSection(Dependencies dependencies, QWidget* parent = nullptr);

    SettingsAlertsV2Card* alertsCard() const { return v2Card_; }
    SettingsCard* notificationsCard() const { return notificationsCard_; }
    void rebuildNotificationsCard();

private:
    Dependencies deps_;
    SettingsAlertsV2Card* v2Card_ = nullptr;
    SettingsCard* notificationsCard_ = nullptr;
    QPointer<QWidget> notificationsContent_;
    in_place::QueuedDraw notificationsDraw_{this, [this] { rebuildNotificationsCard(); }};
    bool perProviderOpen_ = false;
    bool thresholdsOpen_ = false;
    QString testNote_;  // what became of the last "Send test"
    bool notificationSettingsFailed_ = false;  // the desktop's settings could not be opened
};

}  // namespace corvane
