/*
 * Builds the settings page with the start-at-login switch and the program information, and keeps
 * the switch in step with the real autostart state. The constructor lays out both cards and starts
 * two background reads, the autostart status and the core version, whose answers fill in widgets
 * that already exist. A flip of the switch runs changeStartAtLogin(), which writes the change and
 * then has refreshStartAtLoginStatus() read the state back. Both paths store their outcome in
 * status_ and failureMessage_, from which showWarning() derives the warning row. These members are
 * touched only on the GUI thread, so they need no lock.
 */
#include "app/screens/settings/DiagnosticsSettingsPage.h"

#include "app/Autostart.h"
#include "app/MainWindow.h"
#include "app/UnofficialConnectorDisclosure.h"
#include "app/UpdaterController.h"
#include "platform/base/notification_center.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/kitwidgets/LinkButton.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/settings/SettingsFormatting.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace corvane {
namespace {

// The context string is the key for looking up translations; changing it loses them, and
// translate() then returns the English text.
QString trDiagnosticsPage(const char* english) { return QCoreApplication::translate("DiagnosticsSettingsPage", english); }

// Runs `work` off the GUI thread and hands its result to `then` on the GUI
// thread, unless `owner` is gone by then.
template <class Work, class Then>
void offMainThread(QObject* owner, Work work, Then then) {
    // The callables can run after the caller has returned, so they must capture locals by value.
    // `work` must not touch widgets, which belong to the GUI thread; that is the job of `then`.
    runOffGuiThread("diagnostics", owner, std::move(work), std::move(then));
}

QPushButton* button(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setAccessibleName(title);
    return b;
}

}  // namespace

