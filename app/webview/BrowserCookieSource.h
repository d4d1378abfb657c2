#pragma once
// The refresh's view of the embedded browser's cookies, the program's
// persistent profile: while the browser process has it open, the cookies it
// follows there (reported as they change); otherwise (after a restart, in
// the background instance, once the process has ended) the cookies the
// engine stored on disk, read without starting the browser.

#include "app/refresh/RefreshServices.h"
#include "app/webview/EmbeddedBrowser.h"

#include <QString>

#include <functional>

namespace corvane {

class BrowserCookieSource final : public WebCookieSource {
public:
    // `module` gives the program's browser, or null; `profilePath` is the
    // persistent profile's folder; `watch` the cookies the refresh reads.
    BrowserCookieSource(std::function<webview::Module*()> module, QString profilePath, webview::CookieWatch watch = {},
                        std::function<Date()> clock = [] { return dateNow(); });
    std::vector<WebViewCookie> allCookies() override;

private:
    std::function<webview::Module*()> module_;
    QString profilePath_;
    std::function<Date()> clock_;
    std::string lastProblem_;
};

}  // namespace corvane
