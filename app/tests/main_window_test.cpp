/*
 * Drives a real main window over a fake shell and isolated storage, and checks what it shows,
 * stores and passes on. The usual path sets stored values or service pointers first, builds the
 * window from the shell's services, acts through a menu, key, sidebar row, link or notification,
 * then reads the window, the stored defaults or the fake's counters. Stored values and services
 * are prepared before the window is built, and the objects it points to are declared earlier so
 * that they outlive it. A second fixture leaves creating the application to its cases, because
 * they choose the language first.
 */
#include "app/AppLifecycle.h"
#include "app/AutoRefreshController.h"
#include "app/DeepLinks.h"
#include "app/MainWindow.h"
#include "app/screens/settings/SettingsScreen.h"
#include "app/UpdaterController.h"
#include "app/StoredFileNoticeBar.h"
#include "app/WindowRouter.h"
#include "app/tests/app_test_support.h"
#include "shared/shell/StoredFileResets.h"
#include "testing/damaged_files.h"
#include "testing/polish_lookup_probe.h"
#include "testing/test_root.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "translations/Translations.h"

#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Owns one fake shell per test, so refresh counts, shown sheets and recorded snoozes start afresh.
// Windows are locals of the test bodies and are destroyed before the shell they refer to.
class MainWindowTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        // The base fixture goes first so that storage is already isolated when the application and
        // the shell are created.
        IsolatedStorageTest::SetUp();
        test::application();
        shell = std::make_unique<test::FakeShell>();
        // Keeps a started refresh open until the test calls pendingDone(), which lets a test look
        // at the window while the refresh is still running.
        shell->refresh.finishAtOnce = false;
    }
    // Writes the raw selection as an earlier run would have left it. It has an effect on the first
    // screen when called before the window is constructed.
    void store(const QString& raw) {
        CorvaneStorageContext::current().standardDefaults().setString(QString::fromLatin1(kMainSelectionKey), raw);
    }
    // Reads the id from a property on the screen widget itself, so a test checks what is really
    // displayed and not just what the selection says.
    static QString shownSection(MainWindow& window) {
        return window.currentScreen()->property("corvaneSection").toString();
    }
    MainWindowServices services(UpdaterController* updater = nullptr) { return shell->windowServices(updater); }
    int refreshes() const { return shell->refresh.count; }
    std::unique_ptr<test::FakeShell> shell;
};

