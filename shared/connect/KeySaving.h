#pragma once
// What the key sheets need besides the connection sheets' common services:
// the core's blocking key test, the store's providers, the failure texts of
// the usage refresh, and the accounts a provider's key id must never name.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/connect/CredentialSteps.h"
#include "shared/model/Provider.h"

namespace corvane {

struct KeySheetServices {
    std::shared_ptr<CredentialStore> credentials;
    // Blocking; called on a worker thread only.
    std::function<ConnectionTestResult(const std::string& slug, const std::string& key)> testKey;
    // Blocking read of a stored secret (none when absent); throws on failure.
    std::function<std::optional<std::string>(const std::string& key)> readSecret;
    std::function<std::vector<Provider>()> providers;
    UsageRefreshRunner refresh;
    // The refresh's text for a failed connector call.
    std::function<std::string(const std::string& kind, const std::string& providerName,
                              const std::optional<std::string>& detail)>
        failureText;
    DelayedCall delayedCall = mainThreadDelayedCall();
    // Opens an address in the desktop's browser; false when it could not.
    std::function<bool(const QString& url)> openBrowser;
};

// The key sheets' save: the test on a worker, then (when it passed) the
// keychain write on the same worker; `done` runs on the main thread with the
// test result and the write failure, if any. It runs to its end whatever
// happens to the sheet meanwhile.
struct KeySaveOutcome {
    ConnectionTestResult test;
    std::optional<std::string> writeFailure;
};
void testAndStoreKeyOffMain(const KeySheetServices& services, std::string slug, std::string key,
                            std::string vaultKey, std::function<void(KeySaveOutcome)> done);

// Keychain accounts the program keeps for itself (sign-ins, device, daemon);
// no provider's key id may name one.
const std::vector<std::string>& reservedVaultKeys();
bool isReservedVaultKey(const std::string& key);

}  // namespace corvane
