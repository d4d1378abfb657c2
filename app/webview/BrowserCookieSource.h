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

enum class ProfileClosing {
    written,     // closed (or none was open), and the stored profile shows it
    notWritten,  // closed, but not all of it was stored within the allowance
    keptOpen,    // a view still shows it: nothing closed
};

// Closes the persistent profile when it is open, once the engine has done
// the removals asked of it (one still under way is not in the close's write,
// if it is made at all), and waits until the stored profile holds every
// cookie the profile had and none it took out, so a reading of the stored profile (the refresh,
// the next start, the background instance) finds what the browser left and
// no session it was asked to forget. All within `allowance`, with a log line
// when not. `done` runs once on the main thread, at once when nothing is to
// wait for.
void closeEngineProfileThen(webview::Module* module, const QString& profilePath, std::chrono::milliseconds allowance,
                            std::function<void(ProfileClosing)> done,
                            std::function<Date()> clock = [] { return dateNow(); });

// The same at the end of the program, running the event loop meanwhile.
// True when written.
bool closeEngineProfile(webview::Module* module, const QString& profilePath, std::chrono::milliseconds allowance,
                        std::function<Date()> clock = [] { return dateNow(); });

}  // namespace corvane
