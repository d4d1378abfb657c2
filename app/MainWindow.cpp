/*
 * Builds the main window: a sidebar of sections, a stack that holds the current section's screen,
 * a toolbar and the menus. The stored value under kMainSelectionKey is what decides the selection.
 * The sidebar and the View menu write it through setSelection, while the deep-link router writes
 * it itself and has the window read it back; both ways end in showSection, which builds the screen
 * anew. Refreshes and the onboarding sheet run through the services and report back by callbacks,
 * which hold the window in a QPointer because it may be gone by then.
 */
#include "app/MainWindow.h"

#include "app/QuitKey.h"

#include "platform/base/freed_heap.h"
#include "platform/qt/kit/symbols.h"

#include "app/AppLifecycle.h"
#include "app/AutoRefreshController.h"
#include "app/DeepLinks.h"
#include "app/StoredFileNoticeBar.h"
#include "app/UpdaterController.h"
#include "app/WindowRouter.h"
#include "app/screens/PlaceholderScreen.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace corvane {

namespace {

platform::UserDefaults standardDefaults() { return CorvaneStorageContext::current().standardDefaults(); }

// Theme icons where the desktop has them; the style's own otherwise.
QIcon symbolIcon(const char* themeName, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
}

// A section's: the theme's, else its drawn glyph, else the style's.
QIcon sectionIcon(const SectionEntry& entry) {
    // Without a drawn glyph the style's icon is the fallback. With one, the glyph takes that place
    // and the style's icon is not used.
    if (!entry.glyph) return symbolIcon(entry.themeIcon, entry.fallbackIcon);
    return QIcon::fromTheme(QString::fromLatin1(entry.themeIcon),
                            platform::Symbols::icon(QString::fromLatin1(entry.glyph)));
}

// Locale time with seconds and no date, like a medium time style.
QString mediumTime(const QDateTime& time) {
    // Seconds are put in after the minutes: "HH:mm" becomes "HH:mm:ss" and "h:mm AP" becomes
    // "h:mm:ss AP". A format that already has them is left alone.
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("ss"))) format.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return locale.toString(time.time(), format);
}

}  // namespace

