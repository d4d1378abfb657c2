/*
 * Builds the alerts part of the settings screen: a card for the alert rules, a card for this
 * computer's notification preferences, and a dialog listing recent decisions. Neither card updates
 * its controls one by one. A control writes to the model or to the notifications object, and a
 * later redraw builds a whole new widget tree from the stored state and passes it to
 * in_place::show. SettingsAlertsSection creates both cards and keeps the quiet hours of the two
 * preference sets in step. Handlers capture ids and rows by value, because the lists a tree is
 * drawn from are gone once the draw returns.
 */
#include "app/screens/settings/SettingsAlertsSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/notifications/CorvaneNotifications.h"
#include "app/notifications/DailySummaryController.h"
#include "platform/qt/notifications/notification_settings.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/settings/AlertsSettingsPresentation.h"
#include "shared/store/ProviderStore.h"

namespace corvane {
namespace {

QString qstr(const std::string& s) { return QString::fromStdString(s); }

// Starts from the ordinary settings caption and changes just weight and colour, so other caption
// styling carries over. The orange is resolved against the label's own palette, which lets it suit
// the colour scheme in use. Font and palette are copies, so they have to be set back on the label
// to take effect.
QLabel* warningCaption(const QString& text, QWidget* parent) {
    auto* l = settingsCaption(text, parent);
    QFont f = l->font();
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kit::color(KitColor::systemOrange, l->palette()));
    l->setPalette(p);
    return l;
}

// Returns a plain widget and hands its layout out through the second argument, which is written
// unconditionally and so must not be null. Margins are zero so that columns nested in columns, as
// both cards use them, do not indent their content further at each level.
QWidget* column(QWidget* parent, QVBoxLayout** layout, int spacing = 10) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return w;
}

}  // namespace

// ---- recent decisions ----

NotificationsV2DecisionsView::NotificationsV2DecisionsView(std::vector<NotificationsV2DecisionEntry> rows,
                                                           std::function<void()> dismiss, QWidget* parent)
    : QDialog(parent) {
    // The rows are turned into labels once, here. Decisions made while the dialog is open do not
    // appear in it; opening it again builds a new view from a new list.
    setObjectName(QStringLiteral("notifications-v2-decisions"));
    setWindowTitle(tr("Recent notification decisions"));
    setMinimumSize(320, 320);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(tr("Recent notification decisions"), this);
    QFont f = title->font();
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    header->addWidget(title, 1);
    done_ = new QPushButton(tr("Done"), this);
    done_->setAccessibleName(tr("Close recent notification decisions"));
    header->addWidget(done_);
    outer->addLayout(header);
    // With no rows the dialog explains itself instead of showing an empty scroll area. The stretch
    // takes up the spare height and keeps the text at the top.
    if (rows.empty()) {
        auto* placeholder = settingsCaption(tr("This device has not decided anything yet. Decisions appear here after "
                                               "the next desktop update arrives."),
                                            this);
        placeholder->setObjectName(QStringLiteral("notifications-v2-decisions-empty"));
        outer->addWidget(placeholder);
        outer->addStretch(1);
    } else {
        auto* scroll = new QScrollArea(this);
        // No stop of its own: Tab goes to the controls in it, which scroll into view.
        kit::passTabThrough(scroll);
        // Lets the body follow the width of the viewport, rather than staying at its own size
        // hint.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        QVBoxLayout* list = nullptr;
        auto* body = column(scroll, &list);
        // Two nested columns give two spacings: 2 pixels between a name and its sentence, the
        // default 10 between entries. A divider follows each entry, the last one included, so
        // three rows give three entries and three dividers.
        for (const auto& row : rows) {
            QVBoxLayout* pair = nullptr;
            auto* entry = column(body, &pair, 2);
            entry->setObjectName(QStringLiteral("notifications-v2-decision"));
            auto* name = new QLabel(qstr(row.name), entry);
            QFont nf = name->font();
            nf.setWeight(QFont::Medium);
            name->setFont(nf);
            pair->addWidget(name);
            pair->addWidget(settingsCaption(qstr(row.sentence), entry));
            list->addWidget(entry);
            list->addWidget(settingsDivider(body));
        }
        list->addStretch(1);
        // The body goes in after its layout is filled, as QScrollArea expects, and from here the
        // scroll area owns it.
        scroll->setWidget(body);
        outer->addWidget(scroll, 1);
    }
    // The view decides nothing: Done only hands over to the presenter.
    connect(done_, &QPushButton::clicked, this, [dismiss = std::move(dismiss)] {
        // The callback was moved into this handler, so it lives as long as the connection does. An
        // empty callback leaves Done without effect instead of throwing std::bad_function_call.
        if (dismiss) dismiss();
    });
}

// ---- the second-generation card ----

SettingsAlertsV2Card::SettingsAlertsV2Card(NotificationsV2SettingsModel* model, ProviderStore* providers,
                                           QWidget* parent)
    : SettingsCard(tr("Alerts & digests"), QStringLiteral("preferences-system-notifications"), parent),
      model_(model), providers_(providers) {
    // The model must not be null, as it is used from the next line on. A null provider store is
    // accepted and leaves out the limits part of the card.
    setObjectName(QStringLiteral("settings-alerts-v2-card"));
    // The card takes ownership here. Handlers of the controls capture the bare model pointer,
    // which relies on the model living as long as the card that holds those controls.
    model_->setParent(this);
    // Queued: a control that caused the change is not deleted under its own signal.
    connect(model_, &NotificationsV2SettingsModel::changed, this, &SettingsAlertsV2Card::rebuild, Qt::QueuedConnection);
    if (providers_)
        connect(providers_, &ProviderStore::providersChanged, this, &SettingsAlertsV2Card::rebuild,
                Qt::QueuedConnection);
    // Draws once without waiting for a signal, so the card has content before its first load.
    // Until the model reports that it is loaded, that content is disabled.
    rebuild();
}

