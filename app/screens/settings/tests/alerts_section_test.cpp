// The "Alerts & digests" page offscreen: the second-generation card over a
// rules store on a temporary app-group folder, the first-generation card over
// the shell's notification centre and a fake notification server.

#include "app/notifications/DesktopNotificationCentre.h"
#include "app/screens/settings/SettingsAlertsSection.h"
#include "platform/base/notification_center.h"
#include "platform/qt/notifications/tests/fake_notification_server.h"
#include "shared/model/Localization.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace corvane {
namespace {

void application() {
    static int argc = 1;
    static char name[] = "alerts-tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

class AlertsSectionTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        application();
        setPolishLanguageOverride(false);
        folder = makeTempDir("group");
        rules = std::make_shared<NotificationsV2Store>(folder / NotificationsV2Store::ledgerFileName,
                                                       folder / NotificationsV2Store::preferencesFileName);
        store.setProviders({});
    }
    void TearDown() override { setPolishLanguageOverride(std::nullopt); }

    std::unique_ptr<SettingsAlertsSection> section(CorvaneNotifications* n = nullptr) {
        SettingsAlertsSection::Dependencies deps;
        deps.store = &store;
        deps.notifications = n;
        deps.rules.store = rules;
        deps.rules.identity = [] { return std::optional<NotificationsV2Identity>(); };
        auto s = std::make_unique<SettingsAlertsSection>(std::move(deps));
        s->resize(700, 1400);
        return s;
    }
    static bool waitLoaded(SettingsAlertsSection& s) {
        return testing::spinUntil([&] { return s.alertsCard()->model()->isLoaded(); });
    }
    template <class T>
    static T* find(QWidget& w, const char* name) {
        return w.findChild<T*>(QString::fromLatin1(name));
    }

    std::filesystem::path folder;
    std::shared_ptr<NotificationsV2Store> rules;
    ProviderStore store;
};

TEST_F(AlertsSectionTest, TheCardIsLockedUntilLoadedAndEditsTheStoredPreferences) {
    NotificationsV2Preferences stored;
    stored.deliveryEnabled = true;
    stored.dailyCap.reset();
    ASSERT_TRUE(rules->savePreferences(stored));
    {
        // Opened and closed at once: the stored switch stays.
        auto s = section();
        s->show();
        auto* card = s->alertsCard();
        auto* deliver = find<SettingsToggleControl>(*card, "alerts-deliver-v2");
        ASSERT_NE(deliver, nullptr);
        EXPECT_FALSE(deliver->isEnabledTo(s.get()));
    }
    EXPECT_TRUE(rules->loadPreferencesOrDefault().deliveryEnabled);

    auto s = section();
    s->show();
    ASSERT_TRUE(waitLoaded(*s));
    QApplication::processEvents();
    auto* card = s->alertsCard();
    EXPECT_EQ(find<QLabel>(*card, "alerts-preview-note"), nullptr);  // delivery on
    EXPECT_EQ(find<SettingsSubsection>(*card, "alerts-limits"), nullptr);  // no limit rows
    for (const char* id : {"alerts-section-usage", "alerts-section-wallet", "alerts-section-connection",
                           "alerts-section-digest"})
        EXPECT_NE(find<SettingsSubsection>(*card, id), nullptr) << id;

    // The cap stepping up from 0 stores 1.
    auto* cap = find<SettingsStepper>(*card, "alerts-daily-cap");
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->value(), 0);
    EXPECT_FALSE(cap->downButton()->isEnabled());
    cap->upButton()->click();
    card->model()->waitForPendingSaves();
    EXPECT_EQ(rules->loadPreferencesOrDefault().dailyCap, 1);

    // Delivery off shows the preview note again.
    QApplication::processEvents();
    find<SettingsToggleControl>(*card, "alerts-deliver-v2")->toggle()->click();
    QApplication::processEvents();
    EXPECT_NE(find<QLabel>(*card, "alerts-preview-note"), nullptr);
    card->model()->waitForPendingSaves();
    EXPECT_FALSE(rules->loadPreferencesOrDefault().deliveryEnabled);

    // The first-alert stepper stays inside 50..100.
    auto* first = find<SettingsStepper>(*card, "alerts-first-alert");
    for (int i = 0; i < 30; ++i) first->stepBy(1);
    EXPECT_EQ(first->value(), 100);

    // No decisions: no count, and the sheet shows its placeholder.
    auto* recent = find<SettingsDisclosureRow>(*card, "alerts-recent-decisions");
    EXPECT_TRUE(recent->value().isEmpty());
    recent->activate();
    ASSERT_TRUE(card->isShowingDecisions());
    auto* sheet = card->decisionsView();
    EXPECT_NE(find<QLabel>(*sheet, "notifications-v2-decisions-empty"), nullptr);
    EXPECT_EQ(sheet->doneButton()->accessibleName(), "Close recent notification decisions");
    sheet->doneButton()->click();
    EXPECT_FALSE(card->isShowingDecisions());
}

