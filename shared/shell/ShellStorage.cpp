/*
 * Answers the shell's storage questions from the storage context that is current at the time of
 * the call; nothing is kept here between calls.
 */
#include "shared/shell/ShellStorage.h"

#include "shared/storage/CorvaneStorageContext.h"

namespace corvane::shell_storage {

bool keychainInMemory() {
    return CorvaneStorageContext::current().keychainBackend() == CorvaneStorageContext::KeychainBackend::inMemory;
}

std::optional<bool> standardDefaultsBool(const std::string& key) {
    platform::UserDefaults defaults = CorvaneStorageContext::current().standardDefaults();
    // Synced before the read, so that a value another process has stored meanwhile is not missed.
    defaults.sync();
    return defaults.boolValue(QString::fromStdString(key));
}

bool setStandardDefaultsBool(const std::string& key, bool value) {
    platform::UserDefaults defaults = CorvaneStorageContext::current().standardDefaults();
    return defaults.setBool(QString::fromStdString(key), value) == platform::DefaultsStatus::ok;
}

std::filesystem::path crashFolder() {
    return CorvaneStorageContext::current().applicationSupportURL({"dev.fennory.corvane.mac", "crashes"});
}

}  // namespace corvane::shell_storage
