/*
 * Builds the settings screen: a sidebar of sections beside a scroll area that holds the page of
 * the chosen one. A choice, whether clicked or made in code, ends in showSection, which has
 * buildPage make a new page and puts it in place of the former one. The pages keep no pending
 * edits and have no save step: a control writes its value through to the preferences, store or
 * service when it is used. Most also listen to the change signals of those objects and read the
 * value back, so the objects and not the widgets hold the truth. Callbacks hold raw pointers to
 * widgets, so each connection is tied to an object of the page and ends with it. Work for the
 * background agent leaves the GUI thread and comes back through guarded callbacks.
 */
#include "app/TrayPresence.h"
#include "app/screens/settings/SettingsScreen.h"

#include "app/Autostart.h"
#include "app/DeepLinks.h"
#include "app/relay/CloudSnapshotPublisher.h"
#include "app/diagnostics/DiagnosticsLogWindow.h"
#include "app/screens/settings/ConnectionLogSheet.h"
#include "app/screens/settings/DiagnosticsSettingsPage.h"
#include "app/screens/settings/PhoneCompanionCard.h"
#include "app/screens/settings/PrivacySettingsPage.h"
#include "app/screens/settings/SettingsAlertsSection.h"
#include "app/screens/settings/SyncSharePanel.h"
#include "app/screens/settings/WidgetGlanceCard.h"
#include "app/services/ShellServices.h"
#include "app/sync/SyncHostNames.h"
#include "app/sync/SyncDaemonController.h"
#include "platform/base/notification_center.h"
#include "shared/kit/VisualKit.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/relay/CloudSnapshotRelayConfig.h"
#include "shared/settings/SettingsPresentation.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleValidator>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {
using S = SettingsSectionID;

// The free functions of this file have no tr() of their own, so they share the fixed context
// "SettingsScreen". The members of SettingsView use tr(), which looks under the class's context,
// so a string moved from one to the other needs its translation moved too. Without a translation
// the English text comes back.
QString text(const char* english) { return QCoreApplication::translate("SettingsScreen", english); }

