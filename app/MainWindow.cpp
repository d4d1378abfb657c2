#include "app/MainWindow.h"

#include "app/AppLifecycle.h"
#include "app/AutoRefreshController.h"
#include "app/DeepLinks.h"
#include "app/UpdaterController.h"
#include "app/WindowRouter.h"
#include "shared/model/Localization.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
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

QString tr2(const char* english, const char* polish) {
    return QString::fromStdString(localized(english, polish));
}

platform::UserDefaults standardDefaults() { return CorvaneStorageContext::current().standardDefaults(); }

// Theme icons where the desktop has them; the style's own otherwise.
QIcon symbolIcon(const char* themeName, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
}

QWidget* placeholderScreen(const SectionInfo& info, QWidget* parent) {
    auto* screen = new QWidget(parent);
    auto* layout = new QVBoxLayout(screen);
    auto* title = new QLabel(QString::fromLatin1(info.title), screen);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    auto* note = new QLabel(tr2("Nothing to show here yet.", "Na razie nic tu nie ma."), screen);
    note->setStyleSheet(QStringLiteral("color: rgb(128,128,128);"));
    layout->addWidget(title);
    layout->addWidget(note);
    layout->addStretch(1);
    screen->setObjectName(QStringLiteral("placeholder-") + QString::fromLatin1(info.rawValue));
    return screen;
}

// Locale time with seconds and no date, like a medium time style.
QString mediumTime(const QDateTime& time) {
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("ss"))) format.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return locale.toString(time.time(), format);
}

}  // namespace

const std::array<SectionInfo, 5>& allSections() {
    static const std::array<SectionInfo, 5> sections{{
        {Section::overview, "overview", "Overview", "chart.line.uptrend.xyaxis"},
        {Section::providers, "providers", "Providers", "rectangle.stack.fill.badge.person.crop"},
        {Section::history, "history", "History", "chart.xyaxis.line"},
        {Section::data, "data", "Data Inventory", "lock.shield"},
        {Section::settings, "settings", "Settings", "gearshape"},
    }};
    return sections;
}

const SectionInfo& infoFor(Section section) {
    for (const auto& info : allSections()) {
        if (info.section == section) return info;
    }
    return allSections().front();
}

std::optional<Section> sectionFromRawValue(const QString& raw) {
    for (const auto& info : allSections()) {
        if (raw == QLatin1String(info.rawValue)) return info.section;
    }
    return std::nullopt;
}

