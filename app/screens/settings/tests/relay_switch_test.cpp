// The connection page's relay switch against a publisher wired to the fake
// relay on loopback HTTPS: off stops the publisher observing, on schedules a
// first publication that reaches the relay.

#include "app/relay/tests/relay_test_support.h"
#include "app/screens/settings/SettingsScreen.h"
#include "app/screens/settings/tests/settings_test_support.h"
#include "shared/kit/VisualKit.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/store/ProviderStore.h"

#include <QApplication>
#include <QCheckBox>

#include <cstdlib>

namespace corvane::relay {
namespace {

// Clicks the relay switch on a real settings view and checks that a running publisher stops and
// starts with it. The view and the publisher share no state in the test beyond the publisher
// pointer and the setting behind relayEnabled(), which the click changes and the publisher reads
// through its services callback. The fixture prepares the widget application and the environment
// before the base fixture runs. Timers are fired by hand, so the run does not wait out their real
// intervals.
class RelaySwitchTest : public testing::RelayPublisherFixture {
protected:
    void SetUp() override {
        // The page needs a widget application before the fixture's core one.
        corvane::testing::application();
        ::unsetenv(CloudSnapshotRelayConfig::enabledEnvironmentKey);  // the switch decides
        RelayPublisherFixture::SetUp();
    }
};

TEST_F(RelaySwitchTest, OffStopsObservingAndOnSchedulesAFirstPublication) {
    auto s = services();
    // A callback rather than a fixed value, so the publisher sees the setting as it stands after
    // each click.
    s.relayEnabled = [] { return CloudSnapshotRelayConfig::relayEnabled(); };
    CloudSnapshotPublisher publisher(s);
    publisher.bindAccount("7d5e4c32-9f6a-4b8c-9d3e-4f5a6b7c8d9e");
    publisher.start();
    ASSERT_TRUE(publisher.isObserving());
    // The timer is stopped so that finding it active after the second click can only mean that the
    // click armed it.
    publisher.firstRequestTimer().stop();

    ProviderStore store;
    store.setProviders({});
    ScreenServices screens;
    screens.store = &store;
    screens.relayPublisher = &publisher;
    SettingsView view(screens, std::nullopt);
    auto* relayControl = view.findChild<SettingsToggleControl*>(QStringLiteral("settings-relay"));
    ASSERT_NE(relayControl, nullptr);
    QCheckBox* relaySwitch = relayControl->toggle();
    EXPECT_TRUE(relaySwitch->isChecked()) << "on by default";

    relaySwitch->click();
    EXPECT_FALSE(relaySwitch->isChecked());
    EXPECT_FALSE(CloudSnapshotRelayConfig::relayEnabled());
    EXPECT_FALSE(publisher.isObserving());
    EXPECT_TRUE(logged(AppLogLevel::info, "cloud snapshot publisher stopped"));
    // Posts a notification as a probe: had the publisher still been observing, the debounce timer
    // would be the sign of it.
    notifications.post(kCorvaneRefreshIntervalChanged);
    QCoreApplication::processEvents();
    EXPECT_FALSE(publisher.debounceTimer().isActive()) << "a stopped publisher observes nothing";

    relaySwitch->click();
    EXPECT_TRUE(relaySwitch->isChecked());
    EXPECT_TRUE(CloudSnapshotRelayConfig::relayEnabled());
    EXPECT_TRUE(publisher.isObserving());
    QTimer& first = publisher.firstRequestTimer();
    ASSERT_TRUE(first.isActive()) << "a first publication is scheduled";
    EXPECT_EQ(first.interval(), 5000);
    EXPECT_TRUE(relay.uploads().empty());
    // The first-request timer goes before the debounce timer, and only after both is an upload
    // expected; the relay was still empty just before.
    fire(first);
    fire(publisher.debounceTimer());
    publisher.waitForPublications();
    const auto uploads = relay.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].signatureValid);
    EXPECT_EQ(uploads[0].body["account_id"], "7d5e4c32-9f6a-4b8c-9d3e-4f5a6b7c8d9e");
}

}  // namespace
}  // namespace corvane::relay
