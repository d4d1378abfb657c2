#include "app/webview/BrowserDocuments.h"

#include "app/webview/BrowserCookieSource.h"
#include "app/webview/EmbeddedBrowser.h"
#include "shared/shell/AppLog.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace corvane {

namespace {
// How long a closed reading's profile may take to be written out.
constexpr std::chrono::milliseconds kStoredProfileAllowance{2000};
}  // namespace

EmbeddedBrowserDocuments::EmbeddedBrowserDocuments(std::function<webview::Module*()> module, QString profilePath,
                                                   QByteArray testCaPem)
    : module_(std::move(module)), profilePath_(std::move(profilePath)), testCaPem_(std::move(testCaPem)) {}

void EmbeddedBrowserDocuments::read(Request request, std::function<void(Outcome)> done) {
    const auto fail = [&](std::string problem) {
        Outcome none;
        none.bodies.resize(request.urls.size());
        none.problem = std::move(problem);
        QTimer::singleShot(0, QCoreApplication::instance(), [done, none] { done(none); });
    };
    // The engine draws with widgets; an instance without a display (the
    // background one) has no way to start it.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return fail("the embedded browser cannot start in an instance without a display");
    webview::Module* module = module_ ? module_() : nullptr;
    if (!module) return fail("the embedded browser could not be loaded");

    const bool wasOpen = module->openedPersistentSession() != nullptr;
    webview::BrowserSession& session = module->persistentSession(profilePath_);
    webview::DocumentRequest documents;
    for (const auto& url : request.urls) documents.urls.push_back(QUrl(QString::fromStdString(url)));
    for (const auto& c : request.cookies)
        documents.cookies.push_back({QString::fromStdString(c.name), QString::fromStdString(c.value),
                                     QString::fromStdString(c.domain), QStringLiteral("/")});
    documents.timeLimit = request.timeLimit;
    documents.testCaPem = testCaPem_;
    AppLog::log(AppLogLevel::info,
                "document reading started: documents=" + std::to_string(documents.urls.size()) +
                    " cookies_set=" + std::to_string(documents.cookies.size()) + " profile_was_open=" +
                    (wasOpen ? "true" : "false"),
                "webview");
    module->readDocuments(session, std::move(documents), [module, wasOpen, done, path = profilePath_](
                                                             const webview::DocumentReading& reading) {
        Outcome outcome;
        for (const auto& body : reading.bodies) {
            if (body) outcome.bodies.push_back(body->toStdString());
            else outcome.bodies.emplace_back();
        }
        outcome.problem = reading.problem.toStdString();
        if (wasOpen) return done(std::move(outcome));
        // Opened for this reading only: closed again, so the engine stores
        // what the service set and holds no profile it was not asked for, and
        // answered once that is stored, with the pasted session taken out
        // again. A sheet that opened it meanwhile keeps it.
        closeEngineProfileThen(module, path, kStoredProfileAllowance, [done, outcome](ProfileClosing closing) {
            if (closing == ProfileClosing::keptOpen)
                AppLog::log(AppLogLevel::info, "document reading: the profile stays open for a sheet", "webview");
            done(outcome);
        });
    });
}

}  // namespace corvane
