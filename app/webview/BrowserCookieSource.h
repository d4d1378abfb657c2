#pragma once
// The refresh's view of the embedded browser's cookies, the program's
// persistent profile: while a sheet has it open in this process, its live
// cookies; otherwise (after a restart, in the background instance) the
// cookies the engine stored on disk, read without starting the engine or
// loading its library.

#include "app/refresh/RefreshServices.h"

#include <QString>

#include <functional>

namespace corvane {

namespace webview {
class Module;
}

class BrowserCookieSource final : public WebCookieSource {
public:
    // `module` gives the embedded browser when it is loaded, else null;
    // `profilePath` is the persistent profile's folder.
    BrowserCookieSource(std::function<webview::Module*()> module, QString profilePath,
                        std::function<Date()> clock = [] { return dateNow(); });
    std::vector<WebViewCookie> allCookies() override;

private:
    std::function<webview::Module*()> module_;
    QString profilePath_;
    std::function<Date()> clock_;
    std::string lastProblem_;
};

}  // namespace corvane
