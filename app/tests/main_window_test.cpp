#include "app/AppLifecycle.h"
#include "app/AutoRefreshController.h"
#include "app/DeepLinks.h"
#include "app/LaunchHooks.h"
#include "app/MainWindow.h"
#include "app/UpdaterController.h"
#include "app/WindowRouter.h"
#include "app/tests/app_test_support.h"
#include "testing/test_root.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QListWidget>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

class MainWindowTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        test::application();
        test::resetHooks();
        launchHooks().standardRefresh = [this](std::function<void()> done) {
            ++refreshes;
            pendingDone = std::move(done);
        };
    }
    void TearDown() override { test::resetHooks(); }
    void store(const QString& raw) {
        CorvaneStorageContext::current().standardDefaults().setString(QString::fromLatin1(kMainSelectionKey), raw);
    }
    static QString shownSection(MainWindow& window) {
        return window.currentScreen()->property("corvaneSection").toString();
    }
    int refreshes = 0;
    std::function<void()> pendingDone;
};

TEST_F(MainWindowTest, SidebarListsTheSectionsInOrder) {
    MainWindow window;
    const QStringList expected{"Overview", "Providers", "History", "Data Inventory", "Settings"};
    ASSERT_EQ(window.sidebar()->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(window.sidebar()->item(i)->text(), expected[i]);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane"));
    EXPECT_EQ(window.size(), QSize(1180, 820));
    EXPECT_EQ(window.minimumSize(), QSize(820, 600));
    EXPECT_EQ(windowIdentifier(&window), std::optional<QString>(QString::fromLatin1(kMainWindowIdentifier)));
}

TEST_F(MainWindowTest, StoredSelectionDecidesTheFirstScreen) {
    store(QStringLiteral("data"));
    {
        MainWindow window;
        EXPECT_EQ(shownSection(window), QStringLiteral("data"));
        EXPECT_EQ(window.sidebar()->currentRow(), 3);
    }
    store(QStringLiteral("bogus"));
    MainWindow window;
    EXPECT_EQ(window.selection(), Section::overview);
    EXPECT_EQ(shownSection(window), QStringLiteral("overview"));
    EXPECT_EQ(window.sidebar()->currentRow(), 0);
}

TEST_F(MainWindowTest, CtrlDigitsSelectSectionsAndCtrlRRefreshes) {
    MainWindow window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        Qt::Key key;
        const char* section;
        int sidebarRow;
    };
    const std::vector<Case> cases{{Qt::Key_2, "providers", 1}, {Qt::Key_3, "data", 3}, {Qt::Key_4, "settings", 4},
                                  {Qt::Key_5, "history", 2},   {Qt::Key_1, "overview", 0}};
    for (const auto& c : cases) {
        QTest::keyClick(&window, c.key, Qt::ControlModifier);
        EXPECT_EQ(shownSection(window), QString::fromLatin1(c.section));
        EXPECT_EQ(window.sidebar()->currentRow(), c.sidebarRow);
    }
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.sync();
    EXPECT_EQ(defaults.stringValue(QString::fromLatin1(kMainSelectionKey), {}), QStringLiteral("overview"));

    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(window.refreshNowAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
}

TEST_F(MainWindowTest, ClickingTheSidebarStoresTheSection) {
    MainWindow window;
    window.sidebar()->setCurrentRow(2);
    EXPECT_EQ(shownSection(window), QStringLiteral("history"));
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.sync();
    EXPECT_EQ(defaults.stringValue(QString::fromLatin1(kMainSelectionKey), {}), QStringLiteral("history"));
}

TEST_F(MainWindowTest, ToolbarRefreshSpinsUntilTheRefreshEnds) {
    MainWindow window;
    EXPECT_EQ(window.lastRefreshText(), QStringLiteral("Local data — press Refresh to read"));
    window.refreshFromToolbar();
    EXPECT_TRUE(window.isRefreshing());
    window.refreshFromToolbar();  // joins: the hook decides; the window just asks again
    EXPECT_EQ(refreshes, 2);
    launchHooks().lastRefreshedAt = [] { return std::optional(std::chrono::system_clock::now()); };
    pendingDone();
    EXPECT_FALSE(window.isRefreshing());
    EXPECT_TRUE(window.lastRefreshText().startsWith(QStringLiteral("Last refresh "))) << window.lastRefreshText().toStdString();
}

TEST_F(MainWindowTest, UnderTheTestHostShowingTheWindowStartsNothing) {
    ASSERT_TRUE(isRunningUnderTestHost());
    bool onboardingShown = false;
    launchHooks().showOnboardingSheet = [&](QWidget*, std::function<void()>) { onboardingShown = true; };
    MainWindow window;
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(onboardingShown);
}

TEST_F(MainWindowTest, IntervalChangeRebuildsTheMainTimerWhileTheWindowExists) {
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    const QString key = QString::fromLatin1(AutoRefreshController::intervalKey);
    auto& controller = AutoRefreshController::shared();
    {
        MainWindow window;
        defaults.setDouble(key, 2.5);
        platform::NotificationCenter::defaultCenter().post(kRefreshIntervalChanged);
        QCoreApplication::processEvents();
        ASSERT_NE(controller.mainTimer(), nullptr);
        EXPECT_EQ(controller.mainTimer()->interval(), 150'000);
    }
    defaults.setDouble(key, 10);
    platform::NotificationCenter::defaultCenter().post(kRefreshIntervalChanged);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.mainTimer()->interval(), 150'000) << "no window, no rebuild";
}

TEST_F(MainWindowTest, OnboardingRequestShowsTheSheetAndDismissalIsReported) {
    int shown = 0;
    std::function<void()> dismiss;
    launchHooks().showOnboardingSheet = [&](QWidget*, std::function<void()> dismissed) {
        ++shown;
        dismiss = std::move(dismissed);
    };
    MainWindow window;
    window.showOnboardingAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    window.showOnboardingAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1) << "one sheet at a time";
    dismiss();
    EXPECT_FALSE(LocalNetworkServicesStarter::shared().didStart()) << "not under the test host";
    window.showOnboardingAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 2);
}

