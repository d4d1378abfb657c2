#include "app/webview/BrowserDocuments.h"

#include "app/webview/EmbeddedBrowser.h"
#include "shared/shell/AppLog.h"

#include <QApplication>
#include <QTimer>

namespace corvane {

EmbeddedBrowserDocuments::EmbeddedBrowserDocuments(std::function<webview::Module*()> module, QString profilePath)
    : module_(std::move(module)), profilePath_(std::move(profilePath)) {}

void EmbeddedBrowserDocuments::read(Request request, std::function<void(Outcome)> done) {
    const auto fail = [&](std::string problem) {
        Outcome none;
        none.bodies.resize(request.urls.size());
        none.problem = std::move(problem);
        QTimer::singleShot(0, QCoreApplication::instance(), [done, none] { done(none); });
    };
    // The engine draws with widgets; an instance without a display (the
    // background one) has no way to show it.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return fail("the embedded browser cannot start in an instance without a display");
    webview::Module* module = module_ ? module_() : nullptr;
    if (!module) return fail("the embedded browser could not be found");

    const bool wasOpen = module->openedPersistentSession() != nullptr;
    webview::DocumentRequest documents;
    for (const auto& url : request.urls) documents.urls.push_back(QUrl(QString::fromStdString(url)));
    for (const auto& c : request.cookies)
        documents.cookies.push_back({QString::fromStdString(c.name), QString::fromStdString(c.value),
                                     QString::fromStdString(c.domain), QStringLiteral("/")});
    documents.timeLimit = request.timeLimit;
    AppLog::log(AppLogLevel::info,
                "document reading started: documents=" + std::to_string(documents.urls.size()) +
                    " cookies_set=" + std::to_string(documents.cookies.size()) + " profile_was_open=" +
                    (wasOpen ? "true" : "false"),
                "webview");
    module->readDocuments(module->persistentSession(profilePath_), std::move(documents),
                          [module, done](const webview::DocumentReading& reading) {
        Outcome outcome;
        for (const auto& body : reading.bodies) {
            if (body) outcome.bodies.push_back(body->toStdString());
            else outcome.bodies.emplace_back();
        }
        outcome.problem = reading.problem.toStdString();
        // Held for this reading only, the profile closes now; the answer
        // comes once that is stored, with the pasted session taken out
        // again. A sheet that holds it keeps it.
        module->whenProfileSettled([done, outcome](webview::ProfileClosing closing) {
            if (closing == webview::ProfileClosing::keptOpen)
                AppLog::log(AppLogLevel::info, "document reading: the profile stays open for a sheet", "webview");
            done(outcome);
        });
    });
}

}  // namespace corvane
