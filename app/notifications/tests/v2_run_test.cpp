// The second-generation run from the dispatcher's side: the launcher, the
// delivery switch, and a whole refresh against a fake provider on loopback
// whose commit starts a run that posts to a fake notification server on the
// private session bus.
#include "app/notifications/LegacyRefreshDispatch.h"
#include "app/notifications/NotificationsV2AfterRefresh.h"
#include "app/notifications/NotificationsV2Launcher.h"
#include "app/notifications/tests/refresh_notifications_support.h"
#include "shared/model/Localization.h"
#include "shared/rules/NotificationsV2DeliverySwitch.h"
#include "shared/rules/NotificationsV2SettingsBuilder.h"
#include "shared/rules/tests/rules_run_support.h"
#include "shared/snapshot/tests/child_process.h"
#include "app/relay/RelayAccountIdentity.h"
#include "shared/rules/NotificationsV2Identity.h"

#include <gtest/gtest.h>

#include "platform/base/system_log.h"

namespace corvane {
namespace {

using testing::ScriptedResponse;
using testing::claudeUsage;
using testing::kClaudeUsage;
namespace Engine = NotificationEngineV2;

// Second-generation bodies say how much "of this limit is used".
bool isSecondGeneration(const testing::RecordedNotify& call) {
    return call.body.contains(QStringLiteral("of this limit is used"));
}

class V2RunTest : public testing::RefreshNotificationsTest {
protected:
    void SetUp() override {
        RefreshNotificationsTest::SetUp();
        setPolishLanguageOverride(false);
        // The switch is process-wide: every test starts it unread.
        setCachedV2DeliveryEnabled(std::nullopt);
        auto& post = makeCentre(0.8);
        post.refreshAuthorizationStatus();
        spinUntil([&] { return post.authorizationStatus() == platform::NotificationAuthorizationStatus::authorized; });

        ledgerURL = NotificationsV2Store::defaultLedgerURL();
        preferencesURL = NotificationsV2Store::defaultPreferencesURL();
        ASSERT_TRUE(ledgerURL && preferencesURL);
        std::filesystem::create_directories(preferencesURL->parent_path());
        launcher = std::make_unique<NotificationsV2Launcher>(NotificationsV2Launcher::Dependencies{.notifications = &post});
        QObject::connect(launcher.get(), &NotificationsV2Launcher::runFinished,
                         [this](const std::optional<Engine::Outcome>& outcome) {
                             ++finishedRuns;
                             lastOutcome = outcome;
                         });
    }
    void TearDown() override {
        if (launcher) launcher->waitForWorker();
        refresher.reset();
        afterRefresh.reset();
        dispatch.reset();
        launcher.reset();
        setCachedV2DeliveryEnabled(std::nullopt);
        setPolishLanguageOverride(std::nullopt);
        RefreshNotificationsTest::TearDown();
    }
    NotificationsV2Store rulesStore() const { return NotificationsV2Store(ledgerURL, preferencesURL); }
    void saveRulesPreferences(bool delivery) {
        NotificationsV2Preferences p;
        p.deliveryEnabled = delivery;
        p.quietHoursEnabled = false;
        p.eventOverrides["digest.daily"] = false;  // it would post after 9:00 local time
        ASSERT_TRUE(rulesStore().savePreferences(p));
    }
    // Waits for `count` runs to have finished on the GUI thread.
    void waitForRuns(int count) {
        spinUntil([&] { return finishedRuns >= count; });
        centre->service().finishDeliveries(std::chrono::seconds(20));
    }

    // A refresh whose finish starts a run, as the program wires it; empty
    // `relayAccountId`: the program's own relay id file.
    void wireRefresh(std::function<std::optional<std::string>()> relayAccountId = [] {
        return std::optional<std::string>();
    }) {
        auto& post = centre->notifications();
        dispatch = std::make_unique<LegacyRefreshDispatch>(LegacyRefreshDispatch::Options{
            .defaults = defaults(),
            .prefs = [this]() -> const NotificationPrefs& { return centre->notifications().prefs(); },
            .notifications = &post,
            .underTestHost = true,
        });
        afterRefresh = std::make_unique<NotificationsV2AfterRefresh>(NotificationsV2AfterRefresh::Options{
            .launcher = launcher.get(),
            .stateURL = stateFile,
            .relayAccountId = std::move(relayAccountId),
        });
        refreshClaudeThrough(*dispatch, afterRefresh.get());
    }
    void refreshAt(int percent) {
        server.on("GET", kClaudeUsage, ScriptedResponse::json(200, claudeUsage(percent)));
        const int before = finishedRuns;
        refreshOnce();
        waitForRuns(before + 1);
    }