// The order matters: the sidebar, the stack, the heap timer and the toolbar's label must exist
// before the last two calls, which show the first screen and fill in the refresh time.
MainWindow::MainWindow(const MainWindowServices& services, QWidget* parent)
    : QMainWindow(parent), services_(services), updater_(services.updater) {
    setWindowTitle(tr("Corvane"));
    tagMainWindow(this);
    setMinimumSize(820, 600);
    resize(kMainWindowDefaultWidth, kMainWindowDefaultHeight);
    // A screen's build, its first redraws and the screen it replaced leave
    // freed pages behind; once the switch has settled they go back.
    heapSettle_ = new QTimer(this);
    heapSettle_->setSingleShot(true);
    heapSettle_->setInterval(std::chrono::seconds(2));
    connect(heapSettle_, &QTimer::timeout, this, [] { platform::returnFreedHeap(); });

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    sidebar_ = new QListWidget(splitter);
    sidebar_->setObjectName(QStringLiteral("sidebar"));
    sidebar_->setMinimumWidth(190);
    sidebar_->setMaximumWidth(250);
    sidebar_->setAccessibleName(tr("Corvane"));
    // Sidebar titles are shown as they stand; the View menu's commands are translated.
    for (const auto& entry : services_.sections) {
        // Rows are added in the order of services_.sections, so row i is section i. The selection
        // handler and rowOf rely on this.
        auto* item = new QListWidgetItem(sectionIcon(entry),
                                         QString::fromUtf8(entry.title), sidebar_);
        item->setData(Qt::UserRole, entry.rawValue);
    }
    // The section screens, with the notices of unreadable stored files above.
    auto* content = new QWidget(splitter);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (services_.storedFileResets) {
        storedFileNotices_ = new StoredFileNoticeBar(*services_.storedFileResets, content);
        auto* margin = new QVBoxLayout;
        margin->setContentsMargins(12, 10, 12, 4);
        margin->addWidget(storedFileNotices_);
        column->addLayout(margin);
    }
    stack_ = new QStackedWidget(content);
    column->addWidget(stack_, 1);
    // Fixes the order in the splitter, sidebar at 0 and content at 1, which the stretch factor and
    // the sizes below refer to. Only the content grows with the window.
    splitter->addWidget(sidebar_);
    splitter->addWidget(content);
    splitter->setStretchFactor(1, 1);
    // The starting width of 210 lies inside the sidebar's limits of 190 and 250.
    splitter->setSizes({210, kMainWindowDefaultWidth - 210});
    setCentralWidget(splitter);

    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Reacts only to the user's choice. While showSection moves the row itself,
        // syncingSidebar_ is set, and a row of -1 means that nothing is current.
        if (syncingSidebar_ || row < 0 || row >= static_cast<int>(services_.sections.size())) return;
        setSelection(services_.sections[static_cast<std::size_t>(row)].rawValue);
    });

    buildToolbar();
    buildMenus();

    // The router has already stored the selection when it emits this, so the value passed along is
    // ignored and the stored one is read.
    connect(&CorvaneDeepLinkRouter::shared(), &CorvaneDeepLinkRouter::mainSelectionWritten, this,
            [this](const QString&) { reloadSelection(); });

    // Notification handlers live as long as the window content.
    auto& center = platform::NotificationCenter::defaultCenter();
    QPointer<MainWindow> self(this);
    // Wraps a window action as an observer. Observers run on the thread that posts, which need not
    // be the GUI thread, so the work is posted there and the window is checked only when it runs.
    auto onMain = [self](std::function<void(MainWindow&)> work) {
        return [self, work](const platform::Notification&) {
            postToGuiThread([self, work] { if (self) work(*self); });
        };
    };
    onboardingObserver_ = center.observe(kShowOnboardingRequested, platform::DeliveryThread::Posting,
                                         onMain([](MainWindow& w) { w.showOnboarding(); }));
    intervalObserver_ = center.observe(kRefreshIntervalChanged, platform::DeliveryThread::Posting,
                                       onMain([](MainWindow& w) { w.services_.autoRefresh.restartMainTimer(); }));
    cyclingObserver_ = center.observe(kMenuBarCyclingChanged, platform::DeliveryThread::Posting,
                                      onMain([](MainWindow& w) { w.services_.autoRefresh.restartCyclingTimer(); }));

    // The toolbar follows every committed refresh: the timer's, the tray's,
    // Ctrl+R's, a link's or a sheet's as well as its own button's.
    services_.readings.followLastRefresh(this, [this] { updateLastRefreshText(); });

    // Shows the section stored by an earlier run or by a link that came before the window.
    reloadSelection();
    updateLastRefreshText();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar() {
    auto* toolbar = addToolBar(tr("Toolbar"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);

    auto* status = new QWidget(toolbar);
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    auto* clock = new QLabel(status);
    clock->setPixmap(symbolIcon("view-refresh", QStyle::SP_BrowserReload).pixmap(12, 12));
    lastRefreshLabel_ = new QLabel(status);
    lastRefreshLabel_->setObjectName(QStringLiteral("lastRefresh"));
    QFont caption = lastRefreshLabel_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    lastRefreshLabel_->setFont(caption);
    lastRefreshLabel_->setStyleSheet(QStringLiteral("color: rgb(128,128,128);"));
    row->addWidget(clock);
    row->addWidget(lastRefreshLabel_);

    // Two expanding spacers, one on either side, keep the refresh status in the middle and push
    // the button to the end of the toolbar.
    auto* spacerLeft = new QWidget(toolbar);
    spacerLeft->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* spacerRight = new QWidget(toolbar);
    spacerRight->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacerLeft);
    toolbar->addWidget(status);
    toolbar->addWidget(spacerRight);

    refreshButton_ = new QToolButton(toolbar);
    refreshButton_->setObjectName(QStringLiteral("refreshButton"));
    refreshButton_->setText(tr("Refresh"));
    refreshButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    refreshButton_->setIcon(symbolIcon("view-refresh", QStyle::SP_BrowserReload));
    refreshButton_->setToolTip(tr("Refresh provider usage and cost data"));
    refreshButton_->setAccessibleName(tr("Refresh"));
    connect(refreshButton_, &QToolButton::clicked, this, &MainWindow::refreshNow);
    toolbar->addWidget(refreshButton_);

    // While refreshing, the icon turns once a second.
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(1000);
    // A count of -1 repeats the turn until setRefreshing(false) stops it.
    spin_->setLoopCount(-1);
    // Captured by value in both handlers below. Each frame is turned from this upright picture and
    // not from the button's current icon, which would blur a little more with each step.
    const QPixmap base = refreshButton_->icon().pixmap(16, 16);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this, base](const QVariant& angle) {
        QPixmap turned(base.size());
        turned.fill(Qt::transparent);
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Turns around the middle: the origin moves to the centre, for a 16 by 16 picture to 8, 8,
        // then the painter rotates and moves back before drawing.
        painter.translate(base.width() / 2.0, base.height() / 2.0);
        painter.rotate(angle.toDouble());
        painter.translate(-base.width() / 2.0, -base.height() / 2.0);
        painter.drawPixmap(0, 0, base);
        painter.end();
        refreshButton_->setIcon(QIcon(turned));
    });
    // Stopping an endless animation also emits finished, and that puts the upright icon back
    // whatever angle was reached.
    connect(spin_, &QVariantAnimation::finished, this, [this, base] { refreshButton_->setIcon(QIcon(base)); });
}

