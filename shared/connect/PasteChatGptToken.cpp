#include "shared/connect/PasteChatGptToken.h"

#include <QCoreApplication>
#include <QPointer>

#include <cstdlib>

#include "shared/connect/TokenChecks.h"

namespace corvane {

namespace {
QString trTokenSheet(const char* text) { return QCoreApplication::translate("PasteChatGptTokenSheet", text); }
using Color = ConnectTint::Color;
}  // namespace

WizardBanner wizardBanner(const WizardStatus& status) {
    switch (status.kind) {
    case WizardStatus::Kind::waitingForCopy:
        return {QStringLiteral("doc.on.clipboard"), {Color::orange}, {Color::systemYellow, 0.15},
                trTokenSheet("Waiting for you to copy the OpenAI sign-in token. Use this only if browser sign-in "
                             "cannot finish.")};
    case WizardStatus::Kind::detectedToken:
        return {QStringLiteral("checkmark.circle"), {Color::green}, {Color::systemGreen, 0.14},
                trTokenSheet("Token detected in clipboard — pasted for you. Verify and click Save.")};
    case WizardStatus::Kind::savedSuccess:
        return {QStringLiteral("checkmark.seal"), {Color::green}, {Color::systemGreen, 0.14},
                trTokenSheet("Saved to the keyring. Refreshing usage — this window will close shortly.")};
    case WizardStatus::Kind::error:
        return {QStringLiteral("exclamationmark.triangle"), {Color::red}, {Color::systemRed, 0.12}, status.message};
    }
    return {};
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

PasteChatGptTokenModel::PasteChatGptTokenModel(std::shared_ptr<CredentialStore> credentials,
                                               UsageRefreshRunner refresh, DelayedCall delayedCall, QObject* parent)
    : QObject(parent),
      credentials_(std::move(credentials)),
      refresh_(std::move(refresh)),
      delayedCall_(std::move(delayedCall)) {}

bool PasteChatGptTokenModel::canSave() const {
    const QString account = trimmedText(accountId_);
    return isLikelyAccessToken(tokenValue_) && (account.isEmpty() || isLowercaseUUID(account));
}

QString PasteChatGptTokenModel::footerHint() const {
    return canSave() ? trTokenSheet("Ready — click Save") : trTokenSheet("First paste the OpenAI sign-in token");
}

QString PasteChatGptTokenModel::saveLabel() const { return saving_ ? trTokenSheet("Saving…") : trTokenSheet("Save"); }

QString PasteChatGptTokenModel::characterCount() const {
    return trTokenSheet("%1 chars").arg(perceivedLength(tokenValue_));
}

void PasteChatGptTokenModel::setTokenValue(const QString& value) {
    if (value == tokenValue_) return;
    tokenValue_ = value;
    tokenChanged();
}

void PasteChatGptTokenModel::tokenChanged() {
    validationError_.reset();
    if (isLikelyAccessToken(tokenValue_)) status_ = WizardStatus::detectedToken();
    else if (tokenValue_.isEmpty()) status_ = WizardStatus::waitingForCopy();
    emit changed();
}

void PasteChatGptTokenModel::setAccountId(const QString& value) {
    if (value == accountId_) return;
    accountId_ = value;
    validationError_.reset();
    emit changed();
}

void PasteChatGptTokenModel::clearToken() {
    setTokenValue(QString());
    if (status_ != WizardStatus::waitingForCopy()) {
        status_ = WizardStatus::waitingForCopy();
        emit changed();
    }
}

void PasteChatGptTokenModel::startClipboardWatcher(const std::optional<QString>& currentClipboardText) {
    lastClipboardSnapshot_ = currentClipboardText.value_or(QString());
}

void PasteChatGptTokenModel::checkClipboard(const std::optional<QString>& clipboardText) {
    if (!clipboardText || *clipboardText == lastClipboardSnapshot_) return;
    lastClipboardSnapshot_ = *clipboardText;
    const QString token = trimmedText(*clipboardText);
    if (isLikelyAccessToken(token) && token != tokenValue_) {
        tokenValue_ = token;
        tokenChanged();
    }
}

void PasteChatGptTokenModel::save() {
    const QString token = trimmedText(tokenValue_);
    const QString account = trimmedText(accountId_);
    if (!isLikelyAccessToken(token)) {
        validationError_ = trTokenSheet("Token doesn't look valid (expected at least 80 characters, no spaces).");
        emit changed();
        return;
    }
    if (!account.isEmpty() && !isLowercaseUUID(account)) {
        validationError_ = trTokenSheet("Account ID must be a UUID (8-4-4-4-12 hex) or left empty.");
        emit changed();
        return;
    }
    saving_ = true;
    emit changed();
    std::vector<CredentialStep> steps = {
        CredentialStep::write(chatgpt_keys::accessToken, token.toStdString()),
        CredentialStep::write(chatgpt_keys::accountId, account.toStdString()),
        CredentialStep::remove(chatgpt_keys::refreshToken),
    };
    // A save that has begun runs to its end even when the sheet closes; the
    // sheet's own state is only touched while it still exists.
    QPointer<PasteChatGptTokenModel> self(this);
    auto refresh = refresh_;
    auto delayed = delayedCall_;
    applyCredentialStepsOffMain(credentials_, std::move(steps), [self, refresh, delayed](std::optional<std::string> failure) {
        if (failure) {
            if (!self) return;
            const QString description = QString::fromStdString(*failure);
            self->validationError_ = trTokenSheet("Keyring write failed: %1").arg(description);
            self->status_ = WizardStatus::error(trTokenSheet("Failed to save to the keyring: %1").arg(description));
            self->saving_ = false;
            emit self->changed();
            return;
        }
        if (self) {
            self->status_ = WizardStatus::savedSuccess();
            emit self->changed();
        }
        auto finish = [self, delayed] {
            if (!self) return;
            delayed(1400, [self] {
                if (self) emit self->dismissRequested();
            });
            self->saving_ = false;
            emit self->changed();
        };
        if (refresh) refresh(finish);
        else finish();
    });
}

}  // namespace corvane

#include "moc_PasteChatGptToken.cpp"
