#pragma once
// The embedded browser's library as a sheet sees it, without the engine: a
// profile whose cookies the test sets, and views that are plain widgets and
// report a finished load for every address they are given.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/webview/EmbeddedBrowser.h"

namespace corvane::testing {

class FakeWebViewModule final : public webview::Module {
public:
    class Session final : public webview::BrowserSession {
    public:
        std::vector<BrowserCookieRecord> cookies() const override { return cookies_; }
        void clearDomains(const QStringList&, std::function<void()> done) override { done(); }
        void whenCookiesLoaded(std::function<void()> done) override { done(); }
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
        std::vector<QWidget*> popupWindows() const override { return {}; }
        void setEvents(webview::ViewEvents events) override { events_ = std::move(events); }

    private:
        QPointer<QWidget> widget_;
        QUrl url_;
        webview::ViewEvents events_;
    };

    webview::BrowserSession& persistentSession(const QString&) override {
        opened_ = true;
        return session;
    }
    webview::BrowserSession* openedPersistentSession() override { return opened_ ? &session : nullptr; }
    bool closePersistentSession() override {
        opened_ = false;
        return true;
    }
    std::unique_ptr<webview::BrowserSession> offTheRecordSession() override { return std::make_unique<Session>(); }
    std::unique_ptr<webview::BrowserView> createView(webview::BrowserSession&, webview::ViewOptions,
                                                     QWidget* parent) override {
        return std::make_unique<View>(parent);
    }
    void setLog(std::function<void(AppLogLevel, const std::string&, const std::string&)>) override {}

    Session session;

private:
    bool opened_ = false;
};

}  // namespace corvane::testing
