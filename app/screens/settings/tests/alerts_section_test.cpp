// The "Alerts & digests" page offscreen: the second-generation card over a
// rules store on a temporary app-group folder, the first-generation card over
// the shell's notification centre and a fake notification server.

#include "app/notifications/DesktopNotificationCentre.h"
#include "app/notifications/tests/notifications_test_support.h"
#include "app/screens/settings/SettingsAlertsSection.h"
#include "app/screens/settings/tests/settings_test_support.h"
#include "platform/base/notification_center.h"
#include "platform/qt/notifications/tests/fake_notification_server.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/Localization.h"
#include "shared/snapshot/tests/child_process.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "testing/keeps_place.h"
#include "testing/polish_lookup_probe.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QTimeZone>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace corvane {
namespace {

using testing::application;

// The shell's notifications over a centre that records what is posted and
// answers the permission question with `status`.
struct RecordedNotifications {
    explicit RecordedNotifications(platform::NotificationAuthorizationStatus status) {
        service.status = status;
        notifications.refreshAuthorizationStatus();
    }
    platform::NotificationCenter inProcess;
    testing::RecordingNotificationCenter service;
    CorvaneNotifications notifications{CorvaneNotifications::Dependencies{
        .center = &service,
        .defaults = CorvaneStorageContext::current().standardDefaults(),
        .inProcess = &inProcess,
        .underTestHost = true,
    }};
};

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

    // `environment`: the desktop the page looks for its notification settings
    // in (none by default: no desktop, nothing on PATH).
    std::unique_ptr<SettingsAlertsSection> section(CorvaneNotifications* n = nullptr,
                                                   QProcessEnvironment environment = QProcessEnvironment()) {
        SettingsAlertsSection::Dependencies deps;
        deps.store = &store;
        deps.notifications = n;
        deps.environment = [environment] { return environment; };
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

// With this device's decisions on file: the row counts them, and the sheet
// lists each as its name over its sentence with a rule under it (the last
// one too), newest first; a long sentence wraps inside the sheet. Three runs
// that deferred one digest are one decision, from the first.
TEST_F(AlertsSectionTest, TheRecentDecisionsSheetListsEachDecision) {
    const NotificationsV2Identity identity{"scope", std::string(64, 'd')};
    using O = NotificationsV2AuditRow::Outcome;
    auto row = [](std::string event, O outcome, std::chrono::minutes ago) {
        NotificationsV2AuditRow r;
        r.eventID = std::move(event);
        r.outcome = outcome;
        r.decidedAt = dateNow() - ago;
        r.keyDigestPrefix = "0123456789ab";
        return r;
    };
    ASSERT_TRUE(rules->commit(identity.deviceDigest, [&](NotificationsV2Document& document, bool) {
                         document.ledger = "L";
                         document.appendAudit({row("usage.threshold", O::deduped, std::chrono::minutes(90))});
                         for (int minutes : {30, 20, 10}) document.appendAudit({row("digest.daily", O::quietHours, std::chrono::minutes(minutes))});
                         document.appendAudit({row("budget.threshold", O::capped, std::chrono::minutes(2))});
                         return std::optional<int>(1);
                     }).isCommitted());
    SettingsAlertsSection::Dependencies deps;
    deps.store = &store;
    deps.rules.store = rules;
    deps.rules.identity = [identity] { return std::optional<NotificationsV2Identity>(identity); };
    deps.environment = [] { return QProcessEnvironment(); };
    SettingsAlertsSection s(std::move(deps));
    s.resize(700, 1400);
    s.show();
    ASSERT_TRUE(waitLoaded(s));
    QApplication::processEvents();
    auto* card = s.alertsCard();
    const auto entries = card->model()->recentDecisions();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].sentence.rfind("Deferred 30 min ago", 0), 0u) << entries[1].sentence;

