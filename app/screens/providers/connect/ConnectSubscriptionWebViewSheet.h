#pragma once
// "Connect <provider>" for the beta subscription providers: while the
// provider has no usage connector it shows a coming-soon panel and stores
// nothing; otherwise the user signs in inside an embedded browser with an
// off-the-record profile of its own, and the expected session cookies go
// to the keychain. Shows the unofficial-connector notice first. Window-modal.

#include <QDialog>
#include <QTimer>

#include <memory>
#include <optional>
#include <set>

#include "app/screens/providers/connect/ConnectNoticeSheet.h"
#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "app/screens/providers/connect/ConnectSheetServices.h"
#include "app/webview/EmbeddedBrowser.h"
#include "shared/connect/BetaConnect.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class ConnectSubscriptionWebViewSheet : public ConnectNoticeSheet {
    Q_OBJECT

public:
    ConnectSubscriptionWebViewSheet(QString providerSlug, ConnectSheetServices services, QWidget* parent = nullptr);
    ~ConnectSubscriptionWebViewSheet() override;

    const SubscriptionConnectStatus& status() const { return status_; }
    bool showsComingSoon() const { return comingSoon_; }

protected:
    void render() override;

private:
    QWidget* buildContent();
    QWidget* buildSignIn(QWidget* parent);
    QWidget* buildComingSoon(QWidget* parent);
    void buildWebView();
    void readCookies();
    void handleStatusChange(const SubscriptionConnectStatus& status);
    void handleCaptured(const std::vector<BrowserCookieRecord>& cookies);

    QString providerSlug_;
    ConnectSheetServices services_;
    SubscriptionConnectConfig config_;
    bool comingSoon_ = true;
    SubscriptionConnectStatus status_;
    std::set<QString> detectedCookieNames_;
    std::optional<QString> lastErrorForReport_;
    BetaCookieCapture capture_;
    QTimer pollTimer_;
    std::shared_ptr<webview::BrowserSession> session_;
    std::unique_ptr<webview::BrowserView> view_;
    bool webViewBuilt_ = false;
    bool browserEnded_ = false;

    QStackedWidget* body_ = nullptr;
    connect_ui::StatusBand statusBand_;
    QVBoxLayout* webArea_ = nullptr;
};

}  // namespace corvane
