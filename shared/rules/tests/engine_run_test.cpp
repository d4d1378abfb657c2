// One second-generation run through the real core and the real store on a
// temporary app-group folder.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base/atomic_file.h"
#include "shared/model/Localization.h"
#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/rules/NotificationEngineV2.h"
#include "shared/rules/tests/rules_run_support.h"
#include "shared/snapshot/tests/child_process.h"
#include "testing/damaged_files.h"
#include "testing/test_root.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
namespace Engine = NotificationEngineV2;
using Kind = Engine::Status::Kind;

// Reads bytes unchanged, so texts can be compared exactly. A missing file gives an empty string,
// which the document's decode refuses.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Runs the engine against real files in a temporary folder. The evaluator and the delivery
// function are wrapped to record what passes through them: evaluations holds the inputs given to
// the core, delivered one list per delivery call. Tests read their results from the outcome, from
// these two lists and from the ledger file; the lists grow across the runs of a test unless
// cleared.
class EngineRunTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        setPolishLanguageOverride(false);
        folder = makeTempDir("group");
        ledger = folder / NotificationsV2Store::ledgerFileName;
        settings = folder / NotificationsV2Store::preferencesFileName;
        evaluate = [this](const NotificationsV2EvaluationInput& input) {
            evaluations.push_back(input);
            return Engine::coreEvaluator()(input);
        };
    }
    void TearDown() override {
        setPolishLanguageOverride(std::nullopt);
        IsolatedStorageTest::TearDown();
    }
    NotificationsV2Store store() const { return NotificationsV2Store(ledger, settings); }
    // Returns nothing because ASSERT_TRUE needs a void function; a failure there leaves this
    // helper, and the calling test goes on.
    void savePreferences(bool delivery, std::map<std::string, bool> windows = {}) {
        NotificationsV2Preferences p;
        p.deliveryEnabled = delivery;
        p.quietHoursEnabled = false;  // whatever hour the test runs at
        p.eventOverrides["digest.daily"] = false;  // it would post after 9:00 local time
        p.windowNotificationOverrides = std::move(windows);
        ASSERT_TRUE(store().savePreferences(p));
    }
    Engine::Input input(std::string carrier, std::vector<NotificationsV2LegacyPost> posts = {}) const {
        Engine::Input in;
        in.carrier = std::move(carrier);
        in.identity = rules_testing::identity();
        in.permissionGranted = true;
        in.legacyPosts = std::move(posts);
        in.now = dateNow();
        return in;
    }
    Engine::Outcome run(const Engine::Input& in) {
        return Engine::run(in, store(), [this](const std::vector<NotificationsV2Rendered>& r) { delivered.push_back(r); },
                           evaluate);
    }
    // Read from disk at each call and decoded strictly, so it shows what was written and throws if
    // there is no ledger yet.
    NotificationsV2Document document() const { return NotificationsV2Document::decode(readAll(ledger)); }

    fs::path folder, ledger, settings;
    std::vector<NotificationsV2EvaluationInput> evaluations;
    std::vector<std::vector<NotificationsV2Rendered>> delivered;
    Engine::Evaluator evaluate;
    const std::string claude = "claude-subscription";
    // The length in seconds goes into the id: 18000 s is five hours and 604800 s seven days.
    // weekly must equal the id the engine gives the 7d window, or the muted-window test would mute
    // nothing.
    const std::string session = *CanonicalWindowIdentity::stableWindowID("claude-subscription", "five_hour", 18000);
    const std::string weekly = *CanonicalWindowIdentity::stableWindowID("claude-subscription", "seven_day", 604800);
};

TEST_F(EngineRunTest, ACarrierThatIsNotJSONIsRefusedBeforeAnythingIsRead) {
    savePreferences(true);
    const auto outcome = run(input("not json {"));
    EXPECT_EQ(outcome.status, Engine::Status::carrierRefused(MobileCarrierAdmissionFailure::missingV3Sidecar));
    // Delivery was switched on above; false here shows that the preferences were not read by then.
    EXPECT_FALSE(outcome.deliveryEnabled);
    EXPECT_TRUE(outcome.decisions.empty());
    EXPECT_FALSE(fs::exists(ledger));
    EXPECT_TRUE(evaluations.empty());
    EXPECT_TRUE(delivered.empty());
    // A carrier without a mobile sidecar likewise.
    EXPECT_EQ(run(input(R"({"providers":[]})")).status.carrierFailure, MobileCarrierAdmissionFailure::missingV3Sidecar);
}