    auto* recent = find<SettingsDisclosureRow>(*card, "alerts-recent-decisions");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->value(), QStringLiteral("3"));
    recent->activate();
    ASSERT_TRUE(card->isShowingDecisions());
    auto* sheet = card->decisionsView();
    sheet->resize(360, 420);
    QApplication::processEvents();
    EXPECT_EQ(find<QLabel>(*sheet, "notifications-v2-decisions-empty"), nullptr);
    const auto lines = sheet->findChildren<QWidget*>(QStringLiteral("notifications-v2-decision"));
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < lines.size(); ++i) {
        const auto labels = lines[i]->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2);
        EXPECT_EQ(labels[0]->text().toStdString(), entries[std::size_t(i)].name);
        EXPECT_EQ(labels[1]->text().toStdString(), entries[std::size_t(i)].sentence);
        EXPECT_TRUE(labels[1]->wordWrap()) << "a long sentence wraps";
        EXPECT_LE(labels[1]->geometry().right(), lines[i]->width());
    }
    // Newest first: the budget decision of two minutes ago leads.
    EXPECT_NE(entries[0].name.find("udget"), std::string::npos) << entries[0].name;
    sheet->doneButton()->click();
    EXPECT_FALSE(card->isShowingDecisions());
}

// One quiet-hours switch for both cards, saying in plain words what it does;
// what it holds is listed among the decisions until it comes.
TEST_F(AlertsSectionTest, OneQuietHoursSwitchServesBothCardsAndWhatItHoldsIsListed) {
    const QTimeZone warsaw("Europe/Warsaw");
    const Date night(std::chrono::milliseconds(QDateTime(QDate(2026, 1, 9), QTime(23, 5), warsaw).toMSecsSinceEpoch()));
    platform::NotificationCenter inProcess;
    testing::RecordingNotificationCenter service;
    service.status = platform::NotificationAuthorizationStatus::authorized;
    CorvaneNotifications n{CorvaneNotifications::Dependencies{
        .center = &service,
        .defaults = CorvaneStorageContext::current().standardDefaults(),
        .inProcess = &inProcess,
        .now = [night] { return night; },
        .timeZone = warsaw,
        .underTestHost = true,
    }};
    n.refreshAuthorizationStatus();
    n.post(NotificationCategory::budgetThreshold, "Budget at 80%", "b", std::nullopt, {}, false,
           NoticeSettled{"budget_threshold", {}, true});
    ASSERT_EQ(n.heldNotices().size(), 1u);

    auto s = section(&n);
    s->show();
    ASSERT_TRUE(waitLoaded(*s));
    QApplication::processEvents();
    QStringList texts;
    for (auto* label : s->findChildren<QLabel*>()) texts << label->text();
    for (auto* button : s->findChildren<QAbstractButton*>()) texts << button->text();
    const QRegularExpression engineWords(QStringLiteral("engine|[Cc]anonical|\\bv2\\b|silnik|[Mm]utes"));
    for (const auto& text : texts) EXPECT_FALSE(engineWords.match(text).hasMatch()) << text.toStdString();
    const auto quiet = s->findChildren<SettingsToggleControl*>(QStringLiteral("settings-notification-quiet-hours"));
    ASSERT_EQ(quiet.size(), 1);
    EXPECT_EQ(s->alertsCard()->findChild<SettingsToggleControl*>(QStringLiteral("alerts-quiet-hours")), nullptr);
    EXPECT_EQ(quiet[0]->explanationLabel()->text(),
              SettingsAlertsSection::tr("Alerts that are not urgent wait until quiet hours end, then come."));

    auto* recent = find<SettingsDisclosureRow>(*s->alertsCard(), "alerts-recent-decisions");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->value(), QStringLiteral("1"));
    recent->activate();
    auto* sheet = s->alertsCard()->decisionsView();
    ASSERT_NE(sheet, nullptr);
    const auto lines = sheet->findChildren<QWidget*>(QStringLiteral("notifications-v2-decision"));
    ASSERT_EQ(lines.size(), 1);
    const auto labels = lines[0]->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Budget at 80%"));
    // When it was held and when it comes, without seconds.
    EXPECT_EQ(labels[1]->text(), QStringLiteral("Held for quiet hours at %1: it comes when they end, at %2.")
                                     .arg(clockTimeText(night, QLocale(), warsaw),
                                          clockTimeText(night + std::chrono::minutes(475), QLocale(), warsaw)));
    EXPECT_FALSE(labels[1]->text().contains(QStringLiteral(":00:00")));
    sheet->doneButton()->click();

    // Switched off: both kinds of alert leave quiet hours.
    quiet[0]->toggle()->click();
    s->alertsCard()->model()->waitForPendingSaves();
    EXPECT_FALSE(n.prefs().quietHoursEnabled);
    EXPECT_FALSE(rules->loadPreferencesOrDefault().quietHoursEnabled);
}

