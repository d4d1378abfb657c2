/*
 * Tests the central post from the wrapper's call to what comes out at the other end. The first
 * fixture runs the real desktop service against a fake server on the bus and checks the calls that
 * arrive; the second puts a recording service underneath and checks preferences, authorization and
 * shadow observations. Both steer time by assigning the fixture's `now`, and a restart is played
 * by making another wrapper over the same stored defaults.
 */
#include "app/notifications/tests/notifications_test_support.h"
#include "platform/qt/notifications/desktop_notifications.h"
#include "shared/notifications/NotificationActions.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::FakeNotificationServer;
using testing::RecordingNotificationCenter;
using testing::localDate;
using testing::spinUntil;
using Cat = NotificationCategory;

// The wrapper over the real service, talking to a fake server on the bus.
class CentralPostOnTheBus : public testing::NotificationsFixture {
protected:
    // The server comes first, so the service has one to talk to from the beginning. The categories
    // are registered by hand because a wrapper under the test host doesn't do it, and the action
    // buttons checked below depend on them.
    void SetUp() override {
        NotificationsFixture::SetUp();
        server = std::make_unique<FakeNotificationServer>();
        service = std::make_unique<platform::FreedesktopNotificationCenter>();
        service->setNotificationCategories(notificationCategorySpecs());
        notifications = make(*service);
    }

    // Posts, lets every call reach the server, and returns how many arrived.
    std::size_t deliveredAfter(const std::function<void()>& posting) {
        // Bus calls are asynchronous, so the count is taken after the service has finished its
        // deliveries, with 20 seconds as the limit. The difference is returned because one test
        // may post several times to the same server.
        const auto before = server->callCount();
        posting();
        service->finishDeliveries(std::chrono::seconds(20));
        return server->callCount() - before;
    }

    // Members are destroyed in reverse order: the wrapper goes before the service it refers to,
    // and the server goes last.
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<platform::FreedesktopNotificationCenter> service;
    std::unique_ptr<CorvaneNotifications> notifications;
};

// 48 characters are kept. The title of 49 becomes 48 letters and an ellipsis, again 49 characters,
// so the length alone would not show the cut and the text is compared as well.
TEST_F(CentralPostOnTheBus, LongTitlesArriveCutWithAnEllipsis) {
    const std::string title(49, 't');
    ASSERT_EQ(deliveredAfter([&] { notifications->post(Cat::budgetThreshold, title, "body"); }), 1u);
    const auto call = server->last();
    EXPECT_EQ(call.summary.size(), 49);
    EXPECT_EQ(call.summary, QString::fromStdString(std::string(48, 't')) + QChar(0x2026));
    // The list alternates action keys and labels, as the desktop notification protocol has it;
    // "default" is the click on the notification itself and has an empty label.
    EXPECT_EQ(call.actions, (QStringList{"default", "", "snooze_1h", "Snooze 1h", "snooze_1d", "Snooze today",
                                         "open_settings", "Open Settings", "open_main", "Open Corvane"}));
}

// The posts here carry no NoticeSettled, so the one at 23:30 is lost for good instead of being
// held for the morning.
TEST_F(CentralPostOnTheBus, QuietHoursDropOrdinaryPostsButNotCriticalOnes) {
    now = localDate(2026, 1, 9, 23, 30);
    EXPECT_EQ(deliveredAfter([&] { notifications->post(Cat::windowThreshold, "late", "b", "claude", 0.5); }), 0u);
    ASSERT_EQ(deliveredAfter([&] { notifications->post(Cat::budgetThreshold, "over", "b", std::nullopt, {}, true); }), 1u);
    // Urgency follows the protocol's scale: 0 is low, 1 normal and 2 critical.
    EXPECT_EQ(server->last().urgency(), 2u);

    // Seven o'clock sharp is already outside quiet hours, so their end is exclusive. The 0.95
    // shows that a high percentage alone doesn't raise the urgency above normal.
    now = localDate(2026, 1, 10, 7, 0);
    ASSERT_EQ(deliveredAfter([&] { notifications->post(Cat::windowThreshold, "morning", "b", "claude", 0.95); }), 1u);
    EXPECT_EQ(server->last().summary, "morning");
    EXPECT_EQ(server->last().urgency(), 1u);
}

