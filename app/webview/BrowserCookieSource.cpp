#include "app/webview/BrowserCookieSource.h"

#include "app/webview/EmbeddedBrowser.h"
#include "app/webview/StoredProfileCookies.h"
#include "shared/shell/AppLog.h"

namespace corvane {

BrowserCookieSource::BrowserCookieSource(std::function<webview::Module*()> module, QString profilePath,
                                         std::function<Date()> clock)
    : module_(std::move(module)), profilePath_(std::move(profilePath)), clock_(std::move(clock)) {}

std::vector<WebViewCookie> BrowserCookieSource::allCookies() {
    webview::Module* module = module_ ? module_() : nullptr;
    if (webview::BrowserSession* session = module ? module->openedPersistentSession() : nullptr) {
        std::vector<WebViewCookie> out;
        for (const auto& c : session->cookies())
            out.push_back({c.name.toStdString(), c.value.toStdString(), c.domain.toStdString()});
        return out;
    }
    if (profilePath_.isEmpty()) return {};
    auto stored = readStoredProfileCookies(std::filesystem::path(profilePath_.toStdString()), clock_());
    // Said once per kind of problem, not at every refresh.
    if (stored.problem != lastProblem_ && !stored.problem.empty())
        AppLog::log(AppLogLevel::info, "browser profile cookies not read: " + stored.problem, "refresh");
    lastProblem_ = stored.problem;
    return std::move(stored.cookies);
}

}  // namespace corvane