// Quiet hours kept apart by an older build (the rules' set to 23-6, the
// alerts' never changed): the page's load joins them, the one switch shows
// the hours in force, and those hours hold a notice. Set on the switch
// later, they reach the rules' document with their date.
TEST_F(AlertsSectionTest, QuietHoursKeptApartAreJoinedWhenThePageLoads) {
    const QTimeZone warsaw("Europe/Warsaw");
    const auto local = [&](int hour, int minute) {
        return Date(std::chrono::milliseconds(QDateTime(QDate(2026, 1, 9), QTime(hour, minute), warsaw).toMSecsSinceEpoch()));
    };
    Date now = local(22, 30);
    NotificationsV2Preferences apart;
    apart.quietHoursStartHour = 23;
    apart.quietHoursEndHour = 6;
    ASSERT_TRUE(rules->savePreferences(apart));
    platform::NotificationCenter inProcess;
    testing::RecordingNotificationCenter service;
    CorvaneNotifications n{CorvaneNotifications::Dependencies{
        .center = &service,
        .defaults = CorvaneStorageContext::current().standardDefaults(),
        .inProcess = &inProcess,
        .now = [&now] { return now; },
        .timeZone = warsaw,
        .underTestHost = true,
    }};
    n.refreshAuthorizationStatus();

    auto s = section(&n);
    s->show();
    ASSERT_TRUE(waitLoaded(*s));
    ASSERT_TRUE(testing::spinUntil([&] { return n.prefs().quietHoursStartHour == 23; }));
    QApplication::processEvents();
    QStringList hours;
    for (auto* stepper : s->notificationsCard()->findChildren<SettingsStepper*>())
        if (stepper->isVisibleTo(s.get()) && (stepper->label()->text().startsWith(QStringLiteral("From ")) ||
                                              stepper->label()->text().startsWith(QStringLiteral("To "))))
            hours << stepper->label()->text();
    EXPECT_EQ(hours, (QStringList{QStringLiteral("From 23:00"), QStringLiteral("To 6:00")}));
    const auto budget = [&] {
        n.post(NotificationCategory::budgetThreshold, "Budget at 80%", "b", std::nullopt, {}, false,
               NoticeSettled{"budget_threshold", {}, true});
    };
    budget();  // 22:30 is not quiet by the hours in force
    EXPECT_TRUE(n.heldNotices().empty());
    EXPECT_EQ(service.added.size(), 1u);
    now = local(23, 30);
    budget();
    EXPECT_EQ(n.heldNotices().size(), 1u);
    EXPECT_EQ(service.added.size(), 1u);

    // The end stepped down to 5:00: dated, and the rules' document takes it.
    auto* to = [&]() -> SettingsStepper* {
        for (auto* stepper : s->notificationsCard()->findChildren<SettingsStepper*>())
            if (stepper->label()->text() == QStringLiteral("To 6:00")) return stepper;
        return nullptr;
    }();
    ASSERT_NE(to, nullptr);
    to->downButton()->click();
    s->alertsCard()->model()->waitForPendingSaves();
    EXPECT_EQ(n.prefs().quietHoursChangedAt, now);
    const auto stored = rules->loadPreferencesOrDefault();
    EXPECT_EQ(QuietHours::of(stored), (QuietHoursSetting{true, 23, 5, std::chrono::floor<std::chrono::seconds>(now)}));
}

