#include "shared/connect/KeySaving.h"

#include <algorithm>
#include <exception>

#include "shared/connect/PasteChatGptToken.h"
#include "shared/shell/OffGuiThread.h"

namespace corvane {

void testAndStoreKeyOffMain(const KeySheetServices& services, std::string slug, std::string key,
                            std::string vaultKey, std::function<void(KeySaveOutcome)> done) {
    auto work = [test = services.testKey, credentials = services.credentials, slug = std::move(slug),
                 key = std::move(key), vaultKey = std::move(vaultKey)]() mutable {
        KeySaveOutcome outcome;
        try {
            outcome.test = test(slug, key);
        } catch (const std::exception& e) {
            outcome.test = ConnectionTestResult{false, std::nullopt, e.what()};
        }
        if (outcome.test.ok) {
            try {
                credentials->write(vaultKey, key);
            } catch (const std::exception& e) {
                outcome.writeFailure = e.what();
            }
        }
        // The key leaves this thread's memory with the lambda.
        std::fill(key.begin(), key.end(), '\0');
        return outcome;
    };
    runOffGuiThread("API key test and save", nullptr, std::move(work),
                    [done = std::move(done)](KeySaveOutcome outcome) mutable { done(std::move(outcome)); });
}

const std::vector<std::string>& reservedVaultKeys() {
    static const std::vector<std::string> keys = {
        "claude_ai_session_cookie", chatgpt_keys::accessToken, chatgpt_keys::accountId, chatgpt_keys::refreshToken,
        "claude_ai_org_id",         "corvane_device_id",       "corvane_syncd_cert",    "corvane_syncd_secret",
        "corvane_syncd_fp",
    };
    return keys;
}

bool isReservedVaultKey(const std::string& key) {
    const auto& keys = reservedVaultKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace corvane
