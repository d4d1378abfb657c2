#pragma once
// The few storage-context answers the shell services need, in one place.
#include <filesystem>
#include <optional>
#include <string>

namespace corvane::shell_storage {

bool keychainInMemory();
std::optional<bool> standardDefaultsBool(const std::string& key);
// False when the value could not be stored.
bool setStandardDefaultsBool(const std::string& key, bool value);
// "dev.fennory.corvane.mac/crashes" in the application-support folder.
std::filesystem::path crashFolder();

}  // namespace corvane::shell_storage