// The background instance keeps the app-group lock while the person switches
// delivery on: the card says the change was not saved, in Polish too.
TEST_F(AlertsSectionTest, AChangeAnotherProcessKeptFromTheFileSaysSoOnTheCard) {
    ASSERT_TRUE(rules->savePreferences(NotificationsV2Preferences{}));
    auto s = section();
    s->show();
    ASSERT_TRUE(waitLoaded(*s));
    QApplication::processEvents();
    auto* card = s->alertsCard();
    EXPECT_EQ(find<QLabel>(*card, "alerts-storage-note"), nullptr);
    const auto settle = [&] {
        card->model()->waitForPendingSaves();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();  // the outcome, then the queued rebuild
    };
    {
        snapshot_testing::ChildProcess holder({"hold", folder.string()});
        ASSERT_TRUE(holder.started());
        ASSERT_EQ(holder.readLine(), "locked");
        find<SettingsToggleControl>(*card, "alerts-deliver-v2")->toggle()->click();
        settle();
        holder.closeStdin();
        EXPECT_EQ(holder.wait(), 0);
    }
    EXPECT_FALSE(rules->loadPreferencesOrDefault().deliveryEnabled);
    auto* note = find<QLabel>(*card, "alerts-storage-note");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(s.get()));
    EXPECT_TRUE(note->text().startsWith("Your last change was not saved")) << note->text().toStdString();
    {
        testing::PolishLookupProbe polish;
        ASSERT_TRUE(polish.loaded());
        card->rebuild();
        note = find<QLabel>(*card, "alerts-storage-note");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().startsWith(QStringLiteral("Ostatnia zmiana nie została zapisana")))
            << note->text().toStdString();
    }

    // Once the lock is free again, the next change saves both and the note goes.
    find<SettingsStepper>(*card, "alerts-daily-cap")->upButton()->click();
    settle();
    EXPECT_EQ(find<QLabel>(*card, "alerts-storage-note"), nullptr);
    EXPECT_TRUE(rules->loadPreferencesOrDefault().deliveryEnabled);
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