    std::unique_ptr<NotificationsV2Launcher> launcher;
    std::unique_ptr<LegacyRefreshDispatch> dispatch;
    std::unique_ptr<NotificationsV2AfterRefresh> afterRefresh;
    std::optional<std::filesystem::path> ledgerURL, preferencesURL;
    int finishedRuns = 0;
    std::optional<Engine::Outcome> lastOutcome;
};

TEST_F(V2RunTest, WithDeliveryOnTheLaunchedRunPostsItsNotificationsOnTheBus) {
    saveRulesPreferences(true);
    const auto carrier = rules_testing::carrier({{"5h", 0.85}});
    launcher->launch(carrier, Engine::EntryPoint::foreground, std::string("account-1"), false, dateNow());
    waitForRuns(1);
    ASSERT_TRUE(lastOutcome);
    EXPECT_EQ(lastOutcome->status, Engine::Status::evaluated());
    ASSERT_EQ(lastOutcome->rendered.size(), 1u);
    const auto calls = bus->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary.toStdString(), lastOutcome->rendered[0].title);
    EXPECT_EQ(calls[0].body.toStdString(), lastOutcome->rendered[0].body);
    EXPECT_EQ(cachedV2DeliveryEnabled(), true);

    // The same carrier again posts nothing new.
    launcher->launch(carrier, Engine::EntryPoint::background, std::string("account-1"), false, dateNow());
    waitForRuns(2);
    EXPECT_EQ(bus->calls().size(), 1u);
}

TEST_F(V2RunTest, AnEmptyAccountStartsNothingAndAnOutcomeWithDeliveryOffTurnsTheSwitchOff) {
    auto& post = centre->notifications();
    post.post(NotificationCategory::budgetThreshold, "Budget", "body");
    ASSERT_EQ(post.recentLegacyShadowObservations().size(), 1u);
    for (const auto& account : {std::optional<std::string>(), std::optional<std::string>("")})
        launcher->launch(rules_testing::carrier({{"5h", 0.85}}), Engine::EntryPoint::foreground, account, false, dateNow());
    EXPECT_EQ(launcher->launchesStarted(), 0);
    EXPECT_EQ(post.recentLegacyShadowObservations().size(), 1u);  // left untouched

    setCachedV2DeliveryEnabled(true);
    saveRulesPreferences(false);
    launcher->launch(rules_testing::carrier({{"5h", 0.85}}), Engine::EntryPoint::foreground, std::string("account-1"),
                     false, dateNow());
    EXPECT_TRUE(post.recentLegacyShadowObservations().empty());  // drained on the GUI thread
    waitForRuns(1);
    ASSERT_TRUE(lastOutcome);
    EXPECT_FALSE(lastOutcome->deliveryEnabled);
    EXPECT_TRUE(lastOutcome->rendered.empty());
    EXPECT_EQ(cachedV2DeliveryEnabled(), false);
    ASSERT_TRUE(lastOutcome->shadow);
    EXPECT_EQ(lastOutcome->shadow->unmappedLegacy, 1);  // the budget post had no counterpart
    EXPECT_EQ(bus->calls().size(), 1u);  // the first-generation budget notice only

    // An account of spaces starts a run that ends without evaluating.
    launcher->launch(rules_testing::carrier({{"5h", 0.85}}), Engine::EntryPoint::foreground, std::string("   "), false,
                     dateNow());
    waitForRuns(2);
    EXPECT_FALSE(lastOutcome);
}

// With no notification server on the bus the run's decisions say so; the
// rules' quiet hours, set after the alerts' (in another process), come back
// to the alerts with the run.
TEST_F(V2RunTest, WithoutAServerTheRunSaysSoAndTheAlertsTakeTheRulesLaterQuietHours) {
    auto& post = centre->notifications();
    bus.reset();
    post.refreshAuthorizationStatus();
    ASSERT_TRUE(testing::spinUntil(
        [&] { return post.authorizationStatus() == platform::NotificationAuthorizationStatus::noServer; }));
    NotificationsV2Preferences later;
    later.deliveryEnabled = true;
    later.eventOverrides["digest.daily"] = false;
    later.quietHoursStartHour = 3;
    later.quietHoursEndHour = 4;
    later.quietHoursChangedAt = std::chrono::floor<std::chrono::seconds>(dateNow()) + std::chrono::minutes(1);
    ASSERT_TRUE(rulesStore().savePreferences(later));
    ASSERT_FALSE(post.prefs().quietHoursEnabled);
    launcher->launch(rules_testing::carrier({{"5h", 0.85}}), Engine::EntryPoint::foreground, std::string("account-1"),
                     false, dateNow());
    waitForRuns(1);
    ASSERT_TRUE(lastOutcome);
    bool named = false;
    for (const auto& row : lastOutcome->auditRows)
        named = named || (row.outcome == NotificationsV2AuditRow::Outcome::permissionDenied && row.noNotificationServer);
    EXPECT_TRUE(named);
    EXPECT_EQ(post.prefs().quietHours(), QuietHours::of(later));
}

TEST_F(V2RunTest, TheSynchronousRunnerStandsInTheInstallationForAMissingAccountAndPostsNothing) {
    saveRulesPreferences(true);
    const auto outcome = launcher->runNow(rules_testing::carrier({{"5h", 0.85}}), Engine::EntryPoint::relaunch,
                                          std::nullopt, false, dateNow());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, Engine::Status::evaluated());
    EXPECT_EQ(outcome->rendered.size(), 1u);
    EXPECT_EQ(cachedV2DeliveryEnabled(), true);
    centre->service().finishDeliveries(std::chrono::seconds(5));
    EXPECT_TRUE(bus->calls().empty());
}

