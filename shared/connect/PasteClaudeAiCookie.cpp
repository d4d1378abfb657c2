#include "shared/connect/PasteClaudeAiCookie.h"

#include <QCoreApplication>
#include <QPointer>

#include "shared/connect/ClaudeAiConnect.h"
#include "shared/connect/TokenChecks.h"

namespace corvane {

namespace {
QString trCookieSheet(const char* text) { return QCoreApplication::translate("PasteClaudeAiCookieSheet", text); }
using Color = ConnectTint::Color;
}  // namespace

bool isLikelySessionKey(const QString& text) {
    const QString t = trimmedText(text);
    if (perceivedLength(t) < 40) return false;
    return t.startsWith(QLatin1String(claude_prefix::session)) || t.startsWith(QLatin1String(claude_prefix::general));
}

WizardBanner claudeWizardBanner(const ClaudeWizardStatus& status) {
    switch (status.kind) {
    case ClaudeWizardStatus::Kind::waitingForCopy:
        return {QStringLiteral("doc.on.clipboard"), {Color::orange}, {Color::systemYellow, 0.15},
                trCookieSheet("Waiting for you to copy sessionKey from your browser. I'll detect it automatically.")};
    case ClaudeWizardStatus::Kind::detectedCookie:
        return {QStringLiteral("checkmark.circle"), {Color::green}, {Color::systemGreen, 0.14},
                trCookieSheet("Cookie detected in clipboard — pasted for you. Verify the org id and click Save.")};
    case ClaudeWizardStatus::Kind::savedSuccess:
        return {QStringLiteral("checkmark.seal"), {Color::green}, {Color::systemGreen, 0.14},
                trCookieSheet("Saved to the system keyring. Refreshing usage — this window will close shortly.")};
    case ClaudeWizardStatus::Kind::error:
        return {QStringLiteral("exclamationmark.triangle"), {Color::red}, {Color::systemRed, 0.12}, status.message};
    }
    return {};
}

PasteClaudeAiCookieModel::PasteClaudeAiCookieModel(std::shared_ptr<CredentialStore> credentials,
                                                   UsageRefreshRunner refresh, DelayedCall delayedCall,
                                                   QObject* parent)
    : QObject(parent),
      credentials_(std::move(credentials)),
      refresh_(std::move(refresh)),
      delayedCall_(std::move(delayedCall)) {}

bool PasteClaudeAiCookieModel::canSave() const {
    return isLikelySessionKey(cookieValue_) && isLowercaseUUID(orgId_);
}

QString PasteClaudeAiCookieModel::footerHint() const {
    return canSave() ? trCookieSheet("Ready — click Save") : trCookieSheet("First copy sessionKey from your browser");
}

QString PasteClaudeAiCookieModel::saveLabel() const {
    return saving_ ? trCookieSheet("Saving…") : trCookieSheet("Save");
}

QString PasteClaudeAiCookieModel::characterCount() const {
    return trCookieSheet("%1 chars").arg(perceivedLength(cookieValue_));
}

void PasteClaudeAiCookieModel::setCookieValue(const QString& value) {
    if (value == cookieValue_) return;
    cookieValue_ = value;
    cookieChanged();
}

void PasteClaudeAiCookieModel::cookieChanged() {
    validationError_.reset();
    if (isLikelySessionKey(cookieValue_)) status_ = ClaudeWizardStatus::detectedCookie();
    else if (cookieValue_.isEmpty()) status_ = ClaudeWizardStatus::waitingForCopy();
    emit changed();
}

void PasteClaudeAiCookieModel::setOrgId(const QString& value) {
    if (value == orgId_) return;
    orgId_ = value;
    validationError_.reset();
    emit changed();
}

void PasteClaudeAiCookieModel::clearCookie() {
    setCookieValue(QString());
    if (status_ != ClaudeWizardStatus::waitingForCopy()) {
        status_ = ClaudeWizardStatus::waitingForCopy();
        emit changed();
    }
}

void PasteClaudeAiCookieModel::startClipboardWatcher(const std::optional<QString>& currentClipboardText) {
    lastClipboardSnapshot_ = currentClipboardText.value_or(QString());
}

void PasteClaudeAiCookieModel::checkClipboard(const std::optional<QString>& clipboardText) {
    if (!clipboardText || *clipboardText == lastClipboardSnapshot_) return;
    lastClipboardSnapshot_ = *clipboardText;
    const QString cookie = trimmedText(*clipboardText);
    if (isLikelySessionKey(cookie) && cookie != cookieValue_) {
        cookieValue_ = cookie;
        cookieChanged();
    }
}

void PasteClaudeAiCookieModel::save() {
    const QString cookie = trimmedText(cookieValue_);
    const QString org = trimmedText(orgId_);
    if (!isLikelySessionKey(cookie)) {
        validationError_ = trCookieSheet("Cookie value doesn't look like sessionKey (expected: %1…, ≥40 chars).")
                               .arg(QLatin1String(claude_prefix::session));
        emit changed();
        return;
    }
    if (!isLowercaseUUID(org)) {
        validationError_ = trCookieSheet("Organization ID must be a UUID (8-4-4-4-12 hex).");
        emit changed();
        return;
    }
    saving_ = true;
    emit changed();
    std::vector<CredentialStep> steps = {
        CredentialStep::write(claude_keys::sessionCookie, cookie.toStdString()),
        CredentialStep::write(claude_keys::orgId, org.toStdString()),
    };
    QPointer<PasteClaudeAiCookieModel> self(this);
    auto refresh = refresh_;
    auto delayed = delayedCall_;
    applyCredentialStepsOffMain(credentials_, std::move(steps), [self, refresh, delayed](std::optional<std::string> failure) {
        if (failure) {
            if (!self) return;
            const QString description = QString::fromStdString(*failure);
            self->validationError_ = trCookieSheet("Keyring write failed: %1").arg(description);
            self->status_ =
                ClaudeWizardStatus::error(trCookieSheet("Failed to save to the keyring: %1").arg(description));
            self->saving_ = false;
            emit self->changed();
            return;
        }
        if (self) {
            self->status_ = ClaudeWizardStatus::savedSuccess();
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

#include "moc_PasteClaudeAiCookie.cpp"