// A named notice that quiet hours stop waits, across a restart, for the
// first check after them: its sender's new post, or the held one itself,
// comes once; one its sender no longer posts is withdrawn.
TEST_F(CentralPostOnTheBus, QuietHoursHoldANamedNoticeUntilTheFirstCheckAfterThem) {
    now = localDate(2026, 1, 9, 23, 30);
    int budgetRecorded = 0, renewalRecorded = 0;
    // The last member of NoticeSettled decides what being held means for the sender. With true, as
    // here, the callback waits for a real delivery; the renewal below leaves it at its default and
    // its callback runs as soon as the notice is held.
    const auto budget = [&](const std::string& title) {
        notifications->post(Cat::budgetThreshold, title, "b", std::nullopt, {}, false,
                            NoticeSettled{"budget_threshold", [&] { ++budgetRecorded; }, true});
    };
    // Four posts under three names: the second budget notice replaces the first but keeps its
    // place at the front, hence three held notices with "Budget at 80%" leading. Offering them
    // while quiet hours last neither sends nor withdraws one.
    EXPECT_EQ(deliveredAfter([&] {
                  budget("Budget at 50%");
                  budget("Budget at 80%");
                  notifications->post(Cat::limitRenewed, "Renewed", "b", "claude", {}, false,
                                      NoticeSettled{"limit_renewed|claude", [&] { ++renewalRecorded; }});
                  notifications->post(Cat::connectionExpired, "Signed out", "b", "chatgpt", {}, false,
                                      NoticeSettled{"connection_expired|chatgpt", {}, true});
                  notifications->offerHeldNotices();
              }),
              0u);
    EXPECT_EQ(budgetRecorded, 0);   // its check asks again
    EXPECT_EQ(renewalRecorded, 1);  // seen once: kept as it was
    ASSERT_EQ(notifications->heldNotices().size(), 3u);
    EXPECT_EQ(notifications->heldNotices()[0].title, "Budget at 80%");

    // Noon after a restart: the budget's check posts it anew, the sign-in
    // works again (not posted), the renewal comes from the list.
    now = localDate(2026, 1, 10, 12, 0);
    // The new wrapper is built before the old one is destroyed, so the held list has to be stored
    // when a notice is held, not at shutdown.
    notifications = make(*service);
    ASSERT_EQ(notifications->heldNotices().size(), 3u);
    // The order matters: senders post first, and the offer then settles what is left. The budget
    // goes out at once and clears its held copy, the renewal is sent from the list, and the
    // sign-in notice is withdrawn because its sender stayed silent. That makes two deliveries from
    // three held notices.
    EXPECT_EQ(deliveredAfter([&] {
                  budget("Budget at 95%");
                  notifications->offerHeldNotices();
              }),
              2u);
    const auto calls = server->calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].summary, "Budget at 95%");
    EXPECT_EQ(calls.back().summary, "Renewed");
    // Three budget posts were made in all, but the callback ran for the delivered one alone.
    EXPECT_EQ(budgetRecorded, 1);
    EXPECT_TRUE(notifications->heldNotices().empty());
    // A second offer finds nothing, and neither does a further wrapper reading the stored list, so
    // a restart can't bring the notices back.
    EXPECT_EQ(deliveredAfter([&] { notifications->offerHeldNotices(); }), 0u);
    EXPECT_TRUE(make(*service)->heldNotices().empty());
}

// Quiet hours switched off at night: the next check brings what they held.
TEST_F(CentralPostOnTheBus, QuietHoursSwitchedOffReleaseTheHeldNoticesAtTheNextCheck) {
    now = localDate(2026, 1, 9, 23, 0);
    const auto budget = [&] {
        notifications->post(Cat::budgetThreshold, "Budget at 80%", "b", std::nullopt, {}, false,
                            NoticeSettled{"budget_threshold", {}, true});
    };
    EXPECT_EQ(deliveredAfter(budget), 0u);
    // The clock stays at 23:00, so the changed preference alone opens the way. The sender's new
    // post replaces the held copy, which is why one notice arrives and not two.
    notifications->modifyPrefs([](NotificationPrefs& p) { p.quietHoursEnabled = false; });
    EXPECT_EQ(deliveredAfter([&] {
                  budget();
                  notifications->offerHeldNotices();
              }),
              1u);
    EXPECT_TRUE(notifications->heldNotices().empty());
}

