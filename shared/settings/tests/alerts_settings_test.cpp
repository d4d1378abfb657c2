// The rules settings model on a temporary app-group folder, and the alerts
// page's pure parts: limit rows, categories, sounds, steppers, kit formatting.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QLocale>
#include <QTimeZone>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "shared/bindings/NotificationsFunctions.h"
#include "shared/model/Localization.h"
#include "shared/rules/NotificationsV2DeliverySwitch.h"
#include "shared/settings/AlertsSettingsPresentation.h"
#include "shared/settings/NotificationsV2SettingsModel.h"
#include "shared/settings/SettingsFormatting.h"
#include "shared/rules/NotificationsV2SettingsCatalog.h"
#include "shared/snapshot/tests/child_process.h"
#include "testing/polish_lookup_probe.h"
#include "testing/test_root.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// QCoreApplication keeps references to argc and argv, so both must outlive it. As members declared
// before app they are built first and destroyed last. The name is a writable array because Qt
// takes char**, and argv ends with a null pointer.
struct App {
    int argc = 1;
    char name[24] = "shared_settings_tests";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

// Gives each test its own store in a temporary folder and its own application object, which the
// event loops below need. Models made in one test share that store, so what one writes another can
// read.
class RulesSettingsModelTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        // Pins the language to English, so that titles and sentences compared as text don't depend
        // on the machine's settings.
        setPolishLanguageOverride(false);
        // The ledger and the preferences sit in the same folder; the lock test hands that folder
        // to a child process.
        folder = makeTempDir("group");
        store = std::make_shared<NotificationsV2Store>(folder / NotificationsV2Store::ledgerFileName,
                                                       folder / NotificationsV2Store::preferencesFileName);
    }
    // Lifts the language pin, which is process-wide and would otherwise carry over into later
    // tests.
    void TearDown() override { setPolishLanguageOverride(std::nullopt); }

    // The identity callback answers with none, so models made here have no device whose decisions
    // they could list. Tests that need an identity or a withdrawal callback fill in the
    // dependencies themselves.
    std::unique_ptr<NotificationsV2SettingsModel> model() {
        NotificationsV2SettingsModel::Dependencies deps;
        deps.store = store;
        deps.identity = [] { return std::optional<NotificationsV2Identity>(); };
        return std::make_unique<NotificationsV2SettingsModel>(deps);
    }
    // Loading reports its end through a signal, so an event loop has to run. The connection is
    // made before load is called, and the timer ends the loop after five seconds, so a signal that
    // never comes fails the assertion instead of hanging the test. A failed assertion leaves only
    // this helper, not the calling test.
    static void loadAndWait(NotificationsV2SettingsModel& m, Date now = dateNow()) {
        QEventLoop loop;
        QObject::connect(&m, &NotificationsV2SettingsModel::loaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        m.load(now);
        loop.exec();
        ASSERT_TRUE(m.isLoaded());
    }
    // Reads through the store and not from a model, so a check against it shows what was really
    // written.
    NotificationsV2Preferences stored() const { return store->loadPreferencesOrDefault(); }

    App app;
    fs::path folder;
    std::shared_ptr<NotificationsV2Store> store;
};

// Builds the expected ladder text from the core's own ladder, so tests follow it when it changes.
// Rungs are basis points: 9200 / 100 gives "92%", and the integer division would drop any fraction
// of a percent.
std::string ladderText(std::int64_t basisPoints) {
    std::string out;
    for (auto rung : notificationsV2UsageThresholdLadder(static_cast<std::uint16_t>(basisPoints))) {
        if (!out.empty()) out += ", ";
        out += std::to_string(rung / 100) + "%";
    }
    return out;
}