// "Send test" at 23:30 in Warsaw with the default quiet hours: nothing is
// posted and the page says why; in the morning the same click posts. Each
// other setting that stops or delays the test names itself, and a change of
// the settings takes the old explanation away.
TEST_F(AlertsSectionTest, SendTestSaysWhatBecameOfTheTest) {
    testing::FakeNotificationServer server;
    platform::NotificationCenter inProcess;
    const QTimeZone warsaw("Europe/Warsaw");
    const auto at = [&](int day, int hour, int minute) {
        return Date(std::chrono::milliseconds(QDateTime(QDate(2025, 3, day), QTime(hour, minute), warsaw).toMSecsSinceEpoch()));
    };
    Date now = at(10, 23, 30);
    DesktopNotificationCentre centre(DesktopNotificationCentre::Options{
        .defaults = CorvaneStorageContext::current().standardDefaults(),
        .inProcess = &inProcess,
        .monthSpend = [] { return MonthSpend{}; },
        .respond = [](const NotificationResponse&) {},
        .underTestHost = true,
        .now = [&] { return now; },
        .timeZone = warsaw,
    });
    auto& n = centre.notifications();
    n.refreshAuthorizationStatus();
    ASSERT_TRUE(testing::spinUntil(
        [&] { return n.authorizationStatus() == platform::NotificationAuthorizationStatus::authorized; }));
    ASSERT_TRUE(n.prefs().quietHoursEnabled);

    auto s = section(&n);
    s->show();
    const auto settle = [] {
        QApplication::processEvents();
        QApplication::processEvents();
    };
    settle();
    const auto sendTest = [&] {
        QPointer<QPushButton> test = s->notificationsCard()->findChild<QPushButton*>("settings-send-test-notification");
        EXPECT_NE(test, nullptr);
        // A real press and release: the card it redraws still holds the button being clicked.
        if (test) QTest::mouseClick(test, Qt::LeftButton);
        EXPECT_TRUE(test);
        centre.service().finishDeliveries(std::chrono::seconds(5));
        testing::settleBus();
        settle();
        // Drawn again in place: the same button, with the focus the click gave it.
        EXPECT_EQ(s->notificationsCard()->findChild<QPushButton*>("settings-send-test-notification"), test.data());
        if (test) {
            EXPECT_TRUE(test->hasFocus());
        }
        auto* note = s->notificationsCard()->findChild<QLabel*>("settings-send-test-result");
        return note ? note->text().toStdString() : std::string();
    };
    const auto shownNote = [&] {
        auto* note = s->notificationsCard()->findChild<QLabel*>("settings-send-test-result");
        return note ? note->text().toStdString() : std::string("<none>");
    };
    EXPECT_EQ(shownNote(), "<none>");

    EXPECT_EQ(sendTest(),
              "Test not sent: quiet hours are on (22:00\u201307:00). Turn Quiet hours off below to test now.");
    EXPECT_EQ(server.callCount(), 0u);
    // For looking: CORVANE_ALERTS_SHOT=<file> keeps the card with its note.
    if (const char* file = std::getenv("CORVANE_ALERTS_SHOT")) s->notificationsCard()->grab().save(QString::fromLocal8Bit(file));
    {
        testing::PolishLookupProbe polish;
        ASSERT_TRUE(polish.loaded());
        EXPECT_EQ(sendTest(), "Nie wysłano testu: trwa cisza nocna (22:00\u201307:00). "
                              "Wyłącz poniżej „Cisza nocna”, aby sprawdzić teraz.");
        EXPECT_TRUE(polish.unanswered().isEmpty()) << polish.unanswered().join(", ").toStdString();
    }

    // The clock moves on to the morning: the same click reaches the server.
    now = at(11, 8, 15);
    EXPECT_EQ(sendTest(), "Test notification sent. If none appears, check your desktop's notification settings.");
    ASSERT_EQ(server.callCount(), 1u);
    EXPECT_EQ(server.last().summary, "Corvane test notification");

    struct Case {
        const char* name;
        std::function<void(NotificationPrefs&)> change;
        std::string note;
    };
    // The clock time alone, without seconds.
    const std::string tenFifteen = clockTimeText(now + std::chrono::hours(2), QLocale(), warsaw).toStdString();
    EXPECT_EQ(tenFifteen.find("10:15:00"), std::string::npos);
    const Case cases[] = {
        {"snoozed for two hours",
         [&](NotificationPrefs& p) { p.snoozedUntil["budget_threshold"] = now + std::chrono::hours(2); },
         "Test not sent: \u201cBudget thresholds\u201d is snoozed until " + tenFifteen + "."},
        {"category off", [](NotificationPrefs& p) { p.enabledCategories.erase(NotificationCategory::budgetThreshold); },
         "Test not sent: the test uses \u201cBudget thresholds\u201d, which is turned off below."},
        {"hourly digest", [](NotificationPrefs& p) { p.grouping = NotificationGrouping::hourlyDigest; },
         "Test kept for the hourly digest: Grouping collects notifications."},
    };
    for (const auto& c : cases) {
        n.setPrefs(NotificationPrefs{});
        n.modifyPrefs([](NotificationPrefs& p) { p.quietHoursEnabled = false; });
        n.modifyPrefs(c.change);
        settle();
        // A change of the settings takes the previous explanation away.
        EXPECT_EQ(shownNote(), "<none>") << c.name;
        EXPECT_EQ(sendTest(), c.note) << c.name;
        EXPECT_EQ(server.callCount(), 1u) << c.name;
    }
    EXPECT_EQ(n.pendingDigest().size(), 1u);
}

