#pragma once
// What the connection sheets are handed by whoever presents them.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/qt/clipboard/clipboard_source.h"
#include "platform/qt/user_defaults.h"
#include "shared/connect/ClaudeAiConnect.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/connect/ConnectChatGpt.h"
#include "shared/connect/PasteClaudeAiCookie.h"
#include "shared/connect/CredentialSteps.h"
#include "shared/privacy/ConnectionAudit.h"

namespace corvane {

class ProviderStore;
namespace webview {
class Module;
}

struct ConnectSheetServices {
    std::shared_ptr<CredentialStore> credentials;
    UsageRefreshRunner refresh;
    ProviderStore* store = nullptr;
    std::shared_ptr<ConnectionAuditRecorder> audit;
    std::shared_ptr<platform::ClipboardSource> clipboard;
    // One browser sign-in per presentation of the ChatGPT sheet.
    std::function<std::shared_ptr<ChatGptSignIn>()> makeChatGptSignIn;
    std::string identityHost;
    // Where the connector notice's consent lives; none: the standard defaults.
    std::optional<platform::UserDefaults> disclosureDefaults;
    // The how-to panel for a provider slug; empty: no panel.
    std::function<QWidget*(const QString& slug, QWidget* parent)> makeHowToPanel;
    DelayedCall delayedCall = mainThreadDelayedCall();
    // The embedded browser; null when it is not installed.
    std::function<webview::Module*()> webView;
    // Where the program's persistent browser profile lives.
    QString webProfilePath;
    ClaudeWebSettings claudeWeb;
    // The organisation of a pasted Claude.ai cookie (blocking: the sheet runs
    // it off the GUI thread).
    ClaudeOrganizationSearch findClaudeOrganization = findClaudeAiOrganization;
    // The organisation stored now, kept as the choice when the account
    // offers it again.
    StoredClaudeOrganization readStoredClaudeOrganization = storedClaudeOrganization;
};

}  // namespace corvane