TEST_F(MainWindowTest, UpdateCommandFollowsTheController) {
    UpdaterController without(QString(), true);
    MainWindow a(&without);
    EXPECT_FALSE(a.checkForUpdatesAction()->isEnabled());
    UpdaterController with(QStringLiteral("a2V5"), true);
    MainWindow b(&with);
    EXPECT_TRUE(b.checkForUpdatesAction()->isEnabled());
}

TEST_F(MainWindowTest, RouterBringsTheWindowForwardOnTheRoutedSection) {
    MainWindow window;
    auto& router = CorvaneWindowRouter::shared();
    router.openMainScene = [&window] { window.show(); };
    QSignalSpy forward(&router, &CorvaneWindowRouter::mainWindowBroughtForward);
    router.openURL(QUrl(QStringLiteral("corvane://open?screen=providers")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(shownSection(window), QStringLiteral("providers"));
    EXPECT_EQ(forward.count(), 1);

    router.openURL(QUrl(QStringLiteral("https://open?screen=settings")));
    router.openURL(QUrl(QStringLiteral("corvane://open?screen=unknown")));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownSection(window), QStringLiteral("providers")) << "other links change nothing";
    EXPECT_EQ(forward.count(), 1);
    router.openMainScene = {};
}

TEST_F(MainWindowTest, RouterNeverPicksAnotherWindow) {
    QWidget other;
    other.show();
    EXPECT_TRUE(CorvaneWindowCandidate::of(&other).isTransient);
    auto& router = CorvaneWindowRouter::shared();
    router.openMainScene = {};
    QSignalSpy forward(&router, &CorvaneWindowRouter::mainWindowBroughtForward);
    router.showMainWindow(CorvaneDeepLinkRoute::of(CorvaneDeepLinkRoute::Kind::settings));
    QCoreApplication::processEvents();
    EXPECT_EQ(forward.count(), 0);
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.sync();
    EXPECT_EQ(defaults.stringValue(QString::fromLatin1(kMainSelectionKey), {}), QStringLiteral("settings"))
        << "the route is applied even without a window";
}

TEST_F(MainWindowTest, NotificationResponsesRouteOrSnooze) {
    MainWindow window;
    CorvaneWindowRouter::shared().openMainScene = [&window] { window.show(); };
    std::vector<std::pair<std::string, int>> snoozed;
    launchHooks().snoozeCategory = [&](const std::string& category, int hours) { snoozed.emplace_back(category, hours); };
    using app_lifecycle::handleNotificationResponse;

    handleNotificationResponse({"window_threshold", "open_provider", {{"corvane_provider_slug", "claude-subscription"}}});
    QCoreApplication::processEvents();
    EXPECT_EQ(shownSection(window), QStringLiteral("providers"));
    ASSERT_TRUE(CorvaneDeepLinkRouter::shared().providerDetailRequest());
    EXPECT_EQ(CorvaneDeepLinkRouter::shared().providerDetailRequest()->slug, QStringLiteral("claude-subscription"));

    handleNotificationResponse({"window_threshold", "open_settings", {}});
    EXPECT_EQ(shownSection(window), QStringLiteral("settings"));
    handleNotificationResponse({"not_a_category", "open_settings", {}});
    EXPECT_EQ(shownSection(window), QStringLiteral("settings")) << "unknown categories only raise the window";

    window.hide();
    handleNotificationResponse({"daily_summary", "snooze_1h", {}});
    handleNotificationResponse({"daily_summary", "snooze_1d", {}});
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible()) << "snoozing opens no window";
    EXPECT_EQ(snoozed, (std::vector<std::pair<std::string, int>>{{"daily_summary", 1}, {"daily_summary", 24}}));
    CorvaneWindowRouter::shared().openMainScene = {};
}

}  // namespace
}  // namespace corvane