// Reading the preferences is tied to the page being shown, not to construction. This is also how
// the advice in the storage note, to open the page again, leads to another attempt.
void SettingsAlertsV2Card::showEvent(QShowEvent* event) {
    SettingsCard::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They are left out so that a load follows from the application showing the page.
    if (!event->spontaneous()) model_->load(dateNow());
}

// Takes a function instead of a list, so that each call of decisionRows() asks for the rows held
// at that moment. The redraw is needed because the row count is part of the drawn card.
void SettingsAlertsV2Card::setWaitingDecisions(std::function<std::vector<NotificationsV2DecisionEntry>()> rows) {
    waitingDecisions_ = std::move(rows);
    rebuild();
}

// Puts waiting rows before decided ones. With two held notices and three decisions the result has
// five rows, the held ones at index 0 and 1. Without a source for waiting rows it is just the
// model's decisions.
std::vector<NotificationsV2DecisionEntry> SettingsAlertsV2Card::decisionRows() const {
    auto rows = waitingDecisions_ ? waitingDecisions_() : std::vector<NotificationsV2DecisionEntry>{};
    const auto& decided = model_->recentDecisions();
    rows.insert(rows.end(), decided.begin(), decided.end());
    return rows;
}

// Allows one dialog at a time: while decisions_ is set, another request returns at once. The
// pointer is cleared when the dialog finishes, which is what makes the next opening possible.
void SettingsAlertsV2Card::showDecisions() {
    if (decisions_) return;
    // Done reaches this callback, which accepts the dialog. Accepting emits finished, and the
    // handler below does the clean-up, so Done and Escape end on the same path.
    decisions_ = new NotificationsV2DecisionsView(decisionRows(), [this] {
        if (decisions_) decisions_->accept();
    }, this);
    decisions_->setWindowModality(Qt::WindowModal);
    connect(decisions_, &QDialog::finished, this, [this] {
        // The signal comes from the dialog itself, so deleting it directly would destroy an object
        // that is still running its own code. deleteLater() waits for the event loop.
        if (decisions_) decisions_->deleteLater();
        decisions_ = nullptr;
    });
    kit::returnFocusOnClose(decisions_, this);
    // open() returns immediately instead of blocking, so nothing may rely on a result after this
    // line. The finished connection has to exist before it.
    decisions_->open();
}