// The recent decisions: one entry per audit row of this device's document,
// in its order (newest first), numbered by position, named by the event's
// title (its identifier when the catalogue has none), told as its sentence.
TEST_F(RulesSettingsModelTest, RecentDecisionsListEveryAuditRowOfThisDevice) {
    // Documents are kept per device digest; the model at the end of the test uses a digest of the
    // same length but other letters.
    const NotificationsV2Identity identity{"scope", std::string(64, 'd')};
    // One moment serves the rows, the load and the expected sentences. Asking the clock again
    // could move an age such as "5 min ago" on by a step.
    const Date now = dateNow();
    // Only a posted row counts as delivered and carries an escalation level; the other outcomes
    // leave the level unset.
    auto row = [&](std::string event, NotificationsV2AuditRow::Outcome outcome, std::chrono::seconds ago) {
        NotificationsV2AuditRow r;
        r.eventID = std::move(event);
        r.outcome = outcome;
        r.decidedAt = now - ago;
        r.keyDigestPrefix = "0123456789ab";
        r.delivered = outcome == NotificationsV2AuditRow::Outcome::posted;
        if (r.delivered) r.escalationLevel = 1;
        return r;
    };
    using O = NotificationsV2AuditRow::Outcome;
    const auto older = row("usage.threshold", O::posted, std::chrono::hours(3));
    const auto newer = row("budget.threshold", O::deduped, std::chrono::minutes(5));
    const auto unknown = row("no.such.event", O::capped, std::chrono::seconds(30));
    // The rows go in through two calls, the oldest alone first, so the final order is made by the
    // document and not handed over as one list.
    ASSERT_TRUE(store->commit(identity.deviceDigest, [&](NotificationsV2Document& document, bool) {
                         document.ledger = "L";
                         document.appendAudit({older});
                         document.appendAudit({newer, unknown});
                         return std::optional<int>(1);
                     }).isCommitted());
    // The entries are compared with the audit as read back from the store, so the test takes over
    // its order instead of assuming one.
    const auto written = store->load(identity.deviceDigest);
    ASSERT_TRUE(written && written->document());
    const auto audit = written->document()->audit;
    ASSERT_EQ(audit.size(), 3u);

    NotificationsV2SettingsModel::Dependencies deps;
    deps.store = store;
    deps.identity = [identity] { return std::optional<NotificationsV2Identity>(identity); };
    NotificationsV2SettingsModel m(deps);
    loadAndWait(m, now);
    const auto& entries = m.recentDecisions();
    ASSERT_EQ(entries.size(), 3u);
    const auto catalog = notificationsV2Catalog();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(audit[i].eventID);
        EXPECT_EQ(entries[i].id, static_cast<int>(i));
        // Starts from the identifier and is replaced only when the catalogue knows the event, so
        // "no.such.event" stays as it is.
        std::string name = audit[i].eventID;
        for (const auto& entry : catalog)
            if (entry.id == audit[i].eventID) name = NotificationsV2SettingsCatalog::title(entry.event);
        EXPECT_EQ(entries[i].name, name);
        EXPECT_EQ(entries[i].sentence, NotificationsV2SettingsCatalog::decisionSentence(audit[i], now));
        EXPECT_FALSE(entries[i].sentence.empty());
    }
    const auto named = [&](const std::string& event) {
        for (const auto& e : entries)
            if (e.name == event) return true;
        return false;
    };
    EXPECT_TRUE(named("no.such.event")) << "an event the catalogue lacks keeps its identifier";
    EXPECT_FALSE(named("usage.threshold")) << "a known event shows its title";

    // Another device's digest finds no document of its own: no entries.
    NotificationsV2SettingsModel::Dependencies other = deps;
    // Same store, different digest: the three rows committed above must not show up here.
    other.identity = [] { return std::optional<NotificationsV2Identity>(NotificationsV2Identity{"s", std::string(64, 'e')}); };
    NotificationsV2SettingsModel elsewhere(other);
    loadAndWait(elsewhere, now);
    EXPECT_TRUE(elsewhere.recentDecisions().empty());
}

TEST_F(RulesSettingsModelTest, LoadsDefaultsAndStoredBase) {
    auto m = model();
    EXPECT_FALSE(m->isLoaded());
    // Before any load the model already answers with a base of 80, without having read a file.
    EXPECT_EQ(m->usageBasePercent(), 80);
    loadAndWait(*m);
    // No file: the core's shipped base and its ladder.
    const auto coreBase = notificationsV2DefaultSettings().usageBaseThresholdBasisPoints;
    // Taken from the core's defaults and not written as a number, so the test holds when the
    // shipped base changes.
    EXPECT_EQ(m->usageBasePercent(), coreBase / 100);
    EXPECT_EQ(m->usageLadderText(), ladderText(coreBase));
    m->setUsageBasePercent(50);
    EXPECT_EQ(m->usageLadderText(), "50%, 80%, 95%, 100%");
    EXPECT_EQ(m->sections().size(), 4u);
    EXPECT_TRUE(m->recentDecisions().empty());
    EXPECT_FALSE(m->catalogDigest().empty());

    NotificationsV2Preferences p;
    p.usageBaseThresholdBasisPoints = 9200;
    p.eventOverrides["no.such.event"] = true;
    // The change to 50 is still being saved in the background. Without this wait it could reach
    // the file after the direct save below and replace the 9200 with 5000.
    m->waitForPendingSaves();
    ASSERT_TRUE(store->savePreferences(p));
    loadAndWait(*m);
    EXPECT_EQ(m->usageBasePercent(), 92);
    EXPECT_EQ(m->usageLadderText(), ladderText(9200));
    // An override for an event the catalogue lacks is in the file but must be gone from the loaded
    // preferences.
    EXPECT_EQ(m->preferences().eventOverrides.count("no.such.event"), 0u);
}

