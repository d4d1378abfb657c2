/*
 * Runs ProviderStore against a real state file under a test root and checks what it loads, what it
 * saves and when. A test usually puts a state file or preferences in place, builds a store,
 * changes it, drains the persistence coordinator and then reads the file back. The drain matters
 * because the file and the write count mean something only once pending saves have finished. Two
 * counters separate the stages: the reserved generation moves when a save is requested, while
 * writes counts real calls of the writer. The last test forks a second process to read the file
 * during saving.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/atomic_file.h"
#include "platform/base/notification_center.h"
#include "platform/base/system_log.h"
#include "platform/base/kept_aside.h"
#include "testing/damaged_files.h"
#include "testing/test_root.h"
#include "shared/model/ProviderCatalog.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "shared/store/tests/test_support.h"

namespace corvane {
namespace {

using nlohmann::json;
using Outcome = UsageTruthV2LegacyAdapter::BuildOutcome;
using store_test::at;
namespace fs = std::filesystem;

class ProviderStoreTest : public corvane::testing::IsolatedStorageTest {
protected:
    fs::path stateURL() const { return CorvaneStorageContext::current().providerStateURL(); }

    // Returns void because the fatal ASSERT macros can be used only in functions that do.
    void writeState(const std::string& text) {
        ASSERT_TRUE(platform::writeFileAtomically(stateURL(), std::string_view(text)));
    }

    // The real writer, counting its calls.
    std::unique_ptr<ProviderStore> makeStore() {
        // The writer captures this fixture, so a store made here must not outlive the test. The
        // count is shared by all stores the test makes, not kept per store.
        ProviderStore::Options options;
        options.writer = [this](const CorvanePersistedState& s) {
            ++writes;
            return ProviderStorePersistence::save(s);
        };
        return std::make_unique<ProviderStore>(std::move(options));
    }

    json fileJson() { return json::parse(platform::readFile(stateURL()).value()); }

    // Atomic, so the count can be read from the test whichever thread the writer runs on.
    std::atomic<int> writes{0};
};

// Reduces a list to its slugs, so a comparison covers which rows exist and in what order, but not
// their other fields.
std::vector<std::string> slugs(const std::vector<Provider>& providers) {
    std::vector<std::string> out;
    for (const auto& p : providers) out.push_back(p.slug);
    return out;
}

TEST_F(ProviderStoreTest, FirstStartSeedsTheCatalogueAndSavesOnce) {
    auto store = makeStore();
    store->persistenceCoordinator().drain();
    EXPECT_EQ(slugs(store->providers()), slugs(ProviderCatalog::seedV2()));
    EXPECT_EQ(store->monthlyBudgetUSD(), 0);
    EXPECT_FALSE(store->budgetMonitoringEnabled());
    EXPECT_EQ(store->privacy(), PrivacyMode{});
    EXPECT_EQ(store->refreshIntervalMin(), 5);
    EXPECT_TRUE(store->recentLimitRenewals().empty());
    EXPECT_FALSE(store->lastRefreshedAt());
    // Filling an empty start from the catalogue costs a single write, and it is generation 1, the
    // base the later counts in these tests build on.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(store->persistenceCoordinator().lastReservedGeneration(), 1u);
    EXPECT_EQ(fileJson()["providers"].size(), store->providers().size());
    // The default interval of 5 is not copied to the standard suite on a first start, while the
    // budget flag is written to the shared group even when it is false.
    EXPECT_FALSE(CorvaneStorageContext::current().standardDefaults().contains(ProviderStore::refreshIntervalDefaultsKey));
    auto group = CorvaneStorageContext::current().appGroupDefaults(std::string(CorvaneStorageContext::sharedGroupIdentifier));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->boolValue(ProviderStore::budgetMonitoringEnabledDefaultsKey), false);
}

TEST_F(ProviderStoreTest, UnreadableFileIsKeptAsideAndTheStoreStartsFromTheCatalogue) {
    // The JSON itself is well formed; the bad id alone makes the document unreadable. Nothing is
    // salvaged from it, which is why the budget of 99 shows up as 0 below.
    const std::string broken = R"({"providers":[{"id":"not-a-uuid"}],"monthlyBudgetUSD":99})";
    writeState(broken);
    platform::ScopedLogCapture capture;
    auto store = makeStore();
    store->persistenceCoordinator().drain();
    EXPECT_EQ(slugs(store->providers()), slugs(ProviderCatalog::seedV2()));
    std::vector<fs::path> aside;
    // The copy's name ends in a time the test cannot predict, so the folder is searched by prefix;
    // rfind with position 0 matches only at the start of the name.
    for (const auto& entry : fs::directory_iterator(stateURL().parent_path()))
        if (entry.path().filename().string().rfind("state.json.unreadable-", 0) == 0) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(platform::readFile(aside[0]).value(), broken);
    EXPECT_EQ(fileJson()["monthlyBudgetUSD"], 0);
    bool logged = false;
    for (const auto& e : capture.entries())
        if (e.level == platform::LogLevel::Error && e.category == "provider-store" &&
            e.message.find("state.json.unreadable-") != std::string::npos)
            logged = true;
    EXPECT_TRUE(logged);
}

// Each way a disk or an editor leaves the state file: the store starts from
// the catalogue, the file is kept as it was and named in the journal, and
// the two settings with a mirror in the suites come back from it.
TEST_F(ProviderStoreTest, EveryDamagedStateFileIsKeptAsIsAndTheMirroredSettingsComeBack) {
    using corvane::testing::DamageForm;
    const auto& context = CorvaneStorageContext::current();
    auto group = *context.appGroupDefaults(std::string(CorvaneStorageContext::sharedGroupIdentifier));
    auto standard = context.standardDefaults();
    // The flag and interval here equal the mirrored ones, so those two values alone could not tell
    // the file from the mirror. The budget of 150 has no mirror, and reading 0 later shows the
    // file was not used.
    const std::string sound =
        R"({"providers":[],"monthlyBudgetUSD":150,"budgetMonitoringEnabled":true,"refreshIntervalMin":15})";
    const fs::path other = testDirectory() / "notes.txt";
    for (const DamageForm form : corvane::testing::kAllDamageForms) {
        SCOPED_TRACE(corvane::testing::toString(form));
        // Each round leaves a copy beside the state file. Earlier ones are removed so the single
        // copy looked up below belongs to this round; remove_all also copes with a copy that is a
        // directory.
        for (const auto& copy : corvane::testing::keptAsideCopiesOf(stateURL())) fs::remove_all(copy);
        // Set again in every round, since the previous store may have written these keys. True and
        // 15 differ from the defaults of false and 5, so a store that ignored the mirrors would
        // fail.
        group.setBool(ProviderStore::budgetMonitoringEnabledDefaultsKey, true);
        standard.setDouble(ProviderStore::refreshIntervalDefaultsKey, 15);
        // A key the store does not own, to show that recovery leaves the rest of the suite alone.
        standard.setString(QStringLiteral("corvane.test.untouched"), QStringLiteral("kept"));
        const auto damage = corvane::testing::damageFile(stateURL(), form, sound, other);
        // Capturing starts anew for each form, so the count of reports below covers one start of
        // one store.
        platform::ScopedLogCapture capture;
        std::unique_ptr<ProviderStore> store;
        {
            // The scope covers only the construction, because that is when the store loads the
            // file.
            corvane::testing::WithoutFileAccessOverride asAUser;  // or root reads a mode-000 file
            store = makeStore();
        }
        store->persistenceCoordinator().drain();
        EXPECT_EQ(slugs(store->providers()), slugs(ProviderCatalog::seedV2()));
        EXPECT_EQ(store->monthlyBudgetUSD(), 0) << "the budget lived only in the damaged file";
        EXPECT_TRUE(store->budgetMonitoringEnabled()) << "from the shared suite's mirror";
        EXPECT_EQ(store->refreshIntervalMin(), 15) << "from the standard suite's mirror";
        EXPECT_EQ(standard.stringValue(QStringLiteral("corvane.test.untouched")), QStringLiteral("kept"));

        const auto copy = corvane::testing::keptAsideCopyOf(stateURL());
        corvane::testing::expectKeptAsIs(damage, copy);
        ASSERT_TRUE(copy);
        // Each matching entry adds 1, and it must name this very copy. The total has to be exactly
        // one: a silent recovery fails, and so does a repeated report.
        int reports = 0;
        for (const auto& e : capture.entries())
            reports += e.level == platform::LogLevel::Error && e.category == "provider-store" &&
                       e.message.find(platform::loggedPath(*copy)) != std::string::npos;
        EXPECT_EQ(reports, 1);
        // symlink_status does not follow links, so a symbolic link still standing at the path
        // would fail here even if it led to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(stateURL()))) << "a fresh file took its place";
        std::ifstream in(other);
        // Not every form need create this second file. Where it exists its bytes must be
        // unchanged, which shows the store did not write through the state path into another file.
        if (fs::exists(other)) {
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), corvane::testing::kOtherFileBytes);
        }
        // Ends the store before the next round puts a damaged file at the same path.
        store.reset();
    }
}

// The time goes into the name without dashes or colons: 2026-01-05T12:03:04Z becomes
// 20260105T120304Z, in UTC.
TEST_F(ProviderStoreTest, UnreadableCopyName) {
    EXPECT_EQ(ProviderStore::unreadableCopyURL("/x/state.json", at("2026-01-05T12:03:04Z")),
              fs::path("/x/state.json.unreadable-20260105T120304Z"));
}

TEST_F(ProviderStoreTest, LoadedDocumentIsAppliedAndRewrittenOnce) {
    // This document uses the old single privacyMode flag and has no budgetMonitoringEnabled key,
    // so loading has to translate the first and work out the second.
    writeState(R"({"providers":[],"monthlyBudgetUSD":30,"privacyMode":true,"refreshIntervalMin":15,
        "menuBarPreviousPercents":{"a|b":0.5},"usageChangedAt":{"a|b":"2026-01-05T10:00:00Z"},
        "recentLimitRenewals":[{"slug":"a","providerName":"A","window":"b","previousPercent":0.9,
          "currentPercent":0.1,"observedAt":"2026-01-05T11:00:00Z"}],
        "usageTruthV2":{"n":0.1,"a":[]}})");
    // Declared before the store because the hook below holds a reference to it.
    std::map<std::string, double> handedToMenuBar;
    ProviderStore::Options options;
    options.menuBarTracking.setPreviousPercents = [&](auto m) { handedToMenuBar = m; };
    options.writer = [this](const CorvanePersistedState& s) {
        ++writes;
        return ProviderStorePersistence::save(s);
    };
    ProviderStore store(std::move(options));
    store.persistenceCoordinator().drain();
    // Several things change on load, among them the privacy format and the added catalogue rows,
    // yet they are saved together in one write.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(store.monthlyBudgetUSD(), 30);
    EXPECT_TRUE(store.budgetMonitoringEnabled());  // derived from the budget
    // The old flag set to true turns on the first three switches and leaves the last two off.
    EXPECT_EQ(store.privacy(), (PrivacyMode{true, true, true, false, false}));
    EXPECT_EQ(store.refreshIntervalMin(), 15);
    EXPECT_EQ(store.recentLimitRenewals().size(), 1u);
    EXPECT_EQ(handedToMenuBar.at("a|b"), 0.5);
    // The file does hold times, for a usage change at 10:00 and a renewal at 11:00, but neither
    // counts as a refresh time.
    EXPECT_FALSE(store.lastRefreshedAt()) << "no figure was ever read";
    // The standard suite had no interval, so the file's 15 is copied there.
    // ExistingIntervalPreferenceIsLeftAlone covers the case where one is already set.
    EXPECT_EQ(CorvaneStorageContext::current().standardDefaults().doubleValue(ProviderStore::refreshIntervalDefaultsKey), 15);

    json file = fileJson();
    EXPECT_FALSE(file.contains("privacyMode"));
    EXPECT_EQ(file["privacy"]["hideInOverview"], true);
    EXPECT_EQ(file["usageChangedAt"]["a|b"], "2026-01-05T10:00:00Z");
    EXPECT_EQ(file["displayCurrency"], "USD");
    // The raw text is checked because parsing would hide key order and number spelling. The loaded
    // block had n before a; it is written with sorted keys, and 0.1 keeps its short form.
    std::string raw = platform::readFile(stateURL()).value();
    EXPECT_NE(raw.find(R"("usageTruthV2":{"a":[],"n":0.1})"), std::string::npos) << raw;
}

// After a restart the figures on screen are those read before it, and so
// is their time: the newest reading of a provider that is switched on
// (window, API spend), until the first refresh ends.
TEST_F(ProviderStoreTest, ARestartKeepsTheTimeOfTheFiguresItShows) {
    // Three readings compete: API spend at 9:00, a window at 9:04 and a window at 9:30 on a
    // provider that is switched off. The last is newest but does not count, so the answer is 9:04.
    const Date spendAt = at("2026-03-02T09:00:00Z"), windowAt = at("2026-03-02T09:04:00Z");
    {
        auto store = makeStore();
        Provider spend = store_test::api("openai-api", 12.5);
        spend.apiSpendFetchedAt = spendAt;
        Provider claude = store_test::subscription("claude-subscription");
        claude.windowStates["5h"] = store_test::window(0.4, windowAt);
        Provider off = store_test::subscription("chatgpt-subscription");
        off.windowStates["5h"] = store_test::window(0.2, at("2026-03-02T09:30:00Z"));
        off.enabled = false;
        store->setProviders({spend, claude, off});
        // The second store knows only what is on disk, so the first must finish writing before it
        // goes away.
        store->persistenceCoordinator().drain();
    }
    auto restarted = makeStore();
    EXPECT_EQ(restarted->lastRefreshedAt(), windowAt);
}

// The two places may disagree: the store follows the file's 30, and the preference keeps its 10.
TEST_F(ProviderStoreTest, ExistingIntervalPreferenceIsLeftAlone) {
    CorvaneStorageContext::current().standardDefaults().setDouble(ProviderStore::refreshIntervalDefaultsKey, 10);
    writeState(R"({"providers":[],"refreshIntervalMin":30})");
    auto store = makeStore();
    EXPECT_EQ(store->refreshIntervalMin(), 30);
    EXPECT_EQ(CorvaneStorageContext::current().standardDefaults().doubleValue(ProviderStore::refreshIntervalDefaultsKey), 10);
}

TEST_F(ProviderStoreTest, MigrationRenamesCompletesAndRestoresCatalogueRows) {
    // An old row whose slug and key name have since changed. It carries no brand colour or link,
    // so the migration must fill both from the catalogue row.
    ProviderInit legacy;
    legacy.kind = ProviderKind::api;
    legacy.slug = "openai";
    legacy.displayName = "OpenAI";
    legacy.vaultKey = "openai_api_key";
    // A beta row with no catalogue counterpart. It stays in the list, but is switched off and
    // loses its spend of 3 and its error.
    ProviderInit beta;
    beta.slug = "some-beta-service";
    beta.displayName = "Beta";
    beta.isBeta = true;
    beta.betaReason = ProviderBetaReason::noUsageEndpoint;
    beta.apiSpendMTD = 3;
    beta.apiSpendError = "x";
    auto migrated = ProviderStore::migrateStoredProviders({Provider(legacy), Provider(beta)});

    const auto catalogue = ProviderCatalog::seedV2();
    auto row = std::find_if(catalogue.begin(), catalogue.end(), [](const auto& p) { return p.slug == "openai-api"; });
    ASSERT_NE(row, catalogue.end());
    ASSERT_GE(migrated.size(), 2u);
    EXPECT_EQ(migrated[0].slug, "openai-api");
    EXPECT_EQ(migrated[0].vaultKey, "openai_admin_api_key");
    EXPECT_EQ(migrated[0].brandHex, row->brandHex);
    EXPECT_EQ(migrated[0].marketingUrl, row->marketingUrl);
    // The renamed row takes the place of the catalogue's own, so openai-api must not be appended a
    // second time.
    EXPECT_EQ(std::count_if(migrated.begin(), migrated.end(), [](const auto& p) { return p.slug == "openai-api"; }), 1);
    EXPECT_FALSE(migrated[1].enabled);
    EXPECT_FALSE(migrated[1].apiSpendMTD);
    EXPECT_FALSE(migrated[1].apiSpendError);
    // Every other catalogue row is appended, in catalogue order.
    EXPECT_EQ(migrated.size(), catalogue.size() + 1);
    const auto all = slugs(migrated);
    // The two stored rows keep their places at the front. With a catalogue of ten, nine would
    // follow them, eleven in all, because openai-api is already present.
    std::vector<std::string> tail(all.begin() + 2, all.end());
    std::vector<std::string> expected;
    for (const auto& p : catalogue)
        if (p.slug != "openai-api") expected.push_back(p.slug);
    EXPECT_EQ(tail, expected);
}

// Follows the reserved generation through each call: ++g marks a call that must request a save,
// plain g one that must not. The number moves when the call is made, so no drain is needed.
TEST_F(ProviderStoreTest, EverySetterAndOperationSavesAsDocumented) {
    auto store = makeStore();
    auto& c = store->persistenceCoordinator();
    auto reserved = [&] { return c.lastReservedGeneration(); };
    std::uint64_t g = reserved();

    store->setMonthlyBudgetUSD(store->monthlyBudgetUSD());  // same value still saves
    EXPECT_EQ(reserved(), ++g);
    store->setLastRefreshedAt(at("2026-01-05T12:00:00Z"));  // not persisted
    EXPECT_EQ(reserved(), g);
    store->update(std::vector<Provider>{});
    EXPECT_EQ(reserved(), g);
    auto stranger = store_test::subscription("stranger");
    store->update(stranger);
    store->toggle(stranger);
    EXPECT_EQ(reserved(), g);
    store->remove(stranger);  // saves although nothing matched
    EXPECT_EQ(reserved(), ++g);

    // A copy, not a reference: it keeps the old enabled value to compare with after the toggle.
    auto first = store->providers().front();
    store->toggle(first);
    EXPECT_EQ(reserved(), ++g);
    EXPECT_NE(store->providers().front().enabled, first.enabled);
    first.displayName = "Renamed";
    // A batch update saves once. The matching row is replaced and the unknown one is ignored
    // rather than added, so the size stays that of the catalogue.
    store->update(std::vector<Provider>{stranger, first});
    EXPECT_EQ(reserved(), ++g);
    EXPECT_EQ(store->providers().front().displayName, "Renamed");
    EXPECT_EQ(store->providers().size(), ProviderCatalog::seedV2().size());

    store->setPrivacyMode(true);
    EXPECT_TRUE(store->privacyMode());
    store->setPrivacyMode(false);
    EXPECT_EQ(store->privacy(), PrivacyMode{});
    // The fourth switch on its own does not make the old single flag read true.
    store->setPrivacy(PrivacyMode{false, false, false, true, false});
    EXPECT_FALSE(store->privacyMode());
    EXPECT_EQ(reserved(), g + 3);
}

// Suppression is a depth, not a flag, so calls may nest. Setters inside still change state and
// emit signals but request no save; commit requests one whatever the depth.
TEST_F(ProviderStoreTest, SuppressedBatchSavesOnlyThroughCommit) {
    auto store = makeStore();
    auto& c = store->persistenceCoordinator();
    c.drain();
    const std::uint64_t g = c.lastReservedGeneration();
    int changes = 0;
    QObject::connect(store.get(), &ProviderStore::monthlyBudgetUSDChanged, [&](double) { ++changes; });

    std::vector<std::string> seen;
    const Date t = at("2026-01-05T12:00:00Z");
    store->withAutomaticPersistenceSuppressed([&] {
        store->withAutomaticPersistenceSuppressed([&] { store->setMonthlyBudgetUSD(10); });
        // The inner call has returned and lowered the depth from 2 to 1, so saving is still
        // suppressed here.
        EXPECT_EQ(store->automaticPersistenceSuppressionDepth(), 1);
        store->setBudgetMonitoringEnabled(true);
        store->add(store_test::subscription("added"));
        EXPECT_EQ(c.lastReservedGeneration(), g);
        store->commit(t, [&](const std::string& doc, const std::string&, const std::string&) {
            seen.push_back(doc);
            return Outcome::built(R"({"v":1.0})");
        });
        EXPECT_EQ(c.lastReservedGeneration(), g + 1);
    });
    EXPECT_EQ(store->automaticPersistenceSuppressionDepth(), 0);
    EXPECT_EQ(c.lastReservedGeneration(), g + 1);
    EXPECT_EQ(changes, 1);

    // A throwing body still lowers the depth.
    EXPECT_THROW(store->withAutomaticPersistenceSuppressed([] { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_EQ(store->automaticPersistenceSuppressionDepth(), 0);

    // Both the builder's result and the file are looked at only after the drain.
    c.drain();
    ASSERT_EQ(seen.size(), 1u);
    // The sidecar is built from exactly the persisted document.
    std::string raw = platform::readFile(stateURL()).value();
    const std::string suffix = R"(,"usageTruthV2":{"v":1.0}})";
    ASSERT_GT(raw.size(), suffix.size());
    EXPECT_EQ(raw.substr(raw.size() - suffix.size()), suffix);
    // The block is spliced in before the closing brace: {"a":1} would become
    // {"a":1,"usageTruthV2":{"v":1.0}}. Cutting the suffix off and putting the brace back must
    // give the builder's input byte for byte.
    EXPECT_EQ(raw.substr(0, raw.size() - suffix.size()) + "}", seen[0]);
    EXPECT_EQ(json::parse(raw)["monthlyBudgetUSD"], 10);
}

TEST_F(ProviderStoreTest, CompletedRefreshMergesAndRecordsRenewals) {
    auto store = makeStore();
    auto target = *std::find_if(store->providers().begin(), store->providers().end(),
                                [](const auto& p) { return p.kind == ProviderKind::subscription; });
    target.enabled = true;
    const Date t = at("2026-01-05T12:00:00Z");
    target.windowStates["five_hour"] = store_test::window(0.02, t - std::chrono::minutes(1));
    const std::uint64_t g = store->persistenceCoordinator().lastReservedGeneration();
    // The map holds the percentages from before the refresh, keyed by slug, a bar and the window
    // name. A fall from 0.97 to 0.02 is recorded as a renewal.
    store->applyCompletedRefresh({target}, {{target.slug + "|five_hour", 0.97}}, t);
    // Applying a refresh changes the store without requesting a save; the commit below does that.
    EXPECT_EQ(store->persistenceCoordinator().lastReservedGeneration(), g);
    ASSERT_EQ(store->recentLimitRenewals().size(), 1u);
    EXPECT_EQ(store->recentLimitRenewals()[0].slug, target.slug);

    std::string contentTime;
    store->commit(t, [&](const std::string&, const std::string& content, const std::string&) {
        contentTime = content;
        // With this outcome the document is still saved, just without a usageTruthV2 block.
        return Outcome::noProjectableContent();
    });
    store->persistenceCoordinator().drain();
    EXPECT_EQ(contentTime, "2026-01-05T11:59:00.000Z");  // newest reading, not the refresh time
    json file = fileJson();
    EXPECT_FALSE(file.contains("usageTruthV2"));
    EXPECT_EQ(file["recentLimitRenewals"].size(), 1u);
}

TEST_F(ProviderStoreTest, SignalsAnnounceBeforeAndAfterEachChange) {
    auto store = makeStore();
    std::vector<std::string> events;
    // The handler reads the store itself, which must still hold the old 5 at this point, while the
    // second signal delivers the new 7.
    QObject::connect(store.get(), &ProviderStore::willChange, [&] { events.push_back("will:" + std::to_string(store->refreshIntervalMin())); });
    QObject::connect(store.get(), &ProviderStore::refreshIntervalMinChanged, [&](double v) { events.push_back("did:" + std::to_string(v)); });
    store->setRefreshIntervalMin(7);
    ASSERT_EQ(events.size(), 2u);
    // Only the start is compared, since std::to_string prints a double as 7.000000.
    EXPECT_EQ(events[0].rfind("will:5", 0), 0u);
    EXPECT_EQ(events[1].rfind("did:7", 0), 0u);
}

// A reader in another process never sees a partial or unreadable file while
// the store saves over and over.
TEST_F(ProviderStoreTest, ConcurrentReaderNeverSeesAPartialFile) {
    const fs::path url = stateURL();
    // The file has to exist before the fork, because the child counts every failed open as bad.
    writeState(R"({"providers":[]})");
    // One pipe tells the child to stop, the other brings its two counts back.
    int stop[2], report[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it does not go on into the remaining tests or run the
    // fixture's cleanup on the shared folder.
    if (child == 0) {
        ::close(stop[1]);
        ::close(report[0]);
        ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
        long reads = 0, bad = 0;
        char c;
        // The pipe is non-blocking: until the parent's byte arrives read returns -1 and the loop
        // reads the file once more.
        while (::read(stop[0], &c, 1) != 1) {
            int fd = ::open(url.c_str(), O_RDONLY);
            if (fd < 0) {
                ++bad;
                continue;
            }
            std::string bytes;
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, std::size_t(n));
            ::close(fd);
            ++reads;
            if (!decodePersistedState(bytes)) ++bad;
        }
        long result[2] = {reads, bad};
        (void)!::write(report[1], result, sizeof result);
        ::_exit(0);
    }
    ::close(stop[0]);
    ::close(report[1]);
    {
        // Created after the fork, so the child has no copy of the store.
        auto store = makeStore();
        for (int i = 0; i < 200; ++i) store->setMonthlyBudgetUSD(i);
        store->persistenceCoordinator().drain();
        // One save from the first start plus 200 from the loop, the last of which sets the budget
        // to 199.
        EXPECT_EQ(store->persistenceCoordinator().lastCommittedGeneration(), 201u);
    }
    (void)!::write(stop[1], "x", 1);
    long result[2] = {0, 0};
    // Blocks until the child has seen the stop byte and reported.
    ASSERT_EQ(::read(report[0], result, sizeof result), ssize_t(sizeof result));
    int status = 0;
    ::waitpid(child, &status, 0);
    // Without at least one read, zero bad reads would prove nothing.
    EXPECT_GT(result[0], 0);
    EXPECT_EQ(result[1], 0) << "of " << result[0] << " reads";
    EXPECT_EQ(fileJson()["monthlyBudgetUSD"], 199);
}

}  // namespace
}  // namespace corvane