void MainWindow::buildMenus() {
    // Linux has no application menu: the program's own menu stands in.
    QMenu* appMenu = menuBar()->addMenu(tr("&Corvane"));
    checkForUpdatesAction_ = appMenu->addAction(tr("Check for Updates…"));
    // The updater may be null, and then the command stays disabled. The handler asks again, since
    // the answer can change after the menu is built.
    checkForUpdatesAction_->setEnabled(updater_ && updater_->canCheckForUpdates());
    connect(checkForUpdatesAction_, &QAction::triggered, this, [this] {
        if (updater_ && updater_->canCheckForUpdates()) updater_->checkForUpdates();
    });
    showOnboardingAction_ = appMenu->addAction(tr("Show Welcome / Onboarding"));
    // Posts the request instead of calling showOnboarding, so the command takes the same path as a
    // request from elsewhere: the observer set up in the constructor.
    connect(showOnboardingAction_, &QAction::triggered, this,
            [] { platform::NotificationCenter::defaultCenter().post(kShowOnboardingRequested); });
    if (services_.widgetGallery) {
        addWidgetMenu_ = appMenu->addMenu(tr("Add Widget"));
        addWidgetMenu_->setObjectName(QStringLiteral("addWidgetMenu"));
        // The first text is the key handed to the gallery and stays untranslated; the second is
        // only marked for translation here and is translated when its action is made.
        const std::pair<const char*, const char*> families[] = {
            {"small", QT_TR_NOOP("Small")}, {"medium", QT_TR_NOOP("Medium")}, {"large", QT_TR_NOOP("Large")}};
        for (const auto& [family, title] : families) {
            const std::string raw = family;
            QAction* add = addWidgetMenu_->addAction(tr(title));
            add->setObjectName(QStringLiteral("addWidget_") + QLatin1String(family));
            connect(add, &QAction::triggered, this, [this, raw] {
                if (services_.widgetGallery->addWidget(raw)) return;
                const QString title = tr("Desktop widgets are not available");
                // Opened without blocking, so the alert must live on after this handler; it
                // deletes itself when closed.
                auto* alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, this);
                alert->setInformativeText(tr("Corvane could not start its widget host (corvane-widget). "
                                             "Reinstall Corvane to get its desktop widgets."));
                alert->setObjectName(QStringLiteral("addWidgetFailedAlert"));
                alert->setAttribute(Qt::WA_DeleteOnClose);
                alert->open();
            });
        }
    }
    appMenu->addSeparator();
    QAction* quit = appMenu->addAction(tr("Quit Corvane"));
    // Shown here; answered from every window by the application's QuitKey.
    quit->setShortcut(QuitKey::sequence());
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));  // the shell adds the popover's command
    refreshNowAction_ = view->addAction(tr("Refresh Now"));
    refreshNowAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // As the toolbar's button: the button turns until the refresh ends, one
    // Ctrl+R joined included, so the press is seen to act.
    connect(refreshNowAction_, &QAction::triggered, this, &MainWindow::refreshNow);
    view->addSeparator();
    // The commands follow their shortcut digits (the sidebar's order differs:
    // History is last here); sections without a digit come after them.
    std::vector<std::size_t> order(services_.sections.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto digit = [this](std::size_t i) {
        const int d = services_.sections[i].menuShortcutDigit;
        // A section without a digit counts as 100 and so comes after the digits 1 to 9.
        return d > 0 ? d : 100;
    };
    // Has to be stable, so that sections without a digit keep the sidebar's order among
    // themselves. For the digits 1, 0, 3, 2 the menu order is the indexes 0, 3, 2, 1.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return digit(a) < digit(b); });
    // Filled by section index and not by menu position, so that sectionAction can look an action
    // up with rowOf.
    sectionActions_.assign(services_.sections.size(), nullptr);
    for (std::size_t i : order) {
        const SectionEntry& entry = services_.sections[i];
        QAction* action = view->addAction(QCoreApplication::translate("Sections", entry.title));
        // The digit is added to Key_0: 3 gives Key_3 and so Ctrl+3.
        if (entry.menuShortcutDigit > 0)
            action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + entry.menuShortcutDigit)));
        const QString raw = entry.rawValue;
        connect(action, &QAction::triggered, this, [this, raw] { setSelection(raw); });
        sectionActions_[i] = action;
    }
    for (QAction* action : menuBar()->actions()) action->setProperty("accessibleName", action->text());
}