TEST_F(RulesSettingsModelTest, SettersClampAndWriteInOrder) {
    auto m = model();
    loadAndWait(*m);
    // Percent goes in, basis points come out, held to 50 through 100: 45 is raised to 5000, 130 is
    // lowered to 10000, and 85 passes as 8500.
    struct Case { int percent; std::int64_t basisPoints; };
    for (const auto& c : std::vector<Case>{{45, 5000}, {130, 10000}, {85, 8500}}) {
        m->setUsageBasePercent(c.percent);
        m->waitForPendingSaves();
        EXPECT_EQ(stored().usageBaseThresholdBasisPoints, c.basisPoints);
    }
    // Zero and negative caps both mean no cap. The model then holds no value; for the file the
    // check accepts either a missing value or one that isn't positive.
    for (int cap : {0, -3}) {
        m->setDailyCap(cap);
        m->waitForPendingSaves();
        EXPECT_FALSE(m->preferences().dailyCap);
        EXPECT_FALSE(stored().dailyCap.value_or(0) > 0) << cap;
    }
    m->setDailyCap(24);
    // Three quick changes: the last file holds all three.
    m->setQuietHours(21, 6);
    // No wait stands between these changes, so their writes can overlap; if an older write could
    // land last, the file would miss a later change.
    m->setWindowNotification(false, "claude:five_hour:5h");
    m->setQuietHoursEnabled(false);
    m->waitForPendingSaves();
    const auto p = stored();
    EXPECT_EQ(p.dailyCap, 24);
    EXPECT_EQ(p.quietHoursStartHour, 21);
    EXPECT_EQ(p.windowNotificationOverrides.at("claude:five_hour:5h"), false);
    EXPECT_FALSE(p.quietHoursEnabled);

    // A row unknown to the catalogue changes nothing.
    const auto before = m->preferences();
    NotificationsV2SettingsRow unknown;
    unknown.id = "no.such.event";
    m->setEnabled(true, unknown);
    // Compares the whole preferences and not just the override map, so a stray change to any
    // compared field would show.
    EXPECT_EQ(m->preferences(), before);

    // Delivery on sets the process-wide switch at once.
    setCachedV2DeliveryEnabled(std::nullopt);
    // The cached switch was cleared just before, so the value can only come from this call. There
    // is deliberately no wait for the save: the switch must not lag behind the file.
    m->setDeliveryEnabled(true);
    EXPECT_EQ(cachedV2DeliveryEnabled(), true);
}

TEST_F(RulesSettingsModelTest, ALoadWaitsForPendingWritesAndMutedWindowsAreWithdrawn) {
    // Declared before the model because the callback holds a reference to it and must not outlive
    // it.
    std::set<std::string> withdrawn;
    NotificationsV2SettingsModel::Dependencies deps;
    deps.store = store;
    deps.identity = [] { return std::optional<NotificationsV2Identity>(); };
    deps.withdrawMuted = [&](const std::set<std::string>& ids) { withdrawn = ids; };
    NotificationsV2SettingsModel m(deps);
    loadAndWait(m);
    m.setWindowNotification(false, "codex:weekly:7d");
    m.setDeliveryEnabled(true);
    loadAndWait(m);  // started while writes are pending
    // Holds only if the load let the pending writes finish first; reading the file too early would
    // bring the old value back over the new one.
    EXPECT_TRUE(m.preferences().deliveryEnabled);
    // The callback assigns and doesn't add, so this is the last set handed over: exactly the one
    // muted window.
    EXPECT_EQ(withdrawn, (std::set<std::string>{"codex:weekly:7d"}));
}