// Once the alert rules send alerts themselves, what was held here is dropped:
// it would come twice otherwise.
TEST_F(CentralPostOnTheBus, HeldNoticesAreDroppedWhenTheAlertRulesSendAlerts) {
    now = localDate(2026, 1, 9, 23, 0);
    notifications->post(Cat::limitRenewed, "Renewed", "b", "claude", {}, false, NoticeSettled{"limit_renewed|claude", {}});
    ASSERT_EQ(notifications->heldNotices().size(), 1u);
    // Dropping must reach the stored list too: the wrapper made below at 08:00, outside quiet
    // hours, would otherwise read the renewal back and send it.
    notifications->dropHeldNotices();
    now = localDate(2026, 1, 10, 8, 0);
    EXPECT_EQ(deliveredAfter([&] { make(*service)->offerHeldNotices(); }), 0u);
}

// Of three posts, the one for "claude" is stopped while "openai", which has no entry in the map,
// and a post without a slug both go through. An empty sound name has to arrive as an explicit
// request for silence, because leaving out the sound name alone would let the server play its own.
TEST_F(CentralPostOnTheBus, AProviderSwitchSilencesOnlyThatSlugAndAnEmptySoundIsSilence) {
    notifications->modifyPrefs([](NotificationPrefs& p) {
        p.perProviderEnabled = {{"claude", false}};
        p.soundName = "";
    });
    EXPECT_EQ(deliveredAfter([&] { notifications->post(Cat::limitForecast, "c", "b", "claude"); }), 0u);
    ASSERT_EQ(deliveredAfter([&] {
                  notifications->post(Cat::limitForecast, "o", "b", "openai");
                  notifications->post(Cat::limitForecast, "none", "b");
              }),
              2u);
    EXPECT_TRUE(server->last().hasHint("suppress-sound"));
    EXPECT_FALSE(server->last().hasHint("sound-name"));
}

// Collected posts still count as shadow observations although nothing has been sent yet. Changing
// the grouping to immediate is itself what sends the digest, without waiting for the timer.
TEST_F(CentralPostOnTheBus, DigestCollectsUntilTheGroupingLeavesItsMode) {
    notifications->modifyPrefs([](NotificationPrefs& p) { p.grouping = NotificationGrouping::hourlyDigest; });
    EXPECT_TRUE(notifications->hasDigestTimer());
    EXPECT_EQ(deliveredAfter([&] {
                  for (int i = 1; i <= 5; ++i) {
                      notifications->post(Cat::windowThreshold, "T" + std::to_string(i), "b" + std::to_string(i));
                  }
              }),
              0u);
    EXPECT_EQ(notifications->recentLegacyShadowObservations().size(), 5u);

    ASSERT_EQ(deliveredAfter([&] {
                  notifications->modifyPrefs([](NotificationPrefs& p) { p.grouping = NotificationGrouping::immediate; });
              }),
              1u);
    // Five events give three lines in the order they were posted and "+2 more" for the rest; the
    // digest goes out at low urgency because none of them was critical.
    const auto call = server->last();
    EXPECT_EQ(call.summary, "Corvane digest (5 events)");
    EXPECT_EQ(call.body, "T1: b1\nT2: b2\nT3: b3\n+2 more");
    EXPECT_EQ(call.urgency(), 0u);
    EXPECT_FALSE(notifications->hasDigestTimer());
    EXPECT_TRUE(notifications->pendingDigest().empty());
}