// The index returned serves for the sections, the sidebar's rows and sectionActions_ alike; -1
// means that no listed section has this value.
int MainWindow::rowOf(const QString& rawValue) const {
    for (std::size_t i = 0; i < services_.sections.size(); ++i) {
        if (services_.sections[i].rawValue == rawValue) return static_cast<int>(i);
    }
    return -1;
}

QAction* MainWindow::sectionAction(Section section) const { return sectionAction(sectionRawValue(section)); }

QAction* MainWindow::sectionAction(const QString& rawValue) const {
    const int row = rowOf(rawValue);
    return row < 0 ? nullptr : sectionActions_[static_cast<std::size_t>(row)];
}

QString MainWindow::selectionRawValue() const {
    auto defaults = standardDefaults();
    defaults.sync();
    const QString raw = defaults.stringValue(QString::fromLatin1(kMainSelectionKey), QStringLiteral("overview"));
    // A stored value that names no listed section gives the first one, and an empty list gives the
    // overview. The stored value itself is not corrected here.
    if (rowOf(raw) >= 0) return raw;
    return services_.sections.empty() ? sectionRawValue(Section::overview) : services_.sections.front().rawValue;
}

Section MainWindow::selection() const {
    // A listed section whose raw value has no counterpart in the enum is reported as the overview;
    // selectionRawValue still gives its own value.
    return sectionFromRawValue(selectionRawValue()).value_or(Section::overview);
}

void MainWindow::setSelection(Section section) { setSelection(sectionRawValue(section)); }

// Stores the value before showing the section, so whoever reads the selection while the screen is
// built already gets the new one. The value is not checked: an unknown one is stored too, and
// showSection then falls back to the first row.
void MainWindow::setSelection(const QString& rawValue) {
    auto defaults = standardDefaults();
    defaults.setString(QString::fromLatin1(kMainSelectionKey), rawValue);
    showSection(rawValue);
}

void MainWindow::reloadSelection() { showSection(selectionRawValue()); }