// The background instance holds the app-group lock for longer than the model
// waits: a change that did not reach the file is reported, never taken for
// saved, and a read that failed never shows (or saves) the defaults.
TEST_F(RulesSettingsModelTest, AnotherProcessHoldingTheLockIsReportedAndNothingIsLost) {
    using Problem = NotificationsV2SettingsModel::StorageProblem;
    // Both values differ from the defaults, so the test can tell the stored file from a fallback
    // to defaults.
    NotificationsV2Preferences original;
    original.dailyCap = 5;
    original.deliveryEnabled = true;
    ASSERT_TRUE(store->savePreferences(original));
    auto m = model();
    loadAndWait(*m);
    {
        snapshot_testing::ChildProcess holder({"hold", folder.string()});
        ASSERT_TRUE(holder.started());
        // The child prints this line once it has the lock. Going on without reading it would let
        // the save slip in first and succeed.
        ASSERT_EQ(holder.readLine(), "locked");
        m->setDailyCap(9);
        m->waitForPendingSaves();
        // Runs the events waiting for this thread, so that the outcome of the save has reached the
        // model before the problem is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(m->storageProblem(), Problem::notSaved);
        // Closing the input tells the child to let go. Waiting for its exit makes sure the lock is
        // free before the next step uses the store.
        holder.closeStdin();
        EXPECT_EQ(holder.wait(), 0);
    }
    EXPECT_EQ(stored().dailyCap, 5);
    m->setQuietHoursEnabled(false);  // the next change saves the one before with it
    m->waitForPendingSaves();
    QCoreApplication::processEvents();
    EXPECT_EQ(m->storageProblem(), Problem::none);
    // The refused cap of 9 stayed in the model, and the later change to quiet hours wrote it
    // along. A model that went back to the file's 5 would lose the user's change.
    EXPECT_EQ(stored().dailyCap, 9);
    EXPECT_FALSE(stored().quietHoursEnabled);

    // Set to on beforehand, so that a failed read which applied the defaults would be seen
    // switching it off.
    setCachedV2DeliveryEnabled(true);
    auto reader = model();
    // Differs from loadAndWait in not asserting success, since the first call is meant to fail,
    // and in allowing ten seconds, as the read first waits for the lock.
    const auto loadOnce = [&] {
        QEventLoop loop;
        QObject::connect(reader.get(), &NotificationsV2SettingsModel::loaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        reader->load(dateNow());
        loop.exec();
    };
    {
        snapshot_testing::ChildProcess holder({"hold", folder.string()});
        ASSERT_TRUE(holder.started());
        ASSERT_EQ(holder.readLine(), "locked");
        loadOnce();
        EXPECT_EQ(reader->storageProblem(), Problem::notRead);
        EXPECT_FALSE(reader->isLoaded());  // the card stays locked
        EXPECT_EQ(cachedV2DeliveryEnabled(), true);  // the defaults would have said off
        holder.closeStdin();
        EXPECT_EQ(holder.wait(), 0);
    }
    // The same model tries again with the lock free: a failed read must not keep it locked for
    // good, and success clears the problem.
    loadOnce();
    EXPECT_TRUE(reader->isLoaded());
    EXPECT_EQ(reader->storageProblem(), Problem::none);
    EXPECT_EQ(reader->preferences().dailyCap, 9);
    // The switch belongs to the process and not to the fixture, so it is cleared by hand for the
    // tests that follow.
    setCachedV2DeliveryEnabled(std::nullopt);
}

TEST(AlertsSettingsPresentationTest, LimitTitlesCategoriesSoundsAndSteppers) {
    // A window label that already contains the provider's name isn't prefixed again, and case is
    // ignored: "Claude" with "claude" gives "Claude", while "5h" gives "Claude 5h". An empty label
    // leaves the provider alone.
    struct T { std::string provider, window, title; };
    for (const auto& t : std::vector<T>{{"Codex", "Codex", "Codex"},
                                        {"Codex", "Codex Spark", "Codex Spark"},
                                        {"Claude", "claude", "Claude"},
                                        {"Claude", "5h", "Claude 5h"},
                                        {"Claude", "", "Claude"}})
        EXPECT_EQ(AlertsSettings::limitTitle(t.provider, t.window), t.title);
    EXPECT_TRUE(AlertsSettings::limitRows({}).empty());

    const auto categories = AlertsSettings::listedCategories();
    EXPECT_EQ(categories.size(), 12u);
    for (auto c : categories) {
        EXPECT_NE(c, NotificationCategory::pairDisconnected);
        EXPECT_NE(c, NotificationCategory::pairNeedsRepair);
    }

    // Two kinds of nothing are kept apart: no value means the default sound, an empty string means
    // silence. Other ids pass through as names, and soundChoiceID maps all three cases back.
    EXPECT_EQ(AlertsSettings::soundName("__default__"), std::nullopt);
    EXPECT_EQ(AlertsSettings::soundName("__silent__"), std::string());
    EXPECT_EQ(AlertsSettings::soundName("Glass"), "Glass");
    EXPECT_EQ(AlertsSettings::soundChoiceID(std::nullopt), "__default__");
    EXPECT_EQ(AlertsSettings::soundChoiceID(std::string()), "__silent__");
    // A name outside the usual choices keeps its own id and isn't turned into the default.
    EXPECT_EQ(AlertsSettings::soundChoiceID(std::string("Custom")), "Custom");
    EXPECT_EQ(AlertsSettings::soundChoiceIDs().size(), 11u);

    using AlertsSettings::stepped;
    // The last argument counts steps, not units. Usage moves by 5 between 50 and 100, so 80 and
    // one step give 85, while 95 and two steps would be 105 and stop at 100.
    EXPECT_EQ(stepped(AlertsSettings::usageBaseStepper, 50, -1), 50);
    EXPECT_EQ(stepped(AlertsSettings::usageBaseStepper, 95, 2), 100);
    EXPECT_EQ(stepped(AlertsSettings::usageBaseStepper, 80, 1), 85);
    EXPECT_EQ(stepped(AlertsSettings::dailyCapStepper, 0, 1), 1);
    EXPECT_EQ(stepped(AlertsSettings::dailyCapStepper, 24, 1), 24);
    // Hours stop at 23 and don't wrap round to 0.
    EXPECT_EQ(stepped(AlertsSettings::hourStepper, 23, 1), 23);
    EXPECT_EQ(stepped(AlertsSettings::reminderStepper, 60, 1), 60);
}

// What "Recent notification decisions" says in each state, in English
// (under the C locale, whose short time carries seconds) and in Polish: no
// notification server, a server that refused, a rules deferral, a notice
// the alerts hold.
TEST(DecisionSentencesTest, EachStateSaysWhatHeldInEnglishAndPolish) {
    // This test has no fixture, so it brings its own application object for the translation
    // lookups.
    App app;
    using O = NotificationsV2AuditRow::Outcome;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate day(2026, 1, 9);
    // Builds moments from wall-clock times in the machine's zone. The sentences show times in that
    // zone too, so "07:00" is expected wherever the test runs.
    const auto local = [&](QDate d, int hour, int minute) {
        return Date(std::chrono::milliseconds(QDateTime(d, QTime(hour, minute), zone).toMSecsSinceEpoch()));
    };
    // Lies inside quiet hours that run past midnight, so the end at 07:00 falls on the next day.
    const Date now = local(day, 23, 10);
    const auto row = [&](O outcome) {
        NotificationsV2AuditRow r;
        r.eventID = "spend.budgetThreshold";
        r.outcome = outcome;
        r.decidedAt = now - 5min;
        return r;
    };
    // Shares its outcome with the refused case; the flag alone must change the sentence.
    auto noServer = row(O::permissionDenied);
    noServer.noNotificationServer = true;
    auto deferred = row(O::quietHours);
    deferred.deferredUntil = local(day.addDays(1), 7, 0);
    NotificationPrefs prefs;  // quiet from 22 to 7
    // Held at 23:05, five minutes before now. The notice carries no end time; the 07:00 in its
    // sentence has to come from the quiet hours in prefs.
    const std::vector<HeldNotice> held = {{"budget_threshold", NotificationCategory::budgetThreshold, "Budget at 80%",
                                           "b", {}, {}, false, true, local(day, 23, 5)}};
    struct Language {
        bool polish;
        QLocale locale;
        std::vector<std::string> sentences;  // no server, refused, deferred, held
    };
    const std::vector<Language> languages = {
        {false, QLocale::c(),
         {"Skipped 5 min ago: no notification server was running.",
          "Skipped 5 min ago: notifications are turned off in system settings.",
          "Deferred 5 min ago for quiet hours until 07:00.",
          "Held for quiet hours at 23:05: it comes when they end, at 07:00."}},
        {true, QLocale(QLocale::Polish, QLocale::Poland),
         {"Pominięte 5 min temu: nie działał żaden serwer powiadomień.",
          "Pominięte 5 min temu: powiadomienia są wyłączone w systemie.",
          "Odłożone 5 min temu na czas ciszy nocnej do 07:00.",
          "Wstrzymane na czas ciszy nocnej o 23:05: przyjdzie, gdy się skończy, o 07:00."}},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.polish ? "Polish" : "English");
        // Exists only in the Polish round and is made before the language is switched, so it sees
        // every lookup of that round. Any text left without a Polish answer fails the check at the
        // end.
        std::optional<testing::PolishLookupProbe> probe;
        if (language.polish) probe.emplace();
        setPolishLanguageOverride(language.polish);
        // decisionSentence takes no locale, so the default one is set for it; heldDecisions gets
        // the same locale as an argument.
        QLocale::setDefault(language.locale);
        const std::vector<std::string> sentences = {
            NotificationsV2SettingsCatalog::decisionSentence(noServer, now),
            NotificationsV2SettingsCatalog::decisionSentence(row(O::permissionDenied), now),
            NotificationsV2SettingsCatalog::decisionSentence(deferred, now),
            AlertsSettings::heldDecisions(held, prefs, now, zone, language.locale).at(0).sentence,
        };
        EXPECT_EQ(sentences, language.sentences);
        if (probe) EXPECT_TRUE(probe->unanswered().isEmpty()) << probe->unanswered().join(u'\n').toStdString();
    }
    // Both the default locale and the language are process-wide, so they are put back after the
    // last round.
    QLocale::setDefault(QLocale::system());
    setPolishLanguageOverride(std::nullopt);
}

