/*
 * Runs delete-all on a plan of folders, files, stores and keychain accounts, then checks what is
 * left and which message the user gets. The inventory is built from the same plan type:
 * runLocalDataWipe acts on a plan and storageRows describes one. The first test uses real files in
 * an isolated session together with the in-memory vault. Other tests pass a fake WipeKeychain,
 * either one that counts removals and throws on request or one that fails the test on a removal.
 * In the file test the files and items must exist before the wipe runs, or the final checks would
 * prove nothing.
 */
#include "shared/settings/DataInventory.h"
#include "shared/settings/LocalDataWipe.h"
#include "shared/shell/KeychainVault.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace corvane::settings {
namespace {
namespace fs = std::filesystem;

// The parent folders come first because std::ofstream does not create them, and a failed open
// raises no error here. The content is irrelevant, since the checks look only at whether a file
// exists.
void put(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

class LocalDataWipeTest : public corvane::testing::IsolatedStorageTest {};

// Every kind of file the program keeps, in the isolated session, plus items
// of both keychain services: afterwards only the lease files and what lies
// outside the program's locations remain.
TEST_F(LocalDataWipeTest, RemovesEverythingButTheLiveLeasesAndTouchesNothingElse) {
    const auto& context = CorvaneStorageContext::current();
    // Fatal instead of EXPECT: everything below writes and deletes under this context's paths, so
    // the test must stop here unless they belong to the test session.
    ASSERT_EQ(context.mode(), CorvaneStorageContext::Mode::test);
    const std::string program(CorvaneStorageContext::programFolderName);
    const fs::path support = context.applicationSupportURL({program});
    const fs::path leases = support / "producer";
    // stale.tmp sits beside the two lock files, so sparing the whole producer folder would fail
    // the test just as deleting it would.
    for (const fs::path& f : {support / "state.json", leases / "foreground.lock", leases / "producer.lock",
                              leases / "stale.tmp", support / "syncd" / "identity.json",
                              support / "crashes" / "crash-1.txt"})
        put(f);
    const fs::path caches = *context.cachesURL({program});
    put(caches / "prices.json");
    const fs::path group = *context.appGroupContainerURL(std::string(CorvaneStorageContext::sharedGroupIdentifier));
    put(group / "snapshot.json");
    put(group / "notifications" / "delivered.json");
    const fs::path diag = context.applicationSupportURL({"Corvane", "diagnostics-log.v1.json"});
    const fs::path audit = context.applicationSupportURL({"Corvane", "privacy-audit-log.v1.json"});
    put(diag);
    put(audit);
    // Gives the standard defaults a stored value to wipe; the file of that suite is looked up by
    // name near the end.
    context.standardDefaults().setBool(QStringLiteral("halvorin.crashReporting.optIn"), true);
    context.appGroupDefaults(std::string(CorvaneStorageContext::sharedGroupIdentifier))
        ->setBool(QStringLiteral("corvane.widget.privacyMode"), true);
    const fs::path outside = corvane::testing::sessionRoot() / "not-ours" / "keep.txt";
    put(outside);
    // Shares the folder of the two logs above, so the wipe has to take those by file name and
    // leave the folder's other contents alone.
    const fs::path otherInCorvane = context.applicationSupportURL({"Corvane", "someone-else.json"});
    put(otherInCorvane);

    // The vault is reached through static calls and shared by the whole process, so items from an
    // earlier test would otherwise turn up in the closing listings.
    KeychainVault::resetInMemoryStores();
    KeychainVault::write("claude_ai_session_cookie", "s1");
    KeychainVault::write("provider-7", "s2");
    KeychainVault::writeGenericPasswordData("dev.fennory.corvane.shared", "relay", {'k'},
                                            KeychainVault::GenericPasswordScope::sharedAccessGroup,
                                            KeychainVault::GenericPasswordAccessibility::whenUnlocked);
    // Belongs to a foreign service. It is the control item: the wipe must pass over it while
    // removing the relay item above.
    KeychainVault::writeGenericPasswordData("org.example.other", "theirs", {'t'},
                                            KeychainVault::GenericPasswordScope::defaultAccessGroup,
                                            KeychainVault::GenericPasswordAccessibility::whenUnlocked);

    // The second argument holds the paths to spare. Both lock files are named there and stale.tmp
    // is not, so of the three files in that folder only the locks may survive.
    auto plan = LocalDataWipePlan::standard(context, {leases / "foreground.lock", leases / "producer.lock"}, {});
    int storeDeletes = 0;
    // A store is a label with a delete function whose bool reports success. This one also counts
    // its calls, so a store deleted twice or skipped is noticed.
    plan.stores.push_back({"usage history", [&] {
                               ++storeDeletes;
                               return true;
                           }});
    const auto result = runLocalDataWipe(plan, vaultKeychain());

    EXPECT_TRUE(result.succeeded()) << result.message().toStdString();
    EXPECT_EQ(result.message().toStdString(), "Local snapshots, caches, and Corvane keyring entries were removed.");
    EXPECT_EQ(storeDeletes, 1);
    // Gathers surviving files from the three roots. A missing root is skipped because
    // recursive_directory_iterator throws on one, and directories are ignored, so empty folders
    // left behind are accepted.
    std::set<fs::path> left;
    for (const fs::path& root : {support, caches, group})
        if (fs::exists(root))
            for (const auto& e : fs::recursive_directory_iterator(root))
                if (!e.is_directory()) left.insert(e.path());
    // Comparing whole sets catches both mistakes: a lock file that was deleted and any other file
    // that was left.
    EXPECT_EQ(left, (std::set<fs::path>{leases / "foreground.lock", leases / "producer.lock"}));
    EXPECT_FALSE(fs::exists(diag));
    EXPECT_FALSE(fs::exists(audit));
    const std::string ext = std::string(".") + platform::UserDefaults::fileExtension;
    // Rebuilds the defaults file's path from directory, suite name and extension, because the walk
    // over the three roots need not cover that directory.
    EXPECT_FALSE(fs::exists(context.defaultsDirectory() / (context.defaultsSuiteName(program) + ext)));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(otherInCorvane));
    EXPECT_TRUE(KeychainVault::list().empty());
    // The arguments act as prefixes: "org.example" finds the service org.example.other.
    // "dev.fennory.corvane" would likewise find dev.fennory.corvane.shared, so a single result
    // means the relay item is gone.
    const auto items = KeychainVault::listGenericPasswords({"dev.fennory.corvane", "org.example"});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].service, "org.example.other");
}

