#pragma once
// The web engine inside the browser process: profiles with a cookie mirror,
// the page windows of the sign-in sheets with their pop-up sign-in windows,
// the off-screen reading of documents, and the careful close of the
// persistent profile. The process's channel (BrowserServer) drives these;
// nothing here knows the channel.

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

class QLabel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace corvane::browser {

enum class Level { debug, info, notice, error };
using Log = std::function<void(Level, const QString&)>;

// A step on a sign-in page's way to the screen, at debug level with this
// process's own clock (the program's log dates the line when it arrives,
// which on a busy machine may be later): where a slow start spent its time.
void logStep(const Log& log, const QString& step);
QString stepTime();

// Every page presents itself as a desktop browser.
inline constexpr const char* desktopUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0.0.0 Safari/537.36";

struct Cookie {
    QString name;
    QString value;
    QString domain;
    QString path;
};

// Whether `domain` is `host`'s own or one of its sub-domains' (a leading
// dot, or a dot before the host).
bool belongsTo(const QString& domain, const QString& host);

// Issued by the test CA for this host: the leaf's signature verifies with the
// CA's key and its names cover the host.
bool issuedByTestCa(const QByteArray& caPem, const QByteArray& leafDer, const QString& host);

// One profile: the engine's cookie store and a mirror of it.
class Session final {
public:
    // The persistent profile under `storagePath` (folders 0700), or, with an
    // empty path, a fresh one that keeps nothing on disk.
    Session(const QString& storagePath, Log log);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool persistent() const { return !storagePath_.isEmpty(); }
    const QString& storagePath() const { return storagePath_; }
    QWebEngineProfile* profile() const { return profile_; }

    // The mirror, keyed by (name, domain, path), in the order first seen.
    std::vector<Cookie> cookies() const;
    // Deletes the mirrored cookies whose domain matches one of `domains`
    // (equal, ends with it, or a dotted entry without its dot); `done` runs
    // afterwards, always.
    void clearDomains(const QStringList& domains, std::function<void()> done);
    // Runs `then` once every clearing asked for so far is done: a page's
    // load asked for after a clearing never sends what it took out.
    void afterClearing(std::function<void()> then);
    // Runs `done` once the stored cookies have been read into the mirror.
    void whenCookiesLoaded(std::function<void()> done);
    // Called after every change of the mirror, once it has loaded.
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

    // Cookies taken out while the profile was open and not set again since;
    // a removal the engine has not yet done has no value.
    std::vector<Cookie> removedCookies() const;
    bool removalsPending() const { return !pending_.empty(); }
    // Asks the engine to delete `cookie` as sent to `origin`; pending until
    // the engine reports the removal.
    void removeCookie(const QNetworkCookie& cookie, const QUrl& origin);

    // Pages and readings open on this profile: it may not go before them.
    int openViews = 0;

    // Every page made on the profile (a sheet's, a pop-up's, a reading's,
    // the first blank one) is handed here: the profile deletes whichever is
    // still there before itself, whatever way the process ends. (Released
    // under a live page, the engine warns and the page is left broken.)
    void adoptPage(QWebEnginePage* page);
    // What a reading of the profile hangs on: it goes with the profile.
    QObject* readings() { return &readings_; }
    // Ends every reading under way at once, with `why` as its problem.
    void endReadings(const QString& why);
    // The profile's first page, blank, once loaded: a sheet's window takes
    // it for its own page, whose first document then loads in a renderer
    // that already runs (on a busy machine its start took seconds). None
    // once taken; the caller owns it. Taken while it still loads, it loads
    // nothing else before whenStarted.
    QWebEnginePage* takeSparePage();
    // Runs `then` once the profile's network side runs (its first blank
    // page has loaded): at once if it does.
    void whenStarted(std::function<void()> then);

private:
    using Key = std::tuple<QString, QString, QString>;
    void warmUp();
    void markLoaded();
    void report();
    void whenRemoved(std::chrono::steady_clock::time_point until, std::function<void()> done);