MainWindow::MainWindow(const MainWindowServices& services, QWidget* parent)
    : QMainWindow(parent), services_(services), updater_(services.updater) {
    setWindowTitle(tr2("Corvane", "Corvane"));
    tagMainWindow(this);
    setMinimumSize(820, 600);
    resize(kMainWindowDefaultWidth, kMainWindowDefaultHeight);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    sidebar_ = new QListWidget(splitter);
    sidebar_->setObjectName(QStringLiteral("sidebar"));
    sidebar_->setMinimumWidth(190);
    sidebar_->setMaximumWidth(250);
    sidebar_->setAccessibleName(tr2("Corvane", "Corvane"));
    static const std::array<QStyle::StandardPixmap, 5> fallbacks{
        QStyle::SP_ComputerIcon, QStyle::SP_DirIcon, QStyle::SP_FileDialogDetailedView, QStyle::SP_DriveHDIcon,
        QStyle::SP_FileDialogInfoView};
    static const std::array<const char*, 5> themeNames{"view-statistics", "view-list-details", "office-chart-line",
                                                       "security-high", "preferences-system"};
    for (std::size_t i = 0; i < allSections().size(); ++i) {
        auto* item = new QListWidgetItem(symbolIcon(themeNames[i], fallbacks[i]),
                                         QString::fromLatin1(allSections()[i].title), sidebar_);
        item->setData(Qt::UserRole, QString::fromLatin1(allSections()[i].rawValue));
    }
    stack_ = new QStackedWidget(splitter);
    splitter->addWidget(sidebar_);
    splitter->addWidget(stack_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({210, kMainWindowDefaultWidth - 210});
    setCentralWidget(splitter);

    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (syncingSidebar_ || row < 0 || row >= static_cast<int>(allSections().size())) return;
        setSelection(allSections()[static_cast<std::size_t>(row)].section);
    });

    buildToolbar();
    buildMenus();

    connect(&CorvaneDeepLinkRouter::shared(), &CorvaneDeepLinkRouter::mainSelectionWritten, this,
            [this](const QString&) { reloadSelection(); });

    // Notification handlers live as long as the window content.
    auto& center = platform::NotificationCenter::defaultCenter();
    QPointer<MainWindow> self(this);
    auto onMain = [self](std::function<void(MainWindow&)> work) {
        return [self, work](const platform::Notification&) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [self, work] { if (self) work(*self); }, Qt::QueuedConnection);
        };
    };
    onboardingObserver_ = center.observe(kShowOnboardingRequested, platform::DeliveryThread::Posting,
                                         onMain([](MainWindow& w) { w.showOnboarding(); }));
    intervalObserver_ = center.observe(kRefreshIntervalChanged, platform::DeliveryThread::Posting,
                                       onMain([](MainWindow& w) { w.services_.autoRefresh.restartMainTimer(); }));
    cyclingObserver_ = center.observe(kMenuBarCyclingChanged, platform::DeliveryThread::Posting,
                                      onMain([](MainWindow& w) { w.services_.autoRefresh.restartCyclingTimer(); }));

    reloadSelection();
    updateLastRefreshText();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar() {
    auto* toolbar = addToolBar(tr2("Toolbar", "Pasek narzędzi"));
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

    auto* spacerLeft = new QWidget(toolbar);
    spacerLeft->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* spacerRight = new QWidget(toolbar);
    spacerRight->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacerLeft);
    toolbar->addWidget(status);
    toolbar->addWidget(spacerRight);

    refreshButton_ = new QToolButton(toolbar);
    refreshButton_->setObjectName(QStringLiteral("refreshButton"));
    refreshButton_->setText(tr2("Refresh", "Odśwież"));
    refreshButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    refreshButton_->setIcon(symbolIcon("view-refresh", QStyle::SP_BrowserReload));
    refreshButton_->setToolTip(tr2("Refresh provider usage and cost data", "Odśwież dane o użyciu i kosztach"));
    refreshButton_->setAccessibleName(tr2("Refresh", "Odśwież"));
    connect(refreshButton_, &QToolButton::clicked, this, &MainWindow::refreshFromToolbar);
    toolbar->addWidget(refreshButton_);

    // While refreshing, the icon turns once a second.
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(1000);
    spin_->setLoopCount(-1);
    const QPixmap base = refreshButton_->icon().pixmap(16, 16);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this, base](const QVariant& angle) {
        QPixmap turned(base.size());
        turned.fill(Qt::transparent);
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(base.width() / 2.0, base.height() / 2.0);
        painter.rotate(angle.toDouble());
        painter.translate(-base.width() / 2.0, -base.height() / 2.0);
        painter.drawPixmap(0, 0, base);
        painter.end();
        refreshButton_->setIcon(QIcon(turned));
    });
    connect(spin_, &QVariantAnimation::finished, this, [this, base] { refreshButton_->setIcon(QIcon(base)); });
}