// Reads the model from scratch and keeps no widget state of its own, so whatever the card should
// show must be in the model, the provider store or the waiting rows. It runs directly from the
// constructor and from setWaitingDecisions(), and through the event loop when a connected signal
// asks for it.
void SettingsAlertsV2Card::rebuild() {
    // Drawn afresh and laid over what is shown: a control keeps its focus.
    QVBoxLayout* pageLayout = nullptr;
    // Built without a parent, so the half-finished tree is not visible inside the card. It joins
    // the card at the end of this method.
    QWidget* page = column(nullptr, &pageLayout);
    page->setObjectName(QStringLiteral("alerts-v2-page"));
    // Outside the content, which stays disabled until the preferences are read.
    using Problem = NotificationsV2SettingsModel::StorageProblem;
    QLabel* storageNote = nullptr;
    if (model_->storageProblem() == Problem::notSaved) {
        storageNote = warningCaption(tr("Your last change was not saved: another Corvane process was using the alert "
                                        "settings. Make the change again to save it."),
                                     page);
    } else if (model_->storageProblem() == Problem::notRead) {
        storageNote = warningCaption(tr("The alert settings could not be read: another Corvane process is using "
                                        "them. Open this page again in a moment."),
                                     page);
    }
    if (storageNote) {
        storageNote->setObjectName(QStringLiteral("alerts-storage-note"));
        pageLayout->addWidget(storageNote);
    }
    QVBoxLayout* c = nullptr;
    QWidget* content_ = column(page, &c);
    content_->setObjectName(QStringLiteral("alerts-v2-content"));
    pageLayout->addWidget(content_);
    auto* m = model_;
    const auto& prefs = m->preferences();

    auto* engine = new SettingsSubsection(tr("Alert rules"), content_);
    engine->body()->addWidget(settingsCaption(
        tr("Every alert below follows the same rules on this computer and on your other devices, so they agree "
           "about what counts as the same event."),
        engine));
    // The note follows the same flag as the "Send alerts by these rules" switch further down:
    // while delivery is off, it tells the reader that other settings decide what arrives.
    if (!prefs.deliveryEnabled) {
        auto* note = warningCaption(tr("Event categories are in preview. Notification preferences and Limits to alert "
                                       "about control the alerts you receive."),
                                    engine);
        note->setObjectName(QStringLiteral("alerts-preview-note"));
        engine->body()->addWidget(note);
    }
    c->addWidget(engine);

    // No store and a store without limits both end in an empty list, and then the heading, its
    // caption and its dividers are left out together.
    const auto limits = providers_ ? AlertsSettings::limitRows(providers_->providers())
                                   : std::vector<AlertsSettings::NotificationLimitRow>{};
    if (!limits.empty()) {
        c->addWidget(settingsDivider(content_));
        auto* sub = new SettingsSubsection(tr("Limits to alert about"), content_);
        sub->setObjectName(QStringLiteral("alerts-limits"));
        sub->body()->addWidget(settingsCaption(tr("Choose individual limits independently from what is visible on "
                                                  "the overview. Leaving a limit on preserves its existing alert "
                                                  "policy."),
                                               sub));
        for (const auto& row : limits) {
            auto* t = new SettingsToggleControl(qstr(row.title), qstr(row.subtitle), false,
                                                m->isWindowNotificationEnabled(row.id), sub);
            t->setObjectName(qstr("notification-limit-" + row.id));
            // The id is copied into the handler because row refers into a list local to this call,
            // while the toggle can be used long after it.
            in_place::on(t, &SettingsToggleControl::toggled,
                    [m, id = row.id](bool on) { m->setWindowNotification(on, id); });
            sub->body()->addWidget(t);
        }
        c->addWidget(sub);
        c->addWidget(settingsDivider(content_));
    }

    for (const auto& section : m->sections()) {
        c->addWidget(settingsDivider(content_));
        auto* sub = new SettingsSubsection(qstr(section.title), content_);
        sub->setObjectName(qstr("alerts-section-" + section.id));
        for (const auto& row : section.rows) {
            QVBoxLayout* lines = nullptr;
            auto* block = column(sub, &lines, 4);
            auto* t =
                new SettingsToggleControl(qstr(row.title), qstr(row.explanation), false, m->isEnabled(row), block);
            t->setObjectName(qstr("alerts-event-" + row.id));
            // Here the whole row is captured by value, since setEnabled() takes the row and not an
            // id. A captured reference would dangle after the redraw returns.
            in_place::on(t, &SettingsToggleControl::toggled, [m, row](bool on) { m->setEnabled(on, row); });
            lines->addWidget(t);
            // This line states the default, not the current choice. A row with defaultEnabled
            // false that has been switched on still reads "Default: off" beneath a toggle that is
            // on.
            lines->addWidget(settingsCaption(qstr(title(NotificationsV2DeviceScopeLabel::thisDevice)) +
                                                 QStringLiteral("  \u00b7  ") +
                                                 (row.defaultEnabled ? tr("Default: on") : tr("Default: off")),
                                             block, true));
            // lastDecision is optional; a row without one gets no line rather than an empty
            // caption.
            if (row.lastDecision) lines->addWidget(settingsCaption(qstr(*row.lastDecision), block, true));
            lines->addSpacing(4);
            sub->body()->addWidget(block);
        }
        c->addWidget(sub);
    }

    c->addWidget(settingsDivider(content_));
    auto* start = new SettingsSubsection(tr("When usage alerts start"), content_);
    start->body()->addWidget(settingsCaption(tr("You choose the first alert. The ones above it are fixed, so a window "
                                                "that keeps filling still warns you before it runs out."),
                                             start));
    // The limits and step size come from AlertsSettings, as they do for the other steppers here,
    // so a change to the permitted range belongs there.
    const auto base = AlertsSettings::usageBaseStepper;
    auto* first = new SettingsStepper(m->usageBasePercent(), base.minimum, base.maximum, base.step,
                                      [](int v) { return tr("First alert at %1%").arg(v); }, tr("first alert"), start);
    first->setObjectName(QStringLiteral("alerts-first-alert"));
    in_place::on(first, &SettingsStepper::valueChanged, [m](int v) { m->setUsageBasePercent(v); });
    start->body()->addWidget(first);
    // The ladder is text from the model, fixed at the time of drawing. After the stepper above
    // changes the base, the new ladder appears with the next redraw. Screen readers get a fuller
    // phrase, because "Alerts:" says little when read without its surroundings.
    auto* ladder = settingsCaption(tr("Alerts: %1").arg(qstr(m->usageLadderText())), start, true);
    ladder->setObjectName(QStringLiteral("alerts-ladder"));
    ladder->setAccessibleName(tr("Usage alerts at %1").arg(qstr(m->usageLadderText())));
    start->body()->addWidget(ladder);
    c->addWidget(start);

    c->addWidget(settingsDivider(content_));
    // Quiet hours are one setting, in the Notifications card below: both
    // kinds of alert follow it.
    auto* delivery = new SettingsSubsection(tr("Delivery"), content_);
    const auto cap = AlertsSettings::dailyCapStepper;
    // The stepper needs a plain integer, so a missing cap and any cap of zero or less are shown as
    // 0: unset gives 0, -3 gives 0 and 5 gives 5. The test for a value comes first because reading
    // an empty optional is undefined.
    const int capValue = prefs.dailyCap && *prefs.dailyCap > 0 ? static_cast<int>(*prefs.dailyCap) : 0;
    // The singular has its own string because tr() picks plural forms from a loaded translation.
    // With none loaded, %n is merely replaced by the number, and 1 would read "1 alerts".
    auto* capStepper = new SettingsStepper(capValue, cap.minimum, cap.maximum, cap.step,
                                           [](int v) { return v == 1 ? tr("Daily cap: 1 alert") : tr("Daily cap: %n alerts", nullptr, v); }, tr("daily cap"),
                                           delivery);
    capStepper->setObjectName(QStringLiteral("alerts-daily-cap"));
    in_place::on(capStepper, &SettingsStepper::valueChanged, [m](int v) { m->setDailyCap(v); });
    delivery->body()->addWidget(capStepper);
    // Decides which of the two systems sends: either the settings in the card below or these
    // rules. The preview note at the top of the card depends on the same stored flag.
    auto* deliver = new SettingsToggleControl(
        tr("Send alerts by these rules"),
        tr("Off: the alerts on this computer follow the Notifications settings below, and these rules only note "
           "what they would have sent. On: these rules alone send alerts."),
        false, prefs.deliveryEnabled, delivery);
    deliver->setObjectName(QStringLiteral("alerts-deliver-v2"));
    in_place::on(deliver, &SettingsToggleControl::toggled, [m](bool on) { m->setDeliveryEnabled(on); });
    delivery->body()->addWidget(deliver);
    c->addWidget(delivery);

    c->addWidget(settingsDivider(content_));
    // Counts held and decided rows together, as the dialog lists them. A count of zero gives an
    // empty text instead of "0". The dialog fetches its rows again when opened, so its list can be
    // newer than this number.
    const auto count = decisionRows().size();
    auto* recent = new SettingsDisclosureRow(tr("Recent notification decisions"),
                                             tr("Why each alert was sent or skipped on this device"),
                                             QStringLiteral("view-list-details"),
                                             count ? QString::number(count) : QString(), [this] { showDecisions(); },
                                             content_);
    recent->setObjectName(QStringLiteral("alerts-recent-decisions"));
    c->addWidget(recent);

    // A change before the first load would be saved over the defaults.
    content_->setEnabled(m->isLoaded());
    // The last step, once the tree is complete and its enabled state is set. Swapping it in
    // earlier would put an unfinished page on screen.
    in_place::show(page_, body(), 0, page);
}

