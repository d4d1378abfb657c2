/*
 * Deletes the program's stored data in one run driven by a plan. LocalDataWipePlan::standard()
 * collects the paths from the storage context, and runLocalDataWipe() then works in a fixed order:
 * login items, keyring accounts, other keyring items, stores, folders, single files. A step that
 * fails adds a name to the result and the run goes on; the result's title and message are derived
 * from that list alone. Keyring and disk are reached through two interfaces, whose real
 * implementations are the small classes here.
 */
#include "shared/settings/LocalDataWipe.h"

#include "shared/shell/KeychainVault.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QCoreApplication>

#include <algorithm>
#include <set>
#include <system_error>

namespace corvane::settings {
namespace fs = std::filesystem;

namespace {

QString t(const char* english) { return QCoreApplication::translate("LocalDataWipe", english); }

class VaultKeychain final : public WipeKeychain {
public:
    std::vector<std::string> listKeys() override { return KeychainVault::list(); }
    void removeKey(const std::string& key) override { KeychainVault::remove(key); }
    std::vector<std::pair<std::string, std::string>> listItems() override {
        // The LAN daemon keeps its certificate, secret and fingerprint as
        // items of services of their own (current and former names). Listed
        // without reading the secrets, so an item that is not text goes too.
        return KeychainVault::listGenericPasswordAccounts(
            {KeychainVault::service, "corvane_syncd_", "halvorin_syncd_"});
    }
    // A listed pair does not say which scope its item came from, so the deletion is made in both.
    void removeItem(const std::string& service, const std::string& account) override {
        KeychainVault::deleteGenericPassword(service, account, KeychainVault::GenericPasswordScope::sharedAccessGroup);
        KeychainVault::deleteGenericPassword(service, account, KeychainVault::GenericPasswordScope::defaultAccessGroup);
    }
};

class DiskFiles final : public WipeFiles {
public:
    // The error_code overload reports file system errors through its return value. For an absent
    // path, remove_all counts zero removals and sets no error, so a file that vanished before its
    // turn is not listed as a failure.
    std::error_code remove(const fs::path& path) override {
        std::error_code ec;
        fs::remove_all(path, ec);
        return ec;
    }
};

// Tells whether an entry must survive, being a kept file or a folder above one. The comparison is
// purely lexical: "." and ".." are folded but links are not resolved, so kept paths must be
// spelled from the same root as the plan's folders.
bool holdsKept(const fs::path& entry, const std::vector<fs::path>& keep) {
    const fs::path e = entry.lexically_normal();
    for (const auto& k : keep) {
        const fs::path n = k.lexically_normal();
        if (n == e) return true;
        // Paths are compared by component, not by character. For entry /a/b and kept file /a/b/c
        // the entry runs out first, so it is a parent. Entry /a/bc differs at its second component
        // and is not.
        auto [a, b] = std::mismatch(e.begin(), e.end(), n.begin(), n.end());
        if (a == e.end()) return true;  // entry is a folder above a kept file
    }
    return false;
}

// Removes everything below `folder` but the kept files and the folders that
// lead to them. A symbolic link is removed itself, never followed.
void removeTree(const fs::path& folder, const std::vector<fs::path>& keep, WipeFiles& files,
                std::vector<std::string>& failures) {
    std::error_code ec;
    const auto status = fs::symlink_status(folder, ec);
    if (ec || !fs::exists(status)) return;  // absent: nothing to do
    // With nothing kept below, the whole subtree goes in one call, and a failure names just its
    // top folder. If root/leases/x is kept, root and root/leases are walked entry by entry, while
    // each of their other children is removed here whole.
    if (!holdsKept(folder, keep)) {
        if (files.remove(folder)) failures.push_back(folder.filename().string());
        return;
    }
    if (fs::is_symlink(status) || !fs::is_directory(status)) return;  // a kept file
    fs::directory_iterator it(folder, ec), end;
    if (ec) {
        failures.push_back(folder.filename().string());
        return;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        removeTree(it->path(), keep, files, failures);
    }
    // A failed increment sets ec and turns the iterator into the end iterator, so the loop simply
    // stops. This check is what records a listing that broke off midway.
    if (ec) failures.push_back(folder.filename().string());
}

}  // namespace

const std::vector<std::string>& fixedKeychainAccounts() {
    static const std::vector<std::string> names{
        "claude_ai_session_cookie", "claude_ai_org_id",      "chatgpt_access_token",  "chatgpt_refresh_token",
        "chatgpt_account_id",       "anthropic_admin_api_key", "openai_admin_api_key", "openrouter_api_key",
        "corvane_syncd_cert",       "corvane_syncd_secret",  "corvane_syncd_fp",      "halvorin_syncd_cert",
        "halvorin_syncd_secret",    "halvorin_syncd_fp"};
    return names;
}

WipeKeychain& vaultKeychain() {
    static VaultKeychain keychain;
    return keychain;
}

WipeFiles& diskFiles() {
    static DiskFiles files;
    return files;
}

LocalDataWipePlan LocalDataWipePlan::standard(const CorvaneStorageContext& context, std::vector<Path> liveLeaseFiles,
                                              std::vector<std::string> providerKeys) {
    LocalDataWipePlan plan;
    const std::string program(CorvaneStorageContext::programFolderName);
    // Each path is validated before it enters the plan. One that is refused is left out silently
    // and does not show up later as a failure.
    auto add = [&](std::vector<Path>& into, const Path& path) {
        try {
            into.push_back(context.validatedStorageURLForIO(path));
        } catch (const std::exception&) {
            // a location outside the test session is never touched
        }
    };
    // The argument is evaluated before add() is entered, so add()'s own catch would not cover an
    // exception from applicationSupportURL(). This outer one does.
    try {
        add(plan.folders, context.applicationSupportURL({program}));
    } catch (const std::exception&) {
    }
    if (auto caches = context.cachesURL({program})) add(plan.folders, *caches);
    for (const char* group : {CorvaneStorageContext::sharedGroupIdentifier.data(),
                              CorvaneStorageContext::legacyGroupIdentifier.data()}) {
        if (auto container = context.appGroupContainerURL(group)) add(plan.folders, *container);
    }
    try {
        add(plan.files, context.applicationSupportURL({"Corvane", "diagnostics-log.v1.json"}));
        add(plan.files, context.applicationSupportURL({"Corvane", "privacy-audit-log.v1.json"}));
    } catch (const std::exception&) {
    }
    // Preference suites are listed as single files, one for each of the three names, so the folder
    // that holds them is not itself removed.
    const Path prefs = context.defaultsDirectory();
    const std::string ext = std::string(".") + platform::UserDefaults::fileExtension;
    for (const std::string& suite : {program, std::string(CorvaneStorageContext::sharedGroupIdentifier),
                                    std::string(CorvaneStorageContext::legacyGroupIdentifier)})
        add(plan.files, prefs / (context.defaultsSuiteName(suite) + ext));
    // stores and loginItems are not filled here. A caller that wants them handled must add them to
    // the returned plan before the run.
    plan.keep = std::move(liveLeaseFiles);
    plan.providerKeys = std::move(providerKeys);
    return plan;
}

QString LocalDataWipeResult::title() const {
    return succeeded() ? t("All local Corvane data deleted. Corvane quits now; open it again to start fresh.")
                       : t("Some local Corvane data could not be deleted. Corvane quits now.");
}

QString LocalDataWipeResult::message() const {
    if (succeeded()) return t("Local snapshots, caches, and Corvane keyring entries were removed.");
    QStringList named;
    // Failures are named in the order the run met them, so login items and keyring entries come
    // before folders. With five failures, the last two go unnamed.
    for (std::size_t i = 0; i < failures.size() && i < 3; ++i) named << QString::fromStdString(failures[i]);
    return t("Some items could not be removed: ") + named.join(QStringLiteral(", "));
}

LocalDataWipeResult runLocalDataWipe(const LocalDataWipePlan& plan, WipeKeychain& keychain, WipeFiles& files) {
    LocalDataWipeResult result;
    // Left on, the background agent would start again (and exit at once, the
    // first run not finished) every minute, and the program would open at
    // the next login.
    for (const auto& item : plan.loginItems) {
        bool ok = false;
        try {
            // An empty turnOff counts as failed through the short circuit, as does one that
            // returns false or throws.
            ok = item.turnOff && item.turnOff();
        } catch (...) {
        }
        if (!ok) result.failures.push_back(item.name);
    }
    // Keychain next: its calls may record a migration flag in the standard
    // suite, which the file pass below then removes.
    std::set<std::string> accounts(fixedKeychainAccounts().begin(), fixedKeychainAccounts().end());
    try {
        for (auto& key : keychain.listKeys()) accounts.insert(std::move(key));
    } catch (...) {
        // an unreadable list still leaves the fixed and provider names
    }
    // The set merges three sources, so a name such as openrouter_api_key that is both fixed and
    // listed is removed, and can fail, only once.
    accounts.insert(plan.providerKeys.begin(), plan.providerKeys.end());
    for (const auto& account : accounts) {
        try {
            keychain.removeKey(account);
        } catch (...) {
            result.failures.push_back("Keyring " + account);
        }
    }
    // Two levels of catch: the inner one lets the loop go on after an item that cannot be removed,
    // the outer one records a failed listing as plain "Keyring".
    try {
        for (const auto& [service, account] : keychain.listItems()) {
            try {
                keychain.removeItem(service, account);
            } catch (...) {
                result.failures.push_back("Keyring " + account);
            }
        }
    } catch (...) {
        result.failures.push_back("Keyring");
    }
    for (const auto& store : plan.stores) {
        bool ok = false;
        try {
            // An empty function throws when called, so it too ends up as a failure of this store.
            ok = store.remove();
        } catch (...) {
        }
        if (!ok) result.failures.push_back(store.name);
    }
    // The keep list applies to folders only; the single files after this are removed without
    // consulting it.
    for (const auto& folder : plan.folders) removeTree(folder, plan.keep, files, result.failures);
    for (const auto& file : plan.files) {
        if (files.remove(file)) result.failures.push_back(file.filename().string());
    }

    return result;
}

}  // namespace corvane::settings