void MainWindow::buildMenus() {
    // Linux has no application menu: the program's own menu stands in.
    QMenu* appMenu = menuBar()->addMenu(tr2("&Corvane", "&Corvane"));
    checkForUpdatesAction_ = appMenu->addAction(tr2("Check for Updates…", "Sprawdź aktualizacje…"));
    checkForUpdatesAction_->setEnabled(updater_ && updater_->canCheckForUpdates());
    connect(checkForUpdatesAction_, &QAction::triggered, this, [this] {
        if (updater_ && updater_->canCheckForUpdates()) updater_->checkForUpdates();
    });
    showOnboardingAction_ = appMenu->addAction(tr2("Show Welcome / Onboarding", "Pokaż powitanie / wprowadzenie"));
    connect(showOnboardingAction_, &QAction::triggered, this,
            [] { platform::NotificationCenter::defaultCenter().post(kShowOnboardingRequested); });
    appMenu->addSeparator();
    QAction* quit = appMenu->addAction(tr2("Quit Corvane", "Zakończ Corvane"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);

    QMenu* view = menuBar()->addMenu(tr2("&View", "&Widok"));
    refreshNowAction_ = view->addAction(tr2("Refresh Now", "Odśwież teraz"));
    refreshNowAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(refreshNowAction_, &QAction::triggered, this, [this] { services_.refresh.run(); });
    view->addSeparator();
    struct Item {
        Section section;
        const char* english;
        const char* polish;
        Qt::Key key;
    };
    // Menu order differs from the sidebar: History is last.
    const std::array<Item, 5> items{{
        {Section::overview, "Overview", "Przegląd", Qt::Key_1},
        {Section::providers, "Providers", "Dostawcy", Qt::Key_2},
        {Section::data, "Data Inventory", "Inwentarz danych", Qt::Key_3},
        {Section::settings, "Settings", "Ustawienia", Qt::Key_4},
        {Section::history, "History", "Historia", Qt::Key_5},
    }};
    for (const auto& item : items) {
        QAction* action = view->addAction(tr2(item.english, item.polish));
        action->setShortcut(QKeySequence(Qt::CTRL | item.key));
        const Section section = item.section;
        connect(action, &QAction::triggered, this, [this, section] { setSelection(section); });
        sectionActions_[static_cast<std::size_t>(section)] = action;
    }
    for (QAction* action : menuBar()->actions()) action->setProperty("accessibleName", action->text());
}

QAction* MainWindow::sectionAction(Section section) const {
    return sectionActions_[static_cast<std::size_t>(section)];
}

Section MainWindow::selection() const {
    auto defaults = standardDefaults();
    defaults.sync();
    const QString raw = defaults.stringValue(QString::fromLatin1(kMainSelectionKey), QStringLiteral("overview"));
    return sectionFromRawValue(raw).value_or(Section::overview);
}

void MainWindow::setSelection(Section section) {
    auto defaults = standardDefaults();
    defaults.setString(QString::fromLatin1(kMainSelectionKey), QString::fromLatin1(infoFor(section).rawValue));
    showSection(section);
}

void MainWindow::reloadSelection() { showSection(selection()); }

void MainWindow::showSection(Section section) {
    const auto& info = infoFor(section);
    int row = 0;
    for (std::size_t i = 0; i < allSections().size(); ++i) {
        if (allSections()[i].section == section) row = static_cast<int>(i);
    }
    syncingSidebar_ = true;
    sidebar_->setCurrentRow(row);
    syncingSidebar_ = false;

    // Each screen is created anew when its section is shown.
    while (stack_->count() > 0) {
        QWidget* old = stack_->widget(0);
        stack_->removeWidget(old);
        old->deleteLater();
    }
    QWidget* screen = placeholderScreen(info, stack_);
    screen->setProperty("corvaneSection", QString::fromLatin1(info.rawValue));
    stack_->addWidget(screen);
    stack_->setCurrentWidget(screen);
    emit sectionShown(QString::fromLatin1(info.rawValue));
}

QWidget* MainWindow::currentScreen() const { return stack_->currentWidget(); }

QString MainWindow::lastRefreshText() const { return lastRefreshLabel_->text(); }

void MainWindow::updateLastRefreshText() {
    const auto last = services_.readings.lastRefreshedAt();
    if (!last) {
        lastRefreshLabel_->setText(QStringLiteral("Local data — press Refresh to read"));
        return;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(last->time_since_epoch()).count();
    lastRefreshLabel_->setText(QStringLiteral("Last refresh ") + mediumTime(QDateTime::fromMSecsSinceEpoch(ms)));
}

void MainWindow::setRefreshing(bool on) {
    refreshing_ = on;
    if (on) {
        spin_->start();
    } else {
        spin_->stop();
        updateLastRefreshText();
    }
}

void MainWindow::refreshFromToolbar() {
    setRefreshing(true);
    QPointer<MainWindow> self(this);
    services_.refresh.run([self] {
        if (self) self->setRefreshing(false);
    });
}

void MainWindow::showOnboarding() {
    if (onboardingShowing_) return;
    onboardingShowing_ = true;
    QPointer<MainWindow> self(this);
    const bool shown = services_.onboardingSheet.show(this, [self] {
        if (!self) return;
        self->onboardingShowing_ = false;
        if (!isRunningUnderTestHost()) self->services_.localNetwork.startIfNeeded();
    });
    if (!shown) onboardingShowing_ = false;
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    emit contentShown();
    if (isRunningUnderTestHost()) return;
    static bool authorizationRead = false;
    if (!authorizationRead) {
        authorizationRead = true;
        services_.notifications.refreshAuthorizationStatus();
    }
    QPointer<MainWindow> self(this);
    services_.refresh.run([self] {
        if (self) self->updateLastRefreshText();
    });
    if (!services_.onboarding.isCompleted()) {
        QTimer::singleShot(0, this, [this] { showOnboarding(); });
    }
}

}  // namespace corvane