// The engine leaves out a window whose identifier breaks the key rules and
// evaluates the others; the run says how many, once, also when a shadow run
// evaluates twice (the dry run for the first-generation posts, then the main).
TEST_F(V2RunTest, WindowsTheEngineLeftOutAreLoggedOncePerRun) {
    saveRulesPreferences(false);
    int evaluations = 0;
    NotificationsV2Launcher counting(NotificationsV2Launcher::Dependencies{
        .notifications = &centre->notifications(),
        .evaluate =
            [&evaluations](const NotificationsV2EvaluationInput& input) {
                ++evaluations;
                auto result = evaluateNotificationsV2(input);  // the core's own
                if (result.is<NotificationsV2EvaluationResult::Evaluated>())
                    std::get<NotificationsV2EvaluationResult::Evaluated>(result.value).skippedWindows = 2;
                return result;
            },
    });
    std::optional<Engine::Outcome> outcome;
    int runs = 0;
    QObject::connect(&counting, &NotificationsV2Launcher::runFinished, [&](const std::optional<Engine::Outcome>& o) {
        outcome = o;
        ++runs;
    });
    centre->notifications().post(NotificationCategory::budgetThreshold, "Budget", "body");
    platform::ScopedLogCapture log;
    counting.launch(rules_testing::carrier({{"5h", 0.85}}), Engine::EntryPoint::foreground, std::string("account-1"),
                    false, dateNow());
    spinUntil([&] { return runs == 1; });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, Engine::Status::evaluated());
    EXPECT_EQ(evaluations, 2);
    EXPECT_EQ(outcome->skippedWindows, 2u);
    std::vector<std::string> lines;
    for (const auto& entry : log.entries())
        if (entry.message.find("malformed identifier") != std::string::npos) lines.push_back(entry.message);
    EXPECT_EQ(lines, std::vector<std::string>{
                         "notifications v2 run left out windows with a malformed identifier skipped_windows=2"});

    // A run without any says nothing.
    platform::ScopedLogCapture quiet;
    launcher->launch(rules_testing::carrier({{"5h", 0.85}}), Engine::EntryPoint::foreground, std::string("account-1"),
                     false, dateNow());
    waitForRuns(1);
    ASSERT_TRUE(lastOutcome);
    EXPECT_EQ(lastOutcome->skippedWindows, 0u);
    for (const auto& entry : quiet.entries()) EXPECT_EQ(entry.message.find("malformed identifier"), std::string::npos);
}

TEST_F(V2RunTest, UtcOffsetsAreHeldWithinEighteenHours) {
    namespace B = NotificationsV2SettingsBuilder;
    EXPECT_EQ(B::clampedOffsetMinutes(14 * 3600), 840);
    EXPECT_EQ(B::clampedOffsetMinutes(-12 * 3600), -720);
    EXPECT_EQ(B::clampedOffsetMinutes(19 * 3600), 1080);
    EXPECT_EQ(B::clampedOffsetMinutes(-19 * 3600), -1080);
    EXPECT_EQ(B::utcOffsetMinutes(dateNow(), QTimeZone("Pacific/Kiritimati")), 840);
    EXPECT_FALSE(NotificationsV2Launcher::permits(platform::NotificationAuthorizationStatus::notDetermined));
    EXPECT_FALSE(NotificationsV2Launcher::permits(platform::NotificationAuthorizationStatus::denied));
    EXPECT_TRUE(NotificationsV2Launcher::permits(platform::NotificationAuthorizationStatus::provisional));
}

TEST_F(V2RunTest, ARefreshWithDeliveryOnGivesExactlyOneSecondGenerationNotification) {
    saveRulesPreferences(true);
    wireRefresh();
    refreshAt(10);
    refreshAt(85);
    const auto calls = bus->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(isSecondGeneration(calls[0])) << calls[0].summary.toStdString() << " / " << calls[0].body.toStdString();
    EXPECT_NE(calls[0].summary.toStdString().find("80%"), std::string::npos) << calls[0].summary.toStdString();
}

