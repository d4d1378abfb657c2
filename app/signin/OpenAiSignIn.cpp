/*
 * Adapts the blocking browser sign-in to a job the connection sheet can run, and turns each ending
 * into an outcome value instead of an exception. begin() takes a ticket at once and returns the
 * job; the job stores the address sink, then runs the sign-in, whose browser opener hands the
 * opened address to that sink. The job and the opener own what they use through shared pointers,
 * so a job may outlive the object that made it.
 */
#include "app/signin/OpenAiSignIn.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <future>
#include <memory>

#include "platform/base/background_work.h"
#include "shared/shell/OffGuiThread.h"

namespace corvane {

namespace {
QString tr(const char* text) { return QCoreApplication::translate("OAuthError", text); }
}  // namespace

QString oauthErrorText(const OAuthError& error) {
    switch (error.kind()) {
    case OAuthError::Kind::exchangeFailed:
        return tr("OAuth code exchange failed: ") + QString::fromStdString(error.payload());
    case OAuthError::Kind::network:
        // The listener's fixed messages have translations; others stand as they are.
        return QCoreApplication::translate("OAuthError", error.payload().c_str());
    case OAuthError::Kind::portBusy: return tr("Port 1455 is busy — close the other process or use the paste flow.");
    case OAuthError::Kind::timedOut: return tr("Sign-in did not complete within 5 minutes.");
    case OAuthError::Kind::stateMismatch: return tr("OAuth callback has mismatched state. Aborted sign-in.");
    case OAuthError::Kind::jwtDecodeFailed: return tr("Could not read id_token from OAuth response.");
    }
    // Reached only by a kind without a case above; its description is shown untranslated.
    return QString::fromStdString(error.description());
}

OpenAiSignIn::OpenAiSignIn(OpenAiOAuth::Environment environment, OpenAiOAuth::Options options)
    : shared_(std::make_shared<Shared>()) {
    auto opener = std::move(options.openBrowser);
    // Captures shared_ rather than this, and must be in place before the options are moved into
    // oauth_ below.
    options.openBrowser = [shared = shared_, opener](const std::string& url) {
        const bool opened = opener && opener(url);
        if (opened) {
            // The sink runs with the lock held, so it must not start another job on the same
            // thread: that would lock this mutex twice.
            std::lock_guard<std::mutex> guard(shared->lock);
            if (shared->showAddress) shared->showAddress(url);
        }
        return opened;
    };
    oauth_ = std::make_shared<OpenAiOAuth>(std::move(environment), std::move(options));
}

ChatGptSignIn::Job OpenAiSignIn::begin() {
    // Taken here and not inside the job, so a cancel() that comes before the job starts still ends
    // this sign-in.
    const auto ticket = oauth_->beginLogin();
    return [oauth = oauth_, shared = shared_, ticket](AddressSink showAddress) {
        {
            // The sink has to be set before startLogin(), which calls the opener that reads it.
            std::lock_guard<std::mutex> guard(shared->lock);
            shared->showAddress = std::move(showAddress);
        }
        SignInOutcome outcome;
        try {
            auto result = oauth->startLogin(ticket);
            outcome.kind = SignInOutcome::Kind::tokens;
            outcome.tokens = {result.accessToken, result.refreshToken, result.accountId.value_or("")};
        } catch (const OAuthCancelled&) {
            outcome.kind = SignInOutcome::Kind::cancelled;
        } catch (const OAuthError& e) {
            outcome.kind = SignInOutcome::Kind::signInError;
            outcome.description = oauthErrorText(e);
        } catch (const std::exception& e) {
            outcome.kind = SignInOutcome::Kind::otherError;
            outcome.description = QString::fromStdString(e.what());
        }
        return outcome;
    };
}

void OpenAiSignIn::cancel() { oauth_->cancel(); }

OpenAiOAuth::BrowserOpener desktopBrowserOpener() {
    return [](const std::string& url) {
        auto* app = QCoreApplication::instance();
        if (!app) return false;
        const QUrl address(QString::fromStdString(url));
        // On the main thread, waiting for a posted call would block the very thread that has to
        // run it.
        if (QThread::currentThread() == app->thread()) return QDesktopServices::openUrl(address);
        // Only the call holds the promise: a call dropped unrun breaks it.
        auto promise = std::make_shared<std::promise<bool>>();
        std::future<bool> opened = promise->get_future();
        postToReceiver(app, [promise, address] { promise->set_value(QDesktopServices::openUrl(address)); });
        promise.reset();
        // The end of the process may be waiting for this thread with the
        // GUI thread: then the browser is not opened.
        while (opened.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            // The posted call may still run after this return; it holds its own promise, so
            // setting the value then is harmless.
            if (platform::backgroundWorkCancelled()) return false;
        }
        try {
            return opened.get();
        } catch (const std::future_error&) {
            return false;
        }
    };
}

}  // namespace corvane
