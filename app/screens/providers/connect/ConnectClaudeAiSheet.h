#pragma once
// "Connect Claude.ai": the user signs in to the service inside the embedded
// browser; as soon as the session cookie and the organisation cookie are
// both present their values go to the keychain, one refresh runs, and the
// sheet closes 1.4 s after it. Every presentation clears the service's site
// data first, so the capture belongs to a fresh sign-in. Shows the
// unofficial-connector notice until it was accepted once. Window-modal.

#include <QDialog>
#include <QTimer>

#include <memory>

#include "app/screens/providers/connect/ConnectNoticeSheet.h"
#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "app/screens/providers/connect/ConnectSheetServices.h"
#include "app/webview/EmbeddedBrowser.h"
#include "shared/connect/ClaudeAiConnect.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class ConnectClaudeAiSheet : public ConnectNoticeSheet {
    Q_OBJECT

public:
    explicit ConnectClaudeAiSheet(ConnectSheetServices services, QWidget* parent = nullptr);
    ~ConnectClaudeAiSheet() override;

    const ConnectStatus& status() const { return status_; }
    bool captured() const { return captured_; }
    webview::BrowserView* browserView() const { return view_.get(); }

protected:
    void render() override;

private:
    QWidget* buildContent();
    void buildWebView();
    void loadLogin();
    void checkCookies(const QUrl& at);
    void browserEnded(webview::BrowserEnd end);
    void evaluateCookies(const std::vector<BrowserCookieRecord>& cookies);
    void saveCapturedSession(const QString& sessionKey, const QString& orgId);
    void setStatus(ConnectStatus status);
    void log(AppLogLevel level, const std::string& message);

    ConnectSheetServices services_;
    ConnectStatus status_;
    bool captured_ = false;
    bool webViewBuilt_ = false;
    bool browserEnded_ = false;
    QTimer pollTimer_;
    std::shared_ptr<webview::BrowserSession> session_;
    std::unique_ptr<webview::BrowserView> view_;

    connect_ui::StatusBand statusBand_;
    QVBoxLayout* webArea_ = nullptr;
};

}  // namespace corvane
