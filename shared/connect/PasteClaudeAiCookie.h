#pragma once
// The Claude.ai cookie paste sheet without its widgets: the session-cookie
// and organisation-id tests, the clipboard watcher's decisions, the banner,
// validation and the save sequence (session cookie, then organisation id,
// then one refresh, then closing 1.4 s later). Main thread only.

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "shared/connect/ConnectTint.h"
#include "shared/connect/CredentialSteps.h"
#include "shared/connect/PasteChatGptToken.h"

namespace corvane {

namespace claude_prefix {
// The vendor's general key prefix and its session-key prefix.
inline constexpr const char* general = "sk-ant-";
inline constexpr const char* session = "sk-ant-sid01-";
}  // namespace claude_prefix

// Trimmed, at least 40 perceived characters, starting with the session-key
// prefix or the general key prefix.
bool isLikelySessionKey(const QString& text);

struct ClaudeWizardStatus {
    enum class Kind { waitingForCopy, detectedCookie, savedSuccess, error };
    Kind kind = Kind::waitingForCopy;
    QString message;
    static ClaudeWizardStatus error(QString m) { return {Kind::error, std::move(m)}; }
    static ClaudeWizardStatus waitingForCopy() { return {Kind::waitingForCopy, {}}; }
    static ClaudeWizardStatus detectedCookie() { return {Kind::detectedCookie, {}}; }
    static ClaudeWizardStatus savedSuccess() { return {Kind::savedSuccess, {}}; }
    bool operator==(const ClaudeWizardStatus&) const = default;
};
WizardBanner claudeWizardBanner(const ClaudeWizardStatus& status);

class PasteClaudeAiCookieModel : public QObject {
    Q_OBJECT

public:
    PasteClaudeAiCookieModel(std::shared_ptr<CredentialStore> credentials, UsageRefreshRunner refresh,
                             DelayedCall delayedCall = mainThreadDelayedCall(), QObject* parent = nullptr);

    const QString& cookieValue() const { return cookieValue_; }
    const QString& orgId() const { return orgId_; }
    const std::optional<QString>& validationError() const { return validationError_; }
    bool saving() const { return saving_; }
    const ClaudeWizardStatus& status() const { return status_; }

    bool canSave() const;
    QString footerHint() const;
    QString saveLabel() const;
    QString characterCount() const;

    void setCookieValue(const QString& value);
    void setOrgId(const QString& value);
    void clearCookie();

    void startClipboardWatcher(const std::optional<QString>& currentClipboardText);
    void checkClipboard(const std::optional<QString>& clipboardText);

    void save();

signals:
    void changed();
    void dismissRequested();

private:
    void cookieChanged();

    std::shared_ptr<CredentialStore> credentials_;
    UsageRefreshRunner refresh_;
    DelayedCall delayedCall_;

    QString cookieValue_;
    QString orgId_;
    std::optional<QString> validationError_;
    bool saving_ = false;
    ClaudeWizardStatus status_;
    QString lastClipboardSnapshot_;
};

}  // namespace corvane
