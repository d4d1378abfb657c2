#pragma once
// Deleting everything the program stores on this computer: what starts it
// by itself (turned off first), its folders
// (except the lease files a live process still holds), the app-group files
// through their stores, both logs, the preference suites and every item of
// both keychain services. The plan is built from the storage context, so a
// test root confines the whole run.

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace corvane {
class CorvaneStorageContext;
}

namespace corvane::settings {

// The fourteen account names always deleted, whatever the keychain lists.
const std::vector<std::string>& fixedKeychainAccounts();

// What the run talks to in the keychain; tests pass failing ones.
class WipeKeychain {
public:
    virtual ~WipeKeychain() = default;
    // Key-based items of the main service. Throws when listing fails.
    virtual std::vector<std::string> listKeys() = 0;
    virtual void removeKey(const std::string& key) = 0;  // throws on failure
    // Every other item of both services, as "service" + account pairs.
    virtual std::vector<std::pair<std::string, std::string>> listItems() = 0;
    virtual void removeItem(const std::string& service, const std::string& account) = 0;
};
// Over KeychainVault (the Secret Service, or the process store in tests).
WipeKeychain& vaultKeychain();

// How files go; tests pass one that refuses some.
class WipeFiles {
public:
    virtual ~WipeFiles() = default;
    // Removes a file, a symbolic link (never followed) or a whole folder; an
    // absent one is no error.
    virtual std::error_code remove(const std::filesystem::path& path) = 0;
};
WipeFiles& diskFiles();

struct LocalDataWipePlan {
    using Path = std::filesystem::path;
    struct StoreDelete {
        std::string name;              // named in the result when it fails
        std::function<bool()> remove;  // false or throwing: failed
    };
    std::vector<Path> folders;  // removed with everything below them ...
    std::vector<Path> keep;     // ... except these files (live leases)
    std::vector<Path> files;    // single files: logs, preference suites
    std::vector<StoreDelete> stores;  // app-group stores, before their folder goes
    std::vector<std::string> providerKeys;
    // What starts the program or its widget host by itself (the background
    // agent, start at login, the widget host's entry), turned off first so
    // nothing brings it back while the files go.
    struct LoginItemOff {
        std::string name;              // named in the result when it fails
        std::optional<Path> file;      // what it keeps on disk, for the inventory
        std::function<bool()> turnOff;  // false or throwing: failed
    };
    std::vector<LoginItemOff> loginItems;

    // Every location the storage context resolves for the program.
    static LocalDataWipePlan standard(const CorvaneStorageContext& context, std::vector<Path> liveLeaseFiles,
                                      std::vector<std::string> providerKeys);
};

struct LocalDataWipeResult {
    std::vector<std::string> failures;
    bool succeeded() const { return failures.empty(); }
    QString title() const;
    // Success text, or the first three failures.
    QString message() const;
};

// Never throws; every step is tried whatever failed before it.
LocalDataWipeResult runLocalDataWipe(const LocalDataWipePlan& plan, WipeKeychain& keychain,
                                     WipeFiles& files = diskFiles());

}  // namespace corvane::settings
