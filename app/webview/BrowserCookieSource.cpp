#include "app/webview/BrowserCookieSource.h"

#include "app/webview/EmbeddedBrowser.h"

namespace corvane {

BrowserCookieSource::BrowserCookieSource(std::function<webview::Module*()> module) : module_(std::move(module)) {}

std::vector<WebViewCookie> BrowserCookieSource::allCookies() {
    webview::Module* module = module_ ? module_() : nullptr;
    webview::BrowserSession* session = module ? module->openedPersistentSession() : nullptr;
    if (!session) return {};
    std::vector<WebViewCookie> out;
    for (const auto& c : session->cookies())
        out.push_back({c.name.toStdString(), c.value.toStdString(), c.domain.toStdString()});
    return out;
}

}  // namespace corvane