// Stands in for the keychain and records successful removals per key. A key in failing throws
// before it is counted, so it leaves no entry in removed.
class CountingKeychain final : public WipeKeychain {
public:
    std::set<std::string> failing;
    bool listFails = false;
    std::map<std::string, int> removed;
    std::vector<std::string> listKeys() override {
        if (listFails) throw std::runtime_error("locked");
        return {"provider-1", "openrouter_api_key"};
    }
    void removeKey(const std::string& key) override {
        if (failing.count(key)) throw std::runtime_error("denied");
        ++removed[key];
    }
    // With no service items listed, the messages and counts in the test come from plain keys and
    // stores alone.
    std::vector<std::pair<std::string, std::string>> listItems() override { return {}; }
    void removeItem(const std::string&, const std::string&) override {}
};

TEST(LocalDataWipeResultTest, NamesKeysOnceAndAtMostThreeFailures) {
    struct Case {
        std::set<std::string> failing;
        bool listFails;
        bool failingStore;
        std::string message;
    };
    // The second case shows that a failed listing is not reported as a failure, since the known
    // keys are still removed. In the third, four keys fail but the message stops after three,
    // leaving out provider-1.
    const Case cases[] = {
        {{}, false, false, "Local snapshots, caches, and Corvane keyring entries were removed."},
        {{}, true, false, "Local snapshots, caches, and Corvane keyring entries were removed."},
        {{"chatgpt_access_token", "claude_ai_org_id", "openrouter_api_key", "provider-1"}, false, false,
         "Some items could not be removed: Keyring chatgpt_access_token, Keyring claude_ai_org_id, "
         "Keyring openrouter_api_key"},
        {{}, false, true, "Some items could not be removed: hourly usage"},
    };
    for (const auto& c : cases) {
        CountingKeychain keychain;
        keychain.failing = c.failing;
        keychain.listFails = c.listFails;
        LocalDataWipePlan plan;
        // provider-2 is known only from the plan and provider-1 only from the listing, so each
        // source is tested by itself; openrouter_api_key comes from both.
        plan.providerKeys = {"openrouter_api_key", "provider-2"};
        if (c.failingStore) plan.stores.push_back({"hourly usage", [] { return false; }});
        const auto result = runLocalDataWipe(plan, keychain);
        EXPECT_EQ(result.message().toStdString(), c.message);
        // rfind with position 0 can match only at the start, so this is a prefix test. The success
        // text begins with "Local", which spares the cases a separate flag.
        EXPECT_EQ(result.succeeded(), c.message.rfind("Local", 0) == 0);
        // Two bools that must differ: the title says "could not" exactly when the wipe did not
        // succeed.
        EXPECT_NE(result.title().contains(QStringLiteral("could not")), result.succeeded());
        // The failing-store case passes this condition too, so it also shows that a store's
        // failure does not keep the keys from being removed.
        if (c.failing.empty()) {
            EXPECT_EQ(keychain.removed["openrouter_api_key"], 1);  // listed, fixed and a provider's: once
            EXPECT_EQ(keychain.removed["provider-2"], 1);
            // Uses count() because operator[] would insert provider-1 with a zero and enlarge the
            // map whose size is checked next.
            EXPECT_EQ(keychain.removed.count("provider-1"), c.listFails ? 0u : 1u);
            // The fixed accounts already include openrouter_api_key, so the extras are provider-2
            // and, when the listing works, provider-1: two extras, or one when listing fails.
            EXPECT_EQ(keychain.removed.size(), fixedKeychainAccounts().size() + (c.listFails ? 1 : 2));
        }
    }
}

}  // namespace
}  // namespace corvane::settings

