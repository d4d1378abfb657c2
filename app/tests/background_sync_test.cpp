#include "app/AppLifecycle.h"
#include "app/AutoRefreshController.h"
#include "app/BackgroundSync.h"
#include "app/LaunchLease.h"
#include "app/tests/app_test_support.h"
#include "testing/test_root.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <gtest/gtest.h>

#include <fstream>

namespace corvane {
namespace {

// Each test case runs in its own process, so the once-per-process starters
// begin fresh in every case.
class BackgroundSyncTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        test::application();
        shell = std::make_unique<test::FakeShell>();
        lease = testDirectory() / "producer" / "foreground.lock";
    }
    void setOnboarding(bool done) {
        CorvaneStorageContext::current().standardDefaults().setBool(QString::fromLatin1(kOnboardingCompletedKey), done);
    }
    std::unique_ptr<BackgroundPublisherDelegate> makeDelegate() {
        auto delegate = std::make_unique<BackgroundPublisherDelegate>(
            BackgroundPublisherDelegate::Services{shell->onboarding, shell->localNetwork, shell->autoRefresh,
                                                  shell->refresh, shell->relayPublisher, shell->syncDaemon},
            lease);
        delegate->setTerminator([this] { ++terminated; });
        delegate->setInterfaceLauncher([this](const QStringList& urls) {
            launches.push_back(urls);
            return launcherSucceeds;
        });
        return delegate;
    }
    int refreshes() const { return shell->refresh.count; }
    std::unique_ptr<test::FakeShell> shell;
    const std::vector<std::string>& events() const { return shell->recorder.events; }
    std::filesystem::path lease;
    int terminated = 0;
    bool launcherSucceeds = true;
    std::vector<QStringList> launches;
};

// Before the first run is finished nothing starts, and the instance does not
// end either (its unit would start it again a minute later): it only watches
// for the window instance that takes over.
TEST_F(BackgroundSyncTest, IncompleteOnboardingStartsNothingAndOnlyWatches) {
    setOnboarding(false);
    auto delegate = makeDelegate();
    delegate->performLaunch();
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(delegate->waitingForFirstRun());
    EXPECT_TRUE(delegate->watching());
    EXPECT_EQ(refreshes(), 0);
    EXPECT_FALSE(shell->localNetwork.didStart());
    EXPECT_FALSE(shell->autoRefresh.hasStarted);
    delegate->probeOnce();
    EXPECT_EQ(terminated, 0);
    auto window = BackgroundProducerLease::acquire(lease);
    ASSERT_TRUE(window);
    delegate->probeOnce();
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(events().empty());
}

TEST_F(BackgroundSyncTest, LaunchStartsServicesMainTimerRefreshAndWatcher) {
    setOnboarding(true);
    auto delegate = makeDelegate();
    delegate->performLaunch();
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(refreshes(), 1);
    EXPECT_TRUE(shell->autoRefresh.hasStarted);
    EXPECT_NE(shell->autoRefresh.mainTimer(), nullptr);
    EXPECT_EQ(shell->autoRefresh.cyclingTimer(), nullptr);
    EXPECT_TRUE(delegate->watching());

    shell->localNetwork.waitForStartThread();
    QCoreApplication::processEvents();
    EXPECT_EQ(events(), (std::vector<std::string>{"bind none", "daemon start", "relay start"}))
        << "an unreadable account id still starts the daemon and the publisher";
    shell->localNetwork.startIfNeeded();
    shell->localNetwork.waitForStartThread();
    QCoreApplication::processEvents();
    EXPECT_EQ(events().size(), 3u) << "started once per process";

    delegate->performTermination();
    EXPECT_FALSE(delegate->watching());
    EXPECT_EQ(events().back(), "daemon stop");
    EXPECT_EQ(shell->refresh.cutShort, 1) << "the refresh in flight is cut short";
    EXPECT_FALSE(shell->autoRefresh.mainTimer()->isActive());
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
    // A lease that cannot be had at all: a file where its folder belongs. (A
    // link or folder at the lease itself is replaced and does not end it.)
    std::filesystem::create_directories(lease.parent_path().parent_path());
    std::ofstream(lease.parent_path()) << "not a folder";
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
    shell->lifecycle.performTerminationSideEffects();
    EXPECT_EQ(events(), (std::vector<std::string>{"relay stop", "daemon stop"}));
    EXPECT_EQ(shell->refresh.cutShort, 1) << "the refresh in flight is cut short";
}

TEST_F(BackgroundSyncTest, UnderTheTestHostLaunchSideEffectsStopEarly) {
    setOnboarding(true);
    shell->lifecycle.performLaunchSideEffects();
    EXPECT_EQ(events(), std::vector<std::string>{"notification delegate"});
    EXPECT_FALSE(shell->localNetwork.didStart());
}

}  // namespace
}  // namespace corvane