// With delivery off the run evaluates twice when there are legacy posts: first dry, to get
// decisions the posts can be matched to, then again with the matched ones as input. Its rows and
// shadow record are stored, while rendering and delivery are left out.
TEST_F(EngineRunTest, InShadowModeTheLegacyPostsAreMappedByADryRunAndNothingIsDelivered) {
    savePreferences(false);
    const std::vector<NotificationsV2LegacyPost> posts{{NotificationsV2Event::usageThreshold, claude},
                                                       {NotificationsV2Event::spendBudgetThreshold, std::nullopt}};
    const auto outcome = run(input(rules_testing::carrier({{"5h", 0.85}}), posts));
    ASSERT_EQ(outcome.status, Engine::Status::evaluated());
    ASSERT_EQ(evaluations.size(), 2u);
    EXPECT_TRUE(evaluations[0].shadow);
    EXPECT_TRUE(evaluations[0].legacyDecisions.empty());
    EXPECT_TRUE(evaluations[1].shadow);
    // Maps the posts once more, here against the final decisions, and expects what the second
    // evaluation was given. That holds as long as both evaluations of a run come to the same
    // decisions.
    const auto mapping = NotificationsV2LegacyBridge::map(posts, outcome.decisions);
    EXPECT_EQ(evaluations[1].legacyDecisions, mapping.decisions);
    EXPECT_EQ(mapping.unmapped, 1);  // no budget decision: that post has no counterpart

    ASSERT_FALSE(outcome.decisions.empty());
    EXPECT_TRUE(outcome.rendered.empty());
    EXPECT_TRUE(delivered.empty());
    ASSERT_TRUE(outcome.shadow);
    EXPECT_EQ(outcome.shadow->unmappedLegacy, 1);

    const auto stored = document();
    EXPECT_EQ(stored.audit.size(), outcome.decisions.size());
    for (const auto& row : stored.audit) {
        EXPECT_FALSE(row.delivered);
        EXPECT_TRUE(row.shadow);
    }
    ASSERT_EQ(stored.shadowLog.size(), 1u);
    EXPECT_EQ(stored.shadowLog[0].unmappedLegacy, 1);
    EXPECT_FALSE(stored.ledger.empty());
    EXPECT_EQ(outcome.catalogDigest, notificationsV2CatalogDigest());

    // Without legacy posts one evaluation, still with its shadow record.
    evaluations.clear();
    const auto again = run(input(rules_testing::carrier({{"5h", 0.85}})));
    EXPECT_EQ(evaluations.size(), 1u);
    ASSERT_TRUE(again.shadow);
    EXPECT_EQ(again.shadow->unmappedLegacy, 0);
    EXPECT_EQ(document().shadowLog.size(), 2u);
}

// A legacy post is given here too, but with delivery on it is not mapped, so one evaluation
// suffices and no shadow record arises. That the write precedes the delivery shows in
// AFailedWritePostsNothingAndTheNextRunDecidesAgain.
TEST_F(EngineRunTest, WithDeliveryOnThePostsAreRenderedAfterTheWriteAndOnlyOnce) {
    savePreferences(true);
    const auto carrier = rules_testing::carrier({{"5h", 0.85}});
    const auto outcome = run(input(carrier, {{NotificationsV2Event::usageThreshold, claude}}));
    ASSERT_EQ(outcome.status, Engine::Status::evaluated());
    ASSERT_EQ(evaluations.size(), 1u);
    EXPECT_FALSE(evaluations[0].shadow);
    EXPECT_TRUE(evaluations[0].legacyDecisions.empty());
    EXPECT_FALSE(outcome.shadow);
    EXPECT_TRUE(outcome.deliveryEnabled);
    ASSERT_EQ(outcome.rendered.size(), 1u);
    EXPECT_EQ(outcome.rendered[0].eventID, "usage.threshold");
    // The title names the threshold crossed, 80%, and not the 85% in use.
    EXPECT_NE(outcome.rendered[0].title.find("80%"), std::string::npos) << outcome.rendered[0].title;
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], outcome.rendered);
    const auto stored = document();
    EXPECT_TRUE(stored.shadowLog.empty());
    ASSERT_NE(stored.latestAuditRow("usage.threshold"), nullptr);
    EXPECT_TRUE(stored.latestAuditRow("usage.threshold")->delivered);

    // The same carrier again: the ledger knows it, nothing new goes out.
    const auto second = run(input(carrier));
    EXPECT_EQ(second.status, Engine::Status::evaluated());
    EXPECT_TRUE(second.rendered.empty());
    EXPECT_EQ(delivered.size(), 1u);
}