void MainWindow::showSection(const QString& rawValue) {
    // An unknown value gives -1, which becomes row 0. The check for an empty list must come before
    // the row is used as an index.
    const int row = std::max(rowOf(rawValue), 0);
    if (services_.sections.empty()) return;
    const SectionEntry& entry = services_.sections[static_cast<std::size_t>(row)];
    // setCurrentRow emits currentRowChanged before it returns. Without the flag, the handler would
    // call setSelection, which stores the value again and comes back here to build the screen a
    // second time.
    syncingSidebar_ = true;
    sidebar_->setCurrentRow(row);
    syncingSidebar_ = false;

    // Each screen is created anew when its section is shown.
    while (stack_->count() > 0) {
        QWidget* old = stack_->widget(0);
        // removeWidget only takes the screen out of the stack and does not delete it. The deletion
        // waits for the event loop, because the switch may have been started by a signal of that
        // very screen.
        stack_->removeWidget(old);
        old->deleteLater();
    }
    QWidget* screen = entry.makeScreen ? entry.makeScreen(services_.screens, stack_) : nullptr;
    // Covers both a section without a factory and a factory that returned null, so the stack is
    // not left empty.
    if (!screen) screen = makePlaceholderScreen(QString::fromUtf8(entry.title), entry.rawValue, stack_);
    screen->setProperty("corvaneSection", entry.rawValue);
    stack_->addWidget(screen);
    stack_->setCurrentWidget(screen);
    // Starting a running timer begins its two seconds again, so several quick switches lead to one
    // return of memory, after the last of them.
    heapSettle_->start();
    // Comes last, so that currentScreen() already gives the new screen to those who listen.
    emit sectionShown(entry.rawValue);
}

QWidget* MainWindow::currentScreen() const { return stack_->currentWidget(); }

QString MainWindow::lastRefreshText() const { return lastRefreshLabel_->text(); }

void MainWindow::updateLastRefreshText() {
    const auto last = services_.readings.lastRefreshedAt();
    // Without a refresh so far the label tells the user how to start one.
    if (!last) {
        lastRefreshLabel_->setText(tr("Local data — press Refresh to read"));
        return;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(last->time_since_epoch()).count();
    lastRefreshLabel_->setText(tr("Last refresh %1").arg(mediumTime(QDateTime::fromMSecsSinceEpoch(ms))));
}

void MainWindow::setRefreshing(bool on) {
    refreshing_ = on;
    if (on) {
        // Does nothing when the animation already runs, so a second press while refreshing does
        // not make the icon jump.
        spin_->start();
    } else {
        spin_->stop();
        // Also brings the label up to date at the end of a refresh that changed nothing the
        // readings report.
        updateLastRefreshText();
    }
}

// The button starts to turn before the refresh is asked for, since the callback may run at once
// when there is nothing to wait for. Set afterwards, the spinning would then not end.
void MainWindow::refreshNow() {
    setRefreshing(true);
    QPointer<MainWindow> self(this);
    services_.refresh.run([self] {
        if (self) self->setRefreshing(false);
    });
}

void MainWindow::showOnboarding() {
    // Keeps a second request from opening another sheet while one is up, for example the menu
    // command during the first launch.
    if (onboardingShowing_) return;
    onboardingShowing_ = true;
    QPointer<MainWindow> self(this);
    const bool shown = services_.onboardingSheet.show(this, [self] {
        if (!self) return;
        self->onboardingShowing_ = false;
        // The local network services wait until the sheet has been closed; under the test host
        // they are not started from here.
        if (!isRunningUnderTestHost()) self->services_.localNetwork.startIfNeeded();
    });
    // No sheet was opened, so the flag is taken back, or later requests would be ignored.
    if (!shown) onboardingShowing_ = false;
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored. Only a show made by the program goes on to refresh the data.
    if (event->spontaneous()) return;
    emit contentShown();
    if (isRunningUnderTestHost()) return;
    // Static, so the authorization is read once per process and not again when the window is
    // hidden and reopened.
    static bool authorizationRead = false;
    if (!authorizationRead) {
        authorizationRead = true;
        services_.notifications.refreshAuthorizationStatus();
    }
    QPointer<MainWindow> self(this);
    // Runs on each show made by the program. Unlike refreshNow it leaves the button still and only
    // updates the time.
    services_.refresh.run([self] {
        if (self) self->updateLastRefreshText();
    });
    if (!services_.onboarding.isCompleted()) {
        // Delayed until control is back in the event loop, so the sheet opens over a window whose
        // show event is done. With this as context the call is dropped if the window goes first.
        QTimer::singleShot(0, this, [this] { showOnboarding(); });
    }
}

}  // namespace corvane

#include "moc_MainWindow.cpp"
