#pragma once
// For tests run under scripts/with-keyring (a private session bus, an
// unlocked gnome-keyring and a throw-away HOME): the process leaves its
// isolated test storage and uses production storage inside that HOME, so
// the real keychain path runs without touching anyone's keyring or files.

#include <cstdlib>
#include <string>

namespace corvane::testing {

// Call before the storage context is first resolved. Empty when the process
// now uses production storage; otherwise why it cannot (a reason to skip).
inline std::string usePrivateKeyringStorage() {
    const char* home = std::getenv("HOME");
    if (!home || std::string(home).find("corvane-keyring.") == std::string::npos) {
        return "needs scripts/with-keyring (private HOME and keyring)";
    }
    unsetenv("CORVANE_TEST_ROOT");
    unsetenv("XCTestSessionIdentifier");
    unsetenv("XCTestConfigurationFilePath");
    return {};
}

}  // namespace corvane::testing