TEST_F(CentralPostOnTheBus, QuittingDeliversWhatTheDigestHeld) {
    notifications->modifyPrefs([](NotificationPrefs& p) { p.grouping = NotificationGrouping::dailyDigest; });
    notifications->post(Cat::budgetThreshold, "Budget 100%", "over", std::nullopt, {}, true);
    notifications->post(Cat::limitRenewed, "Renewed", "fresh");
    // The count is read straight after this call, without deliveredAfter, because prepareForQuit
    // itself has to wait until the server has the digest.
    notifications->prepareForQuit(std::chrono::seconds(20));
    // Nothing else runs after this in a quitting process.
    ASSERT_EQ(server->callCount(), 1u);
    EXPECT_EQ(server->last().summary, "Corvane digest (2 events)");
    EXPECT_EQ(server->last().urgency(), 2u);  // it holds a critical alert
}

// The link travels in the userInfo and not in the actions, so the test clicks the notification and
// reads the link back from the response.
TEST_F(CentralPostOnTheBus, SecondGenerationPostsOnlyOfferOpeningAndKeepTheirLink) {
    std::vector<platform::NotificationResponse> responses;
    service->setResponseHandler([&](const platform::NotificationResponse& r) { responses.push_back(r); });
    const QUrl link("corvane://open?screen=provider&slug=claude&detail=1");
    ASSERT_EQ(deliveredAfter([&] { notifications->post(NotificationsV2Rendered{"usage.threshold", "Claude at 90%", "b", link, "claude", false}); }),
              1u);
    const auto call = server->last();
    EXPECT_EQ(call.actions, (QStringList{"default", "", "open_main", "Open Corvane"}));

    // The click comes back over the bus, so the test has to keep the event loop turning until the
    // response handler has run.
    server->invokeAction(call.id, "default");
    ASSERT_TRUE(spinUntil([&] { return !responses.empty(); }));
    EXPECT_EQ(responses[0].categoryIdentifier, kNotificationsV2CategoryIdentifier);
    EXPECT_EQ(responses[0].userInfo.at(CentralPostRules::v2DeepLinkKey), link.toString().toStdString());
}

TEST_F(CentralPostOnTheBus, WithoutAServerNotificationsReadAsNoServer) {
    // The bus needs time to notice that the server has gone before the status is asked for; the
    // answer is asynchronous as well, hence the wait for the status to leave notDetermined.
    server.reset();
    testing::settleBus();
    notifications->refreshAuthorizationStatus();
    ASSERT_TRUE(spinUntil([&] {
        return notifications->authorizationStatus() != platform::NotificationAuthorizationStatus::notDetermined;
    }));
    EXPECT_EQ(notifications->authorizationStatus(), platform::NotificationAuthorizationStatus::noServer);

    // A server that appears later is found by the same wrapper and service: asking again is
    // enough, with no restart.
    FakeNotificationServer again;
    notifications->requestAuthorization();
    ASSERT_TRUE(spinUntil([&] {
        return notifications->authorizationStatus() == platform::NotificationAuthorizationStatus::authorized;
    }));
}

// ---- the wrapper's own state, over a recording service ----

class CentralPostState : public testing::NotificationsFixture {
protected:
    RecordingNotificationCenter service;
};

// "hourly" is no grouping the decoder accepts, and one bad value rejects the whole document: the
// summary hour of 6 is lost with it and the defaults apply. The stored bytes stay as they were, so
// reading alone destroys nothing.
TEST_F(CentralPostState, StoredPreferencesAreReadOnceAndRejectedOnesKeptUntilTheNextSave) {
    auto suite = defaults();
    suite.setData(kNotificationPrefsDefaultsKey, R"({"grouping":"hourly","dailySummaryHour":6})");
    auto rejected = make(service);
    EXPECT_EQ(rejected->prefs(), NotificationPrefs{});
    EXPECT_EQ(defaults().dataValue(kNotificationPrefsDefaultsKey), QByteArray(R"({"grouping":"hourly","dailySummaryHour":6})"));

    int notices = 0;
    // Delivery on the posting thread makes the count valid as soon as snooze returns, without
    // turning the event loop.
    auto token = inProcess.observe(kNotificationPrefsChangedNotification, platform::DeliveryThread::Posting,
                                   [&](const platform::Notification&) { ++notices; });
    // A snooze changes the preferences and so saves them. This is the write that replaces the
    // rejected document, and it sends one change notice.
    rejected->snooze(Cat::limitForecast, 1);
    EXPECT_EQ(notices, 1);
    const auto stored = NotificationPrefs::decode(defaults().dataValue(kNotificationPrefsDefaultsKey)->toStdString());
    EXPECT_EQ(stored.snoozedUntil.at("limit_forecast"), now + std::chrono::hours(1));

    // An accepted document may still be altered on reading: the empty category list comes back
    // with seven entries, while the hour of 6 is kept. A new wrapper is needed because stored
    // preferences are read when one is made.
    suite.setData(kNotificationPrefsDefaultsKey, R"({"dailySummaryHour":6,"enabledCategories":[]})");
    const auto accepted = make(service);
    EXPECT_EQ(accepted->prefs().dailySummaryHour, 6);
    EXPECT_EQ(accepted->prefs().enabledCategories.size(), 7u);  // migrated
}

