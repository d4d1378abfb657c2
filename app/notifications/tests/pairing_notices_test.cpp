// The pairing-side notices: the backlog suppression around one evaluation
// and the once-per-episode desktop-disconnect notice.
#include "app/notifications/PairingNotices.h"
#include "app/notifications/tests/notifications_test_support.h"
#include "shared/notifications/tests/dispatcher_test_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace D = NotificationDispatcher;
using testing::at;
using testing::noon;

// Checks run against stored state, with posts caught by the fixture's poster. Time is passed in
// with each call, so hours of waiting are simulated by adding seconds to one starting moment.
class PairingNoticesTest : public testing::DispatcherFixture {
protected:
    void SetUp() override {
        DispatcherFixture::SetUp();
        testing::ensureGuiApplication();
        v2 = NotificationsV2Preferences{};
        // Cleared so that a cached delivery setting from an earlier test cannot decide the outcome
        // here.
        setCachedV2DeliveryEnabled(std::nullopt);
        // The loader reads v2 when it is called, not when the state is built. The state is
        // optional because it can be made only here, once the storage exists.
        state.emplace(defaults(), [this] { return v2; });
    }
    void disconnect(std::optional<Date> lastContact, Date now, bool usable = true) {
        D::notifyDesktopDisconnectIfNeeded(*state, poster, lastContact, now, usable);
    }
    // Reads the stored value itself, past the state object. An empty result means the key is
    // absent, which differs from a stored false.
    std::optional<bool> flag(const char* key) { return defaults().boolValue(QString::fromUtf8(key)); }

    std::optional<D::State> state;
};

TEST_F(PairingNoticesTest, OneNoticePerEpisodeAfterMoreThanSixHours) {
    const Date start = noon();
    disconnect(std::nullopt, start);  // the waiting starts now
    // The limit is strict: 21600 seconds, exactly six hours, is still silent, and one second more
    // posts.
    disconnect(std::nullopt, at(secondsSince1970(start) + 21600));
    EXPECT_TRUE(poster.posts.empty());
    disconnect(std::nullopt, at(secondsSince1970(start) + 21601));
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(poster.posts[0].category, NotificationCategory::pairDisconnected);
    EXPECT_EQ(poster.posts[0].title, "Corvane lost contact with your desktop");
    EXPECT_EQ(poster.posts[0].body, "Open Corvane on your desktop and refresh the connection.");
    EXPECT_EQ(poster.posts[0].slug, std::nullopt);
    EXPECT_FALSE(poster.posts[0].critical);
    // Still the same episode: the stored flag keeps later calls silent however long the contact
    // stays lost.
    disconnect(std::nullopt, at(secondsSince1970(start) + 30000));
    disconnect(std::nullopt, at(secondsSince1970(start) + 90000));
    EXPECT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(flag(D::PairingKeys::disconnectEpisodeNotified), true);

    // A fresh contact ends the episode; a contact 7 hours old starts a new one at once.
    disconnect(at(secondsSince1970(start) + 90000 - 5 * 3600), at(secondsSince1970(start) + 90000));
    EXPECT_EQ(flag(D::PairingKeys::disconnectEpisodeNotified), false);
    EXPECT_FALSE(defaults().contains(QString::fromUtf8(D::PairingKeys::waitingSince)));
    // With a known last contact the wait is measured from it, so no earlier call is needed to
    // start it: 7 hours is 25200 seconds, already past 21600.
    disconnect(at(secondsSince1970(start) + 100000 - 7 * 3600), at(secondsSince1970(start) + 100000));
    EXPECT_EQ(poster.posts.size(), 2u);
}