// The run decides by the one quiet-hours setting: the alerts' when they were
// set last, else the rules' own, and says which it took.
TEST_F(EngineRunTest, TheRunDecidesByTheQuietHoursSetLast) {
    savePreferences(true);  // the rules' own: quiet hours off, undated
    auto in = input(rules_testing::carrier({{"5h", 0.85}}));
    // Dated an hour back against undated rules, so the alerts win. The end at 0 differs from the
    // shipped 7 and shows below that the hours are passed on, midnight included.
    in.quietHours = QuietHoursSetting{true, 22, 0, in.now - std::chrono::hours(1)};
    const auto outcome = run(in);
    ASSERT_EQ(outcome.status, Engine::Status::evaluated());
    ASSERT_EQ(evaluations.size(), 1u);
    ASSERT_TRUE(evaluations[0].settings.quietHours);
    EXPECT_EQ(evaluations[0].settings.quietHours->startHour, 22u);
    EXPECT_EQ(evaluations[0].settings.quietHours->endHour, 0u);
    EXPECT_EQ(outcome.quietHours, in.quietHours);

    // Rules dated later than the alerts: theirs stand, and the outcome says so.
    NotificationsV2Preferences later;
    later.deliveryEnabled = true;
    later.quietHoursEnabled = false;
    // Uncut, the moment read back would not equal the one compared at the end. The cut takes off
    // less than a second, so it still lies after the alerts' moment an hour earlier.
    const Date stamp = std::chrono::floor<std::chrono::seconds>(in.now);  // the file keeps whole seconds
    later.quietHoursChangedAt = stamp;
    ASSERT_TRUE(store().savePreferences(later));
    evaluations.clear();
    const auto second = run(in);
    ASSERT_EQ(evaluations.size(), 1u);
    // Quiet hours switched off reach the engine as no hours at all, while the outcome still
    // carries the setting, switched off and with its date.
    EXPECT_FALSE(evaluations[0].settings.quietHours);
    ASSERT_TRUE(second.quietHours);
    EXPECT_FALSE(second.quietHours->enabled);
    EXPECT_EQ(second.quietHours->changedAt, stamp);
}

// A decision without permission says when no notification server ran,
// also in the file the recent decisions are read from.
TEST_F(EngineRunTest, ADecisionWithoutPermissionSaysWhenNoServerRan) {
    savePreferences(true);
    auto in = input(rules_testing::carrier({{"5h", 0.85}}));
    in.permissionGranted = false;
    in.noNotificationServer = true;
    const auto outcome = run(in);
    ASSERT_EQ(outcome.status, Engine::Status::evaluated());
    bool denied = false;
    for (const auto& row : outcome.auditRows) {
        // The flag must be set on the rows denied for lack of permission and on no others; denied
        // makes sure at least one such row was seen.
        EXPECT_EQ(row.noNotificationServer, row.outcome == NotificationsV2AuditRow::Outcome::permissionDenied);
        denied = denied || row.noNotificationServer;
    }
    EXPECT_TRUE(denied) << "the threshold is decided without permission";
    EXPECT_TRUE(document().audit.front().noNotificationServer);
    // A server that refuses is not a missing one.
    in.noNotificationServer = false;
    in.now += std::chrono::hours(1);
    // The outcome is a temporary; the loop keeps it alive because auditRows is a data member bound
    // directly.
    for (const auto& row : run(in).auditRows) EXPECT_FALSE(row.noNotificationServer);
}