TEST_F(AlertsSectionTest, TheNotificationsCardEditsTheFirstGenerationPreferences) {
    testing::FakeNotificationServer server;
    platform::NotificationCenter inProcess;
    DesktopNotificationCentre centre(DesktopNotificationCentre::Options{
        .defaults = CorvaneStorageContext::current().standardDefaults(),
        .inProcess = &inProcess,
        .monthSpend = [] { return MonthSpend{}; },
        .respond = [](const NotificationResponse&) {},
        .underTestHost = true,
    });
    auto& n = centre.notifications();
    n.refreshAuthorizationStatus();
    ASSERT_TRUE(testing::spinUntil(
        [&] { return n.authorizationStatus() == platform::NotificationAuthorizationStatus::authorized; }));
    n.modifyPrefs([](NotificationPrefs& p) {
        p.enabledCategories.erase(NotificationCategory::windowResetReminder);
        p.enabledCategories.erase(NotificationCategory::budgetThreshold);
        p.quietHoursEnabled = false;
    });

    auto s = section(&n);
    s->show();
    QApplication::processEvents();
    auto* card = s->notificationsCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(find<SettingsToggleControl>(*card, "pair_disconnected"), nullptr);
    EXPECT_EQ(find<SettingsToggleControl>(*card, "pair_needs_repair"), nullptr);
    EXPECT_EQ(card->findChildren<SettingsToggleControl*>().size(), 13);  // twelve categories and quiet hours

    // The reminder stepper only with its category.
    EXPECT_EQ(find<SettingsStepper>(*card, "settings-reset-reminder"), nullptr);
    find<SettingsToggleControl>(*card, "window_reset_reminder")->toggle()->click();
    QApplication::processEvents();
    QApplication::processEvents();
    card = s->notificationsCard();
    ASSERT_NE(find<SettingsStepper>(*card, "settings-reset-reminder"), nullptr);

    // "Silent" stores the empty string, "Default" no name.
    auto* sound = find<SettingsChoiceControl>(*card, "settings-notification-sound");
    ASSERT_FALSE(sound->isSegmented());
    EXPECT_EQ(sound->selectedTitle(), "Default");
    sound->openSheet();
    auto* list = static_cast<SettingsSelectionSheet*>(sound->sheet())->list();
    emit list->itemClicked(list->item(1));
    EXPECT_EQ(n.prefs().soundName, std::string());
    QApplication::processEvents();

    // A test with the budget category off posts nothing.
    auto* test = s->notificationsCard()->findChild<QPushButton*>("settings-send-test-notification");
    ASSERT_NE(test, nullptr);
    test->click();
    centre.service().finishDeliveries(std::chrono::seconds(5));
    testing::settleBus();
    EXPECT_EQ(server.callCount(), 0u);
}

}  // namespace
}  // namespace corvane
