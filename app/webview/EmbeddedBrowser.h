#pragma once
// The embedded browser as the connection sheets see it. The engine lives in
// a separately loaded library (libcorvane_webview.so), so the program maps
// it only when a sheet that needs it opens; this header is all the two
// share: plain interfaces and callbacks, no Qt signals across the boundary.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/connect/ClaudeAiConnect.h"
#include "shared/shell/AppLogLevel.h"

class QWidget;

namespace corvane::webview {

// Every embedded web view presents itself as a desktop browser.
inline constexpr const char* desktopUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0.0.0 Safari/537.36";

// One browser profile: its cookie store and site data.
class BrowserSession {
public:
    virtual ~BrowserSession() = default;
    // The mirror of the profile's cookies, keyed by (name, domain, path), in
    // the order they were first seen.
    virtual std::vector<BrowserCookieRecord> cookies() const = 0;
    // Deletes the mirrored cookies whose domain matches one of `domains`
    // (equal, ends with it, or a dotted entry without its dot); `done` runs
    // on the main thread afterwards, always.
    virtual void clearDomains(const QStringList& domains, std::function<void()> done) = 0;
    // Runs `done` on the main thread once the stored cookies have been read
    // into the mirror.
    virtual void whenCookiesLoaded(std::function<void()> done) = 0;
    // The cookies taken out of the profile while it was open and not set
    // again since: once the profile is written out, none of them is stored.
    // A removal not yet done has no value.
    virtual std::vector<BrowserCookieRecord> removedCookies() const { return {}; }
    // Whether a removal asked of the engine has not yet been done by it; the
    // profile is closed only after it is, so the close writes it out.
    virtual bool removalsPending() const { return false; }
};

struct ViewOptions {
    // Inject the navigation script and accept its reports from this origin
    // ("https://host[:port]"); empty: no script.
    QString scriptOrigin;
    // Test builds only: certificates issued by this CA are accepted.
    QByteArray testCaPem;
};

struct ViewEvents {
    std::function<void(const QUrl&)> provisionalStarted;  // main view or pop-up
    std::function<void(const QUrl&)> committed;
    std::function<void(const QUrl&)> finished;
    std::function<void(const QString& description)> failed;
    std::function<void(const QUrl& requested)> popupOpened;
    std::function<void()> popupClosed;
    // A navigation report of the page script: reason, host, path, already
    // cut to 200 characters without control characters.
    std::function<void(const QString&, const QString&, const QString&)> scriptNavigation;
};

class BrowserView {
public:
    virtual ~BrowserView() = default;  // closes every pop-up
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual QUrl url() const = 0;
    virtual std::vector<QWidget*> popupWindows() const = 0;
    virtual void setEvents(ViewEvents events) = 0;
};

// An off-screen reading of documents in a profile, the way a tab of the
// person's browser loads them: the site's own scripts run, so a check that a
// script answers (it sets a cookie and reloads) passes by itself.
struct DocumentRequest {
    // Read one after another. The page goes to these paths of their origin
    // only; any other address it is sent to ends the reading.
    std::vector<QUrl> urls;
    // Set into the profile for the documents' origin before the first load
    // (a session the person pasted instead of signing in here), and taken
    // out again afterwards unless the service has replaced one meanwhile.
    std::vector<BrowserCookieRecord> cookies;
    // For the whole reading.
    std::chrono::milliseconds timeLimit{20000};
    // Test builds only: certificates issued by this CA are accepted.
    QByteArray testCaPem;
};

struct DocumentReading {
    // One per address: the document's text, or none where it was not read.
    std::vector<std::optional<QString>> bodies;
    // Why the first unread document was not read; empty when all were.
    QString problem;
};

class Module {
public:
    virtual ~Module() = default;
    // The program's one persistent profile, kept under `storagePath`
    // (folders 0700); created on first use.
    virtual BrowserSession& persistentSession(const QString& storagePath) = 0;
    // The persistent profile when a sheet has opened it in this process.
    virtual BrowserSession* openedPersistentSession() = 0;
    // Ends the persistent profile, so the engine writes out what it holds:
    // it writes cookies only every 30 s otherwise, and its own teardown at
    // exit does not always wait for them. A removal still under way is not
    // among them (see removalsPending()). False, and nothing closed, while a
    // view of it is still open; true when none was open.
    virtual bool closePersistentSession() = 0;
    // A fresh profile that keeps nothing on disk.
    virtual std::unique_ptr<BrowserSession> offTheRecordSession() = 0;
    virtual std::unique_ptr<BrowserView> createView(BrowserSession& session, ViewOptions options, QWidget* parent) = 0;
    // Reads `request`'s documents in a page of `session` that no window
    // shows; the page counts as a view of the profile until it has gone.
    // `done` runs once, on the main thread, after the page has gone. A
    // browser without pages (a test's) reads nothing.
    virtual void readDocuments(BrowserSession& /*session*/, DocumentRequest request,
                               std::function<void(DocumentReading)> done) {
        DocumentReading none;
        none.bodies.resize(request.urls.size());
        none.problem = QStringLiteral("this browser reads no documents");
        done(std::move(none));
    }
    virtual void setLog(std::function<void(AppLogLevel, const std::string&, const std::string&)> log) = 0;
};

}  // namespace corvane::webview

extern "C" corvane::webview::Module* corvaneWebViewModule();
