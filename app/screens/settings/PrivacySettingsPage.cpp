/*
 * Builds a page of privacy switches and log rows, and carries out the deletion of all local data.
 * The switches save their new value as soon as they are toggled. The deletion is a chain, from
 * askToDeleteAll through deleteAllConfirmed, stopWorkersAndWipe and runWipe to showResult, in
 * which the refresh and the daemon must report that they have stopped before the next step begins,
 * because a late write would bring deleted data back. What to delete is collected on the GUI
 * thread and deleted off it; dismissing the result runs a reduced second pass and then quits.
 */
#include "app/screens/settings/PrivacySettingsPage.h"

#include "app/Autostart.h"
#include "app/LaunchLease.h"
#include "app/diagnostics/DiagnosticsLogWindow.h"
#include "app/screens/settings/ConnectionLogSheet.h"
#include "app/services/ShellServices.h"
#include "app/sync/SyncDaemonController.h"
#include "app/sync/SyncHostNames.h"
#include "shared/diagnostics/DiagnosticsLogStore.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/model/Localization.h"
#include "shared/privacy/PrivacyAuditLog.h"
#include "shared/shell/CrashLogWriter.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <unistd.h>

namespace corvane {
namespace {

// Looks texts up under the plain context "PrivacySettingsPage". The class's own tr() would use the
// name with its namespace, so mixing the two would split the translations over two contexts.
QString trPrivacyPage(const char* english) { return QCoreApplication::translate("PrivacySettingsPage", english); }

// One row of the switch table. The pointer to member says which PrivacyMode flag the switch
// controls, so a single handler serves them all; the texts are English keys translated when the
// switch is built, and the name becomes the widget's object name.
struct VisibilitySwitch {
    const char* title;
    const char* explanation;
    bool PrivacyMode::*flag;
    const char* name;
};

}  // namespace

// Keeps a copy of the services, whose pointers may be null: a log row is then left out and the
// visibility switches are disabled. The keychain and file objects are borrowed, are used on a
// worker thread and must outlive the deletion. The default quit calls _exit, which skips
// destructors and exit handlers, so nothing can save state again on the way out.
PrivacySettingsPage::PrivacySettingsPage(const ScreenServices& services, QWidget* parent, Quit quit,
                                         settings::WipeKeychain* keychain, settings::WipeFiles* files)
    : QWidget(parent),
      services_(services),
      quit_(quit ? std::move(quit) : Quit([](int status) { ::_exit(status); })),
      keychain_(keychain ? keychain : &settings::vaultKeychain()),
      files_(files ? files : &settings::diskFiles()) {
    setObjectName(QStringLiteral("settings-page-privacy"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* card = new SettingsCard(trPrivacyPage("Privacy & visibility"), QStringLiteral("security-high"), this);
    column->addWidget(card);
    QVBoxLayout* body = card->body();
    body->addWidget(settingsCaption(
        trPrivacyPage("Applies on this computer. Paired devices mirror these visibility choices where noted."), card));

    auto* local = new SettingsSubsection(trPrivacyPage("On this computer"), card);
    body->addWidget(local);
    // The first text becomes the bold heading, the other two the small print below it. Passing all
    // three to one arg() call fills the places in a single pass, so a percent sign followed by a
    // digit in a translation is not replaced again.
    auto* analytics = new QLabel(
        QStringLiteral("<b>%1</b><br><small>%2 %3</small>")
            .arg(trPrivacyPage("Behavioral analytics are off"),
                 trPrivacyPage("Corvane does not send prompts, usage figures, credentials, or interaction analytics."),
                 trPrivacyPage("Crash reports are sent only when this build is configured with a crash-report address, "
                               "and then only scrubbed crash and performance diagnostics.")),
        local);
    analytics->setWordWrap(true);
    local->body()->addWidget(analytics);
    // Read once while the page is built, so these row texts keep the language of that moment.
    const bool polish = isPolishLanguage();
    if (PrivacyAuditLog* audit = services_.privacyAudit) {
        auto* row = new SettingsDisclosureRow(
            polish ? QStringLiteral("Dziennik połączeń") : QStringLiteral("Connection log"),
            polish ? QStringLiteral("Tylko host, cel, czas i wynik.")
                   : QStringLiteral("Only host, purpose, time, and outcome."),
            QStringLiteral("network-workgroup"), QString(),
            [audit, this] {
                // Each click creates a new sheet, owned by the top-level window and deleted when
                // it closes, so no pointer to it is kept. The handler holds the log by address,
                // and the log must therefore outlive the page.
                auto* sheet = new ConnectionLogSheet(
                    *audit, [](std::string_view h) { return sync::displayHostName(h); }, window());
                sheet->setAttribute(Qt::WA_DeleteOnClose);
                kit::returnFocusOnClose(sheet, this);
                sheet->open();
            },
            local);
        row->setObjectName(QStringLiteral("settings-privacy-audit-log"));
        local->body()->addWidget(row);
    }
    if (DiagnosticsLogStore* store = services_.diagnosticsLog) {
        auto* row = new SettingsDisclosureRow(
            trPrivacyPage("Diagnostics log"), trPrivacyPage("On-device app logs for troubleshooting"), QStringLiteral("text-x-generic"),
            QString(),
            [store, this] {
                auto* w = new DiagnosticsLogWindow(*store, window());
                w->setAttribute(Qt::WA_DeleteOnClose);
                kit::returnFocusOnClose(w, this);
                w->open();
            },
            local);
        row->setObjectName(QStringLiteral("settings-diagnostics-log"));
        local->body()->addWidget(row);
    }
    local->body()->addWidget(settingsCaption(trPrivacyPage("These controls affect this computer. Snapshot privacy below is "
                                                           "also applied before data is mirrored to paired phones."),
                                             local));

    // The order matters: entry 0 goes into the tray section and entries 1 to 4 into the section on
    // mirrored snapshots, both picked by index below.
    static const VisibilitySwitch switches[] = {
        {"Hide in the tray",
         "Masks exact costs in the tray on this computer; shows budget percent only when Budget monitoring is on.",
         &PrivacyMode::hideOnMenuBar, "settings-privacy-hide-menu-bar"},
        {"Hide in main window (Overview)",
         "Masks exact costs in Overview on this computer while keeping usage percentages visible.",
         &PrivacyMode::hideInOverview, "settings-privacy-hide-overview"},
        {"Hide in widget snapshots",
         "Removes money and budget values from snapshots before widgets or paired phones can read them.",
         &PrivacyMode::hideOnWidget, "settings-privacy-hide-widget"},
        {"Hide costs", "Affects costs in the tray, Overview, widgets, and mirrored paired-device snapshots.",
         &PrivacyMode::hideCosts, "settings-privacy-hide-costs"},
        {"Hide budget",
         "Affects budget bars and budget-limit values in Overview, widgets, and mirrored paired-device snapshots.",
         &PrivacyMode::hideBudget, "settings-privacy-hide-budget"},
    };
    // Adds one switch to the given layout, starting from the flag's current value. Without a store
    // the switch shows off and is disabled, so a user's click does not reach the handler, which
    // uses the store untested.
    auto addSwitch = [this](const VisibilitySwitch& s, QVBoxLayout* into, QWidget* owner) {
        ProviderStore* store = services_.store;
        auto* toggle = new SettingsToggleControl(trPrivacyPage(s.title), trPrivacyPage(s.explanation), false,
                                                 store && store->privacy().*(s.flag), owner);
        toggle->setObjectName(QString::fromLatin1(s.name));
        toggle->setEnabled(store != nullptr);
        const auto flag = s.flag;
        connect(toggle, &SettingsToggleControl::toggled, this, [store, flag](bool on) {
            // The whole mode is read afresh at each toggle, one flag is changed and the whole is
            // written back. A copy taken when the page was built would undo later changes: with
            // "Hide costs" turned on first, toggling "Hide budget" would switch it off again.
            PrivacyMode mode = store->privacy();
            mode.*flag = on;
            store->setPrivacy(mode);
        });
        into->addWidget(toggle);
    };
    body->addWidget(settingsDivider(card));
    auto* menuBar = new SettingsSubsection(trPrivacyPage("Tray on this computer only"), card);
    body->addWidget(menuBar);
    menuBar->body()->addWidget(settingsCaption(trPrivacyPage("These options affect the tray on this computer."), menuBar));
    addSwitch(switches[0], menuBar->body(), menuBar);
    body->addWidget(settingsDivider(card));
    auto* mirrored = new SettingsSubsection(trPrivacyPage("Main window and mirrored snapshots"), card);
    body->addWidget(mirrored);
    mirrored->body()->addWidget(settingsCaption(
        trPrivacyPage("These options affect this computer's Overview and the snapshots used by widgets and paired phones."),
        mirrored));
    // The bound is the length of the table, so a row added there needs a change here too.
    for (int i = 1; i < 5; ++i) addSwitch(switches[i], mirrored->body(), mirrored);

    body->addWidget(settingsDivider(card));
    auto* maintenance = new SettingsSubsection(trPrivacyPage("Local to this computer"), card);
    body->addWidget(maintenance);
    maintenance->body()->addWidget(settingsCaption(trPrivacyPage("These maintenance options affect only this computer."),
                                                   maintenance));
    platform::UserDefaults defaults = CorvaneStorageContext::current().standardDefaults();
    // Used only to show the path in the explanation below; nothing on this page creates the folder
    // or writes to it.
    const QString crashFolder = QString::fromStdString(
        (CorvaneStorageContext::current().applicationSupportDirectory() /
         std::string(CorvaneStorageContext::programFolderName) / "crashes")
            .string());
    // A preference that was never set reads as false, so crash files stay off until the user asks
    // for them.
    auto* crash = new SettingsToggleControl(
        trPrivacyPage("Write local crash files on this computer"),
        trPrivacyPage("Restart required to enable. Opt-out takes effect immediately. Files are written to %1/. Crash reports "
                      "sent to a configured crash-report address are handled separately.")
            .arg(crashFolder),
        true, defaults.boolValue(QString::fromLatin1(CrashLogWriter::optInKey), false), maintenance);
    crash->setObjectName(QStringLiteral("settings-privacy-crash-files"));
    connect(crash, &SettingsToggleControl::toggled, this, [](bool on) {
        CorvaneStorageContext::current().standardDefaults().setBool(QString::fromLatin1(CrashLogWriter::optInKey), on);
        // The signal handlers cannot read preferences: they follow the
        // writer's own flag, so turning off stops them now. Installing them
        // still waits for the next launch.
        CrashLogWriter::setOptedIn(on);
    });
    maintenance->body()->addWidget(crash);
    auto* remove = new QPushButton(trPrivacyPage("Delete all Corvane data"), maintenance);
    remove->setObjectName(QStringLiteral("settings-privacy-delete-all"));
    remove->setToolTip(trPrivacyPage("Remove local caches, snapshots, logs, preferences, and Corvane keyring entries."));
    remove->setAccessibleName(trPrivacyPage("Delete all Corvane data"));
    remove->setStyleSheet(QStringLiteral("QPushButton { color: #c62828; }"));
    // The click only opens the question; nothing is stopped or deleted before it is confirmed.
    connect(remove, &QPushButton::clicked, this, &PrivacySettingsPage::askToDeleteAll);
    auto* removeRow = new QHBoxLayout;
    removeRow->addWidget(remove);
    removeRow->addStretch(1);
    maintenance->body()->addLayout(removeRow);
    maintenance->body()->addWidget(
        settingsCaption(trPrivacyPage("Advanced reset. Corvane quits after deleting; open it again to start fresh."),
                        maintenance, true));
    column->addStretch(1);
}

void PrivacySettingsPage::askToDeleteAll() {
    auto* box = new QMessageBox(QMessageBox::Warning, trPrivacyPage("Delete all local Corvane data?"),
                                trPrivacyPage("This removes local snapshots, histories, caches, logs, preferences, and "
                                              "Corvane keyring entries. Corvane quits afterwards."),
                                QMessageBox::NoButton, window());
    box->setObjectName(QStringLiteral("settings-privacy-delete-confirm"));
    QPushButton* confirm = box->addButton(trPrivacyPage("Delete all Corvane data"), QMessageBox::DestructiveRole);
    box->addButton(trPrivacyPage("Cancel"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The clicked button is compared by address, so neither the translated label nor the role
    // matters. Cancelling or closing the box leaves everything as it was. open() returns at once,
    // which is why the answer arrives here and not after the call.
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton* b) {
        if (b == confirm) deleteAllConfirmed();
    });
    box->open();
}

// Collects what a deletion covers, reading live objects such as the provider list, so it is called
// on the GUI thread before the work is handed over. Services that are null add nothing. The store
// callbacks hold plain pointers and run later on the worker, so the stores must live until it has
// finished.
settings::LocalDataWipePlan PrivacySettingsPage::plan() const {
    // Holds the vault keys of the providers known at this moment; providers without one are
    // skipped, and without a store the list stays empty.
    std::vector<std::string> keys;
    if (services_.store)
        for (const auto& p : services_.store->providers())
            if (p.vaultKey) keys.push_back(*p.vaultKey);
    const LeasePaths leases = LeasePaths::standard();
    auto plan = settings::LocalDataWipePlan::standard(CorvaneStorageContext::current(),
                                                      {leases.foreground, leases.producer}, std::move(keys));
    plan.loginItems = loginItemsToTurnOff();
    // The stores delete under the app-group lock, so no other process writes back.
    if (UsageHistoryStore* days = services_.usageDays)
        plan.stores.push_back({"usage history", [days] { return days->removePersisted(); }});
    // A step has to return a bool. This one always gives true, while the daily history above
    // passes on its store's own answer.
    if (HourlyUsageStore* hourly = services_.hourlyUsage)
        plan.stores.push_back({"hourly usage", [hourly] {
                                   hourly->removePersistedSamples();
                                   return true;
                               }});
    return plan;
}

void PrivacySettingsPage::deleteAllConfirmed() {
    // A refresh commits the state file, the snapshot and log lines when it
    // ends: let the one in flight end, and none start, before anything goes.
    if (!services_.refresh) return stopWorkersAndWipe();
    // The callback may come after the page has been destroyed. The guarded pointer is then null,
    // and the chain ends before any file is deleted.
    QPointer<PrivacySettingsPage> self(this);
    services_.refresh->stopThen([self] {
        if (self) self->stopWorkersAndWipe();
    });
}

// Second link of the chain, entered once no refresh is running. The publisher and both logs are
// stopped by direct calls; the daemon comes last because its stop reports back later, and the wipe
// has to hang on that report. Without a daemon the wipe starts directly.
void PrivacySettingsPage::stopWorkersAndWipe() {
    // Nothing may write again behind the delete.
    if (services_.relayPublisher) services_.relayPublisher->stop();
    if (services_.diagnosticsLog) services_.diagnosticsLog->clearAndStopWriting();
    if (services_.privacyAudit) services_.privacyAudit->clearAndStopWriting();
    if (!services_.syncDaemon) return runWipe();
    // The daemon writes its files and keychain items until its shutdown ends.
    QPointer<PrivacySettingsPage> self(this);
    services_.syncDaemon->stopThen([self] {
        if (self) self->runWipe();
    });
}

// Hands the deletion to a worker thread. The plan is complete before the worker starts, and the
// worker receives copies of the pointers it needs instead of the page, so it reads no widget state
// from the wrong thread.
void PrivacySettingsPage::runWipe() {
    auto work = std::make_shared<settings::LocalDataWipePlan>(plan());
    QPointer<PrivacySettingsPage> self(this);
    settings::WipeKeychain* keychain = keychain_;
    settings::WipeFiles* files = files_;
    // Taken here so that the worker can drain queued saves without going through the store itself;
    // null when there is no store.
    ProviderStorePersistenceCoordinator* saves =
        services_.store ? &services_.store->persistenceCoordinator() : nullptr;
    runOffGuiThread(
        "delete all data", this,
        [work, keychain, files, saves] {
            // A save already queued would otherwise land behind the delete.
            if (saves) saves->drain();
            // Runs only after the drain, and the result travels back in a shared pointer to the
            // callback that shows it.
            return std::make_shared<settings::LocalDataWipeResult>(settings::runLocalDataWipe(*work, *keychain, *files));
        },
        [self](std::shared_ptr<settings::LocalDataWipeResult> result) { self->showResult(*result); });
}

// Reports the outcome of the first pass and arranges the exit. The signal goes out before the box
// is built, so listeners have the texts without waiting for the user.
void PrivacySettingsPage::showResult(const settings::LocalDataWipeResult& result) {
    emit wipeFinished(result.title(), result.message());
    auto* box = new QMessageBox(result.succeeded() ? QMessageBox::Information : QMessageBox::Warning, result.title(),
                                result.message(), QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("settings-privacy-delete-result"));
    // Replaces the message given to the constructor: the title becomes the main text as well, and
    // the message moves to the smaller informative text below it.
    box->setText(result.title());
    box->setInformativeText(result.message());
    // finished comes for every way of closing the box, by button, Escape or window frame, so each
    // of them leads to the second pass and the exit, also after a wipe that reported failures.
    connect(box, &QMessageBox::finished, this, [this] {
        // A worker stopped mid-write may have put a file back while the alert
        // was open; a second pass over the files catches it before leaving,
        // off the GUI thread like the first (it asks the keyring too).
        auto again = std::make_shared<settings::LocalDataWipePlan>(plan());
        // Stores, provider keys and login items belong to the first pass alone. Emptying the three
        // lists leaves the remaining parts of the standard plan to be run again.
        again->stores.clear();
        again->providerKeys.clear();
        again->loginItems.clear();
        settings::WipeKeychain* keychain = keychain_;
        settings::WipeFiles* files = files_;
        // This run is not tied to the page, which may be gone when it ends, so the callbacks hold
        // copies of the quit function and the two pointers and never use the page itself.
        const Quit quit = quit_;
        // When the work starts, quit follows once the pass is over, and its result is not shown.
        // When it cannot start, that callback does not come, so the line below quits directly.
        const bool started = runOffGuiThread(
            "delete all data, second pass", nullptr,
            [again, keychain, files] { settings::runLocalDataWipe(*again, *keychain, *files); },
            [quit] { quit(0); });
        if (!started) quit(0);  // the process is ending already
    });
    box->open();
}

}  // namespace corvane

#include "moc_PrivacySettingsPage.cpp"