// Both cards are drawn again after every change and every refresh: a control
// reached with Tab, the page scrolled half way and the open per-provider list
// stay, and a new provider's rows come in without making the rest again.
TEST_F(AlertsSectionTest, KeepsTheFocusAndScrollWhenTheCardsAreDrawnAgain) {
    RecordedNotifications recorded(platform::NotificationAuthorizationStatus::authorized);
    CorvaneNotifications& n = recorded.notifications;
    auto provider = [](const char* slug, const char* name) {
        ProviderInit init;
        init.slug = slug;
        init.displayName = name;
        return Provider(std::move(init));
    };
    const Provider claude = provider("claude-subscription", "Claude");
    store.setProviders({claude});
    QScrollArea page;
    page.setWidgetResizable(true);
    page.resize(720, 500);
    auto owned = section(&n);
    SettingsAlertsSection* s = owned.release();
    page.setWidget(s);
    page.show();
    ASSERT_TRUE(waitLoaded(*s));
    corvane::testing::settle();

    auto* cap = find<SettingsStepper>(*s->alertsCard(), "alerts-daily-cap");
    ASSERT_NE(cap, nullptr);
    ASSERT_TRUE(corvane::testing::tabTo(&page, cap));
    auto* perProvider = find<QToolButton>(*s->notificationsCard(), "settings-per-provider-control");
    ASSERT_NE(perProvider, nullptr);
    perProvider->click();  // opened by the person
    corvane::testing::settle();
    page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum() / 2);
    const int scrolled = page.verticalScrollBar()->value();
    const auto widgets = corvane::testing::widgetsUnder(&page);

    // The same figures again: the page as it was.
    store.setProviders({claude});
    corvane::testing::settle();
    EXPECT_EQ(corvane::testing::widgetsUnder(&page), widgets);
    EXPECT_EQ(QApplication::focusWidget(), cap);
    EXPECT_EQ(page.verticalScrollBar()->value(), scrolled);

    // A change made with the keyboard: its control keeps the focus and shows the new value.
    const int before = cap->value();
    QTest::keyClick(cap, Qt::Key_Up);
    s->alertsCard()->model()->waitForPendingSaves();
    corvane::testing::settle();
    EXPECT_EQ(find<SettingsStepper>(*s->alertsCard(), "alerts-daily-cap"), cap);
    EXPECT_EQ(cap->value(), before + 1);
    EXPECT_EQ(cap->label()->text(), QStringLiteral("Daily cap: %1 alert%2").arg(before + 1).arg(before + 1 == 1 ? "" : "s"));
    EXPECT_EQ(QApplication::focusWidget(), cap);
    EXPECT_EQ(page.verticalScrollBar()->value(), scrolled);

    // A provider more: its rows come in, the rest is the same widgets, the list stays open.
    store.setProviders({claude, provider("codex", "Codex")});
    corvane::testing::settle();
    EXPECT_NE(find<SettingsToggleControl>(*s->notificationsCard(), "provider-enabled-codex"), nullptr);
    EXPECT_TRUE(perProvider->isChecked());
    EXPECT_TRUE(find<SettingsToggleControl>(*s->notificationsCard(), "provider-enabled-codex")->isVisibleTo(&page));
    const auto now = corvane::testing::widgetsUnder(&page);
    for (QWidget* w : widgets) EXPECT_TRUE(now.contains(w)) << w->metaObject()->className();
    EXPECT_EQ(QApplication::focusWidget(), cap);
    EXPECT_EQ(page.verticalScrollBar()->value(), scrolled);
}