TEST_F(EngineRunTest, AMutedWindowsPostIsNeitherRenderedNorRecordedAsDelivered) {
    savePreferences(true, {{weekly, false}});
    // Both windows stand at 85% and cross the threshold, so the mute is what sets them apart. It
    // takes effect after the engine: the muted decision is still a deliverable post, but it is not
    // rendered and its row is not marked delivered.
    const auto outcome = run(input(rules_testing::carrier({{"5h", 0.85}, {"7d", 0.85}})));
    ASSERT_EQ(outcome.status, Engine::Status::evaluated());
    std::size_t mutedPosts = 0;
    // Decisions and audit rows run in parallel: row i is the record of decision i.
    for (std::size_t i = 0; i < outcome.decisions.size(); ++i) {
        const auto& d = outcome.decisions[i];
        const bool isPost = d.deliverable && NotificationsV2Outcomes::isPost(d.outcome);
        if (isPost && d.stableWindowId == weekly) {
            ++mutedPosts;
            EXPECT_FALSE(outcome.auditRows[i].delivered);
        } else if (isPost) {
            EXPECT_TRUE(outcome.auditRows[i].delivered);
        }
    }
    EXPECT_EQ(mutedPosts, 1u);
    ASSERT_EQ(outcome.rendered.size(), 1u);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].size(), 1u);
    std::size_t deliveredRows = 0;
    for (const auto& row : document().audit) deliveredRows += row.delivered ? 1 : 0;
    EXPECT_EQ(deliveredRows, 1u);
}

TEST_F(EngineRunTest, AFailedWritePostsNothingAndTheNextRunDecidesAgain) {
    savePreferences(true);
    const auto carrier = rules_testing::carrier({{"5h", 0.85}});
    // The limit lasts until the lambda returns, so the preferences are saved before it and the
    // next run can write again. Eight bytes are too few for the ledger document.
    const auto failed = [&] {
        testing::FileSizeLimit full(8);  // no ledger can be written
        return run(input(carrier));
    }();
    EXPECT_EQ(failed.status, Engine::Status::notPersisted());
    EXPECT_TRUE(failed.decisions.empty());
    EXPECT_TRUE(failed.deliveryEnabled);
    EXPECT_EQ(evaluations.size(), 1u);  // the engine decided to post
    EXPECT_TRUE(delivered.empty());

    EXPECT_FALSE(fs::exists(ledger));
    // As nothing was stored, the threshold is still new to the ledger, and the post held back by
    // the failed write goes out now, once. Delivering before writing would instead post it twice.
    const auto next = run(input(carrier));
    EXPECT_EQ(next.status, Engine::Status::evaluated());
    EXPECT_EQ(next.rendered.size(), 1u);
    EXPECT_EQ(delivered.size(), 1u);
}

// Another process (the background instance, the widget) holds the app-group
// lock while this run reads the preferences.
TEST_F(EngineRunTest, APreferenceReadThatLosesTheLockEndsTheRunAndCommitsNothing) {
    savePreferences(true);
    const auto carrier = rules_testing::carrier({{"5h", 0.85}});
    {
        // The lock is held by a second process. Waiting for its line "locked" makes sure it has
        // the lock before the run starts; without that the run could get there first.
        snapshot_testing::ChildProcess holder({"hold", folder.string()});
        ASSERT_TRUE(holder.started());
        ASSERT_EQ(holder.readLine(), "locked");
        const auto started = std::chrono::steady_clock::now();
        const auto refused = run(input(carrier));
        EXPECT_GE(std::chrono::steady_clock::now() - started, app_group_state_lock::briefWait);  // it waited first
        EXPECT_EQ(refused.status, Engine::Status::preferencesRefused());
        EXPECT_FALSE(refused.preferencesRead);
        // False here means unknown, not switched off: the saved preference is on, and
        // preferencesRead tells the two apart.
        EXPECT_FALSE(refused.deliveryEnabled);
        EXPECT_TRUE(evaluations.empty());
        EXPECT_TRUE(delivered.empty());
        EXPECT_FALSE(fs::exists(ledger));
        holder.closeStdin();
        EXPECT_EQ(holder.wait(), 0);
    }
    {
        // A hold shorter than the wait only delays the run.
        snapshot_testing::ChildProcess holder({"hold", folder.string()});
        ASSERT_TRUE(holder.started());
        ASSERT_EQ(holder.readLine(), "locked");
        // Lets go from another thread, since this one is inside run() by then. The 300 ms must
        // stay below briefWait. Declared after holder, the thread is also joined before holder is
        // destroyed.
        std::jthread release([&holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder.closeStdin();
        });
        const auto outcome = run(input(carrier));
        EXPECT_EQ(outcome.status, Engine::Status::evaluated());
        EXPECT_TRUE(outcome.preferencesRead);
        EXPECT_TRUE(outcome.deliveryEnabled);
        EXPECT_EQ(delivered.size(), 1u);
        // Joined first, so closeStdin() and wait() do not touch the holder at the same time.
        release.join();
        EXPECT_EQ(holder.wait(), 0);
    }
    // A refused carrier knows no preferences either.
    EXPECT_FALSE(run(input("not json {")).preferencesRead);
}