TEST_F(PairingNoticesTest, WaitingStartsInTheFutureAreResetAndUnusablePairingsClearEverything) {
    const Date now = noon();
    // The start is stored in seconds since the reference date, not since 1970, hence the
    // conversion. Left a day ahead, it would put the notice off by that day as well; the check
    // replaces it with the current time, and six hours and a second later the notice comes.
    defaults().setDouble(QString::fromUtf8(D::PairingKeys::waitingSince),
                         secondsSinceReferenceDate(at(secondsSince1970(now) + 86400)));
    disconnect(std::nullopt, now);
    EXPECT_TRUE(poster.posts.empty());
    EXPECT_EQ(defaults().doubleValue(QString::fromUtf8(D::PairingKeys::waitingSince)), secondsSinceReferenceDate(now));
    disconnect(std::nullopt, at(secondsSince1970(now) + 21601));
    EXPECT_EQ(poster.posts.size(), 1u);

    // 22000 seconds is past the limit, yet an unusable pairing posts nothing. It removes the
    // waiting start and stores false for the flag, so a later wait begins from nothing.
    disconnect(std::nullopt, at(secondsSince1970(now) + 22000), false);
    EXPECT_FALSE(defaults().contains(QString::fromUtf8(D::PairingKeys::waitingSince)));
    EXPECT_EQ(flag(D::PairingKeys::disconnectEpisodeNotified), false);
    EXPECT_EQ(poster.posts.size(), 1u);
}

TEST_F(PairingNoticesTest, PolishTextsAndSilenceWhileSecondGenerationDelivers) {
    setPolishLanguageOverride(true);
    disconnect(at(secondsSince1970(noon()) - 7 * 3600), noon());
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(poster.posts[0].title, "Corvane straciło kontakt z desktopem");
    EXPECT_EQ(poster.posts[0].body, "Otwórz Corvane na desktopie i odśwież połączenie.");

    v2->deliveryEnabled = true;
    auto delivering = makeState();
    D::notifyDesktopDisconnectIfNeeded(delivering, poster, at(secondsSince1970(noon()) - 9 * 3600), noon(), true);
    EXPECT_EQ(poster.posts.size(), 1u);
}

TEST_F(PairingNoticesTest, ABacklogSuppressionSilencesTheNextEvaluationOnly) {
    testing::RecordingNotificationCenter service;
    platform::NotificationCenter inProcess;
    CorvaneNotifications::Dependencies deps;
    deps.center = &service;
    deps.defaults = defaults();
    deps.inProcess = &inProcess;
    deps.underTestHost = true;
    // Built after service and inProcess, to which it holds pointers, so it is destroyed before
    // them.
    CorvaneNotifications notifications(deps);
    notifications.modifyPrefs([](NotificationPrefs& p) {
        p.enabledCategories.insert(NotificationCategory::budgetThreshold);
        // No clock is set in deps, so quiet hours are off to keep the time of day from holding the
        // notice back.
        p.quietHoursEnabled = false;
    });
    const auto evaluation = [&] { notifications.post(NotificationCategory::budgetThreshold, "Budget", "at 50%"); };

    // The request is stored, not just kept in memory, and waits there for the next evaluation.
    D::suppressPairingBacklog(*state);
    EXPECT_EQ(flag(D::PairingKeys::backlogSuppressed), true);
    // One call uses up the request: nothing reaches the service or the shadow observations,
    // posting is open again on return, and the key is removed instead of being set to false.
    D::evaluateWithPairingBacklogSuppression(*state, notifications, evaluation);
    EXPECT_TRUE(service.added.empty());
    EXPECT_TRUE(notifications.recentLegacyShadowObservations().empty());
    EXPECT_FALSE(notifications.postsSuppressed());
    EXPECT_FALSE(defaults().contains(QString::fromUtf8(D::PairingKeys::backlogSuppressed)));

    D::evaluateWithPairingBacklogSuppression(*state, notifications, evaluation);
    EXPECT_EQ(service.added.size(), 1u);
    // With no request stored, consuming reports false.
    EXPECT_FALSE(D::consumePairingBacklogSuppression(*state));
}

}  // namespace
}  // namespace corvane
