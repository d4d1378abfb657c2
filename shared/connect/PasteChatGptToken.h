#pragma once
// The ChatGPT token paste sheet without its widgets: fields, the clipboard
// watcher's decisions, the status banner, validation and the save sequence
// (token, account id, refresh-token removal, then one usage refresh). Main
// thread only.

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "shared/connect/ConnectTint.h"
#include "shared/connect/CredentialSteps.h"

namespace corvane {

struct WizardStatus {
    enum class Kind { error, waitingForCopy, detectedToken, savedSuccess };
    Kind kind = Kind::waitingForCopy;
    QString message;  // error only

    static WizardStatus error(QString message) { return {Kind::error, std::move(message)}; }
    static WizardStatus waitingForCopy() { return {Kind::waitingForCopy, {}}; }
    static WizardStatus detectedToken() { return {Kind::detectedToken, {}}; }
    static WizardStatus savedSuccess() { return {Kind::savedSuccess, {}}; }
    bool operator==(const WizardStatus&) const = default;
};

struct WizardBanner {
    QString symbol;
    ConnectTint foreground;
    ConnectTint background;
    QString text;
    bool operator==(const WizardBanner&) const = default;
};
WizardBanner wizardBanner(const WizardStatus& status);

// The account names the paste sheet touches.
namespace chatgpt_keys {
inline constexpr const char* accessToken = "chatgpt_access_token";
inline constexpr const char* accountId = "chatgpt_account_id";
inline constexpr const char* refreshToken = "chatgpt_refresh_token";
}  // namespace chatgpt_keys

// Recovery commands; on Wayland they pipe into wl-copy instead of xclip.
struct RecoveryCommands {
    QString newCodex;
    QString newCodexWithoutJq;
    QString olderCodex;
};
RecoveryCommands recoveryCommands(bool wayland);
// True when the session is a Wayland one (WAYLAND_DISPLAY set).
bool sessionIsWayland();

class PasteChatGptTokenModel : public QObject {
    Q_OBJECT

public:
    PasteChatGptTokenModel(std::shared_ptr<CredentialStore> credentials, UsageRefreshRunner refresh,
                           DelayedCall delayedCall = mainThreadDelayedCall(), QObject* parent = nullptr);

    const QString& tokenValue() const { return tokenValue_; }
    const QString& accountId() const { return accountId_; }
    const std::optional<QString>& validationError() const { return validationError_; }
    bool saving() const { return saving_; }
    const WizardStatus& status() const { return status_; }
    const QString& lastClipboardSnapshot() const { return lastClipboardSnapshot_; }

    bool canSave() const;
    QString footerHint() const;
    QString saveLabel() const;
    // "<n> chars" of the untrimmed field.
    QString characterCount() const;

    // A field changed, whatever changed it; the same value again is no change.
    void setTokenValue(const QString& value);
    void setAccountId(const QString& value);
    // The Clear button.
    void clearToken();

    // The watcher: what the clipboard holds when the sheet opens is never
    // taken up; each later tick passes the clipboard's text (none without).
    void startClipboardWatcher(const std::optional<QString>& currentClipboardText);
    void checkClipboard(const std::optional<QString>& clipboardText);

    void save();

signals:
    void changed();
    void dismissRequested();

private:
    void tokenChanged();

    std::shared_ptr<CredentialStore> credentials_;
    UsageRefreshRunner refresh_;
    DelayedCall delayedCall_;

    QString tokenValue_;
    QString accountId_;
    std::optional<QString> validationError_;
    bool saving_ = false;
    WizardStatus status_;
    QString lastClipboardSnapshot_;
};

}  // namespace corvane
