#include "shared/connect/PasteChatGptToken.h"

#include <QCoreApplication>

#include <cstdlib>

#include "shared/connect/TokenChecks.h"

namespace corvane {

namespace {
constexpr const char* kTokenSheetContext = "PasteChatGptTokenSheet";

QString tokenRefusal() {
    return QCoreApplication::translate(kTokenSheetContext,
                                       "Token doesn't look valid (expected at least 80 characters, no spaces).");
}

// An empty account id is stored as empty text, replacing an earlier one.
std::vector<CredentialStep> tokenSaveSteps(const std::string& token, const std::string& accountId) {
    return {
        CredentialStep::write(chatgpt_keys::accessToken, token),
        CredentialStep::write(chatgpt_keys::accountId, accountId),
        CredentialStep::remove(chatgpt_keys::refreshToken),
    };
}
}  // namespace

const PasteCredentialService& chatGptTokenPaste() {
    static const PasteCredentialService service{
        .textContext = kTokenSheetContext,
        .looksLikeCredential = isLikelyAccessToken,
        .emptyOwnerId = EmptyOwnerId::storedEmpty,
        .waitingText = QT_TRANSLATE_NOOP("PasteChatGptTokenSheet",
                                         "Waiting for you to copy the OpenAI sign-in token. Use this only if browser "
                                         "sign-in cannot finish."),
        .detectedText = QT_TRANSLATE_NOOP("PasteChatGptTokenSheet",
                                          "Token detected in clipboard — pasted for you. Verify and click Save."),
        .enteredText = QT_TRANSLATE_NOOP("PasteChatGptTokenSheet", "Token entered. Verify and click Save."),
        .savedText = QT_TRANSLATE_NOOP("PasteChatGptTokenSheet",
                                       "Saved to the keyring. Refreshing usage — this window will close shortly."),
        .missingHint = QT_TRANSLATE_NOOP("PasteChatGptTokenSheet", "First paste the OpenAI sign-in token"),
        .ownerIdHint = QT_TRANSLATE_NOOP("PasteChatGptTokenSheet",
                                         "The account ID must be a UUID (8-4-4-4-12 hex), or leave it empty"),
        .lookUpHint = nullptr,
        .lookingUpHint = nullptr,
        .chooseHint = nullptr,
        .credentialRefusal = tokenRefusal,
        .ownerIdRefusal =
            QT_TRANSLATE_NOOP("PasteChatGptTokenSheet", "Account ID must be a UUID (8-4-4-4-12 hex) or left empty."),
        .saveSteps = tokenSaveSteps,
    };
    return service;
}

RecoveryCommands recoveryCommands(bool wayland) {
    const QString copy = wayland ? QStringLiteral(" | wl-copy") : QStringLiteral(" | xclip -selection clipboard");
    return {
        QStringLiteral("jq -r .access ~/.codex/auth.json") + copy,
        QStringLiteral("python3 -c \"import json,sys;d=json.load(open('\"$HOME\"'+'/.codex/auth.json'));"
                       "print(d['access'])\"") + copy,
        QStringLiteral("python3 -c \"import json,sys;d=json.load(open('\"$HOME\"'+'/.codex/auth.json'));"
                       "print(d['tokens']['access_token'])\"") + copy,
    };
}

bool sessionIsWayland() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display && *display;
}

}  // namespace corvane
