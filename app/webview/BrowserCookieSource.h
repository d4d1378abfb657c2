#pragma once
// The refresh's view of the embedded browser's cookies: the program's
// persistent profile, read only once a sheet has opened it in this process,
// so a refresh never starts the web engine. Before that the refresh works
// from the keychain items the sheet wrote.

#include "app/refresh/RefreshServices.h"

#include <functional>

namespace corvane::webview {
class Module;
}

namespace corvane {

class BrowserCookieSource final : public WebCookieSource {
public:
    // `module` gives the embedded browser when it is loaded, else null.
    explicit BrowserCookieSource(std::function<webview::Module*()> module);
    std::vector<WebViewCookie> allCookies() override;

private:
    std::function<webview::Module*()> module_;
};

}  // namespace corvane
