#include "app/webview/BrowserCookieSource.h"

#include "app/webview/StoredProfileCookies.h"
#include "shared/shell/AppLog.h"

namespace corvane {

BrowserCookieSource::BrowserCookieSource(std::function<webview::Module*()> module, QString profilePath,
                                         webview::CookieWatch watch, std::function<Date()> clock)
    : module_(std::move(module)), profilePath_(std::move(profilePath)), clock_(std::move(clock)) {
    // Told before any profile opens, so the browser reports them from its start.
    if (!watch.names.isEmpty())
        if (webview::Module* browser = module_ ? module_() : nullptr) browser->watchCookies(std::move(watch));
}

std::vector<WebViewCookie> BrowserCookieSource::allCookies() {
    webview::Module* module = module_ ? module_() : nullptr;
    if (const auto live = module ? module->watchedCookies() : std::nullopt) {
        std::vector<WebViewCookie> out;
        for (const auto& c : *live) out.push_back({c.name.toStdString(), c.value.toStdString(), c.domain.toStdString()});
        return out;
    }
    if (profilePath_.isEmpty()) return {};
    auto stored = readStoredProfileCookies(std::filesystem::path(profilePath_.toStdString()), clock_());
    // Said once per kind of problem, not at every refresh.
    if (stored.problem != lastProblem_ && !stored.problem.empty())
        AppLog::log(AppLogLevel::info, "browser profile cookies not read: " + stored.problem, "refresh");
    lastProblem_ = stored.problem;
    std::vector<WebViewCookie> out;
    for (auto& c : stored.cookies) out.push_back({std::move(c.name), std::move(c.value), std::move(c.domain)});
    return out;
}

}  // namespace corvane