namespace corvane::settings {
namespace {

TEST(DataInventoryTest, ListsEveryPlannedPathAndOnlyPresence) {
    const auto plan = LocalDataWipePlan::standard(CorvaneStorageContext::current(), {}, {});
    const auto rows = storageRows(plan);
    // One row for each folder and file. A login item with a resolved file would add another, so
    // this sum holds only while the plan brings none.
    EXPECT_EQ(rows.size(), plan.folders.size() + plan.files.size());
    for (const auto& f : plan.folders) {
        const QString path = QString::fromStdString(f.string());
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const InventoryRow& r) { return r.detail == path; }));
    }
    auto all = rows;
    // The key status and the no-providers text are packed into an extra row so that the
    // banned-word loop covers them as well.
    all.push_back({keyStatusText(true, false), noProvidersText()});
    for (const auto& r : all)
        for (const char* banned : {"SQLite", "~/Library", "does not read local CLI"})
            EXPECT_FALSE(r.title.contains(QLatin1String(banned)) || r.detail.contains(QLatin1String(banned)));
    EXPECT_EQ(keyStatusText(true, false).toStdString(), "not stored — add via Providers tab");
    EXPECT_EQ(keyStatusText(true, true).toStdString(), "stored - never logged, never sent off-device");
    // The first argument wins: without a key id the stored flag is ignored.
    EXPECT_EQ(keyStatusText(false, true).toStdString(), "no key id assigned");
    EXPECT_EQ(keyIdText(std::nullopt).toStdString(), "(no key id set)");
    EXPECT_EQ(keyIdText("openai_api_key").toStdString(), "openai_api_key");
    EXPECT_EQ(noProvidersText().toStdString(), "No API providers configured.");
}