// ---- the page ----

SettingsAlertsSection::SettingsAlertsSection(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), deps_(std::move(dependencies)) {
    // The order matters below: the rules card and its model come first, because the quiet hours
    // link and the notifications card both reach the model through v2Card_.
    setObjectName(QStringLiteral("settings-alerts-section"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    // Works on a copy, so the fallback store chosen next is not written back into deps_.
    auto rules = deps_.rules;
    // A caller may supply its own store; without one, the default ledger and preferences locations
    // are used.
    if (!rules.store)
        rules.store = std::make_shared<const NotificationsV2Store>(NotificationsV2Store::defaultLedgerURL(),
                                                                   NotificationsV2Store::defaultPreferencesURL());
    // The model is created without a parent, and the card's constructor adopts it, so it needs no
    // separate deletion here. The copied rules are moved from and must not be read after this
    // line.
    v2Card_ = new SettingsAlertsV2Card(new NotificationsV2SettingsModel(std::move(rules)), deps_.store, this);
    stack->addWidget(v2Card_);
    // Joining quiet hours and listing held notices need the notifications object. Without it the
    // rules card still works by itself.
    if (auto* n = deps_.notifications) {
        // Each read of the rules' preferences joins their quiet hours with the
        // alerts': the one set last is the setting, in both.
        auto* rules = v2Card_->model();
        connect(rules, &NotificationsV2SettingsModel::loaded, this, [n, rules] {
            // A load can finish without having read anything. Going on would compare values that
            // were never read as if they were a setting, and could overwrite the alerts' quiet
            // hours with them.
            if (!rules->isLoaded() ||
                rules->storageProblem() == NotificationsV2SettingsModel::StorageProblem::notRead)
                return;
            const auto alerts = n->prefs().quietHours();
            const auto stored = QuietHours::of(rules->preferences());
            // One side is copied over the other, with no merging of single fields. If the rules
            // hold 22 to 7 and were set last, the alerts take 22 to 7 whatever they held before.
            // In the other case the rules take over the alerts' hours.
            if (QuietHours::lastSet(alerts, stored) == QuietHours::Side::rules) {
                n->adoptQuietHours(stored);
            } else {
                rules->setQuietHours(alerts);
            }
        });
        // What quiet hours hold is a decision too: listed until it comes.
        v2Card_->setWaitingDecisions(
            [n] { return AlertsSettings::heldDecisions(n->heldNotices(), n->prefs(), n->now(), n->timeZone()); });
        // The signal carries no rows to the card. It asks for a redraw, which calls the function
        // set above and so picks up the notices held by then. Queued, so the redraw does not run
        // inside the code that emitted it.
        connect(n, &CorvaneNotifications::heldNoticesChanged, v2Card_, &SettingsAlertsV2Card::rebuild,
                Qt::QueuedConnection);
    }
    if (deps_.notifications) {
        // This card is created only when there is a notifications object, and
        // rebuildNotificationsCard() relies on that: having a card means it can use
        // deps_.notifications without a check.
        notificationsCard_ = new SettingsCard(tr("Notifications"), QStringLiteral("notifications"), this);
        notificationsCard_->setObjectName(QStringLiteral("settings-notifications-card"));
        stack->addWidget(notificationsCard_);
        // Changes to preferences, permission, delivery state and providers all go through this one
        // request, so they share a single way to redraw the card.
        auto redraw = [this] { notificationsDraw_.request(); };
        // What stopped the last test may have changed with the preferences.
        connect(deps_.notifications, &CorvaneNotifications::prefsChanged, this, [this, redraw] {
            // Cleared before the redraw is requested; otherwise the next draw could repeat an
            // explanation that no longer fits the preferences.
            testNote_.clear();
            redraw();
        });
        connect(deps_.notifications, &CorvaneNotifications::authorizationStatusChanged, this, redraw);
        connect(deps_.notifications, &CorvaneNotifications::deliveryStateChanged, this, redraw);
        if (deps_.store) connect(deps_.store, &ProviderStore::providersChanged, this, redraw);
        // The first draw is made directly, so the card does not start out empty and wait for a
        // signal.
        rebuildNotificationsCard();
    }
    stack->addStretch(1);
}

void SettingsAlertsSection::rebuildNotificationsCard() {
    // Past this check n is known to be set, since the card exists only along with it. The daily
    // summary and the provider store have no such guarantee and are tested where they are used.
    if (!notificationsCard_) return;
    // Drawn afresh and laid over what is shown: a control keeps its focus.
    QVBoxLayout* c = nullptr;
    QWidget* content = column(nullptr, &c);
    content->setObjectName(QStringLiteral("settings-notifications-content"));
    auto* n = deps_.notifications;
    auto* summary = deps_.dailySummary;
    const NotificationPrefs& prefs = n->prefs();
    // Handlers change the preferences through this. Each edits a field of the object it is handed,
    // not the prefs read for this draw, so using one control does not write back old values of the
    // others. It captures n by value because the handlers that copy it outlive this call.
    auto modify = [n](std::function<void(NotificationPrefs&)> change) { n->modifyPrefs(change); };

    // Captures by reference, which is fine because it is called just while this method runs and is
    // never stored in a handler.
    auto subsection = [&](const QString& title, const QString& note) {
        auto* s = new SettingsSubsection(title, content);
        s->body()->addWidget(settingsCaption(note, s));
        c->addWidget(s);
    };

    subsection(tr("On this computer"),
               tr("These alerts fire on this computer from the desktop publisher's local usage and budget data."));

    // Permission row.
    using Status = platform::NotificationAuthorizationStatus;
    const auto status = n->authorizationStatus();
    // An ephemeral status gets no permission row at all. The other statuses share one row, with
    // text on the left and, where there is something to do, a button on the right.
    if (status != Status::ephemeral) {
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("settings-notification-permission"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto bold = [row](const QString& s) {
            auto* l = new QLabel(s, row);
            QFont f = l->font();
            f.setWeight(QFont::Bold);
            // Scales relative to the current font, so the label follows the person's font size: 10
            // points become 8.8.
            f.setPointSizeF(f.pointSizeF() * 0.88);
            l->setFont(f);
            return l;
        };
        if (status == Status::noServer) {
            // Not the person's choice: nothing on the desktop shows notices.
            texts->addWidget(bold(tr("No notification server is running")));
            texts->addWidget(settingsCaption(
                tr("Nothing on this desktop shows notifications right now. Corvane keeps its alerts and shows them "
                   "as soon as a notification service starts (your desktop's own, or one such as dunst or mako)."),
                row, true));
            // The count is shown only above zero; with nothing waiting, the explanation stands
            // alone.
            if (const auto waiting = n->waitingNotices(); waiting > 0) {
                auto* count = settingsCaption(tr("Alerts waiting to be shown: %1").arg(waiting), row);
                count->setObjectName(QStringLiteral("settings-notifications-waiting"));
                texts->addWidget(count);
            }
            h->addLayout(texts, 1);
        } else if (status == Status::denied) {
            texts->addWidget(bold(tr("Notifications are turned off for Corvane")));
            // Taken once and used for both questions below, so the settings page and the desktop
            // kind are judged from the same environment.
            const QProcessEnvironment environment = deps_.environment();
            const auto page = platform::notificationSettingsPage(environment);
            QString where;
            // With a page that can be opened, the text refers to the button added below. Without
            // one, the person has to find the setting, so the text spells out the path for the
            // desktop in use.
            if (page) {
                where = tr("Open your desktop's notification settings and switch them on for Corvane.");
            } else {
                // Each kind sets its own text and there is no default branch. A kind added to the
                // enum without a case here would leave the label empty.
                switch (platform::currentDesktop(environment)) {
                    case platform::DesktopKind::gnome:
                        where = tr("Turn them on in Settings → Notifications → Corvane.");
                        break;
                    case platform::DesktopKind::kde:
                        where = tr("Turn them on in System Settings → Notifications → Applications → Corvane.");
                        break;
                    case platform::DesktopKind::other:
                        where = tr("Turn them on in your desktop's notification settings.");
                        break;
                }
            }
            // After a failed attempt this replaces the usual text. The flag is a member, so it
            // survives redraws until the next click sets it anew. Without a page there is no
            // button, and an earlier failure is not mentioned.
            if (page && notificationSettingsFailed_)
                where = tr("The notification settings could not be opened: switch notifications on for Corvane there.");
            auto* whereLabel = settingsCaption(where, row, true);
            whereLabel->setObjectName(QStringLiteral("settings-notification-settings-where"));
            texts->addWidget(whereLabel);
            h->addLayout(texts, 1);
            if (page) {
                auto* open = new QPushButton(tr("Open Notification Settings"), row);
                open->setObjectName(QStringLiteral("settings-open-notification-settings"));
                open->setAccessibleName(open->text());
                // The page is copied out of the optional, which is known to hold a value here. The
                // handler then does not depend on a local that ends with this draw.
                in_place::on(open, &QPushButton::clicked, [this, page = *page] {
                    notificationSettingsFailed_ = !platform::openNotificationSettings(page);
                    // Redrawn at once because opening the settings changes no preference, so no
                    // signal would bring the failure text up or take it away.
                    rebuildNotificationsCard();
                });
                h->addWidget(open, 0, Qt::AlignVCenter);
            }
        } else if (status == Status::notDetermined) {
            texts->addWidget(settingsCaption(tr("Corvane hasn't asked for notification permission yet."), row));
            h->addLayout(texts, 1);
            auto* allow = new QPushButton(tr("Allow notifications"), row);
            allow->setObjectName(QStringLiteral("settings-allow-notifications"));
            allow->setDefault(true);
            // The answer is not handled here. When the status changes, authorizationStatusChanged
            // redraws the card, and a different branch replaces this row.
            in_place::on(allow, &QPushButton::clicked, [n] { n->requestAuthorization(); });
            h->addWidget(allow);
        } else {
            // Covers any status not named above, so a status added later would be shown as allowed
            // until it gets its own branch.
            texts->addWidget(bold(tr("Notifications allowed")));
            texts->addWidget(settingsCaption(
                tr("Corvane will alert when a budget threshold is crossed while Budget monitoring is on, or when a "
                   "window threshold (80%+) is crossed. No notification is expected when nothing has crossed."),
                row, true));
            h->addLayout(texts, 1);
            auto* test = new QPushButton(tr("Send test"), row);
            test->setObjectName(QStringLiteral("settings-send-test-notification"));
            test->setToolTip(tr("Posts a one-off notification right now to verify delivery."));
            in_place::on(test, &QPushButton::clicked, [this, n] {
                // The result is turned into text using the preferences, time and time zone at the
                // moment of the click, as quiet hours may be what held the test back. The text is
                // kept in testNote_ because the labels of this draw are replaced by the next one.
                const auto result = n->postReporting(
                    AlertsSettings::testPostCategory, tr("Corvane test notification").toStdString(),
                    tr("If you see this, notifications work. Click it to open Corvane.").toStdString());
                // A test the gates stop would otherwise do nothing visible.
                testNote_ = AlertsSettings::testPostNote(result, n->prefs(), n->now(), n->timeZone());
                notificationsDraw_.request();  // this button is still being clicked
            });
            h->addWidget(test, 0, Qt::AlignVCenter);
        }
        c->addWidget(row);
        // These are the same conditions under which the Send test button is shown. They are
        // repeated because testNote_ can outlast a change of status, and an old result should not
        // appear under a message that notifications are off.
        if (status != Status::denied && status != Status::notDetermined && status != Status::noServer &&
            !testNote_.isEmpty()) {
            auto* note = settingsCaption(testNote_, content, true);
            note->setObjectName(QStringLiteral("settings-send-test-result"));
            c->addWidget(note);
        }
    }
    c->addWidget(settingsDivider(content));

    subsection(tr("Alert types on this computer"), tr("Choose which desktop-computed events should notify on this computer."));
    // Order and selection of the toggles come from listedCategories(), so a category missing there
    // gets no switch here.
    for (const auto category : AlertsSettings::listedCategories()) {
        auto* t = new SettingsToggleControl(
            QString::fromUtf8(NotificationCategories::title(category)),
            QString::fromUtf8(NotificationCategories::detail(category)) + QLatin1Char(' ') + tr("Applies on this computer."),
            false, prefs.enabledCategories.count(category) > 0, content);
        t->setObjectName(QString::fromUtf8(NotificationCategories::rawValue(category)));
        in_place::on(t, &SettingsToggleControl::toggled, [modify, category, summary](bool on) {
            modify([&](NotificationPrefs& p) {
                if (on)
                    p.enabledCategories.insert(category);
                else
                    p.enabledCategories.erase(category);
            });
            // Comes after modify() and runs when the category is switched off as well as on. The
            // controller is optional, hence the test.
            if (category == NotificationCategory::dailySummary && summary) summary->start();
        });
        c->addWidget(t);
    }
    c->addWidget(settingsDivider(content));

    // A copy of the list. Without a store it is empty, and the two groups below then contain just
    // their captions.
    const std::vector<Provider> providers = deps_.store ? deps_.store->providers() : std::vector<Provider>{};
    // open must refer to something that lives as long as the section, as the two members passed
    // below do. The click handler keeps a reference to it, so passing a local variable would leave
    // that reference dangling.
    auto collapsible = [&](const QString& title, bool& open, const QString& name) {
        auto* toggle = new QToolButton(content);
        toggle->setObjectName(name);
        toggle->setText(title);
        toggle->setCheckable(true);
        toggle->setChecked(open);
        toggle->setAutoRaise(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        c->addWidget(toggle);
        QVBoxLayout* inner = nullptr;
        auto* box = column(content, &inner, 6);
        // A closed group is still built in full and merely hidden, so its size adds to the cost of
        // each draw.
        box->setVisible(open);
        // Drawn at once from the state, the toggle the person used kept.
        in_place::on(toggle, &QToolButton::toggled, [this, &open](bool on) {
            // Stored before the redraw, because the new tree reads this flag to set the arrow and
            // the visibility of the box.
            open = on;
            rebuildNotificationsCard();
        });
        c->addWidget(box);
        return std::make_pair(box, inner);
    };

    auto [perBox, perLayout] = collapsible(tr("Per-provider control"), perProviderOpen_,
                                           QStringLiteral("settings-per-provider-control"));
    perLayout->addWidget(settingsCaption(tr("Applies to alerts fired on this computer."), perBox));
    for (const auto& provider : providers) {
        // A provider without an entry counts as enabled. If the map holds just one provider set to
        // false, that one is shown off and the others on, including providers that appear later.
        const auto it = prefs.perProviderEnabled.find(provider.slug);
        auto* t = new SettingsToggleControl(qstr(provider.displayName), QString(), false,
                                            it == prefs.perProviderEnabled.end() || it->second, perBox);
        t->setObjectName(qstr("provider-enabled-" + provider.slug));
        in_place::on(t, &SettingsToggleControl::toggled, [modify, slug = provider.slug](bool on) {
            // Writes an explicit value in both directions. Switching a provider back on stores
            // true instead of removing its entry.
            modify([&](NotificationPrefs& p) { p.perProviderEnabled[slug] = on; });
        });
        perLayout->addWidget(t);
    }

    auto [thBox, thLayout] = collapsible(tr("Custom thresholds per provider"), thresholdsOpen_,
                                         QStringLiteral("settings-custom-thresholds"));
    thLayout->addWidget(settingsCaption(tr("Applies to alert thresholds on this computer."), thBox));
    for (const auto& provider : providers) {
        // A provider without an override gets an empty one, in a local copy. Using find() instead
        // of operator[] means that drawing the page adds nothing to the preferences.
        const auto found = prefs.perProviderThresholds.find(provider.slug);
        const ProviderThresholdOverride current =
            found == prefs.perProviderThresholds.end() ? ProviderThresholdOverride{} : found->second;
        QVBoxLayout* lines = nullptr;
        auto* block = column(thBox, &lines, 6);
        block->setObjectName(qstr("provider-threshold-" + provider.slug));
        auto* name = new QLabel(qstr(provider.displayName), block);
        QFont f = name->font();
        f.setWeight(QFont::Medium);
        name->setFont(f);
        lines->addWidget(name);
        // Shows the provider's own threshold if it has one, otherwise the global one. With a
        // global 0.8, a provider without an override starts at 0.8 and one with 0.95 starts at
        // 0.95.
        auto* slider = new SettingsSliderControl(
            tr("Alert at"), current.alertAt.value_or(prefs.windowThreshold), 0.5, 1.0, 0.05, prefs.windowThreshold,
            QString(), false, [](double v) { return shownPercentText(v); }, block);
        in_place::on(slider, &SettingsSliderControl::valueChanged, [modify, slug = provider.slug](double v) {
            // operator[] creates the override the first time the slider is moved. After that just
            // alertAt changes, and other fields of an existing override keep their values.
            modify([&](NotificationPrefs& p) { p.perProviderThresholds[slug].alertAt = v; });
        });
        lines->addWidget(slider);
        auto* reset = new QPushButton(tr("Reset to global"), block);
        reset->setObjectName(QStringLiteral("settings-reset-to-global"));
        reset->setFlat(true);
        reset->setAccessibleName(tr("Reset to global"));
        in_place::on(reset, &QPushButton::clicked, [modify, slug = provider.slug] {
            // Removes the whole override instead of copying in the global value, so the provider
            // also follows later changes of the global threshold. Without an override this does
            // nothing.
            modify([&](NotificationPrefs& p) { p.perProviderThresholds.erase(slug); });
        });
        lines->addWidget(reset, 0, Qt::AlignLeft);
        thLayout->addWidget(block);
        thLayout->addWidget(settingsDivider(thBox));
    }
    c->addWidget(settingsDivider(content));

    subsection(tr("Delivery on this computer"), tr("Sound, grouping, and quiet hours are local to this computer."));
    std::vector<SettingsOption> sounds;
    // An id serves as its own label unless it is one of the two special ids, whose ids are not
    // meant for reading.
    for (const auto& id : AlertsSettings::soundChoiceIDs()) {
        QString label = qstr(id);
        if (id == AlertsSettings::defaultSoundID) label = tr("Default");
        if (id == AlertsSettings::silentSoundID) label = QStringLiteral("Silent");
        sounds.push_back({qstr(id), label});
    }
    // The stored sound name and the option id are different things: soundChoiceID() converts for
    // display and soundName() converts back when a choice is made. The two have to stay inverses,
    // or a chosen sound would come up as another one on the next draw.
    auto* sound = new SettingsChoiceControl(tr("Sound"), qstr(AlertsSettings::soundChoiceID(prefs.soundName)),
                                            std::move(sounds), QString(), content);
    sound->setObjectName(QStringLiteral("settings-notification-sound"));
    in_place::on(sound, &SettingsChoiceControl::selectionChanged, [modify](const QVariant& v) {
        modify([&](NotificationPrefs& p) { p.soundName = AlertsSettings::soundName(v.toString().toStdString()); });
    });
    c->addWidget(sound);
    std::vector<SettingsOption> groupings;
    // Options carry plain values, so the enum travels as an integer and is cast back in the
    // handler. That cast is sound because the options offered come from allCases.
    for (const auto g : NotificationGroupings::allCases)
        groupings.push_back({static_cast<int>(g), QString::fromUtf8(NotificationGroupings::title(g))});
    // The explanation belongs to the grouping stored now, not to the one being pointed at. It
    // changes when the choice is saved and the card is redrawn.
    auto* grouping = new SettingsChoiceControl(tr("Grouping"), static_cast<int>(prefs.grouping), std::move(groupings),
                                               QString::fromUtf8(AlertsSettings::groupingExplanation(prefs.grouping)),
                                               content);
    grouping->setObjectName(QStringLiteral("settings-notification-grouping"));
    in_place::on(grouping, &SettingsChoiceControl::selectionChanged, [modify](const QVariant& v) {
        modify([&](NotificationPrefs& p) { p.grouping = static_cast<NotificationGrouping>(v.toInt()); });
    });
    c->addWidget(grouping);
    // The stepper exists only while its category is switched on above. Switching the category off
    // hides it but leaves the minutes in the preferences, so they come back with it.
    if (prefs.enabledCategories.count(NotificationCategory::windowResetReminder)) {
        const auto s = AlertsSettings::reminderStepper;
        auto* reminder = new SettingsStepper(prefs.windowResetReminderMinutes, s.minimum, s.maximum, s.step,
                                             [](int v) { return tr("Window reset reminder: %1 min before").arg(v); },
                                             tr("reset reminder time"), content);
        reminder->setObjectName(QStringLiteral("settings-reset-reminder"));
        in_place::on(reminder, &SettingsStepper::valueChanged,
                [modify](int v) { modify([&](NotificationPrefs& p) { p.windowResetReminderMinutes = v; }); });
        c->addWidget(reminder);
    }
    if (prefs.enabledCategories.count(NotificationCategory::predictiveBudget)) {
        const auto s = AlertsSettings::predictiveStepper;
        // The stepper works in whole hours, so a fractional threshold is cut for display: 2.5
        // would start at 2. The stored value stays as it is until the stepper is used.
        auto* predictive = new SettingsStepper(
            static_cast<int>(prefs.rateOfConsumptionHoursThreshold), s.minimum, s.maximum, s.step,
            [](int v) { return tr("Predictive alert when extrapolated empty time < %1h").arg(v); },
            tr("predictive alert threshold"), content);
        predictive->setObjectName(QStringLiteral("settings-predictive-alert"));
        in_place::on(predictive, &SettingsStepper::valueChanged,
                [modify](int v) { modify([&](NotificationPrefs& p) { p.rateOfConsumptionHoursThreshold = v; }); });
        c->addWidget(predictive);
    }
    c->addWidget(settingsDivider(content));
    auto* quiet = new SettingsToggleControl(
        tr("Quiet hours"), tr("Alerts that are not urgent wait until quiet hours end, then come."), false,
        prefs.quietHoursEnabled, content);
    quiet->setObjectName(QStringLiteral("settings-notification-quiet-hours"));
    // The alert rules above follow the same quiet hours. Before the rules'
    // preferences are read they are not saved over: the load takes these.
    auto* rules = v2Card_ ? v2Card_->model() : nullptr;
    // Passes on the complete quiet hours, not one field. When it is skipped because the rules are
    // not loaded, the loaded handler in the constructor brings the two sides together later.
    const auto mirror = [rules](const NotificationPrefs& p) {
        if (rules && rules->isLoaded()) rules->setQuietHours(p.quietHours());
    };
    in_place::on(quiet, &SettingsToggleControl::toggled, [modify, n, mirror](bool on) {
        // Saved first and mirrored second: mirror() is given n->prefs() after the change, so the
        // rules receive what is now stored and not the hours from before the click.
        modify([&](NotificationPrefs& p) { p.quietHoursEnabled = on; });
        mirror(n->prefs());
    });
    c->addWidget(quiet);
    // The hours are offered only while quiet hours are on. Switching them off changes just the
    // flag, so the chosen start and end are there again when they are switched back on.
    if (prefs.quietHoursEnabled) {
        auto* range = new QWidget(content);
        auto* row = new QHBoxLayout(range);
        row->setContentsMargins(0, 0, 0, 0);
        const auto h = AlertsSettings::hourStepper;
        // Start and end are separate steppers, and neither is adjusted to the other. A start later
        // than the end, such as 22 and 7, is stored as entered.
        auto* from = new SettingsStepper(prefs.quietHoursStartHour, h.minimum, h.maximum, h.step,
                                         [](int v) { return tr("From %1:00").arg(v); },
                                         tr("start of notification quiet hours"), range);
        auto* to = new SettingsStepper(prefs.quietHoursEndHour, h.minimum, h.maximum, h.step,
                                       [](int v) { return tr("To %1:00").arg(v); },
                                       tr("end of notification quiet hours"), range);
        // Changes the start alone, then mirrors the whole setting, so the rules get the new start
        // together with the existing end.
        in_place::on(from, &SettingsStepper::valueChanged, [modify, n, mirror](int v) {
            modify([&](NotificationPrefs& p) { p.quietHoursStartHour = v; });
            mirror(n->prefs());
        });
        in_place::on(to, &SettingsStepper::valueChanged, [modify, n, mirror](int v) {
            modify([&](NotificationPrefs& p) { p.quietHoursEndHour = v; });
            mirror(n->prefs());
        });
        row->addWidget(from);
        row->addWidget(to);
        row->addStretch(1);
        c->addWidget(range);
    }
    c->addWidget(settingsDivider(content));
    // As in the rules card, the finished tree goes in as the last step. Controls added after this
    // line would miss the swap.
    in_place::show(notificationsContent_, notificationsCard_->body(), 0, content);
}

}  // namespace corvane

#include "moc_SettingsAlertsSection.cpp"