TEST(SettingsFormattingTest, ChoiceKindsAgesAndVersion) {
    // Up to three choices are shown side by side, and none at all counts as few; from four on the
    // control becomes a selection.
    EXPECT_EQ(SettingsControlKinds::forChoice(3), SettingsControlKind::segmented);
    EXPECT_EQ(SettingsControlKinds::forChoice(0), SettingsControlKind::segmented);
    EXPECT_EQ(SettingsControlKinds::forChoice(4), SettingsControlKind::selection);
    EXPECT_EQ(SettingsControlKinds::fromRawValue("slider"), SettingsControlKind::slider);
    // Raw values are matched by exact case, and an unknown one gives no kind instead of a default.
    EXPECT_EQ(SettingsControlKinds::fromRawValue("Slider"), std::nullopt);
    EXPECT_STREQ(SettingsControlKinds::componentName(SettingsControlKind::toggle), "SettingsToggleControl");

    const Date now = dateFromSecondsSince1970(1'760'000'000);
    // Pairs sit on both sides of each step, and units are cut, not rounded: 3599 s is 59 min,
    // 86399 s is 23h. A moment in the future, at -30 s, reads as "just now".
    struct Age { std::chrono::seconds age; std::string text; };
    for (const auto& a : std::vector<Age>{{59s, "just now"}, {60s, "1 min ago"}, {3599s, "59 min ago"},
                                          {3600s, "1h ago"}, {86399s, "23h ago"}, {86400s, "1d ago"},
                                          {-30s, "just now"}})
        EXPECT_EQ(SettingsFormatting::relativeAge(now - a.age, now), a.text);
    // The same steps with full unit names (the connection log's rows).
    struct Full { std::int64_t seconds; QString text; };
    // Full names add a plural to watch: 86400 s is "1 day", 172800 s is "2 days".
    for (const auto& a : std::vector<Full>{{59, "just now"}, {60, "1 minute ago"}, {3599, "59 minutes ago"},
                                           {3600, "1 hour ago"}, {86399, "23 hours ago"}, {86400, "1 day ago"},
                                           {172800, "2 days ago"}, {-30, "just now"}})
        EXPECT_EQ(SettingsFormatting::relativeAge(a.seconds, SettingsFormatting::AgeWording::fullUnits), a.text)
            << a.seconds;
    // A missing version and a missing build are filled in separately, so a known build is kept
    // beside the fallback version.
    EXPECT_EQ(SettingsFormatting::appVersionString(std::nullopt, std::nullopt), "0.2.1 \u00b7 build 2");
    EXPECT_EQ(SettingsFormatting::appVersionString(std::nullopt, "57"), "0.2.1 \u00b7 build 57");
    EXPECT_EQ(SettingsFormatting::appVersionString("1.4.0", "57"), "1.4.0 \u00b7 build 57");
}

}  // namespace
}  // namespace corvane
