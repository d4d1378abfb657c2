#include "app/AppLifecycle.h"
#include "app/AutoRefreshController.h"
#include "app/BackgroundSync.h"
#include "app/LaunchHooks.h"
#include "app/LaunchLease.h"
#include "app/tests/app_test_support.h"
#include "testing/test_root.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Each test case runs in its own process, so the once-per-process starters
// begin fresh in every case.
class BackgroundSyncTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        test::application();
        test::resetHooks();
        auto& hooks = launchHooks();
        hooks.standardRefresh = [this](std::function<void()> done) {
            ++refreshes;
            done();
        };
        hooks.startSyncDaemon = [this] { events.push_back("daemon start"); };
        hooks.startRelayPublisher = [this] { events.push_back("relay start"); };
        hooks.bindPublisherAccount = [this](const std::optional<std::string>& id) {
            events.push_back("bind " + id.value_or("none"));
        };
        hooks.loadOrCreateRelayAccountId = [](const std::filesystem::path&) -> std::optional<std::string> {
            throw std::runtime_error("unreadable");
        };
        hooks.stopSyncDaemon = [this] { events.push_back("daemon stop"); };
        hooks.stopRelayPublisher = [this] { events.push_back("relay stop"); };
        lease = testDirectory() / "producer" / "foreground.lock";
    }
    void TearDown() override { test::resetHooks(); }
    void setOnboarding(bool done) {
        CorvaneStorageContext::current().standardDefaults().setBool(QString::fromLatin1(kOnboardingCompletedKey), done);
    }
    std::unique_ptr<BackgroundPublisherDelegate> makeDelegate() {
        auto delegate = std::make_unique<BackgroundPublisherDelegate>(lease);
        delegate->setTerminator([this] { ++terminated; });
        delegate->setInterfaceLauncher([this](const QStringList& urls) {
            launches.push_back(urls);
            return launcherSucceeds;
        });
        return delegate;
    }
    std::filesystem::path lease;
    int refreshes = 0;
    int terminated = 0;
    bool launcherSucceeds = true;
    std::vector<std::string> events;
    std::vector<QStringList> launches;
};

TEST_F(BackgroundSyncTest, IncompleteOnboardingEndsTheInstanceBeforeAnything) {
    setOnboarding(false);
    auto delegate = makeDelegate();
    delegate->performLaunch();
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(LocalNetworkServicesStarter::shared().didStart());
    EXPECT_FALSE(AutoRefreshController::shared().hasStarted);
    EXPECT_FALSE(delegate->watching());
}

TEST_F(BackgroundSyncTest, LaunchStartsServicesMainTimerRefreshAndWatcher) {
    setOnboarding(true);
    auto delegate = makeDelegate();
    delegate->performLaunch();
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(AutoRefreshController::shared().hasStarted);
    EXPECT_NE(AutoRefreshController::shared().mainTimer(), nullptr);
    EXPECT_EQ(AutoRefreshController::shared().cyclingTimer(), nullptr);
    EXPECT_TRUE(delegate->watching());

    LocalNetworkServicesStarter::shared().waitForStartThread();
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"bind none", "daemon start", "relay start"}))
        << "an unreadable account id still starts the daemon and the publisher";
    LocalNetworkServicesStarter::shared().startIfNeeded();
    LocalNetworkServicesStarter::shared().waitForStartThread();
    QCoreApplication::processEvents();
    EXPECT_EQ(events.size(), 3u) << "started once per process";

    delegate->performTermination();
    EXPECT_FALSE(delegate->watching());
    EXPECT_EQ(events.back(), "daemon stop");
}

TEST_F(BackgroundSyncTest, WatcherQuitsWhenAWindowInstanceHoldsTheLease) {
    auto delegate = makeDelegate();
    delegate->probeOnce();
    EXPECT_EQ(terminated, 0) << "free lease: keep running";
    EXPECT_TRUE(BackgroundProducerLease::acquire(lease)) << "the probe released what it took";
    {
        auto window = BackgroundProducerLease::acquire(lease);
        ASSERT_TRUE(window);
        delegate->probeOnce();
        EXPECT_EQ(terminated, 1);
    }
}

TEST_F(BackgroundSyncTest, WatcherQuitsWhenTheProbeFails) {
    std::filesystem::create_directories(lease.parent_path());
    std::filesystem::create_symlink(testDirectory() / "nowhere", lease);
    auto delegate = makeDelegate();
    delegate->probeOnce();
    EXPECT_EQ(terminated, 1);
}

TEST_F(BackgroundSyncTest, ReopenRequestsLaunchOneWindowInstance) {
    auto delegate = makeDelegate();
    delegate->handleReopen();
    delegate->handleReopen();
    delegate->handleOpenURLs({QStringLiteral("corvane://settings")});
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_TRUE(launches[0].isEmpty());
    EXPECT_TRUE(delegate->openingUI());
}

TEST_F(BackgroundSyncTest, FailedLaunchAllowsTheNextRequest) {
    launcherSucceeds = false;
    auto delegate = makeDelegate();
    delegate->handleOpenURLs({QStringLiteral("corvane://settings")});
    EXPECT_FALSE(delegate->openingUI());
    launcherSucceeds = true;
    delegate->handleOpenURLs({QStringLiteral("corvane://settings")});
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1], QStringList{QStringLiteral("corvane://settings")});
}

TEST_F(BackgroundSyncTest, WindowInstanceTerminationStopsServices) {
    app_lifecycle::performTerminationSideEffects();
    EXPECT_EQ(events, (std::vector<std::string>{"relay stop", "daemon stop"}));
}

TEST_F(BackgroundSyncTest, UnderTheTestHostLaunchSideEffectsStopEarly) {
    int delegates = 0;
    launchHooks().installNotificationCenterDelegate = [&] { ++delegates; };
    setOnboarding(true);
    app_lifecycle::performLaunchSideEffects();
    EXPECT_EQ(delegates, 1);
    EXPECT_FALSE(LocalNetworkServicesStarter::shared().didStart());
}

}  // namespace
}  // namespace corvane
