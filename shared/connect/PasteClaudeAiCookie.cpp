#include "shared/connect/PasteClaudeAiCookie.h"

#include <QCoreApplication>

#include "shared/connect/ClaudeAiConnect.h"
#include "shared/connect/TokenChecks.h"

namespace corvane {

namespace {
constexpr const char* kCookieSheetContext = "PasteClaudeAiCookieSheet";

QString cookieRefusal() {
    return QCoreApplication::translate(kCookieSheetContext,
                                       "Cookie value doesn't look like sessionKey (expected: %1…, ≥40 chars).")
        .arg(QLatin1String(claude_prefix::session));
}

std::vector<CredentialStep> cookieSaveSteps(const std::string& cookie, const std::string& orgId) {
    return {
        CredentialStep::write(claude_keys::sessionCookie, cookie),
        CredentialStep::write(claude_keys::orgId, orgId),
    };
}
}  // namespace

bool isLikelySessionKey(const QString& text) {
    const QString t = trimmedText(text);
    if (perceivedLength(t) < 40) return false;
    return t.startsWith(QLatin1String(claude_prefix::session)) || t.startsWith(QLatin1String(claude_prefix::general));
}

const PasteCredentialService& claudeAiCookiePaste() {
    static const PasteCredentialService service{
        .textContext = kCookieSheetContext,
        .looksLikeCredential = isLikelySessionKey,
        .ownerIdOptional = false,
        .waitingText = QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet",
                                         "Waiting for you to copy sessionKey from your browser. I'll detect it "
                                         "automatically."),
        .detectedText = QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet",
                                          "Cookie detected in clipboard — pasted for you. Verify the org id and click "
                                          "Save."),
        .savedText = QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet",
                                       "Saved to the system keyring. Refreshing usage — this window will close "
                                       "shortly."),
        .missingHint = QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet", "First copy sessionKey from your browser"),
        .credentialRefusal = cookieRefusal,
        .ownerIdRefusal =
            QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet", "Organization ID must be a UUID (8-4-4-4-12 hex)."),
        .saveSteps = cookieSaveSteps,
    };
    return service;
}

}  // namespace corvane