TEST_F(V2RunTest, ARefreshWithDeliveryOffGivesOnlyTheFirstGenerationNotification) {
    saveRulesPreferences(false);
    wireRefresh();
    refreshAt(10);
    refreshAt(85);
    const auto calls = bus->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(isSecondGeneration(calls[0])) << calls[0].body.toStdString();
    ASSERT_TRUE(lastOutcome);
    EXPECT_EQ(lastOutcome->status, Engine::Status::evaluated());
    ASSERT_TRUE(lastOutcome->shadow);  // compared with the first-generation post
    EXPECT_EQ(lastOutcome->shadow->unmappedLegacy, 0);
}

// The relay account id is made after the first runs and replaced whenever
// the relay refuses an upload. The rules keep the account they first ran
// for, so a notice already delivered is never posted again, also after a
// restart (a new follow-up and launcher).
TEST_F(V2RunTest, ANewRelayAccountIdPostsNothingAgain) {
    saveRulesPreferences(true);
    const auto suite = NotificationsV2IdentityResolver::defaults();
    ASSERT_TRUE(suite);
    const auto storedAccount = [&] {
        auto copy = *suite;
        copy.sync();
        return copy.stringValue(QString::fromLatin1(NotificationsV2IdentityResolver::accountIdentifierKey));
    };
    const auto folder = relay::syncdFolder();
    const std::string first = relay::loadOrCreateRelayAccountId(folder);
    wireRefresh({});  // the relay id file, as the program reads it
    refreshAt(10);
    refreshAt(85);
    ASSERT_EQ(bus->calls().size(), 1u);
    EXPECT_EQ(storedAccount(), QString::fromStdString(first));

    const std::string second = relay::rotateRelayAccountId(folder);
    ASSERT_NE(second, first);
    refreshAt(86);
    // A restart between two runs, the relay id rotated once more.
    launcher->waitForWorker();
    refresher.reset();
    afterRefresh.reset();
    relay::rotateRelayAccountId(folder);
    wireRefresh({});
    refreshAt(87);
    const auto calls = bus->calls();
    ASSERT_EQ(calls.size(), 1u) << calls.back().summary.toStdString();
    EXPECT_TRUE(isSecondGeneration(calls[0]));
    EXPECT_EQ(storedAccount(), QString::fromStdString(first));
}

// Before any relay id exists the installation is its own account, and stays
// so once one is made.
TEST_F(V2RunTest, TheFirstAccountStaysWhenARelayIdComesLater) {
    saveRulesPreferences(true);
    std::optional<std::string> relayId;
    wireRefresh([&] { return relayId; });
    refreshAt(10);
    refreshAt(85);
    ASSERT_EQ(bus->calls().size(), 1u);
    relayId = relay::newRelayAccountId();
    refreshAt(90);
    EXPECT_EQ(bus->calls().size(), 1u);
    auto suite = *NotificationsV2IdentityResolver::defaults();
    suite.sync();
    EXPECT_EQ(suite.stringValue(QString::fromLatin1(NotificationsV2IdentityResolver::accountIdentifierKey)),
              QString::fromStdString(*NotificationsV2IdentityResolver::installationIdentifier(suite)));
}

// The background instance holds the app-group lock while this instance's run
// reads the rules preferences: the run ends unread and the switch stays on,
// so the first generation never posts beside the second.
TEST_F(V2RunTest, ARunThatCouldNotReadThePreferencesLeavesTheDeliverySwitchAlone) {
    saveRulesPreferences(true);
    wireRefresh();
    refreshAt(10);
    ASSERT_EQ(cachedV2DeliveryEnabled(), true);
    {
        snapshot_testing::ChildProcess holder({"hold", ledgerURL->parent_path().string()});
        ASSERT_TRUE(holder.started());
        ASSERT_EQ(holder.readLine(), "locked");
        refreshAt(85);
        ASSERT_TRUE(lastOutcome);
        EXPECT_EQ(lastOutcome->status, Engine::Status::preferencesRefused());
        EXPECT_EQ(cachedV2DeliveryEnabled(), true);
        // A carrier the run refuses says nothing about the preferences either.
        launcher->launch(std::string("not json {"), Engine::EntryPoint::foreground, std::string("account-1"), false,
                         dateNow());
        waitForRuns(finishedRuns + 1);
        EXPECT_EQ(cachedV2DeliveryEnabled(), true);
        holder.closeStdin();
        EXPECT_EQ(holder.wait(), 0);
    }
    refreshAt(86);
    ASSERT_TRUE(lastOutcome);
    EXPECT_EQ(lastOutcome->status, Engine::Status::evaluated());
    const auto calls = bus->calls();
    ASSERT_EQ(calls.size(), 1u);  // the crossing, once, from the second generation
    EXPECT_TRUE(isSecondGeneration(calls[0])) << calls[0].summary.toStdString() << " / " << calls[0].body.toStdString();
}

}  // namespace
}  // namespace corvane
