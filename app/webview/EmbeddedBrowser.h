#pragma once
// The embedded browser as the connection sheets and the refresh see it. The
// web engine runs in a process of its own (corvane-browser, see
// EngineProcess.h), started when a sheet or a reading needs it and ended
// once none does, so the program never maps the engine; these are the plain
// interfaces and callbacks across that boundary.

#include <QByteArray>
#include <QSize>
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

class QWidget;

namespace corvane::webview {

// What a reading of a profile's cookies hands back: every cookie's name,
// domain and path, and the value only of those named in `values` whose
// domain is `valuesFrom`'s or a sub-domain's (any domain when empty).
struct CookieQuery {
    QStringList values;
    QString valuesFrom;
};

// One browser profile: its cookie store and site data. A profile stays
// open while anything holds it (a sheet, its page, a reading) and closes
// once nothing does.
class BrowserSession {
public:
    virtual ~BrowserSession() = default;
    // `done` runs later, on the main thread; never when the browser has
    // ended meanwhile.
    virtual void readCookies(CookieQuery query, std::function<void(std::vector<BrowserCookieRecord>)> done) = 0;
    // Deletes the cookies whose domain matches one of `domains` (equal, ends
    // with it, or a dotted entry without its dot); `done` runs on the main
    // thread afterwards, never when the browser has ended meanwhile.
    virtual void clearDomains(const QStringList& domains, std::function<void()> done) = 0;
};

struct ViewOptions {
    // Inject the navigation script and accept its reports from this origin
    // ("https://host[:port]"); empty: no script.
    QString scriptOrigin;
    // The page's own window, and the pop-up windows its pages open.
    QString windowTitle;
    QString popupTitle;
};

// Why a page went before its sheet did.
enum class BrowserEnd {
    crashed,           // the browser process ended by itself
    stoppedAnswering,  // it did not answer within its allowance and was ended
};

struct ViewEvents {
    std::function<void(const QUrl&)> provisionalStarted;  // main page or pop-up
    std::function<void(const QUrl&)> committed;
    std::function<void(const QUrl&)> finished;
    std::function<void(const QString& description)> failed;
    std::function<void(const QUrl& requested)> popupOpened;
    std::function<void()> popupClosed;
    // A navigation report of the page script: reason, host, path, already
    // cut to 200 characters without control characters.
    std::function<void(const QString&, const QString&, const QString&)> scriptNavigation;
    std::function<void(BrowserEnd)> ended;
};

struct PopupWindow {
    QString title;
    QSize size;
    quint64 window = 0;  // its native window
};

// A page of a sheet. The page shows in a window of its own beside the sheet
// (a window of one process cannot hold another's page); widget() is the
// sheet's stand-in for it, with a button that brings it forward. The page's
// window opens when the stand-in first shows, follows it when the sheet
// hides or shows again, and closes, with its pop-ups, when the view goes.
class BrowserView {
public:
    virtual ~BrowserView() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual QUrl url() const = 0;  // the address last committed
    virtual std::vector<PopupWindow> popupWindows() const = 0;
    virtual void setEvents(ViewEvents events) = 0;
    // Puts the page's window away (the sheet's work with it is done); the
    // stand-in's button brings it back.
    virtual void putAway() {}
    virtual quint64 pageWindow() const { return 0; }  // its native window, once open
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
};

struct DocumentReading {
    // One per address: the document's text, or none where it was not read.
    std::vector<std::optional<QString>> bodies;
    // Why the first unread document was not read; empty when all were.
    QString problem;
};

enum class ProfileClosing {
    written,     // closed (or none was open), and the stored profile shows it
    notWritten,  // closed, but not all of it was stored within the allowance
    keptOpen,    // something still holds it: nothing closed
};

// The cookies the refresh follows in the persistent profile while the
// browser has it open (the stored profile lags the live one by up to 30 s).
struct CookieWatch {
    QStringList names;
    QString host;  // its own domain or a sub-domain's
};

class Module {
public:
    virtual ~Module() = default;
    // The program's one persistent profile, kept under `storagePath`
    // (folders 0700); shared by everyone holding it.
    virtual std::shared_ptr<BrowserSession> persistentSession(const QString& storagePath) = 0;
    // The persistent profile while something holds it.
    virtual BrowserSession* openedPersistentSession() = 0;
    // A fresh profile that keeps nothing on disk.
    virtual std::shared_ptr<BrowserSession> offTheRecordSession() = 0;
    // `parent` holds the view's stand-in.
    virtual std::unique_ptr<BrowserView> createView(std::shared_ptr<BrowserSession> session, ViewOptions options,
                                                     QWidget* parent) = 0;
    // A page window for `session`'s next view made ahead, hidden, with
    // nothing loaded: that view's page then opens without waiting for the
    // window to be made and first drawn.
    virtual void prepareView(const std::shared_ptr<BrowserSession>& /*session*/) {}
    // Reads `request`'s documents in a page of `session` that no window
    // shows. `done` runs once, on the main thread, after the page has gone.
    // A browser without pages (a test's) reads nothing.
    virtual void readDocuments(std::shared_ptr<BrowserSession> /*session*/, DocumentRequest request,
                               std::function<void(DocumentReading)> done) {
        DocumentReading none;
        none.bodies.resize(request.urls.size());
        none.problem = QStringLiteral("this browser reads no documents");
        done(std::move(none));
    }
    // Runs `done` once the persistent profile has settled: at once while
    // something holds it (keptOpen) or none is open (written), else once
    // its close has been written out.
    virtual void whenProfileSettled(std::function<void(ProfileClosing)> done) { done(ProfileClosing::written); }
    // The cookies to follow in the persistent profile, and what they hold
    // while the browser has it open: none otherwise, or before it told.
    virtual void watchCookies(CookieWatch /*watch*/) {}
    virtual std::optional<std::vector<BrowserCookieRecord>> watchedCookies() const { return std::nullopt; }
};

}  // namespace corvane::webview