// With notifications refused, the row opens the desktop's own notification
// settings where it has a page for them (GNOME's Settings, KDE's System
// Settings, found on PATH), else says where the switch is.
TEST_F(AlertsSectionTest, TheDeniedRowOpensTheDesktopsNotificationSettingsOrSaysWhere) {
    platform::NotificationCenter inProcess;
    testing::RecordingNotificationCenter service;
    service.status = platform::NotificationAuthorizationStatus::denied;
    CorvaneNotifications n(CorvaneNotifications::Dependencies{
        .center = &service,
        .defaults = CorvaneStorageContext::current().standardDefaults(),
        .inProcess = &inProcess,
        .underTestHost = true,
    });
    n.refreshAuthorizationStatus();
    ASSERT_EQ(n.authorizationStatus(), platform::NotificationAuthorizationStatus::denied);
    struct Case {
        const char* name;
        const char* desktop;
        std::vector<const char*> installed;
        const char* opened;  // what the click starts; null: no button
        const char* where;
    };
    const char* openText = "Open your desktop's notification settings and switch them on for Corvane.";
    const Case cases[] = {
        {"GNOME", "ubuntu:GNOME", {"gnome-control-center"}, "gnome-control-center notifications", openText},
        {"KDE Plasma 6", "KDE", {"systemsettings", "kcmshell6"}, "systemsettings kcm_notifications", openText},
        {"KDE with only its module window", "KDE", {"kcmshell5"}, "kcmshell5 kcm_notifications", openText},
        {"GNOME without its Settings", "GNOME", {}, nullptr, "Turn them on in Settings → Notifications → Corvane."},
        {"KDE without System Settings", "KDE", {"gnome-control-center"}, nullptr,
         "Turn them on in System Settings → Notifications → Applications → Corvane."},
        {"another desktop", "XFCE", {"gnome-control-center", "systemsettings"}, nullptr,
         "Turn them on in your desktop's notification settings."},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bin = makeTempDir("bin-" + std::to_string(++round));
        const auto opened = bin / "opened";
        for (const char* program : c.installed) {
            const auto script = bin / program;
            std::ofstream(script) << "#!/bin/sh\necho \"$(basename \"$0\") $*\" > '" << opened.string() << "'\n";
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        QProcessEnvironment environment;
        environment.insert("XDG_CURRENT_DESKTOP", c.desktop);
        environment.insert("PATH", QString::fromStdString(bin.string()));
        auto s = section(&n, environment);
        s->show();
        QApplication::processEvents();
        auto* permission = find<QWidget>(*s->notificationsCard(), "settings-notification-permission");
        ASSERT_NE(permission, nullptr);
        auto* where = find<QLabel>(*permission, "settings-notification-settings-where");
        ASSERT_NE(where, nullptr);
        EXPECT_EQ(where->text(), QString::fromUtf8(c.where));
        if (const char* file = std::getenv("CORVANE_ALERTS_SHOT"))
            permission->grab().save(QString::fromLocal8Bit(file) + QStringLiteral("-denied-%1.png").arg(round));
        auto* open = find<QPushButton>(*permission, "settings-open-notification-settings");
        if (!c.opened) {
            EXPECT_EQ(open, nullptr);
            continue;
        }
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->text(), QStringLiteral("Open Notification Settings"));
        open->click();
        ASSERT_TRUE(testing::spinUntil([&] { return std::filesystem::exists(opened) && std::filesystem::file_size(opened) > 0; }));
        std::string line;
        std::getline(std::ifstream(opened), line);
        EXPECT_EQ(line, c.opened);
    }
}

// No server on the bus is not a refusal: the row says so, counts the alerts
// that wait, offers no settings page, and reads anew when a server appears.
TEST_F(AlertsSectionTest, WithoutANotificationServerTheRowSaysSoAndCountsTheWaitingAlerts) {
    RecordedNotifications recorded(platform::NotificationAuthorizationStatus::noServer);
    auto& n = recorded.notifications;
    recorded.service.waiting = 2;
    n.refreshAuthorizationStatus();
    auto s = section(&n);
    s->show();
    QApplication::processEvents();
    const auto texts = [&] {
        QStringList out;
        if (auto* permission = find<QWidget>(*s->notificationsCard(), "settings-notification-permission"))
            for (auto* label : permission->findChildren<QLabel*>()) out << label->text();
        return out.join(u'|');
    };
    EXPECT_TRUE(texts().contains(QStringLiteral("No notification server is running"))) << texts().toStdString();
    EXPECT_FALSE(texts().contains(QStringLiteral("turned off"))) << texts().toStdString();
    EXPECT_TRUE(texts().contains(QStringLiteral("Alerts waiting to be shown: 2"))) << texts().toStdString();
    EXPECT_EQ(find<QPushButton>(*s->notificationsCard(), "settings-open-notification-settings"), nullptr);
    if (const char* file = std::getenv("CORVANE_ALERTS_SHOT"))
        s->notificationsCard()->grab().save(QString::fromLocal8Bit(file) + QStringLiteral("-no-server.png"));

    // A server took the name and the waiting alerts.
    recorded.service.waiting = 0;
    recorded.service.status = platform::NotificationAuthorizationStatus::authorized;
    n.refreshAuthorizationStatus();
    recorded.service.deliveryStateChanged();
    QApplication::processEvents();
    EXPECT_TRUE(texts().contains(QStringLiteral("Notifications allowed"))) << texts().toStdString();
    EXPECT_FALSE(texts().contains(QStringLiteral("waiting"))) << texts().toStdString();
}

