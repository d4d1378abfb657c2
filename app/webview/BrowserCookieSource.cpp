#include "app/webview/BrowserCookieSource.h"

#include "app/webview/EmbeddedBrowser.h"
#include "app/webview/StoredProfileCookies.h"
#include "shared/shell/AppLog.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {
std::vector<WebViewCookie> cookiesOf(const webview::BrowserSession& session) {
    std::vector<WebViewCookie> out;
    for (const auto& c : session.cookies())
        out.push_back({c.name.toStdString(), c.value.toStdString(), c.domain.toStdString()});
    return out;
}
}  // namespace

BrowserCookieSource::BrowserCookieSource(std::function<webview::Module*()> module, QString profilePath,
                                         std::function<Date()> clock)
    : module_(std::move(module)), profilePath_(std::move(profilePath)), clock_(std::move(clock)) {}

std::vector<WebViewCookie> BrowserCookieSource::allCookies() {
    webview::Module* module = module_ ? module_() : nullptr;
    if (webview::BrowserSession* session = module ? module->openedPersistentSession() : nullptr)
        return cookiesOf(*session);
    if (profilePath_.isEmpty()) return {};
    auto stored = readStoredProfileCookies(std::filesystem::path(profilePath_.toStdString()), clock_());
    // Said once per kind of problem, not at every refresh.
    if (stored.problem != lastProblem_ && !stored.problem.empty())
        AppLog::log(AppLogLevel::info, "browser profile cookies not read: " + stored.problem, "refresh");
    lastProblem_ = stored.problem;
    return std::move(stored.cookies);
}

bool closeEngineProfile(webview::Module* module, const QString& profilePath, std::chrono::milliseconds allowance,
                        const std::function<Date()>& clock) {
    webview::BrowserSession* session = module ? module->openedPersistentSession() : nullptr;
    if (!session) return true;
    const std::vector<WebViewCookie> expected = cookiesOf(*session);
    if (!module->closePersistentSession()) return false;
    const std::filesystem::path folder(profilePath.toStdString());
    const auto allStored = [&] {
        const auto stored = readStoredProfileCookies(folder, clock());
        return std::all_of(expected.begin(), expected.end(), [&](const WebViewCookie& want) {
            return std::find(stored.cookies.begin(), stored.cookies.end(), want) != stored.cookies.end();
        });
    };
    // The engine writes on its own threads once the profile has gone; the
    // loop keeps running so nothing it hands back to this thread waits.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(25);
    const auto deadline = std::chrono::steady_clock::now() + allowance;
    bool stored = allStored();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        stored = allStored();
        if (stored || std::chrono::steady_clock::now() >= deadline) loop.quit();
    });
    if (!stored) {
        poll.start();
        loop.exec();
    }
    if (!stored)
        AppLog::log(AppLogLevel::error,
                    "browser profile closed but not all of its " + std::to_string(expected.size()) +
                        " cookies were stored within " + std::to_string(allowance.count()) + " ms",
                    "webview");
    return stored;
}

}  // namespace corvane