// The ends between admission and a written evaluation: an input the engine
// rejects writes the document as read (a fresh one without a file) and adds
// no rows; a ledger the store refuses is never evaluated or touched; an
// evaluation without a snapshot writes nothing. None delivers, and each keeps
// the preferences' delivery flag.
TEST_F(EngineRunTest, RejectedRefusedAndAbsentRunsDeliverNothing) {
    savePreferences(true);
    const auto carrier = rules_testing::carrier({{"5h", 0.85}});
    // The carrier is the usual one and the scope digest alone is malformed, so the run passes
    // admission and the store and fails in the engine.
    auto badScope = input(carrier);
    badScope.identity.accountScopeDigest = "not a digest";

    // Rejected, with no file yet: a fresh document is written.
    auto outcome = run(badScope);
    EXPECT_EQ(outcome.status, Engine::Status::rejected(NotificationsV2ErrorCode::invalidAccountScope));
    EXPECT_TRUE(outcome.deliveryEnabled);
    EXPECT_TRUE(outcome.decisions.empty() && outcome.auditRows.empty() && outcome.rendered.empty());
    EXPECT_FALSE(outcome.shadow);
    EXPECT_FALSE(outcome.catalogDigest);
    ASSERT_TRUE(fs::exists(ledger));
    const auto fresh = document();
    EXPECT_EQ(fresh.deviceDigest, rules_testing::identity().deviceDigest);
    EXPECT_TRUE(fresh.audit.empty());

    // Rejected over a document with rows: the document as read, no new rows.
    ASSERT_EQ(run(input(carrier)).status, Engine::Status::evaluated());
    const auto afterPost = document();
    ASSERT_FALSE(afterPost.audit.empty());
    outcome = run(badScope);
    EXPECT_EQ(outcome.status.kind, Kind::rejected);
    EXPECT_EQ(document().audit.size(), afterPost.audit.size());
    EXPECT_EQ(document().ledger, afterPost.ledger);
    EXPECT_EQ(delivered.size(), 1u) << "only the evaluated run delivered";

    // The engine finds no snapshot: nothing is written.
    const std::string before = readAll(ledger);
    // Takes the input by value to remove the snapshot before the core sees it; the altered input
    // is what gets recorded.
    Engine::Evaluator withoutSnapshot = [this](NotificationsV2EvaluationInput in) {
        in.snapshotRawJson.reset();
        evaluations.push_back(in);
        return Engine::coreEvaluator()(in);
    };
    outcome = Engine::run(input(carrier), store(), [this](const auto& r) { delivered.push_back(r); }, withoutSnapshot);
    EXPECT_EQ(outcome.status, Engine::Status::absentSnapshot());
    EXPECT_TRUE(outcome.deliveryEnabled);
    EXPECT_TRUE(outcome.decisions.empty());
    // Compared byte for byte, so even a rewrite with equal content but another form would show.
    EXPECT_EQ(readAll(ledger), before);
    fs::remove(ledger);
    outcome = Engine::run(input(carrier), store(), [this](const auto& r) { delivered.push_back(r); }, withoutSnapshot);
    EXPECT_EQ(outcome.status, Engine::Status::absentSnapshot());
    EXPECT_FALSE(fs::exists(ledger)) << "nor created";

    // A ledger of a later version is refused before any evaluation.
    const std::string later = R"({"schemaVersion":3,"deviceDigest":")" + rules_testing::identity().deviceDigest +
                              R"(","ledger":"x"})";
    ASSERT_TRUE(platform::writeFileAtomically(ledger, later));
    evaluations.clear();
    outcome = run(input(carrier));
    EXPECT_EQ(outcome.status, Engine::Status::storeRefused(NotificationsV2StoreRefusal::futureSchema(3)));
    EXPECT_TRUE(outcome.deliveryEnabled);
    EXPECT_TRUE(evaluations.empty());
    EXPECT_EQ(readAll(ledger), later);

    // A store that has its preferences but no ledger location.
    outcome = Engine::run(input(carrier), NotificationsV2Store(std::nullopt, settings),
                          [this](const auto& r) { delivered.push_back(r); }, evaluate);
    // The preferences have their path and are read, so delivery is known to be on; the missing
    // ledger path stops the run after that. evaluations was last cleared before the previous case
    // and must still be empty.
    EXPECT_EQ(outcome.status, Engine::Status::storeRefused(NotificationsV2StoreRefusal::unreadable()));
    EXPECT_TRUE(outcome.deliveryEnabled);
    EXPECT_TRUE(evaluations.empty());
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(EngineRunTest, AStoreWithoutLocationsNeverEvaluates) {
    // With both paths missing the status is notPersisted, not the store refusal of the test above.
    // The delivery function is left empty, since the run does not get that far.
    const auto outcome = Engine::run(input(rules_testing::carrier({{"5h", 0.85}})), NotificationsV2Store(std::nullopt, std::nullopt),
                                     {}, evaluate);
    EXPECT_EQ(outcome.status, Engine::Status::notPersisted());
    EXPECT_TRUE(evaluations.empty());
}

