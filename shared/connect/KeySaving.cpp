#include "shared/connect/KeySaving.h"

#include <algorithm>
#include <exception>

#include <QCoreApplication>

#include "shared/connect/PasteChatGptToken.h"
#include "shared/model/ProviderFailure.h"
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
        // A failing service says nothing of the key: keeping it lets the
        // next refresh read, where refusing it would leave nothing to retry.
        outcome.providerUnavailable =
            !outcome.test.ok && ProviderFailure::of(outcome.test.message).kind == ProviderFailureKind::providerUnavailable;
        if (outcome.tested()) {
            credentials->askAgain();
            try {
                credentials->write(vaultKey, key);
            } catch (const KeychainVault::KeychainError& e) {
                outcome.writeFailure = keyringFailureWords(e);
                outcome.keyringReason = e.reason();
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

namespace {
QString trKeySaving(const char* text) { return QCoreApplication::translate("KeySaving", text); }

std::optional<QString> keyringSaveFailure(KeychainVault::KeychainError::Reason reason) {
    using R = KeychainVault::KeychainError::Reason;
    switch (reason) {
        case R::locked:
            return trKeySaving("The keyring is locked, so the key was not saved. Unlock it and save again \u2014 "
                               "the key stays in this sheet until you close it.");
        case R::noService:
            return trKeySaving("No keyring service is running on this desktop, so the key cannot be kept. Install or "
                               "start GNOME Keyring or KDE Wallet, then save again \u2014 the key stays in this sheet "
                               "until you close it.");
        case R::notAnswering:
            return trKeySaving("The keyring did not answer in time, so the key was not saved. Save again \u2014 the "
                               "key stays in this sheet until you close it.");
        case R::waitingForUnlock:
            return trKeySaving("The keyring's unlock prompt is waiting for you, so the key was not saved yet. Unlock "
                               "it and save again \u2014 the key stays in this sheet until you close it.");
        case R::stopped:
            return trKeySaving("The keyring service stopped, so the key was not saved. Start it again and save again "
                               "\u2014 the key stays in this sheet until you close it.");
        case R::other: break;
    }
    return std::nullopt;
}
}  // namespace

std::optional<QString> keySaveError(const KeySaveOutcome& outcome, const KeySheetServices::FailureText& failureText,
                                    const std::string& providerName, const QString& writeFailed) {
    if (!outcome.tested()) {
        const std::string kind = outcome.test.errorKind.value_or("provider");
        return QString::fromStdString(failureText ? failureText(kind, providerName, outcome.test.message)
                                                  : outcome.test.message);
    }
    if (!outcome.writeFailure) return std::nullopt;
    if (outcome.keyringReason)
        if (auto sentence = keyringSaveFailure(*outcome.keyringReason)) return sentence;
    return writeFailed.arg(QString::fromStdString(*outcome.writeFailure));
}

std::optional<QString> keySaveWarning(const KeySaveOutcome& outcome, const std::string& providerName) {
    if (!outcome.providerUnavailable || outcome.writeFailure) return std::nullopt;
    return trKeySaving("%1 could not check the key: its service is failing right now (HTTP 5xx). The key is saved; "
                       "the figures follow at the next refresh.")
        .arg(QString::fromStdString(providerName));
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