// The login items' files are listed with the plan's, named by the item.
TEST(DataInventoryTest, ListsTheLoginItemsFilesByName) {
    auto plan = LocalDataWipePlan::standard(CorvaneStorageContext::current(), {}, {});
    // Taken before the login items are set, so the difference afterwards is due to them alone.
    // Their rows are expected at the end, which is why back() is read below.
    const auto before = storageRows(plan).size();
    plan.loginItems = {{"Start at login", std::filesystem::path("/c/autostart/dev.fennory.corvane.desktop"), {}},
                       {"Unresolved", std::nullopt, {}}};
    const auto rows = storageRows(plan);
    ASSERT_EQ(rows.size(), before + 1) << "an item without a file has no row";
    EXPECT_EQ(rows.back().title, QStringLiteral("Start at login"));
    EXPECT_EQ(rows.back().detail, QStringLiteral("/c/autostart/dev.fennory.corvane.desktop"));
}

// Lists what delete-all would find: both listings, each item once.
class ListingKeychain final : public WipeKeychain {
public:
    bool fails = false;
    std::vector<std::string> listKeys() override {
        if (fails) throw std::runtime_error("locked");
        return {"openrouter_api_key", "claude_ai_org_id"};
    }
    // ADD_FAILURE records a failure without throwing, so a removal fails the test even if the
    // caller catches exceptions.
    void removeKey(const std::string&) override { ADD_FAILURE() << "the inventory deleted a key"; }
    std::vector<std::pair<std::string, std::string>> listItems() override {
        // The first pair repeats a key from listKeys, whose plain keys count as items of
        // dev.fennory.corvane. Two keys and four pairs therefore make five rows.
        return {{"dev.fennory.corvane", "openrouter_api_key"}, {"corvane_syncd_secret", "default"},
                {"halvorin_syncd_cert", "default"}, {"dev.fennory.corvane.shared", "relay"}};
    }
    void removeItem(const std::string&, const std::string&) override { ADD_FAILURE() << "the inventory deleted an item"; }
};

TEST(DataInventoryTest, KeyringRowsNameEveryStoredItemOnce) {
    ListingKeychain keychain;
    const auto items = storedKeyringItems(keychain);
    const auto rows = keyringRows(items);
    struct Expected {
        const char* title;
        const char* detail;
    };
    // Rows are ordered by service, then account. Items of dev.fennory.corvane take the account as
    // title, the others their service.
    const Expected expected[] = {
        {"corvane_syncd_secret", "LAN daemon pairing secret — service corvane_syncd_secret, account default"},
        {"claude_ai_org_id", "Provider key or sign-in value — service dev.fennory.corvane, account claude_ai_org_id"},
        {"openrouter_api_key",
         "Provider key or sign-in value — service dev.fennory.corvane, account openrouter_api_key"},
        {"dev.fennory.corvane.shared", "Corvane item — service dev.fennory.corvane.shared, account relay"},
        {"halvorin_syncd_cert",
         "LAN daemon certificate and key (former name) — service halvorin_syncd_cert, account default"},
    };
    // Fatal because the loop indexes expected by the row number and would run past its end if
    // there were more rows.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].title.toStdString(), expected[i].title) << i;
        EXPECT_EQ(rows[i].detail.toStdString(), expected[i].detail) << i;
    }

    keychain.fails = true;
    EXPECT_THROW(storedKeyringItems(keychain), std::runtime_error);
    // std::nullopt means the listing failed, an empty vector that nothing is stored. Each gives
    // one explanatory row, so a locked keyring is not shown as an empty one.
    const auto failed = keyringRows(std::nullopt);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].detail.toStdString(), "The keyring could not be listed.");
    const auto none = keyringRows(std::vector<KeyringItem>{});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].detail.toStdString(), "No Corvane items are stored in the keyring.");
}

}  // namespace
}  // namespace corvane::settings
