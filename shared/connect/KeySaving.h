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
#include "shared/shell/KeychainVault.h"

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
    using FailureText = std::function<std::string(const std::string& kind, const std::string& providerName,
                                                  const std::optional<std::string>& detail)>;
    FailureText failureText;
    DelayedCall delayedCall = mainThreadDelayedCall();
    // Opens an address in the desktop's browser; false when it could not.
    std::function<bool(const QString& url)> openBrowser;
};

// The key sheets' save: the test on a worker, then (when it passed, or the
// provider's service failed so it could not decide) the keychain write on
// the same worker; `done` runs on the main thread with the test result and
// the write failure, if any. It runs to its end whatever happens to the
// sheet meanwhile.
struct KeySaveOutcome {
    ConnectionTestResult test;
    // The provider answered 5xx to the test: the key is kept untested, and
    // the next refresh reads with it.
    bool providerUnavailable = false;
    std::optional<std::string> writeFailure;
    // When the write failed in the keyring itself.
    std::optional<KeychainVault::KeychainError::Reason> keyringReason;
    bool tested() const { return test.ok || providerUnavailable; }
};
void testAndStoreKeyOffMain(const KeySheetServices& services, std::string slug, std::string key,
                            std::string vaultKey, std::function<void(KeySaveOutcome)> done);

// The error line of a save that kept nothing: the test's refusal in the
// refresh's words; a keyring that would not keep the key, said so that the
// person knows the key is still in the sheet; any other write failure as
// `writeFailed` with its description for %1. None when the key was kept.
std::optional<QString> keySaveError(const KeySaveOutcome& outcome, const KeySheetServices::FailureText& failureText,
                                    const std::string& providerName, const QString& writeFailed);
// Beside a key kept while its provider's service fails; none otherwise.
std::optional<QString> keySaveWarning(const KeySaveOutcome& outcome, const std::string& providerName);

// Keychain accounts the program keeps for itself (sign-ins, device, daemon);
// no provider's key id may name one.
const std::vector<std::string>& reservedVaultKeys();
bool isReservedVaultKey(const std::string& key);

}  // namespace corvane
