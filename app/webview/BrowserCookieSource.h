#pragma once
// The refresh's view of the embedded browser's cookies, the program's
// persistent profile: while a sheet has it open in this process, its live
// cookies; otherwise (after a restart, in the background instance) the
// cookies the engine stored on disk, read without starting the engine or
// loading its library.

#include "app/refresh/RefreshServices.h"

#include <QString>

#include <chrono>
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

// At the end of the program: closes the persistent profile when a sheet
// opened it, and runs the event loop for up to `allowance` until the stored
// profile holds every cookie the profile had, so the next start (or the
// background instance) finds the sign-in. False, with a log line, when the
// profile could not be closed or its cookies are not all stored by then.
bool closeEngineProfile(webview::Module* module, const QString& profilePath, std::chrono::milliseconds allowance,
                        const std::function<Date()>& clock = [] { return dateNow(); });

}  // namespace corvane
