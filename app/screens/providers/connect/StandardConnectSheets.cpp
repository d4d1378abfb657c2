#include "app/screens/providers/connect/StandardConnectSheets.h"

#include "app/onboarding/ProviderHowToPanel.h"
#include "app/services/ShellServices.h"
#include "app/signin/OpenAiSignIn.h"
#include "app/signin/OpenAiTokenRenewal.h"
#include "app/webview/EngineProcess.h"
#include "shared/storage/CorvaneStorageContext.h"


namespace corvane {

ConnectSheetServices standardConnectSheetServices(ProviderStore& store, StandardRefresh& refresh,
                                                  std::shared_ptr<ConnectionAuditRecorder> audit) {
    OpenAiOAuth::Environment environment;
    environment.audit = std::move(audit);

    ConnectSheetServices s;
    s.credentials = std::make_shared<KeychainCredentialStore>();
    s.refresh = [&refresh](std::function<void()> done) { refresh.runAfterConnecting(std::move(done)); };
    s.store = &store;
    s.audit = environment.audit;
    s.clipboard = std::make_shared<platform::SystemClipboardSource>();
    s.identityHost = urlHost(environment.config.authorizeURL());
    s.makeChatGptSignIn = [environment] {
        OpenAiOAuth::Options options;
        options.openBrowser = desktopBrowserOpener();
        return std::make_shared<OpenAiSignIn>(environment, std::move(options));
    };
    s.makeHowToPanel = [](const QString& slug, QWidget* parent) -> QWidget* { return ProviderHowToPanel::make(slug, parent); };
    s.webView = [] { return webview::standardBrowser(); };
    s.webProfilePath = standardWebProfilePath();
    return s;
}

QString standardWebProfilePath() {
    return QString::fromStdString(CorvaneStorageContext::current().applicationSupportURL({"webview"}).string());
}

}  // namespace corvane