// A heading inside a card: caption size, bold, secondary.
QLabel* groupHeading(const QString& s, QWidget* parent) {
    auto* l = settingsCaption(s, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A button at the leading edge of a card's column.
QPushButton* leadingButton(const QString& title, QVBoxLayout* into, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setAccessibleName(title);
    auto* row = new QHBoxLayout;
    // The stretch after the button takes the spare width, so the button keeps its natural size
    // instead of filling the column. The row starts without a parent; addLayout then hands it to
    // the column, which owns it from there on.
    row->addWidget(b);
    row->addStretch(1);
    into->addLayout(row);
    return b;
}

// --- Connection & source -------------------------------------------------

// The background-sync switch, its note and the unmask action: what the
// systemd user manager reports, not what was asked.
void addBackgroundSyncSwitch(QVBoxLayout* into, QWidget* parent) {
    // Made as off because the real state isn't known yet: asking for it takes a trip off the GUI
    // thread. refreshStatus({}) below starts that trip, and its answer sets the switch, the note
    // and the button together.
    auto* background = new SettingsToggleControl(
        text("Sync after quitting Corvane"),
        text("Keep sending new usage to paired phones while this computer is awake and you are signed in. Starts "
             "within a minute after quitting and at login. An asleep or powered-off computer cannot publish new data."),
        false, false, parent);
    background->setObjectName(QStringLiteral("settings-background-sync"));
    into->addWidget(background);
    auto* note = settingsCaption(QString(), parent);
    note->setObjectName(QStringLiteral("settings-background-sync-note"));
    note->hide();
    into->addWidget(note);
    auto* unmask = leadingButton(ConnectionSettings::backgroundSyncUnmaskAction(), into, parent);
    unmask->setObjectName(QStringLiteral("settings-background-sync-unmask"));
    unmask->hide();

    // The manager can take its time: ask it off the main thread.
    QPointer<SettingsToggleControl> guard(background);
    // note and unmask are raw pointers, but they have the same parent as the switch, so a live
    // guard vouches for all three. Answers can arrive after another section was chosen and this
    // page deleted; each path that touches the widgets must therefore have passed a guard check
    // first.
    auto busy = [guard, note, unmask](bool on) {
        if (!guard) return;
        // Waiting for the manager, the switch or button a person used keeps the focus.
        kit::setBusy(guard, on);
        kit::setBusy(unmask, on);
    };
    // An empty optional clears and hides the note, so a status without a note also takes away an
    // earlier failure text. There is no guard check here: applyStatus and change make it before
    // they get to this call. The parameter hides the text() helper inside this lambda.
    auto showNote = [note](const std::optional<QString>& text) {
        note->setText(text.value_or(QString()));
        note->setVisible(text.has_value());
    };
    auto applyStatus = [guard, showNote, unmask](LoginItemStatus status) {
        if (!guard) return;
        guard->setOn(ConnectionSettings::backgroundSyncShowsOn(status));
        showNote(ConnectionSettings::backgroundSyncStatusNote(status));
        // The button shows for this one status and goes away by itself once a later status
        // differs, for example after a successful unmask.
        unmask->setVisible(status == LoginItemStatus::requiresApproval);
    };
    // Reads the status off the GUI thread, shows it, then runs the optional follow-up. The
    // follow-up runs even if the page has gone meanwhile, because applyStatus merely returns early
    // in that case, so it has to check the guard itself, as busy does.
    auto refreshStatus = [applyStatus](std::function<void()> then) {
        runOffGuiThread(
            "background agent status", nullptr, [] { return BackgroundPublisherAgent::status(); },
            [applyStatus, then](LoginItemStatus status) {
                applyStatus(status);
                if (then) then();
            });
    };
    refreshStatus({});
    // The common path of the switch and the unmask button: mark both busy, do the work off the GUI
    // thread, then settle the display. Because work runs on another thread it must not touch
    // widgets; whatever the page needs to show belongs in failed or in the status read.
    auto change = [guard, busy, refreshStatus](std::function<LoginItemResult()> work,
                                                std::function<void(const LoginItemError&)> failed) {
        busy(true);
        runOffGuiThread(
            "background agent switch", guard.data(), [work] { return work(); },
            [guard, busy, refreshStatus, failed](LoginItemResult result) {
                // An empty result means success. Success and a masked unit both go on to a fresh
                // status read; any other error goes to failed and ends there. For example,
                // switching on a masked unit gives kind masked, so failed is skipped, and a status
                // of requiresApproval then brings up its note and the unmask button.
                if (!guard) return;
                // A masked unit answers with the approval note of the status.
                if (result && result->kind != LoginItemError::Kind::masked) {
                    failed(*result);
                    busy(false);
                    return;
                }
                // Busy ends after the new status is shown, not before, so the controls become
                // usable again with the reported state already in place.
                refreshStatus([busy] { busy(false); });
            });
    };
    QObject::connect(background, &SettingsToggleControl::toggled, parent, [guard, showNote, change](bool on) {
        // The worker gets its own copy of the wanted state. The failure handler uses guard without
        // a check because change has just made one in the same callback, before calling it.
        change([on] { return BackgroundPublisherAgent::setEnabled(on); },
               [guard, showNote, on](const LoginItemError&) {
                   // Back to what it showed before the change was asked.
                   guard->setOn(!on);
                   showNote(ConnectionSettings::backgroundSyncFailureNote());
               });
    });
    // A failure here replaces the note and nothing else: the status is not read again, so the
    // switch keeps its state and the button stays visible for another try.
    QObject::connect(unmask, &QPushButton::clicked, parent, [showNote, change] {
        change([] { return BackgroundPublisherAgent::unmaskAndEnable(); },
               [showNote](const LoginItemError&) { showNote(ConnectionSettings::backgroundSyncUnmaskFailureNote()); });
    });
}

// The sync daemon and the relay publisher are both optional. Without a daemon the share panel is
// left out and the device line counts no devices; without a publisher the relay switch still saves
// the choice. The background switch and the phone card are there in every case.
QWidget* connectionPage(const ScreenServices& services, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    if (services.syncDaemon) column->addWidget(new SyncSharePanel(*services.syncDaemon, page));

    auto* card = new SettingsCard(text("Paired devices"), QStringLiteral("phone"), page);
    card->setObjectName(QStringLiteral("settings-paired-devices-card"));
    column->addWidget(card);
    auto* here = new SettingsSubsection(text("On this computer"), card);
    card->body()->addWidget(here);
    addBackgroundSyncSwitch(here->body(), here);

    auto* relaySwitch = new SettingsToggleControl(
        text("Encrypted off-LAN relay"),
        text("On by default and the only off-LAN sync route. Turn this off for LAN-only sync. When on, the server "
             "receives an encrypted snapshot that Corvane cannot read, plus the account identifier and desktop "
             "fingerprint needed to route it. Paired mobile devices may also register a push token for generic "
             "refresh wake-ups."),
        false, relay::CloudSnapshotRelayConfig::relayEnabled(), here);
    relaySwitch->setObjectName(QStringLiteral("settings-relay"));
    here->body()->addWidget(relaySwitch);
    RelayPublisher* publisher = services.relayPublisher;
    QObject::connect(relaySwitch, &SettingsToggleControl::toggled, page, [relaySwitch, publisher](bool on) {
        // The choice is saved before the publisher is started or stopped, so the setting is
        // already in place when either call runs. Reading it back at the end makes the switch
        // follow the configuration and not the click.
        relay::CloudSnapshotRelayConfig::setRelayEnabled(on);
        if (publisher) {
            if (on) publisher->start();
            else publisher->stop();
        }
        // An environment override decides what the switch shows.
        relaySwitch->setOn(relay::CloudSnapshotRelayConfig::relayEnabled());
    });

    card->body()->addWidget(settingsDivider(card));
    auto* devices = settingsCaption(QString(), card);
    devices->setObjectName(QStringLiteral("settings-paired-devices"));
    card->body()->addWidget(devices);
    if (auto* daemon = services.syncDaemon) {
        // The same lambda fills the line once and then again at each status change. The current
        // time is passed in afresh at each call, so it moves on with the status changes and not by
        // a timer. The caption is the context object, so the connection ends when the page is
        // replaced.
        auto update = [devices, daemon] {
            const auto& s = daemon->status();
            devices->setText(ConnectionSettings::pairedDevicesLine(
                s.pairedDeviceCount, static_cast<std::int64_t>(s.lastDeviceFetchAt), QDateTime::currentDateTimeUtc()));
        };
        update();
        QObject::connect(daemon, &sync::SyncDaemonController::statusChanged, devices, update);
    } else {
        devices->setText(ConnectionSettings::pairedDevicesLine(0, 0, QDateTime::currentDateTimeUtc()));
    }
    // What the last publication could not carry, as the publisher recorded it.
    if (auto* cloud = dynamic_cast<relay::CloudSnapshotPublisher*>(publisher)) {
        // The cast gives null for a missing publisher as well as for one of another kind, and then
        // the notice isn't made at all.
        auto* notice = settingsCaption(QString(), card);
        notice->setObjectName(QStringLiteral("settings-relay-carrier-limitation"));
        card->body()->addWidget(notice);
        auto* daemon = services.syncDaemon;
        auto update = [notice, cloud, daemon] {
            const auto& limitation = cloud->carrierLimitation();
            // Stays empty when there is no limitation. Partial is the one alternative tested by
            // type; anything else the variant holds counts as withoutMobileSnapshot, so a new
            // alternative would land there without a compile error.
            std::optional<ConnectionSettings::CarrierLimitation> kind;
            if (limitation)
                kind = std::holds_alternative<relay::RelayCarrierLimitation::Partial>(limitation->value)
                           ? ConnectionSettings::CarrierLimitation::partial
                           : ConnectionSettings::CarrierLimitation::withoutMobileSnapshot;
            // The notice depends on the publisher's limitation and on the number of paired
            // devices, which is why this update is connected to both objects below. With no daemon
            // the count is 0. The local name hides the text() helper for the rest of the lambda.
            const auto text =
                ConnectionSettings::carrierLimitationNotice(kind, daemon ? daemon->status().pairedDeviceCount : 0);
            notice->setVisible(text.has_value());
            notice->setText(text.value_or(QString()));
            // Set after the text and taken from it, so that a screen reader and the screen give
            // the same words, including none when there is nothing to say.
            notice->setAccessibleName(notice->text());
        };
        update();
        QObject::connect(cloud, &relay::CloudSnapshotPublisher::stateChanged, notice, update);
        if (daemon) QObject::connect(daemon, &sync::SyncDaemonController::statusChanged, notice, update);
    }
    column->addWidget(new PhoneCompanionCard(page));
    return page;
}

// --- Data, history & refresh ---------------------------------------------

QWidget* dataPage(const ScreenServices& services, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* refresh = new SettingsCard(text("Refresh interval"), QStringLiteral("view-refresh"), page);
    column->addWidget(refresh);
    std::vector<SettingsOption> choices;
    // An option's value is the number of minutes itself. The handler below gets it back as a
    // QVariant and stores it as a double, so no index into this list is ever saved and the choices
    // can be reordered without changing stored settings.
    for (const auto& c : DataSettings::intervalChoices()) choices.push_back({c.minutes, c.title});
    const QString key = QString::fromLatin1(DataSettings::refreshIntervalKey);
    const double stored =
        CorvaneStorageContext::current().standardDefaults().doubleValue(key, DataSettings::defaultRefreshIntervalMin);
    // The stored value itself, so one that is not a choice shows "Select".
    auto* picker = new SettingsChoiceControl(
        text("Interval"), stored, std::move(choices),
        text("How often Corvane pulls fresh data. API providers refresh only when their cached snapshot is older "
             "than this interval."),
        refresh);
    picker->setObjectName(QStringLiteral("settings-refresh-interval-picker"));
    refresh->body()->addWidget(picker);
    refresh->body()->addWidget(new SettingsAppliesAfterRefreshLabel(refresh));
    // key is captured by value since the handler outlives this function. The defaults are fetched
    // again at each change instead of being kept from the time the page was built.
    QObject::connect(picker, &SettingsChoiceControl::selectionChanged, page, [page, key](const QVariant& value) {
        auto d = CorvaneStorageContext::current().standardDefaults();
        const double minutes = value.toDouble();
        // contains is asked first so that with nothing stored the choice is written even when it
        // equals the default. Exact comparison of doubles works here because an earlier choice was
        // stored from the same list: 15 picked twice compares equal, and the second pick returns
        // before anything is written or posted.
        if (d.contains(key) && d.doubleValue(key, -1) == minutes) return;  // the same choice changes nothing
        // Written before the notification goes out, so an observer that reads the defaults in
        // response finds the new interval.
        d.setDouble(key, minutes);
        platform::NotificationCenter::defaultCenter().post(kCorvaneRefreshIntervalChanged);
        const QString ackKey = QString::fromLatin1(DataSettings::fastRefreshNoteAcknowledgedKey);
        // The interval is saved and announced by now, so this return skips nothing but the note.
        // With no acknowledgement stored, it counts as not yet given.
        if (!DataSettings::showsFastRefreshNote(minutes, d.boolValue(ackKey, false))) return;
        auto* note = new QMessageBox(QMessageBox::Information, text("Faster refresh"),
                                     text("Faster refresh polls the claude.ai and Codex session-based connectors more "
                                          "often, which can slightly raise the risk of being logged out or "
                                          "rate-limited. Official API-key providers (Anthropic Admin, OpenAI, "
                                          "OpenRouter) aren't affected."),
                                     QMessageBox::NoButton, page);
        note->setObjectName(QStringLiteral("settings-fast-refresh-note"));
        note->addButton(text("Got it"), QMessageBox::AcceptRole)->setAccessibleName(text("Got it"));
        note->setAttribute(Qt::WA_DeleteOnClose);
        // The acknowledgement is stored when the note is accepted, not when it is shown. If the
        // page is replaced first, the note goes with it and nothing is written, so the next choice
        // that calls for the note shows it again.
        QObject::connect(note, &QMessageBox::accepted, page, [ackKey] {
            CorvaneStorageContext::current().standardDefaults().setBool(ackKey, true);
        });
        // open() returns at once instead of running an event loop inside this handler. The note
        // must therefore live on the heap, and WA_DeleteOnClose frees it when it closes.
        note->open();
    });

    ProviderStore* store = services.store;
    // The budget card reads from and writes to the store throughout, so without one the page ends
    // after the refresh card. Below this line store is not null.
    if (!store) return page;
    auto* budgetCard = new SettingsCard(text("Budget monitoring"), QStringLiteral("office-chart-pie"), page);
    column->addWidget(budgetCard);
    QVBoxLayout* body = budgetCard->body();
    auto* here = new SettingsSubsection(text("On this computer"), budgetCard);
    body->addWidget(here);
    here->body()->addWidget(settingsCaption(text("This computer is the source of truth for budget vs cost mode. Paired "
                                                 "phones mirror this setting as read-only data."),
                                            here));
    auto* budget = new SettingsToggleControl(
        text("Budget monitoring"),
        DataSettings::budgetExplanation(store->budgetMonitoringEnabled(), store->monthlyBudgetUSD()), false,
        store->budgetMonitoringEnabled(), budgetCard);
    budget->setObjectName(QStringLiteral("settings-budget-monitoring"));
    budget->explanationLabel()->setObjectName(QStringLiteral("settings-budget-explanation"));
    body->addWidget(budget);
    auto* targetRow = new QHBoxLayout;
    auto* targetLabel = new QLabel(text("Monthly target"), budgetCard);
    targetLabel->setForegroundRole(QPalette::PlaceholderText);
    targetRow->addWidget(targetLabel);
    targetRow->addStretch(1);
    auto* target = new QLineEdit(budgetCard);
    target->setObjectName(QStringLiteral("settings-budget-target"));
    target->setAccessibleName(text("Monthly target"));
    target->setPlaceholderText(QStringLiteral("0"));
    target->setFixedWidth(100);
    target->setAlignment(Qt::AlignRight);
    target->setText(DataSettings::budgetTargetText(store->monthlyBudgetUSD()));
    targetRow->addWidget(target);
    auto* unit = new QLabel(text("USD / month"), budgetCard);
    unit->setForegroundRole(QPalette::PlaceholderText);
    targetRow->addWidget(unit);
    body->addLayout(targetRow);
    body->addWidget(settingsCaption(text("Used with the toggle above on this computer, in desktop widgets, and in the "
                                         "mirrored snapshots sent to paired phones. Subscriptions are fixed monthly "
                                         "costs; API spend uses provider cost data."),
                                    budgetCard));
    // The explanation is made from both the switch state and the monthly amount, so a change of
    // either has to rebuild it; hence the two connections below. Setting the switch here as well
    // keeps it right when the store is changed from elsewhere.
    auto explain = [budget, store] {
        budget->setOn(store->budgetMonitoringEnabled());
        budget->setExplanation(DataSettings::budgetExplanation(store->budgetMonitoringEnabled(), store->monthlyBudgetUSD()));
    };
    QObject::connect(budget, &SettingsToggleControl::toggled, page, [store](bool on) { store->setBudgetMonitoringEnabled(on); });
    // editingFinished comes on Enter and when the field loses focus, so half-typed amounts are not
    // stored. The number is read in the default locale: with a German one "12,50" gives 12.5. Text
    // that is no number leaves the store alone.
    QObject::connect(target, &QLineEdit::editingFinished, page, [target, store] {
        bool ok = false;
        const double v = QLocale().toDouble(target->text(), &ok);
        if (ok) store->setMonthlyBudgetUSD(v);
        // Runs whether or not the number was read, so the field ends up showing what the store
        // holds: "abc" turns back into the stored amount, and an accepted number takes the
        // standard format.
        target->setText(DataSettings::budgetTargetText(store->monthlyBudgetUSD()));
    });
    QObject::connect(store, &ProviderStore::budgetMonitoringEnabledChanged, budget, explain);
    QObject::connect(store, &ProviderStore::monthlyBudgetUSDChanged, budget, explain);
    return page;
}

// --- Glance surfaces: the menu-bar card ----------------------------------

SettingsSliderControl* slider(const QString& title, const MenuBarGlanceSettings::SliderSpec& spec, double value,
                              const QString& explanation, std::function<QString(double)> valueText,
                              std::function<void(double)> write, QVBoxLayout* into, QWidget* parent) {
    // Limits, step and default all come from the spec; value is just the starting position. The
    // connection is tied to parent, so whatever write captures has to stay valid as long as parent
    // does. The control is returned so that a caller can name it and set its value again later.
    auto* s = new SettingsSliderControl(title, value, spec.minimum, spec.maximum, spec.step, spec.defaultValue,
                                        explanation, false, std::move(valueText), parent);
    QObject::connect(s, &SettingsSliderControl::valueChanged, parent, std::move(write));
    into->addWidget(s);
    return s;
}

// Works as a loop: a control writes to prefs, prefs emits changed, and sync at the end puts the
// stored values back into the controls. prefs must not be null, which glancePage checks; store and
// tray may be, and then the provider boxes or the no-tray note are left out.
QWidget* menuBarCard(MenuBarPreferences* prefs, ProviderStore* store, std::function<void()> openWindows,
                     TrayPresence* tray, QWidget* parent) {
    using namespace MenuBarGlanceSettings;
    auto* card = new SettingsCard(text("Tray display"), QStringLiteral("preferences-desktop-display"), parent);
    card->setObjectName(QStringLiteral("settings-menubar-card"));
    QVBoxLayout* body = card->body();
    auto* here = new SettingsSubsection(text("On this computer"), card);
    body->addWidget(here);
    here->body()->addWidget(settingsCaption(text("These controls affect only the tray on this computer."), here));
    if (tray) {
        // No promise of a tray the desktop does not show; it may appear later.
        auto* none = settingsCaption(text("This desktop shows no tray right now. These settings take effect once a "
                                          "tray appears; until then closing Corvane's window quits it."),
                                     here, true);
        none->setObjectName(QStringLiteral("settings-menubar-no-tray"));
        none->setVisible(!tray->present());
        here->body()->addWidget(none);
        QObject::connect(tray, &TrayPresence::changed, none, [none](bool present) { none->setVisible(!present); });
    }
    auto* windowsRow = new SettingsDisclosureRow(text("Visible windows and order"),
                                                 text("The tray shows the first three visible windows."),
                                                 QStringLiteral("view-list-details"), QString(), std::move(openWindows),
                                                 card);
    windowsRow->setObjectName(QStringLiteral("settings-menubar-windows-row"));
    windowsRow->setSpokenTitle(text("Visible windows and order in the tray"));
    body->addWidget(windowsRow);

    // Rotation: the chips, the cycling switch, its interval and status.
    auto* rotationGroup = new QVBoxLayout;
    rotationGroup->setSpacing(10);
    body->addLayout(rotationGroup);
    auto* chipsBlock = new QVBoxLayout;
    chipsBlock->setSpacing(6);
    rotationGroup->addLayout(chipsBlock);
    chipsBlock->addWidget(groupHeading(text("Additional metrics in rotation"), card));
    chipsBlock->addWidget(
        settingsCaption(text("These chips appear alongside the visible windows in the rotating tray label."), card, true));
    // Keeps each chip together with its switch so that sync can look the chip up in the
    // preferences. The switches are made as off and get their real state from the first sync
    // before the card is returned.
    std::vector<std::pair<MenuBarSystemChip, SettingsToggleControl*>> chipToggles;
    for (const auto& row : chipRows()) {
        auto* chip = new SettingsToggleControl(row.title, row.description, false, false, card);
        chip->setObjectName(QStringLiteral("settings-chip-") +
                            QString::fromStdString(menubar_system_chip::rawValue(row.chip)));
        // row refers to an element of the loop's list, while the handler lives as long as the
        // card, so it needs a copy of its own.
        const MenuBarSystemChip which = row.chip;
        // The toggle's own value is not used: the chip goes if present, else
        // comes last.
        QObject::connect(chip, &SettingsToggleControl::toggled, card, [prefs, which] { prefs->toggleSystemChip(which); });
        chipsBlock->addWidget(chip);
        chipToggles.emplace_back(row.chip, chip);
    }
    rotationGroup->addWidget(settingsDivider(card));
    auto* cycling = new SettingsToggleControl(text("Cycling: rotate between pinned windows + chips"), QString(), false,
                                              prefs->cyclingEnabled(), card);
    cycling->setObjectName(QStringLiteral("settings-menubar-cycling"));
    rotationGroup->addWidget(cycling);
    // The interval and its status sit in a widget of their own because a plain layout can't be
    // hidden. sync shows or hides the block with the cycling switch; thresholdBlock does the same
    // for the auto-switch.
    auto* cyclingBlock = new QWidget(card);
    auto* cyclingLayout = new QVBoxLayout(cyclingBlock);
    cyclingLayout->setContentsMargins(0, 0, 0, 0);
    auto* interval = slider(text("Interval"), cyclingInterval, prefs->cyclingIntervalSec(), QString(), secondsValueText,
                            [prefs](double v) { prefs->setCyclingIntervalSec(v); }, cyclingLayout, cyclingBlock);
    interval->setObjectName(QStringLiteral("settings-menubar-interval"));
    auto* rotation = settingsCaption(QString(), cyclingBlock, true);
    rotation->setObjectName(QStringLiteral("settings-rotation-status"));
    cyclingLayout->addWidget(rotation);
    rotationGroup->addWidget(cyclingBlock);

    body->addWidget(settingsDivider(card));

    // Display: format, providers, colours, dots, template, auto-switch, thresholds.
    auto* display = new QVBoxLayout;
    display->setSpacing(10);
    body->addLayout(display);
    std::vector<SettingsOption> formats;
    // The option's value is the enum's integer, which the handler casts back, so both ends must
    // use the same enum. The string label(f) returns is a temporary, but it lives to the end of
    // the statement, long enough for text() to read it.
    for (auto f : menubar_format::allCases()) formats.push_back({static_cast<int>(f), text(menubar_format::label(f).c_str())});
    auto* format = new SettingsChoiceControl(text("Format"), static_cast<int>(prefs->format()), std::move(formats),
                                             QString(), card);
    format->setObjectName(QStringLiteral("settings-menubar-format"));
    display->addWidget(format);
    QObject::connect(format, &SettingsChoiceControl::selectionChanged, card,
                     [prefs](const QVariant& v) { prefs->setFormat(static_cast<MenuBarFormat>(v.toInt())); });
    // Beside the choice: what the tray here shows of it, and where the label is.
    auto* formatNote = settingsCaption(QString(), card, true);
    formatNote->setObjectName(QStringLiteral("settings-menubar-format-note"));
    display->addWidget(formatNote);

    // Visible providers, collapsed at first.
    auto* providersToggle = new QToolButton(card);
    providersToggle->setObjectName(QStringLiteral("settings-visible-providers"));
    providersToggle->setText(text("Visible providers"));
    providersToggle->setCheckable(true);
    providersToggle->setAutoRaise(true);
    providersToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    providersToggle->setArrowType(Qt::RightArrow);
    display->addWidget(providersToggle, 0, Qt::AlignLeft);
    auto* providersBlock = new QWidget(card);
    auto* providersLayout = new QVBoxLayout(providersBlock);
    providersLayout->setContentsMargins(16, 0, 0, 0);
    if (store) {
        // Runs once while the card is being built, one box for each provider known then. The slug
        // is copied because the handler is called long after the loop's reference to the provider
        // has ended.
        for (const auto& provider : store->providers()) {
            auto* box = new QCheckBox(QString::fromStdString(provider.displayName), providersBlock);
            box->setAccessibleName(box->text());
            const std::string slug = provider.slug;
            box->setChecked(!prefs->hiddenProviderSlugs().count(slug));
            QObject::connect(box, &QCheckBox::toggled, providersBlock, [prefs, slug](bool shown) {
                // The preference lists what is hidden, the reverse of what a tick means. The
                // handler copies the current set, changes one slug and hands the whole set back:
                // with a and b hidden, ticking a leaves just b. Starting from the current set also
                // keeps hidden slugs that have no box here.
                auto hidden = prefs->hiddenProviderSlugs();
                if (shown) hidden.erase(slug);
                else hidden.insert(slug);
                prefs->setHiddenProviderSlugs(std::move(hidden));
            });
            providersLayout->addWidget(box);
        }
    }
    providersLayout->addWidget(
        settingsCaption(text("Hidden providers never appear in the tray or its popup, regardless of pinning."),
                        providersBlock));
    providersBlock->hide();
    display->addWidget(providersBlock);
    QObject::connect(providersToggle, &QToolButton::toggled, providersBlock, [providersToggle, providersBlock](bool open) {
        providersToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        providersBlock->setVisible(open);
    });

    std::vector<SettingsOption> themes;
    for (auto t : menubar_color_theme::allCases())
        themes.push_back({static_cast<int>(t), text(menubar_color_theme::label(t).c_str())});
    auto* theme = new SettingsChoiceControl(text("Color theme"), static_cast<int>(prefs->colorTheme()), std::move(themes),
                                            text("Affects the colored dot in every tray format. Monochrome is good "
                                                 "for users who find the traffic-light noisy."),
                                            card);
    theme->setObjectName(QStringLiteral("settings-color-theme"));
    display->addWidget(theme);
    QObject::connect(theme, &SettingsChoiceControl::selectionChanged, card,
                     [prefs](const QVariant& v) { prefs->setColorTheme(static_cast<MenuBarColorTheme>(v.toInt())); });
    auto* compact = new SettingsToggleControl(
        text("Compact dots mode"),
        text("Show up to 5 colored dots — one per pinned window — instead of any text. Only active when at least one "
             "window is pinned."),
        false, prefs->compactDotsEnabled(), card);
    compact->setObjectName(QStringLiteral("settings-compact-dots"));
    display->addWidget(compact);
    QObject::connect(compact, &SettingsToggleControl::toggled, card, [prefs](bool on) { prefs->setCompactDotsEnabled(on); });

    auto* editor = new QWidget(card);
    editor->setObjectName(QStringLiteral("settings-template-editor"));
    auto* editorLayout = new QVBoxLayout(editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(6);
    auto* editorTitle = new QLabel(text("Custom template"), editor);
    QFont titleFont = editorTitle->font();
    titleFont.setWeight(QFont::Medium);
    editorTitle->setFont(titleFont);
    editorLayout->addWidget(editorTitle);
    auto* templ = new QLineEdit(QString::fromStdString(prefs->customTemplate()), editor);
    templ->setObjectName(QStringLiteral("settings-template-field"));
    templ->setAccessibleName(text("Custom template"));
    templ->setPlaceholderText(text("e.g. ${slug} ${pct}%"));
    editorLayout->addWidget(templ);
    editorLayout->addWidget(settingsCaption(text("Placeholders: ${slug}, ${pct}, ${current}, ${limit}, "
                                                 "${remaining}, ${window}, ${days_left}"),
                                            editor));
    auto* preview = settingsCaption(QString(), editor);
    preview->setObjectName(QStringLiteral("settings-template-preview"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font comes with its own size; it takes over the caption's so that the
    // preview matches the text around it.
    mono.setPointSizeF(preview->font().pointSizeF());
    preview->setFont(mono);
    editorLayout->addWidget(preview);
    display->addWidget(editor);
    // textEdited comes from typing and not from setText, so when sync fills the field, nothing is
    // written back to the preferences.
    QObject::connect(templ, &QLineEdit::textEdited, card,
                     [prefs](const QString& t) { prefs->setCustomTemplate(t.toStdString()); });

    auto* autoSwitch = new SettingsToggleControl(text("Auto-switch when any window > threshold"), QString(), false,
                                                 prefs->conditionalAutoSwitch(), card);
    autoSwitch->setObjectName(QStringLiteral("settings-menubar-auto-switch"));
    display->addWidget(autoSwitch);
    auto* thresholdBlock = new QWidget(card);
    auto* thresholdLayout = new QVBoxLayout(thresholdBlock);
    thresholdLayout->setContentsMargins(0, 0, 0, 0);
    auto* threshold = slider(text("Threshold"), conditionalThreshold, prefs->conditionalThreshold(),
                             text("When any subscription window crosses the threshold, the tray temporarily shows "
                                  "that window instead of your default choice."),
                             percentValueText, [prefs](double v) { prefs->setConditionalThreshold(v); },
                             thresholdLayout, thresholdBlock);
    threshold->setObjectName(QStringLiteral("settings-menubar-threshold"));
    display->addWidget(thresholdBlock);
    display->addWidget(groupHeading(text("Color thresholds"), card));
    auto* green = slider(text("Green until"), greenUntil, prefs->coloringGreenUntil(), QString(), percentValueText,
                         [prefs](double v) { prefs->setColoringGreenUntil(v); }, display, card);
    green->setObjectName(QStringLiteral("settings-menubar-green-until"));
    auto* orange = slider(text("Orange until"), orangeUntil, prefs->coloringOrangeUntil(), QString(), percentValueText,
                          [prefs](double v) { prefs->setColoringOrangeUntil(v); }, display, card);
    orange->setObjectName(QStringLiteral("settings-menubar-orange-until"));

    QObject::connect(cycling, &SettingsToggleControl::toggled, card, [prefs](bool on) { prefs->setCyclingEnabled(on); });
    QObject::connect(autoSwitch, &SettingsToggleControl::toggled, card,
                     [prefs](bool on) { prefs->setConditionalAutoSwitch(on); });
    // Every control shows what the preferences hold, also after a change
    // made elsewhere (the popover, another window).
    auto sync = [=] {
        // The lambda copies the control pointers and the chip list, since these locals end with
        // the function. A chip's switch is on exactly when the chip is in the preferences' list;
        // its place in that list doesn't matter here.
        const auto& chips = prefs->systemChips();
        for (const auto& [chip, toggle] : chipToggles)
            toggle->setOn(std::find(chips.begin(), chips.end(), chip) != chips.end());
        cycling->setOn(prefs->cyclingEnabled());
        cyclingBlock->setVisible(prefs->cyclingEnabled());
        interval->setValue(prefs->cyclingIntervalSec());
        const auto status = rotationStatus(prefs->cyclingItemCount(), prefs->cyclingIntervalSec());
        rotation->setText(status.text);
        rotation->setStyleSheet(status.warning ? QStringLiteral("color: #d9822b;") : QString());
        format->setSelection(static_cast<int>(prefs->format()));
        formatNote->setText(formatShownNote(prefs->format()));
        theme->setSelection(static_cast<int>(prefs->colorTheme()));
        compact->setOn(prefs->compactDotsEnabled());
        editor->setVisible(prefs->format() == MenuBarFormat::customTemplate);
        // The field is replaced just when it differs. Typing x into the middle of "ab" stores
        // "axb", which brings sync back here while the person is still typing; the texts are
        // equal, so the field is left alone. An unconditional setText would throw the cursor to
        // the end at each key.
        if (templ->text().toStdString() != prefs->customTemplate())
            templ->setText(QString::fromStdString(prefs->customTemplate()));
        preview->setText(templatePreview(QString::fromStdString(prefs->customTemplate())));
        autoSwitch->setOn(prefs->conditionalAutoSwitch());
        thresholdBlock->setVisible(prefs->conditionalAutoSwitch());
        threshold->setValue(prefs->conditionalThreshold());
        green->setValue(prefs->coloringGreenUntil());
        orange->setValue(prefs->coloringOrangeUntil());
    };
    // The first call gives the blocks, notes and switches made empty or off their real state
    // before the card is seen. Later calls come from the preferences. The card is the context
    // object, because the lambda holds raw pointers to its children and must not run after they
    // are gone.
    sync();
    QObject::connect(prefs, &MenuBarPreferences::changed, card, sync);
    return card;
}

QWidget* glancePage(const ScreenServices& services, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // Both cards open the same window picker, the widget card's. The cards
    // are made in the order they are shown, which is the order Tab takes.
    auto picker = std::make_shared<QPointer<WidgetGlanceCard>>();
    // The tray card is made first but has to open a picker owned by the card made second. Its
    // callback therefore shares a holder that is empty for now and is filled below. The QPointer
    // inside turns null if the widget card goes away, and a click then does nothing. Without
    // menu-bar preferences the tray card is left out.
    if (MenuBarPreferences* prefs = services.menuBar)
        column->addWidget(menuBarCard(
            prefs, services.store,
            [picker] {
                if (*picker) (*picker)->presentWindowPicker();
            },
            services.tray, page));
    auto* widgets = new WidgetGlanceCard(services.sortPreferences, page);
    *picker = widgets;
    column->addWidget(widgets);
    return page;
}

// --- Privacy ---------------------------------------------------------------

QWidget* privacyPage(const ScreenServices& services, QWidget* parent) {
    return new PrivacySettingsPage(services, parent);
}

}  // namespace

SettingsView::SettingsView(const ScreenServices& services, std::optional<QString> initialSection, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("settings-screen"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(split);

    sidebar_ = new QListWidget(split);
    sidebar_->setObjectName(QStringLiteral("settings-sidebar"));
    sidebar_->setAccessibleName(tr("Settings sections"));
    sidebar_->setMinimumWidth(190);
    sidebar_->setMaximumWidth(260);
    sidebar_->setIconSize(QSize(20, 20));
    sidebar_->setSpacing(2);
    sidebar_->setWordWrap(true);
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are added in the order of sidebarSections(), with nothing skipped or put between them.
    // The row handler below and select() both rely on this to turn a row number into a section and
    // back.
    for (auto s : SettingsSections::sidebarSections()) {
        auto* item = new QListWidgetItem(QIcon::fromTheme(SettingsSections::iconName(s)),
                                         SettingsSections::title(s) + '\n' + SettingsSections::subtitle(s), sidebar_);
        item->setData(Qt::UserRole, static_cast<int>(s));
        // Read as one line; the identifier is for tests and links, not for listeners.
        item->setData(Qt::AccessibleTextRole,
                      tr("%1, %2").arg(SettingsSections::title(s), SettingsSections::subtitle(s)));
        item->setData(kIdentifierRole, SettingsSections::identifier(s));
        item->setSizeHint(QSize(200, 52));
    }

    detail_ = new QScrollArea(split);
    // No stop of its own: Tab goes to the controls in it, which scroll into view.
    kit::passTabThrough(detail_);
    detail_->setObjectName(QStringLiteral("settings-detail"));
    detail_->setWidgetResizable(true);
    detail_->setFrameShape(QFrame::NoFrame);
    // Only the detail side has a stretch factor, so when the window grows, the added width goes to
    // the page while the sidebar keeps its size within its limits.
    split->setStretchFactor(1, 1);
    split->setSizes({240, 800});

    // A row of -1 means that nothing is current and must not be used as an index. The connection
    // has to be made before select() below, because that call shows the first page by changing the
    // current row.
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) showSection(SettingsSections::sidebarSections()[static_cast<std::size_t>(row)]);
    });
    select(SettingsSections::initialSection(initialSection));
}

// A section that isn't in the sidebar is ignored and the present page stays.
void SettingsView::select(SettingsSectionID section) {
    const auto& listed = SettingsSections::sidebarSections();
    const auto it = std::find(listed.begin(), listed.end(), section);
    if (it == listed.end()) return;
    const int row = static_cast<int>(it - listed.begin());
    // The list signals a change of row and nothing else, so choosing the row that is already
    // current would do nothing. In that case the page is shown directly, which builds it anew. For
    // a different row, setCurrentRow leads to showSection through the signal; calling it here as
    // well would build the page twice.
    if (sidebar_->currentRow() == row) showSection(section);
    else sidebar_->setCurrentRow(row);
}

void SettingsView::showSection(SettingsSectionID section) {
    selected_ = section;
    // Built afresh, so a page's state ends when another is chosen.
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* block = new QWidget(holder);
    block->setObjectName(QStringLiteral("settings-content-block"));
    // The cap sits on the block and not on the holder: the scroll area stretches the holder to its
    // full width, and the row inside shares that width out.
    block->setMaximumWidth(kMaxContentWidth);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto* title = new QLabel(SettingsSections::title(section), block);
    title->setObjectName(QStringLiteral("settings-section-title"));
    QFont f = title->font();
    f.setWeight(QFont::DemiBold);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    title->setFont(f);
    column->addWidget(title);
    auto* subtitle = settingsCaption(SettingsSections::subtitle(section), block);
    subtitle->setObjectName(QStringLiteral("settings-section-subtitle"));
    column->addWidget(subtitle);
    column->addWidget(buildPage(section, block));
    column->addStretch(1);
    // Up to 820 px wide at the top-leading corner; beyond that the rest stays empty.
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With stretches of 1000 to 1 the block gets nearly all the width until it reaches its
    // maximum, and the spacer takes what is left. In a 700 px area the block is about 699 px wide;
    // in a 1200 px area it stops at 820 and 380 px stay empty.
    row->addWidget(block, 1000);
    row->addStretch(1);
    // setWidget takes the holder over and deletes the former page at once, with its controls and
    // the connections tied to them. This function must therefore not be called straight from a
    // signal of a control on that page, as the control would be deleted while still emitting.
    detail_->setWidget(holder);
}

QWidget* SettingsView::buildPage(SettingsSectionID section, QWidget* parent) {
    switch (section) {
        case S::connectionAndSource: return connectionPage(services_, parent);
        case S::glanceSurfaces: return glancePage(services_, parent);
        case S::alertsAndDigests:
            // Designated initializers must follow the order in which the members are declared.
            // Members not named keep their defaults, so the section uses the system environment
            // and the rules' store stays empty.
            return new SettingsAlertsSection(
                {.store = services_.store,
                 .notifications = services_.notifications,
                 .dailySummary = services_.dailySummary,
                 .rules = {.withdrawMuted = services_.withdrawMutedReminders}},
                parent);
        case S::dataHistoryAndRefresh: return dataPage(services_, parent);
        case S::privacy: return privacyPage(services_, parent);
        case S::diagnosticsAndAbout: return new DiagnosticsSettingsPage(services_, parent);
        // This section has no page here and gets the empty widget below. The switch has no default
        // label, so a compiler that checks enum switches can point out a newly added section. The
        // result must not be null, since showSection puts it straight into a layout.
        case S::appearanceAndLayout: break;
    }
    return new QWidget(parent);
}

QWidget* makeSettingsScreen(const ScreenServices& services, QWidget* parent) {
    // Without links there is no request, and initialSection() gets an empty optional to choose the
    // opening section from.
    return new SettingsView(services, services.links ? services.links->takeSettingsSectionRequest() : std::nullopt,
                            parent);
}

}  // namespace corvane

#include "moc_SettingsScreen.cpp"