TEST_F(MainWindowTest, SidebarListsTheSectionsInOrder) {
    MainWindow window(services());
    const QStringList expected{"Overview", "Providers", "History", "Data Inventory", "Settings"};
    // Asserted rather than expected, because the loop and item(3) below go through item pointers
    // that are null for a missing row.
    ASSERT_EQ(window.sidebar()->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(window.sidebar()->item(i)->text(), expected[i]);
    // Without a theme icon, Data Inventory's is a drawing, made for any
    // scale (no fixed picture sizes to blow up), not the style's pixmap.
    const QIcon data = window.sidebar()->item(3)->icon();
    ASSERT_FALSE(data.isNull());
    EXPECT_TRUE(data.availableSizes().isEmpty()) << data.availableSizes().size();
    const QPixmap doubled = data.pixmap(QSize(16, 16), 2.0);
    // 16 logical pixels at a ratio of 2.0 must give 32 real pixels; a 16 pixel picture merely
    // labelled as doubled would fail here.
    EXPECT_EQ(doubled.size(), QSize(32, 32));
    EXPECT_EQ(doubled.devicePixelRatio(), 2.0);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane"));
    EXPECT_EQ(window.size(), QSize(1180, 820));
    EXPECT_EQ(window.minimumSize(), QSize(820, 600));
    EXPECT_EQ(windowIdentifier(&window), std::optional<QString>(QString::fromLatin1(kMainWindowIdentifier)));
}

TEST_F(MainWindowTest, SectionListDecidesSidebarMenuAndScreens) {
    auto withFake = services();
    // Appended to the standard list, so it becomes the sixth entry, row 5. The 0 in the digit's
    // place goes with the empty shortcut checked further down.
    withFake.sections.push_back({QStringLiteral("fake"), "Fake Section", "dialog-information",
                                 QStyle::SP_MessageBoxInformation, 0, [](const ScreenServices&, QWidget* parent) {
                                     auto* screen = new QWidget(parent);
                                     // The object name tells this screen apart from a placeholder,
                                     // whose name begins with "placeholder-".
                                     screen->setObjectName(QStringLiteral("fake-screen"));
                                     return screen;
                                 }});
    MainWindow window(withFake);
    const QStringList expected{"Overview", "Providers", "History", "Data Inventory", "Settings", "Fake Section"};
    ASSERT_EQ(window.sidebar()->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(window.sidebar()->item(i)->text(), expected[i]);

    window.sidebar()->setCurrentRow(5);
    EXPECT_EQ(shownSection(window), QStringLiteral("fake"));
    EXPECT_EQ(window.currentScreen()->objectName(), QStringLiteral("fake-screen"));
    // The raw value keeps the id of the added section, while the enum has no value for it and
    // reads as overview. Code that must tell such sections apart needs the raw value.
    EXPECT_EQ(window.selectionRawValue(), QStringLiteral("fake"));
    EXPECT_EQ(window.selection(), Section::overview) << "no standard section of that name";

    // A section without a screen of its own shows the placeholder.
    window.sidebar()->setCurrentRow(0);
    EXPECT_EQ(window.currentScreen()->objectName(), QStringLiteral("placeholder-overview"));

    // The View menu: the standard commands by their digits, then the new one.
    QAction* fake = window.sectionAction(QStringLiteral("fake"));
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->text(), QStringLiteral("Fake Section"));
    EXPECT_TRUE(fake->shortcut().isEmpty());
    // The menu is reached through the action's parent. Without a parent widget the list stays
    // empty and the comparison below fails, instead of a null pointer being followed.
    const auto actions = fake->parentWidget() ? fake->parentWidget()->actions() : QList<QAction*>{};
    QStringList menu;
    for (QAction* action : actions)
        if (!action->isSeparator()) menu << action->text();
    // History comes last of the standard commands although it is third in the sidebar: the menu
    // goes by digit, and History has Ctrl+5.
    EXPECT_EQ(menu, (QStringList{"Refresh Now", "Overview", "Providers", "Data Inventory", "Settings", "History",
                                 "Fake Section"}));
    // Row 0 was selected above, so the command has to bring about a real change of screen.
    fake->trigger();
    EXPECT_EQ(shownSection(window), QStringLiteral("fake"));
}

TEST_F(MainWindowTest, StoredSelectionDecidesTheFirstScreen) {
    // Must come before the window is built, since the window takes its first section from the
    // stored value.
    store(QStringLiteral("data"));
    {
        MainWindow window(services());
        EXPECT_EQ(shownSection(window), QStringLiteral("data"));
        EXPECT_EQ(window.sidebar()->currentRow(), 3);
    }
    // An id that names no section falls back to overview, and the sidebar row follows, so the list
    // and the screen agree. The first window is gone by now and cannot write over this value.
    store(QStringLiteral("bogus"));
    MainWindow window(services());
    EXPECT_EQ(window.selection(), Section::overview);
    EXPECT_EQ(shownSection(window), QStringLiteral("overview"));
    EXPECT_EQ(window.sidebar()->currentRow(), 0);
}

TEST_F(MainWindowTest, CtrlDigitsSelectSectionsAndCtrlRRefreshes) {
    MainWindow window(services());
    window.show();
    // Qt matches window shortcuts against the active window, so the window is shown and activated
    // before keys are sent.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        Qt::Key key;
        const char* section;
        int sidebarRow;
    };
    // Digits and rows differ: Ctrl+3 is row 3 and Ctrl+5 is row 2, since History sits third in the
    // sidebar but has the last digit. Overview is pressed last because the window starts there;
    // pressed first, it would pass without any change.
    const std::vector<Case> cases{{Qt::Key_2, "providers", 1}, {Qt::Key_3, "data", 3}, {Qt::Key_4, "settings", 4},
                                  {Qt::Key_5, "history", 2},   {Qt::Key_1, "overview", 0}};
    for (const auto& c : cases) {
        QTest::keyClick(&window, c.key, Qt::ControlModifier);
        EXPECT_EQ(shownSection(window), QString::fromLatin1(c.section));
        EXPECT_EQ(window.sidebar()->currentRow(), c.sidebarRow);
    }
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.sync();
    // The last case pressed Ctrl+1, so overview is what must have been stored.
    EXPECT_EQ(defaults.stringValue(QString::fromLatin1(kMainSelectionKey), {}), QStringLiteral("overview"));

    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    // Exactly one: neither showing the window nor the five section changes may have started a
    // refresh.
    EXPECT_EQ(refreshes(), 1);
    EXPECT_EQ(window.refreshNowAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
}

// Files that were put aside, in this run or before it (by the background
// instance, or before a crash): a bar above the screens names each and where
// it is kept until the person dismisses them; a later one brings it back.
TEST_F(MainWindowTest, StoredFileNoticesStayAboveTheScreensUntilDismissed) {
    auto suite = CorvaneStorageContext::current().standardDefaults();
    const std::string copy = (testDirectory() / "state.json.unreadable-20260105T120304Z").string();
    // Written before attach(), so this notice stands for one left by an earlier run; the one
    // further down arises while the window is open.
    StoredFileResets::writePending(
        suite, {{"state", (testDirectory() / "state.json").string(), copy, dateNow()}});
    StoredFileResets resets;
    resets.attach(suite);
    auto withResets = services();
    withResets.storedFileResets = &resets;
    MainWindow window(withResets);
    window.show();
    QApplication::processEvents();
    auto* bar = window.storedFileNotices();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    ASSERT_EQ(bar->shownTexts().size(), 1);
    EXPECT_TRUE(bar->shownTexts()[0].startsWith("Your providers and budget could not be read\n"));
    EXPECT_TRUE(bar->shownTexts()[0].contains(QString::fromStdString(copy))) << bar->shownTexts()[0].toStdString();
    // Either condition is enough: the bar ends no more than a pixel below the top of the screen,
    // or its top lies above the screen's top. mapTo() gives positions in window coordinates, so
    // that widgets with different parents can be compared.
    EXPECT_TRUE(bar->geometry().bottom() <= window.currentScreen()->mapTo(&window, QPoint(0, 0)).y() + 1 ||
                bar->mapTo(&window, QPoint(0, 0)).y() < window.currentScreen()->mapTo(&window, QPoint(0, 0)).y())
        << "above the screen";

    QTest::mouseClick(bar->dismissButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    // Hiding the bar is not enough. The stored list must be empty too, or the same notice would
    // return at the next start.
    EXPECT_TRUE(StoredFileResets::readPending(suite).empty()) << "dismissed for good";

    const fs::path file = testDirectory() / "hourly-usage.v1.json";
    testing::damageFile(file, testing::DamageForm::randomBytes, "[]", {});
    // Reports the damaged file while the window is open. The bar must pick this up by itself, with
    // no new attach() and no new window.
    keepStoredFileAside("hourly-usage", file, "does not decode", "recording starts again");
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    // One text, not two: the bar comes back with the new notice alone, and the dismissed one does
    // not return with it.
    ASSERT_EQ(bar->shownTexts().size(), 1);
    EXPECT_TRUE(bar->shownTexts()[0].startsWith("Your recent usage readings could not be read"));
}

TEST_F(MainWindowTest, ClickingTheSidebarStoresTheSection) {
    MainWindow window(services());
    // Row 2 is History, counting from 0. Changing the current row takes the same path as a click
    // for the list's selection signals.
    window.sidebar()->setCurrentRow(2);
    EXPECT_EQ(shownSection(window), QStringLiteral("history"));
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.sync();
    EXPECT_EQ(defaults.stringValue(QString::fromLatin1(kMainSelectionKey), {}), QStringLiteral("history"));
}

// The toolbar's button and Ctrl+R alike: the button turns until the
// refresh ends, a second press joining it.
TEST_F(MainWindowTest, ToolbarRefreshAndCtrlRSpinUntilTheRefreshEnds) {
    MainWindow window(services());
    EXPECT_EQ(window.lastRefreshText(), QStringLiteral("Local data — press Refresh to read"));
    const std::pair<const char*, std::function<void()>> presses[] = {
        {"the toolbar button", [&] { window.findChild<QToolButton*>(QStringLiteral("refreshButton"))->click(); }},
        {"Ctrl+R", [&] { window.refreshNowAction()->trigger(); }},
    };
    for (const auto& [name, press] : presses) {
        SCOPED_TRACE(name);
        // Taken anew on each pass because the counter runs on: the button goes from 0 to 2, then
        // Ctrl+R from 2 to 4.
        const int before = refreshes();
        press();
        EXPECT_TRUE(window.isRefreshing());
        press();  // joins: the hook decides; the window just asks again
        EXPECT_EQ(refreshes(), before + 2);
        // The time is set before the refresh ends, so that the window finds it when it updates its
        // text at the end.
        shell->readings.last = std::chrono::system_clock::now();
        // One completion stops the turning even though two presses asked for a refresh; the window
        // does not count presses against completions.
        shell->refresh.pendingDone();
        EXPECT_FALSE(window.isRefreshing());
        EXPECT_TRUE(window.lastRefreshText().startsWith(QStringLiteral("Last refresh ")))
            << window.lastRefreshText().toStdString();
    }
}

// Whoever starts a refresh, the toolbar shows the time the store committed
// it: Ctrl+R, another surface (the timer, the tray, a link) and the toolbar's
// own button, one after the other on a clock that moves.
TEST_F(MainWindowTest, LastRefreshFollowsEveryCommittedRefresh) {
    // A real store with real readings replaces the fake ones here, so the text has to come from
    // the store's commit. Store, readings and window are declared in this order because each
    // refers to the one before it.
    ProviderStore store;
    store.setProviders({});
    StoreReadings readings(store);
    MainWindow window({shell->refresh, readings, shell->onboarding, shell->onboardingSheet, shell->notifications,
                       shell->autoRefresh, shell->localNetwork});
    EXPECT_EQ(window.lastRefreshText(), QStringLiteral("Local data — press Refresh to read"));
    struct Starter {
        const char* name;
        std::function<void()> start;
    };
    const std::vector<Starter> starters = {
        {"Ctrl+R", [&] { window.refreshNowAction()->trigger(); }},
        {"another surface", [&] { shell->refresh.run(); }},
        {"the toolbar button", [&] { window.refreshNow(); }},
    };
    QDateTime clock(QDate(2026, 3, 10), QTime(9, 58, 11));
    for (const auto& starter : starters) {
        const int before = refreshes();
        starter.start();
        // Stops the test at once if nothing was started, because pendingDone() below completes the
        // refresh begun here.
        ASSERT_EQ(refreshes(), before + 1) << starter.name;
        // 307 seconds are 5:07, so the three passes show 10:03:18, 10:08:25 and 10:13:32. Minutes
        // and seconds differ every time, so a text left over from the pass before cannot match.
        clock = clock.addSecs(307);
        // Committed before pendingDone(), the order of a refresh that first stores its result and
        // then reports its end.
        store.setLastRefreshedAt(Date(std::chrono::milliseconds(clock.toMSecsSinceEpoch())));
        shell->refresh.pendingDone();
        const QString text = window.lastRefreshText();
        // Compares minutes and seconds alone, so the check does not depend on whether the hour is
        // shown in 12 or 24 hour form.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Last refresh ")) && text.contains(clock.toString("mm:ss")))
            << starter.name << ": " << text.toStdString() << " at " << clock.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(MainWindowTest, UnderTheTestHostShowingTheWindowStartsNothing) {
    // A precondition of the whole test: the zero counts below mean something only if the test host
    // is recognised.
    ASSERT_TRUE(isRunningUnderTestHost());
    MainWindow window(services());
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes(), 0);
    EXPECT_EQ(shell->onboardingSheet.shown, 0);
    EXPECT_TRUE(shell->recorder.events.empty());
}

TEST_F(MainWindowTest, IntervalChangeRebuildsTheMainTimerWhileTheWindowExists) {
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    const QString key = QString::fromLatin1(AutoRefreshController::intervalKey);
    auto& controller = shell->autoRefresh;
    {
        MainWindow window(services());
        defaults.setDouble(key, 2.5);
        // Posted after the new value is stored, because the rebuilt timer takes its interval from
        // the defaults. 2.5 minutes are 2.5 × 60 × 1000 = 150,000 ms.
        platform::NotificationCenter::defaultCenter().post(kRefreshIntervalChanged);
        QCoreApplication::processEvents();
        ASSERT_NE(controller.mainTimer(), nullptr);
        EXPECT_EQ(controller.mainTimer()->interval(), 150'000);
    }
    defaults.setDouble(key, 10);
    platform::NotificationCenter::defaultCenter().post(kRefreshIntervalChanged);
    QCoreApplication::processEvents();
    // Ten minutes would be 600,000 ms. The old interval shows that the window's end also ended the
    // reaction to the notification, while the controller and its timer live on in the shell.
    EXPECT_EQ(controller.mainTimer()->interval(), 150'000) << "no window, no rebuild";
}

TEST_F(MainWindowTest, OnboardingRequestShowsTheSheetAndDismissalIsReported) {
    // A reference, so the later checks read the current count and not a copy from before the first
    // request.
    const int& shown = shell->onboardingSheet.shown;
    MainWindow window(services());
    window.showOnboardingAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    window.showOnboardingAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1) << "one sheet at a time";
    // Until the sheet is reported as dismissed, further requests are ignored; afterwards the next
    // one counts up to 2.
    shell->onboardingSheet.dismiss();
    EXPECT_FALSE(shell->localNetwork.didStart()) << "not under the test host";
    window.showOnboardingAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 2);
}

TEST_F(MainWindowTest, UpdateCommandFollowsTheController) {
    UpdaterController without(QString(), true);
    MainWindow a(services(&without));
    EXPECT_FALSE(a.checkForUpdatesAction()->isEnabled());
    // Differs from the controller above in its first argument alone, and that decides whether the
    // update command is enabled. Both controllers are declared before the windows that point to
    // them.
    UpdaterController with(QStringLiteral("a2V5"), true);
    MainWindow b(services(&with));
    EXPECT_TRUE(b.checkForUpdatesAction()->isEnabled());
}

TEST_F(MainWindowTest, RouterBringsTheWindowForwardOnTheRoutedSection) {
    MainWindow window(services());
    auto& router = shell->router;
    // The window has not been shown yet, so the router needs this opener to make it visible.
    router.registerMainSceneOpener([&window] { window.show(); });
    QSignalSpy forward(&router, &CorvaneWindowRouter::mainWindowBroughtForward);
    router.openURL(QUrl(QStringLiteral("corvane://open?screen=providers")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(shownSection(window), QStringLiteral("providers"));
    EXPECT_EQ(forward.count(), 1);

    // Two ways to miss: a valid screen under another scheme, then the right scheme with an unknown
    // screen. Neither may change the section or bring the window forward a second time.
    router.openURL(QUrl(QStringLiteral("https://open?screen=settings")));
    router.openURL(QUrl(QStringLiteral("corvane://open?screen=unknown")));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownSection(window), QStringLiteral("providers")) << "other links change nothing";
    EXPECT_EQ(forward.count(), 1);
}

TEST_F(MainWindowTest, RouterNeverPicksAnotherWindow) {
    QWidget other;
    other.show();
    // A plain widget counts as transient, which keeps the router from taking it for the main
    // window. No main window exists in this test and no opener is registered.
    EXPECT_TRUE(CorvaneWindowCandidate::of(&other).isTransient);
    auto& router = shell->router;
    QSignalSpy forward(&router, &CorvaneWindowRouter::mainWindowBroughtForward);
    router.showMainWindow(CorvaneDeepLinkRoute::of(CorvaneDeepLinkRoute::Kind::settings));
    QCoreApplication::processEvents();
    EXPECT_EQ(forward.count(), 0);
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.sync();
    // The route is stored as the selection, so a main window built later starts on Settings.
    EXPECT_EQ(defaults.stringValue(QString::fromLatin1(kMainSelectionKey), {}), QStringLiteral("settings"))
        << "the route is applied even without a window";
}

TEST_F(MainWindowTest, NotificationResponsesRouteOrSnooze) {
    auto withLinks = services();
    // The window gets the same link router that is questioned below; a provider request would
    // otherwise have nowhere to meet the screens.
    withLinks.screens.links = &CorvaneDeepLinkRouter::shared();
    MainWindow window(withLinks);
    shell->router.registerMainSceneOpener([&window] { window.show(); });
    const auto& snoozed = shell->notifications.snoozed;
    // Takes the response through the lifecycle object and the router, the way a click on a
    // notification would go. The fields are category, action and the attached values.
    auto handleNotificationResponse = [this](const NotificationResponse& response) {
        shell->lifecycle.handleNotificationResponse(response, shell->router);
    };

    handleNotificationResponse({"window_threshold", "open_provider", {{"corvane_provider_slug", "claude-subscription"}}});
    QCoreApplication::processEvents();
    EXPECT_EQ(shownSection(window), QStringLiteral("providers"));
    // Asserted because the next line reads through the optional request.
    ASSERT_TRUE(CorvaneDeepLinkRouter::shared().providerDetailRequest());
    EXPECT_EQ(CorvaneDeepLinkRouter::shared().providerDetailRequest()->slug, QStringLiteral("claude-subscription"));

    // "Open Settings" opens the page of what the notice is about: a budget
    // notice the budget's, a pairing notice pairing, any other the alerts.
    const auto settingsPage = [&window] {
        auto* settings = qobject_cast<SettingsView*>(window.currentScreen());
        // Gives no value when another screen is shown, so a wrong section fails the comparison
        // instead of following a null pointer.
        return settings ? std::optional(settings->selectedSection()) : std::nullopt;
    };
    const std::pair<const char*, SettingsSectionID> pages[] = {
        {"budget_threshold", SettingsSectionID::dataHistoryAndRefresh},
        {"window_threshold", SettingsSectionID::alertsAndDigests},
        {"predictive_budget", SettingsSectionID::alertsAndDigests},
        {"pair_needs_repair", SettingsSectionID::connectionAndSource},
        {"budget_threshold", SettingsSectionID::dataHistoryAndRefresh},  // also when Settings is already shown
    };
    for (const auto& [category, page] : pages) {
        handleNotificationResponse({category, "open_settings", {}});
        EXPECT_EQ(shownSection(window), QStringLiteral("settings")) << category;
        EXPECT_EQ(settingsPage(), page) << category;
    }
    // A visit of Settings of the person's own still starts where visits start.
    window.setSelection(Section::overview);
    window.setSelection(Section::settings);
    EXPECT_EQ(settingsPage(), SettingsSections::defaultSection);
    handleNotificationResponse({"window_threshold", "open_settings", {}});
    EXPECT_EQ(shownSection(window), QStringLiteral("settings"));
    handleNotificationResponse({"not_a_category", "open_settings", {}});
    EXPECT_EQ(shownSection(window), QStringLiteral("settings")) << "unknown categories only raise the window";

    // A second-generation post: a click follows its link, its button only raises the window.
    const std::map<std::string, std::string> v2Link{{"corvane.notifications.v2.deepLink", "corvane://overview"}};
    handleNotificationResponse({"notifications_v2", "default", v2Link});
    EXPECT_EQ(shownSection(window), QStringLiteral("overview"));
    // Moves away from Overview first. The next response carries a link to Overview, and a followed
    // link would show only if the window stood elsewhere.
    handleNotificationResponse({"window_threshold", "open_settings", {}});
    handleNotificationResponse({"notifications_v2", "open_main", v2Link});
    EXPECT_EQ(shownSection(window), QStringLiteral("settings"));

    // Hidden first, so that a snooze which raised the window would be noticed.
    window.hide();
    handleNotificationResponse({"daily_summary", "snooze_1h", {}});
    handleNotificationResponse({"daily_summary", "snooze_1d", {}});
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible()) << "snoozing opens no window";
    // Snoozes are recorded in hours: "snooze_1h" gives 1 and "snooze_1d" gives 24.
    EXPECT_EQ(snoozed, (std::vector<std::pair<std::string, int>>{{"daily_summary", 1}, {"daily_summary", 24}}));
}

// Stands in for the widget host: it notes the requested families in order and answers with a
// result the test chooses.
class RecordingWidgetGallery final : public WidgetGallery {
public:
    bool addWidget(const std::string& family) override {
        // Noted before the result is returned, so a request that fails is recorded as well.
        families.push_back(family);
        return works;
    }
    std::vector<std::string> families;
    bool works = true;
};

// "Add Widget" in the program's menu hands each family to the widget host;
// when the host cannot be started the person is told, without a modal wait.
TEST_F(MainWindowTest, AddWidgetHandsEachFamilyToTheWidgetHost) {
    {
        MainWindow without(services());
        // Without a gallery in the services there is no submenu at all, so callers must expect a
        // null pointer.
        EXPECT_EQ(without.addWidgetMenu(), nullptr);
    }
    RecordingWidgetGallery gallery;
    auto withGallery = services();
    withGallery.widgetGallery = &gallery;
    MainWindow window(withGallery);
    QMenu* menu = window.addWidgetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Add Widget"));
    QStringList titles;
    for (QAction* action : menu->actions()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Small", "Medium", "Large"}));
    // It sits in the program's own menu, before Quit.
    QStringList appMenu;
    // A submenu appears among the actions of its parent menu under its title, which is why "Add
    // Widget" can be checked in this list.
    for (QAction* action : window.menuBar()->actions().first()->menu()->actions())
        if (!action->isSeparator()) appMenu << action->text();
    EXPECT_EQ(appMenu, (QStringList{"Check for Updates…", "Show Welcome / Onboarding", "Add Widget", "Quit Corvane"}));

    for (QAction* action : menu->actions()) action->trigger();
    // The host receives lower-case ids, not the labels: "Small" hands over "small". The ids must
    // stay apart from the labels, since those are translated.
    EXPECT_EQ(gallery.families, (std::vector<std::string>{"small", "medium", "large"}));
    EXPECT_EQ(window.findChild<QMessageBox*>(QStringLiteral("addWidgetFailedAlert")), nullptr);

    gallery.works = false;
    menu->actions().first()->trigger();
    auto* alert = window.findChild<QMessageBox*>(QStringLiteral("addWidgetFailedAlert"));
    ASSERT_NE(alert, nullptr);
    // trigger() has already returned while the alert is still open. A modal wait would have held
    // the test on the line that triggers it.
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), QStringLiteral("Desktop widgets are not available"));
    EXPECT_TRUE(alert->informativeText().startsWith(QStringLiteral("Corvane could not start its widget host")));
    alert->close();
}

// The interface language is read once per process, so these cases choose
// LANG before the application object exists; ctest runs each case in a
// process of its own.
class WindowLanguageTest : public testing::IsolatedStorageTest {
protected:
    // Must be called before test::application(). If an application already exists its language may
    // be settled, so nothing is changed and the caller skips its case.
    static bool startIn(const char* lang) {
        if (QCoreApplication::instance()) return false;
        // These variables take precedence over LANG, so a value inherited from the surrounding
        // shell would defeat the choice made below.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) qunsetenv(name);
        qputenv("LANG", lang);
        return true;
    }
    static QStringList viewMenuSections(MainWindow& window) {
        QStringList titles;
        // Follows the order of the sidebar, not that of the menu, so expected lists put History
        // third.
        for (Section s : {Section::overview, Section::providers, Section::history, Section::data, Section::settings})
            titles << window.sectionAction(s)->text();
        return titles;
    }
};

TEST_F(WindowLanguageTest, PolishCommandsComeFromTheCompiledTranslation) {
    if (!startIn("pl_PL.UTF-8")) GTEST_SKIP() << "needs a process of its own";
    // Translations are installed before the window is built, so that texts looked up during
    // construction are already found in Polish.
    ASSERT_TRUE(installTranslations(test::application()));
    // This fixture holds no shell of its own: its SetUp must not create an application before the
    // language has been chosen.
    test::FakeShell shell;
    MainWindow window(shell.windowServices());
    EXPECT_EQ(viewMenuSections(window),
              (QStringList{"Przegląd", "Dostawcy", "Historia", "Inwentarz danych", "Ustawienia"}));
    EXPECT_EQ(window.refreshNowAction()->text(), QStringLiteral("Odśwież teraz"));
    EXPECT_EQ(window.findChild<QToolButton*>(QStringLiteral("refreshButton"))->text(), QStringLiteral("Odśwież"));
    EXPECT_EQ(window.sidebar()->item(0)->text(), QStringLiteral("Overview")) << "sidebar titles stand as they are";

    RecordingWidgetGallery gallery;
    auto withGallery = shell.windowServices();
    withGallery.widgetGallery = &gallery;
    MainWindow withWidgets(withGallery);
    ASSERT_NE(withWidgets.addWidgetMenu(), nullptr);
    EXPECT_EQ(withWidgets.addWidgetMenu()->title(), QStringLiteral("Dodaj widżet"));
    QStringList families;
    for (QAction* action : withWidgets.addWidgetMenu()->actions()) families << action->text();
    // The labels are translated although the ids passed to the gallery are not part of this check.
    EXPECT_EQ(families, (QStringList{"Mały", "Średni", "Duży"}));
    gallery.works = false;
    withWidgets.addWidgetMenu()->actions().first()->trigger();
    auto* alert = withWidgets.findChild<QMessageBox*>(QStringLiteral("addWidgetFailedAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Widżety pulpitu są niedostępne"));
    EXPECT_TRUE(alert->informativeText().startsWith(QStringLiteral("Corvane nie mógł uruchomić")))
        << alert->informativeText().toStdString();
    alert->close();
}

TEST_F(WindowLanguageTest, StoredFileNoticesArePolishUnderAPolishInterface) {
    if (!startIn("pl_PL.UTF-8")) GTEST_SKIP() << "needs a process of its own";
    test::application();
    // Set up before the notices and the window, so that it is in place for the lookups they make;
    // what found no Polish text is read at the end.
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    auto suite = CorvaneStorageContext::current().standardDefaults();
    std::vector<StoredFileResets::Notice> notices;
    for (const char* store : {"state", "settings", "hourly-usage", "usage-days", "alert-settings"})
        notices.push_back({store, "/home/ewa/x.json", "/home/ewa/x.json.unreadable-20260105T120304Z", dateNow()});
    // A second notice for "state" with another file. Notices for the same store are not merged, so
    // five from the loop and this one make six.
    notices.push_back({"state", "/home/ewa/y.json", "", dateNow()});
    StoredFileResets::writePending(suite, notices);
    StoredFileResets resets;
    resets.attach(suite);
    test::FakeShell shell;
    auto services = shell.windowServices();
    services.storedFileResets = &resets;
    MainWindow window(services);
    ASSERT_EQ(window.storedFileNotices()->shownTexts().size(), 6);
    EXPECT_TRUE(window.storedFileNotices()->shownTexts()[0].startsWith(
        QStringLiteral("Nie udało się odczytać Twoich dostawców i budżetu")))
        << window.storedFileNotices()->shownTexts()[0].toStdString();
    EXPECT_EQ(window.storedFileNotices()->dismissButton()->text(), QStringLiteral("Zamknij"));
    QStringList unanswered;
    // The window looks up many other texts as well. Keeping to these two contexts makes the case
    // fail for the notices and their bar alone.
    for (const QString& lookup : polish.unanswered())
        if (lookup.startsWith("StoredFileResets /") || lookup.startsWith("corvane::StoredFileNoticeBar /"))
            unanswered << lookup;
    // Joined into one string so that a failure prints the missing lookups themselves and not just
    // their number.
    EXPECT_EQ(unanswered.join('\n').toStdString(), "");
}

TEST_F(WindowLanguageTest, EnglishCommandsUnderTheCLocale) {
    if (!startIn("C")) GTEST_SKIP() << "needs a process of its own";
    // False is the expected answer under the C locale: no translation is installed, and the source
    // texts show through as English.
    EXPECT_FALSE(installTranslations(test::application()));
    test::FakeShell shell;
    MainWindow window(shell.windowServices());
    EXPECT_EQ(viewMenuSections(window), (QStringList{"Overview", "Providers", "History", "Data Inventory", "Settings"}));
    EXPECT_EQ(window.refreshNowAction()->text(), QStringLiteral("Refresh Now"));
}

}  // namespace
}  // namespace corvane