DiagnosticsSettingsPage::DiagnosticsSettingsPage(const ScreenServices& services, QWidget* parent, Options options)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settings-page-diagnostics"));
    // An option left empty falls back to the real links, URL opener or library version. The
    // handlers below copy the chosen callables, since these locals end with the constructor.
    const auto links = options.links.value_or(DiagnosticsSettings::MakerLinks::build());
    auto openURL = options.openURL ? options.openURL : [](const QUrl& url) { QDesktopServices::openUrl(url); };
    auto coreVersion = options.coreVersion ? options.coreVersion : [] { return libraryVersion(); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // --- Start at login ---
    auto* login = new SettingsCard(trDiagnosticsPage("Start at login"), QStringLiteral("system-shutdown"), this);
    column->addWidget(login);
    auto* here = new SettingsSubsection(trDiagnosticsPage("On this computer"), login);
    login->body()->addWidget(here);
    here->body()->addWidget(settingsCaption(trDiagnosticsPage("Start Corvane automatically when you sign in to this computer."), here));
    // The switch is built before the real state is known; the answer to
    // refreshStartAtLoginStatus() sets its position.
    startAtLogin_ = new SettingsToggleControl(
        trDiagnosticsPage("Start at login"),
        trDiagnosticsPage("Applies only to this computer. Corvane adds itself to your desktop's startup applications (an XDG "
                          "autostart entry)."),
        false, false, login);
    startAtLogin_->setObjectName(QStringLiteral("settings-start-at-login-toggle"));
    login->body()->addWidget(startAtLogin_);
    // Mark, text and folder button share this one row, so showWarning() shows or hides them
    // together.
    warningRow_ = new QWidget(login);
    auto* warningLayout = new QHBoxLayout(warningRow_);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    warningLayout->setSpacing(8);
    auto* mark = new QLabel(QStringLiteral("⚠"), warningRow_);
    mark->setStyleSheet(QStringLiteral("color: #d9822b;"));
    warningLayout->addWidget(mark, 0, Qt::AlignTop);
    auto* fix = new QVBoxLayout;
    fix->setSpacing(6);
    warning_ = settingsCaption(QString(), warningRow_);
    warning_->setObjectName(QStringLiteral("settings-start-at-login-warning"));
    fix->addWidget(warning_);
    // Where the entry lives: the user can look, remove or let it be written.
    const auto config = CorvaneStorageContext::FileManager::defaultManager().configDirectory();
    openFolder_ = button(trDiagnosticsPage("Open Autostart Folder"), warningRow_);
    openFolder_->setObjectName(QStringLiteral("settings-start-at-login-open-folder"));
    // Without a configuration directory there is no folder to open, so the button stays hidden and
    // gets no handler.
    openFolder_->setVisible(config.has_value());
    if (config) {
        const auto folder = platform::xdg_autostart::entryPath(*config).parent_path();
        openFolder_->setToolTip(QString::fromStdString(folder.string()));
        connect(openFolder_, &QPushButton::clicked, this, [openURL, folder] {
            // The folder may not exist yet, and creating one that does changes nothing. The
            // error_code overload keeps a failure from throwing out of the click handler; the URL
            // is opened in either case.
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            openURL(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        });
    }
    auto* fixRow = new QHBoxLayout;
    fixRow->addWidget(openFolder_);
    fixRow->addStretch(1);
    fix->addLayout(fixRow);
    warningLayout->addLayout(fix, 1);
    warningRow_->hide();
    login->body()->addWidget(warningRow_);
    connect(startAtLogin_, &SettingsToggleControl::toggled, this, &DiagnosticsSettingsPage::changeStartAtLogin);
    // The entry can change outside the program (a desktop's startup settings).
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Only the change to active matters: that is when the user comes back, for instance from
        // the folder opened above.
        if (state == Qt::ApplicationActive) refreshStartAtLoginStatus();
    });
    // Comes after the switch and the warning row are built, because the answer writes to both.
    refreshStartAtLoginStatus();

    // --- About ---
    auto* about = new SettingsCard(trDiagnosticsPage("About"), QStringLiteral("help-about"), this);
    column->addWidget(about);
    // The core version row starts with a placeholder, so the page can appear without waiting for
    // the library's answer.
    const auto rows = DiagnosticsSettings::versionRows(SettingsFormatting::appVersionString(),
                                                       QString::fromUtf8(DiagnosticsSettings::coreVersionPlaceholder),
                                                       CorvaneStorageContext::bundleIdentifier());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* row = new SettingsKeyValueRow(rows[i].key, rows[i].value, about);
        about->body()->addWidget(row);
        // Relies on versionRows() putting the core version second, and on the last label in the
        // row being its value. Reordering those rows would send the version to the wrong one. If
        // no label is found, coreVersion_ stays null and the answer below skips it.
        if (i == 1) {
            const auto labels = row->findChildren<QLabel*>();
            coreVersion_ = labels.isEmpty() ? nullptr : labels.back();
            if (coreVersion_) coreVersion_->setObjectName(QStringLiteral("settings-core-version"));
        }
    }
    // The signal is emitted even when there is no label to fill, so a listener learns in either
    // case that the answer has arrived.
    offMainThread(this, [coreVersion] { return coreVersion(); }, [this](std::string version) {
        if (coreVersion_) coreVersion_->setText(QString::fromStdString(version));
        emit coreVersionShown();
    });

    for (const auto& link : DiagnosticsSettings::linkRows(links)) {
        auto* l = new kit::LinkButton(link.title, about);
        l->setObjectName(QStringLiteral("settings-about-link"));
        // Copied because `link` refers into a list that is gone after the loop, while the click
        // comes later.
        const QUrl url = link.url;
        connect(l, &QPushButton::clicked, this, [openURL, url] { openURL(url); });
        about->body()->addWidget(l);
    }
    // Asked once, when the page is built: the same answer picks the source rows and decides
    // whether there is a "Check now" button. A null updater counts as no.
    const bool signedUpdates = services.updater && services.updater->canCheckForUpdates();
    for (const auto& row : DiagnosticsSettings::sourceRows(signedUpdates))
        about->body()->addWidget(new SettingsKeyValueRow(row.key, row.value, about));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    if (signedUpdates) {
        auto* check = button(trDiagnosticsPage("Check now"), about);
        check->setObjectName(QStringLiteral("settings-check-updates"));
        // The handler keeps this bare pointer, so the updater must live as long as the button can
        // be clicked.
        UpdaterController* updater = services.updater;
        connect(check, &QPushButton::clicked, this, [updater] {
            // Asked again at the click, since the answer may have changed since the page was
            // built.
            if (updater->canCheckForUpdates()) updater->checkForUpdates();
        });
        actions->addWidget(check);
    }
    auto* onboarding = button(trDiagnosticsPage("Show welcome / onboarding"), about);
    onboarding->setObjectName(QStringLiteral("settings-show-onboarding"));
    // The page only posts the request; showing the welcome is left to whoever observes this
    // notification.
    connect(onboarding, &QPushButton::clicked, this,
            [] { platform::NotificationCenter::defaultCenter().post(kShowOnboardingRequested); });
    actions->addWidget(onboarding);
    auto* reset = button(trDiagnosticsPage("Reset unofficial connector disclosures"), about);
    reset->setObjectName(QStringLiteral("settings-reset-disclosures"));
    actions->addWidget(reset);
    // No mail URL means no feedback button at all, rather than a disabled one.
    if (const auto mail = DiagnosticsSettings::feedbackMailURL(links.feedbackMailbox)) {
        auto* feedback = button(trDiagnosticsPage("Send feedback"), about);
        feedback->setObjectName(QStringLiteral("settings-send-feedback"));
        const QUrl url = *mail;
        connect(feedback, &QPushButton::clicked, this, [openURL, url] { openURL(url); });
        actions->addWidget(feedback);
    }
    actions->addStretch(1);
    about->body()->addLayout(actions);
    // Takes no space until the first reset; after that it stays visible, and further clicks set
    // the same message again.
    auto* resetMessage = settingsCaption(QString(), about, true);
    resetMessage->setObjectName(QStringLiteral("settings-disclosure-reset-message"));
    resetMessage->hide();
    about->body()->addWidget(resetMessage);
    connect(reset, &QPushButton::clicked, this, [resetMessage] {
        // The store is made afresh for each click, so it works on the storage context current at
        // that moment and the page holds none.
        UnofficialConnectorDisclosureStore(CorvaneStorageContext::current().standardDefaults()).resetAll();
        resetMessage->setText(DiagnosticsSettings::disclosureResetMessage());
        resetMessage->show();
    });

    auto* statement = settingsCaption(DiagnosticsSettings::localFirstStatement(), about);
    statement->setContentsMargins(0, 4, 0, 0);
    about->body()->addWidget(statement);

    auto* thanks = new QToolButton(about);
    thanks->setObjectName(QStringLiteral("settings-acknowledgements"));
    thanks->setText(trDiagnosticsPage("Acknowledgements"));
    thanks->setCheckable(true);
    thanks->setAutoRaise(true);
    thanks->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    thanks->setArrowType(Qt::RightArrow);
    about->body()->addWidget(thanks, 0, Qt::AlignLeft);
    auto* list = new QWidget(about);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(16, 2, 0, 0);
    listLayout->setSpacing(10);
    for (const auto& a : DiagnosticsSettings::acknowledgements()) {
        auto* row = new QHBoxLayout;
        auto* name = new QLabel(a.name, list);
        QFont f = name->font();
        // Scaled from the label's own font, so it follows the application's font size: 10 pt
        // becomes 8.8 pt.
        f.setPointSizeF(f.pointSizeF() * 0.88);
        f.setWeight(QFont::DemiBold);
        name->setFont(f);
        row->addWidget(name);
        row->addStretch(1);
        auto* licence = settingsCaption(a.licence, list, true);
        licence->setWordWrap(false);
        row->addWidget(licence);
        listLayout->addLayout(row);
    }
    // Starts hidden to match the unchecked button and its right arrow; the handler below then
    // changes arrow and list together.
    list->hide();
    about->body()->addWidget(list);
    connect(thanks, &QToolButton::toggled, this, [thanks, list](bool open) {
        thanks->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        list->setVisible(open);
    });
}