// Per-provider switches and alert levels, and the denied row: no system
// settings page to open on this desktop, so it only explains.
TEST_F(AlertsSectionTest, PerProviderSwitchesAlertLevelsAndResetToGlobal) {
    RecordedNotifications recorded(platform::NotificationAuthorizationStatus::denied);
    CorvaneNotifications& n = recorded.notifications;
    ASSERT_EQ(n.authorizationStatus(), platform::NotificationAuthorizationStatus::denied);
    n.modifyPrefs([](NotificationPrefs& p) { p.windowThreshold = 0.8; });
    const std::string slug = "claude-subscription";
    ProviderInit init;
    init.slug = slug;
    init.displayName = "Claude";
    store.setProviders({Provider(std::move(init))});

    auto s = section(&n);
    s->show();
    QApplication::processEvents();
    auto card = [&] { return s->notificationsCard(); };
    auto settle = [] {
        QApplication::processEvents();
        QApplication::processEvents();
    };

    auto* permission = find<QWidget>(*card(), "settings-notification-permission");
    ASSERT_NE(permission, nullptr);
    QStringList texts;
    for (auto* label : permission->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Notifications are turned off for Corvane")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Turn them on in your desktop's notification settings."))
        << texts.join('|').toStdString();
    for (const auto& text : texts) EXPECT_FALSE(text.contains("System Settings")) << text.toStdString();
    EXPECT_TRUE(permission->findChildren<QPushButton*>().isEmpty());  // no settings page to open

    // No entry reads as on; off and on again leaves an explicit true.
    auto providerSwitch = [&] { return find<SettingsToggleControl>(*card(), "provider-enabled-claude-subscription"); };
    ASSERT_NE(providerSwitch(), nullptr);
    EXPECT_TRUE(providerSwitch()->isOn());
    EXPECT_FALSE(n.prefs().perProviderEnabled.contains(slug));
    providerSwitch()->toggle()->click();
    EXPECT_EQ(n.prefs().perProviderEnabled.at(slug), false);
    settle();
    EXPECT_FALSE(providerSwitch()->isOn());
    providerSwitch()->toggle()->click();
    EXPECT_EQ(n.prefs().perProviderEnabled.at(slug), true);
    settle();

    // The slider shows the global level until it is moved; moving it stores
    // an override with empty green and orange limits.
    auto block = [&] { return find<QWidget>(*card(), "provider-threshold-claude-subscription"); };
    ASSERT_NE(block(), nullptr);
    auto slider = [&] { return block()->findChild<SettingsSliderControl*>(); };
    EXPECT_DOUBLE_EQ(slider()->value(), 0.8);
    EXPECT_EQ(slider()->valueLabel()->text(), "80%");
    slider()->slider()->setValue(slider()->slider()->value() + 1);
    ASSERT_TRUE(n.prefs().perProviderThresholds.contains(slug));
    const auto stored = n.prefs().perProviderThresholds.at(slug);
    EXPECT_NEAR(stored.alertAt.value_or(0), 0.85, 1e-9);
    EXPECT_FALSE(stored.greenUntil);
    EXPECT_FALSE(stored.orangeUntil);
    settle();
    EXPECT_NEAR(slider()->value(), 0.85, 1e-9);

    // An override with limits of its own loses them too.
    n.modifyPrefs([&](NotificationPrefs& p) { p.perProviderThresholds[slug].greenUntil = 0.4; });
    settle();
    auto* reset = block()->findChild<QPushButton*>("settings-reset-to-global");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->accessibleName(), "Reset to global");
    reset->click();
    EXPECT_FALSE(n.prefs().perProviderThresholds.contains(slug));
    settle();
    EXPECT_DOUBLE_EQ(slider()->value(), 0.8);
    // Stored, not only held: a wrapper reading the same defaults sees it.
    CorvaneNotifications reread(CorvaneNotifications::Dependencies{
        .center = &recorded.service,
        .defaults = CorvaneStorageContext::current().standardDefaults(),
        .inProcess = &recorded.inProcess,
        .underTestHost = true,
    });
    EXPECT_FALSE(reread.prefs().perProviderThresholds.contains(slug));
    EXPECT_EQ(reread.prefs().perProviderEnabled.at(slug), true);
}

}  // namespace
}  // namespace corvane
