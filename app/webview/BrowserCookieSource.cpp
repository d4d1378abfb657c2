#include "app/webview/BrowserCookieSource.h"

#include "app/webview/EmbeddedBrowser.h"
#include "app/webview/StoredProfileCookies.h"
#include "shared/shell/AppLog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <optional>

namespace corvane {

namespace {
// A cookie's domain without its leading dot, so that a domain cookie and a
// host's own cookie of the same name are one site.
std::string siteOf(std::string domain) {
    std::transform(domain.begin(), domain.end(), domain.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
    return domain;
}

// Whether `have` is the removed cookie (of its site, with its value when
// that is known) still stored.
bool isStored(const WebViewCookie& removed, const WebViewCookie& have) {
    return have.name == removed.name && siteOf(have.domain) == removed.domain &&
           (removed.value.empty() || have.value == removed.value);
}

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

namespace {
// Closes the profile once the engine has done the removals asked of it, then
// waits until the stored profile shows what the profile held. The engine
// does both on its own threads; the steps run from the event loop so what it
// hands back to this thread arrives.
class ProfileCloser final : public QObject {
public:
    ProfileCloser(webview::Module* module, const QString& profilePath, std::chrono::milliseconds allowance,
                  std::function<void(ProfileClosing)> done, std::function<Date()> clock)
        : QObject(QCoreApplication::instance()), module_(module), folder_(profilePath.toStdString()),
          done_(std::move(done)), clock_(std::move(clock)), allowance_(allowance),
          deadline_(std::chrono::steady_clock::now() + allowance) {
        poll_.setInterval(25);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { step(); });
        poll_.start();
        step();
    }

private:
    void step() {
        if (finished_) return;
        const bool late = std::chrono::steady_clock::now() >= deadline_;
        if (!closed_) {
            webview::BrowserSession* session = module_->openedPersistentSession();
            if (!session) return finish(ProfileClosing::written);
            if (session->removalsPending() && !late) return;
            kept_ = cookiesOf(*session);
            for (const auto& c : session->removedCookies()) {
                WebViewCookie removed{c.name.toStdString(), c.value.toStdString(), siteOf(c.domain.toStdString())};
                // The same cookie may be held again for another path.
                const auto held = [&](const WebViewCookie& k) { return isStored(removed, k); };
                if (std::none_of(kept_.begin(), kept_.end(), held))
                    gone_.push_back(std::move(removed));
            }
            if (!module_->closePersistentSession()) return finish(ProfileClosing::keptOpen);
            closed_ = true;
        }
        const auto stored = readStoredProfileCookies(folder_, clock_()).cookies;
        const bool allKept = std::all_of(kept_.begin(), kept_.end(), [&](const WebViewCookie& want) {
            return std::find(stored.begin(), stored.end(), want) != stored.end();
        });
        const bool allGone = std::none_of(gone_.begin(), gone_.end(), [&](const WebViewCookie& removed) {
            const auto left = [&](const WebViewCookie& have) { return isStored(removed, have); };
            return std::any_of(stored.begin(), stored.end(), left);
        });
        if (allKept && allGone) return finish(ProfileClosing::written);
        if (late) finish(ProfileClosing::notWritten);
    }

    void finish(ProfileClosing result) {
        finished_ = true;
        poll_.stop();
        if (result == ProfileClosing::notWritten)
            AppLog::log(AppLogLevel::error,
                        "browser profile closed but not all of its " + std::to_string(kept_.size()) +
                            " cookies were stored and its " + std::to_string(gone_.size()) +
                            " removed ones taken out within " + std::to_string(allowance_.count()) + " ms",
                        "webview");
        deleteLater();
        done_(result);
    }

    webview::Module* module_;
    std::filesystem::path folder_;
    std::function<void(ProfileClosing)> done_;
    std::function<Date()> clock_;
    std::chrono::milliseconds allowance_;
    std::chrono::steady_clock::time_point deadline_;
    QTimer poll_;
    bool closed_ = false;
    bool finished_ = false;
    std::vector<WebViewCookie> kept_;
    std::vector<WebViewCookie> gone_;  // domains as sites
};
}  // namespace

void closeEngineProfileThen(webview::Module* module, const QString& profilePath, std::chrono::milliseconds allowance,
                            std::function<void(ProfileClosing)> done, std::function<Date()> clock) {
    if (!module || !module->openedPersistentSession()) return done(ProfileClosing::written);
    new ProfileCloser(module, profilePath, allowance, std::move(done), std::move(clock));
}

bool closeEngineProfile(webview::Module* module, const QString& profilePath, std::chrono::milliseconds allowance,
                        std::function<Date()> clock) {
    QEventLoop loop;
    std::optional<ProfileClosing> result;
    closeEngineProfileThen(
        module, profilePath, allowance,
        [&](ProfileClosing closing) {
            result = closing;
            loop.quit();
        },
        std::move(clock));
    if (!result) loop.exec();
    return result == ProfileClosing::written;
}

}  // namespace corvane