// Reads the status in the background and lets the answer set the switch. status_ is stored before
// showWarning() because that reads it, and the signal comes last, when the widgets already show
// the new state. failureMessage_ is left alone, so a failure text survives the re-read that
// follows a failed change.
void DiagnosticsSettingsPage::refreshStartAtLoginStatus() {
    offMainThread(this, [] { return AutostartService::status(); }, [this](LoginItemStatus status) {
        status_ = status;
        startAtLogin_->setOn(status == LoginItemStatus::enabled);
        showWarning();
        emit startAtLoginStatusShown();
    });
}

// Drops the previous failure text at once, then writes the setting in the background. A result
// that tests true means failure. Example: the user turns the switch on and the write fails; the
// message for `on` is stored, the re-read finds the entry not enabled, the switch goes back to off
// and the warning appears.
void DiagnosticsSettingsPage::changeStartAtLogin(bool on) {
    failureMessage_.reset();
    showWarning();
    offMainThread(this, [on] { return AutostartService::setEnabled(on); }, [this, on](LoginItemResult result) {
        // Set before the refresh, whose answer calls showWarning() and so brings this text to the
        // screen.
        if (result) failureMessage_ = DiagnosticsSettings::changeFailureMessage(on);
        // The switch ends at the real state either way.
        refreshStartAtLoginStatus();
    });
}

// Works from the last status read and the last failure, so call it after changing either. With no
// warning to give, the text is emptied and the row hidden.
void DiagnosticsSettingsPage::showWarning() {
    const auto warning = DiagnosticsSettings::startAtLoginWarning(failureMessage_, status_);
    warning_->setText(warning.value_or(QString()));
    warningRow_->setVisible(warning.has_value());
}

}  // namespace corvane

#include "moc_DiagnosticsSettingsPage.cpp"