TEST_F(CentralPostState, OutsideTheTestHostItRegistersAsksAndTidiesReminders) {
    // This wrapper is discarded at once; it shows that under the test host construction leaves the
    // service's categories alone.
    make(service);
    EXPECT_EQ(service.categoryRegistrations, 0);
    underTestHost = false;
    service.status = platform::NotificationAuthorizationStatus::denied;
    auto notifications = make(service);
    EXPECT_EQ(service.categoryRegistrations, 1);
    EXPECT_EQ(service.categories.size(), 15u);
    // No refresh is requested here: construction outside the test host asks for the status by
    // itself, and the answer arrives later.
    ASSERT_TRUE(spinUntil([&] {
        return notifications->authorizationStatus() == platform::NotificationAuthorizationStatus::denied;
    }));

    // Saving with the reminder category off clears away reminders, and does so on a later turn of
    // the event loop. With the category switched on, the next save must not; processEvents gives a
    // wrong second tidy-up the chance to show before the count is compared.
    notifications->savePrefs();  // reminders are off by default
    ASSERT_TRUE(spinUntil([&] { return reminderTidyUps == 1; }));
    notifications->modifyPrefs([](NotificationPrefs& p) { p.enabledCategories.insert(Cat::windowResetReminder); });
    QCoreApplication::processEvents();
    EXPECT_EQ(reminderTidyUps, 1);

    service.requestError = "refused";
    notifications->requestAuthorization();
    EXPECT_EQ(notifications->authorizationError(), "refused");
}

// The limit is 32 and the newest comes first: posts 0 to 32 carry 0.00 to 0.32, so 0.32 is at the
// front, 0.00 has fallen out and 0.01 is at the back.
TEST_F(CentralPostState, ShadowObservationsFollowTheGatesAndKeepTheNewestThirtyTwo) {
    auto notifications = make(service);
    // A post stopped by its category leaves no observation, so the list tells what passed the
    // gates and not what was asked for.
    notifications->post(Cat::dailySummary, "off", "b");  // category off by default
    EXPECT_TRUE(notifications->recentLegacyShadowObservations().empty());

    std::vector<RecordedPost> recorded;
    notifications->setPostRecorder([&](const RecordedPost& p) { recorded.push_back(p); });
    for (int i = 0; i < 33; ++i) notifications->post(Cat::windowThreshold, "t" + std::to_string(i), "b", "claude", i / 100.0);
    EXPECT_TRUE(service.added.empty());  // the recorder took them
    ASSERT_EQ(recorded.size(), 33u);
    const auto& shadow = notifications->recentLegacyShadowObservations();
    ASSERT_EQ(shadow.size(), 32u);
    EXPECT_EQ(shadow.front(), (LegacyShadowObservation{Cat::windowThreshold, "claude", 0.32, now}));
    EXPECT_EQ(shadow.back().windowPercent, 0.01);

    // Suppression acts ahead of the recorder, whose count stays at 33. Taking the observations
    // hands them over and empties the list, so a second taker would get none of them.
    notifications->setPostsSuppressed(true);
    notifications->post(Cat::windowThreshold, "quiet", "b");
    EXPECT_EQ(recorded.size(), 33u);
    EXPECT_EQ(notifications->takeRecentLegacyShadowObservations().size(), 32u);
    EXPECT_TRUE(notifications->recentLegacyShadowObservations().empty());
}

}  // namespace
}  // namespace corvane
