#pragma once
// The embedded browser as a sheet sees it, without the engine: a profile
// whose cookies the test sets, and views that are plain widgets and report a
// finished load for every address they are given.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/webview/EmbeddedBrowser.h"

namespace corvane::testing {

class FakeWebViewModule final : public webview::Module {
public:
    class Session final : public webview::BrowserSession {
    public:
        void readCookies(webview::CookieQuery, std::function<void(std::vector<BrowserCookieRecord>)> done) override {
            QTimer::singleShot(0, [done = std::move(done), cookies = cookies_] { done(cookies); });
        }
        void clearDomains(const QStringList&, std::function<void()> done) override { done(); }
        std::vector<BrowserCookieRecord> cookies_;
    };
    class View final : public webview::BrowserView {
    public:
        explicit View(QWidget* parent) : widget_(new QWidget(parent)) {}
        ~View() override { delete widget_.data(); }
        QWidget* widget() override { return widget_; }
        void load(const QUrl& url) override {
            url_ = url;
            QTimer::singleShot(0, widget_, [this] {
                if (events_.finished) events_.finished(url_);
            });
        }
        QUrl url() const override { return url_; }
        std::vector<webview::PopupWindow> popupWindows() const override { return {}; }
        void setEvents(webview::ViewEvents events) override { events_ = std::move(events); }

    private:
        QPointer<QWidget> widget_;
        QUrl url_;
        webview::ViewEvents events_;
    };

    std::shared_ptr<webview::BrowserSession> persistentSession(const QString&) override {
        opened_ = true;
        return {std::shared_ptr<void>(), &session};
    }
    webview::BrowserSession* openedPersistentSession() override { return opened_ ? &session : nullptr; }
    std::shared_ptr<webview::BrowserSession> offTheRecordSession() override { return std::make_shared<Session>(); }
    std::unique_ptr<webview::BrowserView> createView(std::shared_ptr<webview::BrowserSession>, webview::ViewOptions,
                                                     QWidget* parent) override {
        return std::make_unique<View>(parent);
    }

    Session session;

private:
    bool opened_ = false;
};

}  // namespace corvane::testing