    QObject context_;
    QObject readings_;
    std::vector<QPointer<QWebEnginePage>> pages_;
    QPointer<QWebEnginePage> spare_;
    QString storagePath_;
    Log log_;
    QWebEngineProfile* profile_ = nullptr;
    std::map<Key, QNetworkCookie> mirror_;
    std::vector<Key> order_;
    std::map<Key, QNetworkCookie> gone_;
    std::set<std::pair<QString, QString>> pending_;  // (name, site)
    QTimer settle_;
    bool started_ = false;  // the engine's network side runs
    bool ending_ = false;
    std::vector<std::function<void()>> whenStarted_;
    bool loaded_ = false;
    std::vector<std::function<void()>> waiting_;
    int clearing_ = 0;
    std::vector<std::function<void()>> afterClearing_;
    std::function<void()> changed_;
};

// The page of a sign-in sheet, in a window of its own: the sheet lives in the
// program, which cannot hold a page of this process, so the page is shown
// beside it and closes with it.
class PageWindow final : public QWidget {
public:
    struct Options {
        QString title;        // the page window's
        QString popupTitle;   // every pop-up's
        QString scriptOrigin;  // the navigation script reports from this origin only; empty: no script
        quint64 sheetWindow = 0;  // the sheet's native window, the page window's transient parent (X11)
        QRect sheetGeometry;      // placed beside it
        QString loadingText;      // what the window says until the page has loaded
    };
    // `report(kind, fields)` tells the program of the page's events.
    using Report = std::function<void(const QString& kind, QJsonObject fields)>;
    // Hidden and not yet a sheet's: its view on the profile's kept blank
    // page, laid out, and nothing loaded. Made while a sheet that may ask
    // for its page still shows its notice, so the click only loads and shows.
    PageWindow(Session& session, Log log);
    ~PageWindow() override;  // its pop-ups close with it

    // Once the profile runs: the window's native surface and the view's
    // first drawing made while hidden, which on a busy machine held the
    // engine's thread for a good part of a second after the click.
    void warm();
    // The sheet's window from here on, placed beside it.
    void open(Options options, QByteArray testCaPem, Report report);
    bool opened() const { return opened_; }

    void load(const QUrl& url);
    void present();
    // Shown once the page's own load, begun just now, has started (within
    // a moment at most), at once where none is under way.
    void presentOnceLoading();
    void putAway();
    // Where it or one of its pop-ups is on screen, and so may hold the
    // keyboard: gives the keyboard to the program's window `window` (X11),
    // before this window hides or goes.
    void handKeyboardTo(quint64 window);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUp(QWebEnginePage* page);
    QWebEnginePage* makePopup();
    void popupGone(QWidget* window, int serial, bool wasActive);
    void reportWindow();

    Session& session_;
    Options options_;
    QByteArray testCaPem_;
    Report report_;
    Log log_;
    QWebEngineView* view_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    // Over the view until the first page has loaded: the engine draws
    // nothing (a white field) until then.
    QWidget* cover_ = nullptr;
    std::unique_ptr<QObject> bridge_;
    std::vector<QPointer<QWidget>> popups_;
    int popupSerial_ = 0;
    quint64 reportedWindow_ = 0;
    bool drawn_ = false;
    bool opened_ = false;
    QLabel* waiting_ = nullptr;
    QWidget* busy_ = nullptr;
    // Its page's own loads have begun: the kept blank page's, taken while
    // it loaded, is neither told nor ends the loading cover.
    bool ownLoad_ = false;
    bool ownLoadStarted_ = false;
    bool presentPending_ = false;
};

// An off-screen reading of documents in a profile, the way a tab of the
// person's browser loads them: the site's own scripts run, so a check that a
// script answers (it sets a cookie and reloads) passes by itself.
struct DocumentRequest {
    // Read one after another. The page goes to these paths of their origin
    // only; any other address it is sent to ends the reading.
    std::vector<QUrl> urls;
    // Set into the profile for the documents' origin before the first load,
    // and taken out again afterwards unless the service replaced one.
    std::vector<Cookie> cookies;
    std::chrono::milliseconds timeLimit{20000};
};
struct DocumentReading {
    std::vector<std::optional<QString>> bodies;  // per address; none where not read
    QString problem;                             // why the first unread one was not; empty when all were
};
// Reads `request` in a page of `session` that no window shows; the page
// counts as a view of the profile until it has gone. `done` runs once,
// after the page has gone.
void readDocuments(Session& session, DocumentRequest request, QByteArray testCaPem,
                   std::function<void(DocumentReading)> done);

// Closes the persistent profile once the engine has done the removals asked
// of it, and waits until the stored profile holds every cookie the profile
// had and none it took out, so a reading of the stored profile (the
// program's refresh, its next start) finds what the browser left and no
// session it was asked to forget. No page or reading may still use it. All
// within `allowance`; `done(written)` runs once, after `session` has been
// deleted.
void closeProfile(std::unique_ptr<Session> session, std::chrono::milliseconds allowance,
                  std::function<void(bool written)> done, Log log);

}  // namespace corvane::browser