TEST_F(EngineRunTest, AuditRowsOfDecisions) {
    NotificationsV2Decision post{};
    post.eventId = "usage.threshold";
    post.keyDigest = "0123456789abcdef";
    post.outcome = NotificationsV2Outcome::Post{2};
    // An unreadable date gives Date{} and keeps the row, as dropping it would shift the rows
    // against their decisions.
    post.decidedAtIso = "not a date";
    post.deliverable = true;
    post.stableWindowId = session;
    NotificationsV2Decision quiet = post;
    quiet.outcome = NotificationsV2Outcome::QuietHours{"2025-03-01T22:00:00Z"};
    quiet.decidedAtIso = "2025-03-01T07:05:09.500Z";
    quiet.deliverable = false;
    const auto rows = Engine::auditRows({post, quiet}, true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].decidedAt, Date{});
    EXPECT_EQ(rows[0].keyDigestPrefix, "0123456789ab");
    // Delivered needs three things: a deliverable post, delivery switched on (the second argument)
    // and a window not muted. The two single-row calls below take away the second and the third in
    // turn.
    EXPECT_TRUE(rows[0].delivered);
    EXPECT_EQ(rows[0].escalationLevel, 2);
    EXPECT_EQ(rows[0].deferredUntil, std::nullopt);
    EXPECT_FALSE(rows[1].delivered);
    EXPECT_EQ(rows[1].escalationLevel, std::nullopt);
    // This is 2025-03-01T22:00:00Z in seconds. The post's row has the level and no deferral, the
    // quiet-hours row the reverse. The half second of decidedAt survives in the row and is cut
    // when the document is written.
    EXPECT_EQ(rows[1].deferredUntil, dateFromSecondsSince1970(1740866400));
    EXPECT_EQ(rows[1].decidedAt, dateFromSecondsSince1970(1740812709.5));
    EXPECT_FALSE(Engine::auditRows({post}, false)[0].delivered);
    NotificationsV2Preferences muted;
    muted.setWindowNotification(false, session);
    EXPECT_FALSE(Engine::auditRows({post}, true, muted)[0].delivered);
    EXPECT_TRUE(Engine::auditRows({}, true).empty());
    EXPECT_EQ(Engine::entryPointFromRawValue("widgetRefresh"), Engine::EntryPoint::widgetRefresh);
    EXPECT_STREQ(Engine::rawValue(Engine::EntryPoint::relaunch), "relaunch");
}

}  // namespace
}  // namespace corvane
