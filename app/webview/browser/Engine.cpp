// The web engine over Qt WebEngine: profiles with a cookie mirror, page
// windows with the navigation script and pop-up sign-in windows, the
// off-screen document reading, the test CA check and the profile close
// that waits for the disk. See Engine.h.
#include "app/webview/browser/Engine.h"

#include "app/webview/BusyBar.h"
#include "app/webview/StoredProfileCookies.h"
#include "platform/qt/windowfit/window_fit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QKeySequence>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSslCertificate>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

#include <xcb/xcb.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <algorithm>

namespace corvane::browser {

namespace {

bool domainMatches(const QString& displayName, const QString& domain) {
    const QString n = displayName.toLower();
    const QString d = domain.toLower();
    if (n == d || n.endsWith(d)) return true;
    return d.startsWith(QLatin1Char('.')) && n.endsWith(d.mid(1));
}

// A cookie's site for matching a removal with the engine's report of it:
// the domain without its leading dot (a host-only cookie has the host).
QString siteOf(QString domain) {
    domain = domain.toLower();
    if (domain.startsWith(QLatin1Char('.'))) domain.remove(0, 1);
    return domain;
}

void makePrivateFolder(const QString& path) {
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
}

}  // namespace

QString stepTime() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("hh:mm:ss.zzz")); }

void logStep(const Log& log, const QString& step) {
    if (log) log(Level::debug, QStringLiteral("step: %1 at %2").arg(step, stepTime()));
}

bool belongsTo(const QString& domain, const QString& host) {
    const QString d = domain.toLower();
    const QString h = host.toLower();
    return d == h || d == QLatin1Char('.') + h || d.endsWith(QLatin1Char('.') + h);
}

bool issuedByTestCa(const QByteArray& caPem, const QByteArray& leafDer, const QString& host) {
    if (caPem.isEmpty() || leafDer.isEmpty()) return false;
    BIO* bio = BIO_new_mem_buf(caPem.constData(), int(caPem.size()));
    X509* ca = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!ca) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(leafDer.constData());
    X509* leaf = d2i_X509(nullptr, &p, long(leafDer.size()));
    bool ok = false;
    if (leaf) {
        EVP_PKEY* key = X509_get0_pubkey(ca);
        const QByteArray h = host.toUtf8();
        // A loopback address is matched against the certificate's addresses.
        const bool named = QHostAddress(host).isNull()
                               ? X509_check_host(leaf, h.constData(), size_t(h.size()), 0, nullptr) == 1
                               : X509_check_ip_asc(leaf, h.constData(), 0) == 1;
        ok = key && X509_verify(leaf, key) == 1 && named;
        X509_free(leaf);
    }
    X509_free(ca);
    return ok;
}

namespace {
bool acceptsCertificate(const QByteArray& caPem, const QWebEngineCertificateError& error) {
    const auto chain = error.certificateChain();
    return !chain.isEmpty() && issuedByTestCa(caPem, chain.first().toDer(), error.url().host());
}
}  // namespace

// ---- Session ----

namespace {
// The page of a sheet's window or of one of its pop-ups: `open` makes the
// window a page asks for (none until a window has the page).
class SheetPage final : public QWebEnginePage {
public:
    SheetPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}
    void setOpener(std::function<QWebEnginePage*()> open) { open_ = std::move(open); }

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return open_ ? open_() : nullptr; }
    // What a page writes to its console (its own cookies, perhaps) goes nowhere.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    std::function<QWebEnginePage*()> open_;
};
}  // namespace

Session::Session(const QString& storagePath, Log log) : storagePath_(storagePath), log_(std::move(log)) {
    if (persistent()) {
        // The engine tells of the cookies set while it runs, not of those it
        // restores from disk: the mirror starts with what it stored.
        for (const auto& c : readStoredProfileCookies(storagePath_.toStdString(), std::chrono::system_clock::now()).cookies) {
            QNetworkCookie cookie(QByteArray::fromStdString(c.name), QByteArray::fromStdString(c.value));
            cookie.setDomain(QString::fromStdString(c.domain));
            cookie.setPath(QString::fromStdString(c.path));
            cookie.setSecure(c.secure);
            const Key key{QString::fromUtf8(cookie.name()), cookie.domain(), cookie.path()};
            if (mirror_.emplace(key, cookie).second) order_.push_back(key);
        }
        makePrivateFolder(storagePath_);
        makePrivateFolder(storagePath_ + QStringLiteral("/cache"));
        profile_ = new QWebEngineProfile(QStringLiteral("corvane"));
        profile_->setPersistentStoragePath(storagePath_);
        profile_->setCachePath(storagePath_ + QStringLiteral("/cache"));
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    } else {
        profile_ = new QWebEngineProfile();
    }
    profile_->setHttpUserAgent(QString::fromLatin1(desktopUserAgent));
    auto* store = profile_->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, &context_, [this](const QNetworkCookie& c) {
        const Key key{QString::fromUtf8(c.name()), c.domain(), c.path()};
        auto it = mirror_.find(key);
        if (it == mirror_.end()) {
            order_.push_back(key);
            mirror_.emplace(key, c);
        } else {
            it->second = c;
        }
        gone_.erase(key);
        settle_.start();
        report();
    });
    // Also told when a cookie is replaced; its new value follows at once.
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, &context_, [this](const QNetworkCookie& c) {
        const Key key{QString::fromUtf8(c.name()), c.domain(), c.path()};
        if (mirror_.erase(key)) order_.erase(std::find(order_.begin(), order_.end(), key));
        gone_.insert_or_assign(key, c);
        pending_.erase({std::get<0>(key), siteOf(c.domain())});
        report();
    });
    // What loadAllCookies() reports arrives in one burst; the mirror counts
    // as loaded once it has been quiet for a moment. The engine's cookie
    // store acts (a deletion included) only once a page of the profile has
    // started its network side: a blank page that no window shows, first,
    // kept for the first sheet's window (takeSparePage).
    settle_.setSingleShot(true);
    settle_.setInterval(250);
    QObject::connect(&settle_, &QTimer::timeout, &context_, [this] {
        if (started_) markLoaded();
    });
    QTimer::singleShot(5000, &context_, [this] { markLoaded(); });
    warmUp();
}

void Session::warmUp() {
    auto* blank = new SheetPage(profile_, &context_);
    adoptPage(blank);
    QPointer<QWebEnginePage> guard(blank);
    QObject::connect(
        blank, &QWebEnginePage::loadFinished, &context_,
        [this, guard] {
            logStep(log_, QStringLiteral("the profile's blank page loaded in renderer %1").arg(guard ? guard->renderProcessPid() : 0));
            started_ = true;
            profile_->cookieStore()->loadAllCookies();
            settle_.start();
            for (auto& then : std::exchange(whenStarted_, {})) then();
        },
        Qt::SingleShotConnection);
    // A window that took it while it loaded and went at once: another.
    QObject::connect(blank, &QObject::destroyed, &context_, [this] {
        if (!started_ && !ending_) warmUp();
    });
    blank->load(QUrl(QStringLiteral("about:blank")));
    spare_ = blank;
}

void Session::whenStarted(std::function<void()> then) {
    if (started_) return then();
    whenStarted_.push_back(std::move(then));
}

Session::~Session() {
    ending_ = true;
    // Pages deleted later still hold the profile; they go first, then the
    // readings with theirs, then any page still there (the blank one of a
    // profile closed before it had loaded).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qDeleteAll(readings_.children());
    for (const QPointer<QWebEnginePage>& page : std::exchange(pages_, {}))
        if (page) delete page.data();
    delete profile_;
}

QWebEnginePage* Session::takeSparePage() {
    // Also while it still loads: a page made now would start a second
    // renderer beside the one starting for it.
    if (!spare_) return nullptr;
    QWebEnginePage* page = spare_;
    spare_ = nullptr;
    return page;
}

void Session::adoptPage(QWebEnginePage* page) {
    std::erase_if(pages_, [](const QPointer<QWebEnginePage>& p) { return p.isNull(); });
    pages_.emplace_back(page);
}

std::vector<Cookie> Session::cookies() const {
    std::vector<Cookie> out;
    for (const auto& key : order_) {
        const auto& [name, domain, path] = key;
        out.push_back({name, QString::fromUtf8(mirror_.at(key).value()), domain, path});
    }
    return out;
}

void Session::clearDomains(const QStringList& domains, std::function<void()> done) {
    ++clearing_;
    auto cleared = [this, done = std::move(done)] {
        if (done) done();
        if (--clearing_ > 0) return;
        for (auto& then : std::exchange(afterClearing_, {})) then();
    };
    whenCookiesLoaded([this, domains, done = std::move(cleared)] {
        std::vector<Key> doomed;
        for (const auto& key : order_)
            for (const QString& d : domains)
                if (domainMatches(std::get<1>(key), d)) {
                    doomed.push_back(key);
                    break;
                }
        for (const auto& key : doomed) {
            // The engine deletes by name for the address the cookie would be
            // sent to, so a secure cookie needs its https form.
            const QNetworkCookie& cookie = mirror_.at(key);
            QString host = cookie.domain();
            if (host.startsWith(QLatin1Char('.'))) host.remove(0, 1);
            QUrl origin;
            origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
            origin.setHost(host);
            origin.setPath(cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path());
            removeCookie(cookie, origin);
            mirror_.erase(key);
            order_.erase(std::find(order_.begin(), order_.end(), key));
        }
        if (!doomed.empty()) report();
        // Done once the engine has done the removals (a page loaded before
        // would still send them), or after three seconds at most.
        whenRemoved(std::chrono::steady_clock::now() + std::chrono::seconds(3), done);
    });
}

void Session::afterClearing(std::function<void()> then) {
    if (clearing_ == 0) return then();
    afterClearing_.push_back(std::move(then));
}

void Session::whenRemoved(std::chrono::steady_clock::time_point until, std::function<void()> done) {
    if (pending_.empty() || std::chrono::steady_clock::now() >= until) {
        QTimer::singleShot(0, &context_, std::move(done));
        return;
    }
    QTimer::singleShot(25, &context_, [this, until, done = std::move(done)]() mutable { whenRemoved(until, std::move(done)); });
}

void Session::whenCookiesLoaded(std::function<void()> done) {
    if (loaded_) {
        QTimer::singleShot(0, &context_, std::move(done));
        return;
    }
    waiting_.push_back(std::move(done));
}

std::vector<Cookie> Session::removedCookies() const {
    std::vector<Cookie> out;
    for (const auto& [key, cookie] : gone_)
        out.push_back({std::get<0>(key), QString::fromUtf8(cookie.value()), std::get<1>(key), std::get<2>(key)});
    for (const auto& [name, site] : pending_) out.push_back({name, {}, site, {}});
    return out;
}

void Session::removeCookie(const QNetworkCookie& cookie, const QUrl& origin) {
    profile_->cookieStore()->deleteCookie(cookie, origin);
    const QString site = siteOf(cookie.domain().isEmpty() ? origin.host() : cookie.domain());
    pending_.insert({QString::fromUtf8(cookie.name()), site});
}

void Session::markLoaded() {
    if (loaded_) return;
    loaded_ = true;
    logStep(log_, QStringLiteral("the profile's cookies read"));
    for (auto& f : std::exchange(waiting_, {})) f();
    report();
}

void Session::report() {
    if (loaded_ && changed_) changed_();
}

// ---- PageWindow ----

namespace {

// Receives the navigation script's reports; the object is "corvane".
class ScriptBridge final : public QObject {
    Q_OBJECT
public:
    ScriptBridge(QString origin, PageWindow::Report report) : origin_(std::move(origin)), report_(std::move(report)) {}
public slots:
    void postMessage(const QVariantMap& message) {
        // Only the service's own frames report; anything else is dropped.
        if (message.value(QStringLiteral("origin")).toString() != origin_) return;
        report_(QStringLiteral("nav"), {{QStringLiteral("reason"), sanitize(message.value(QStringLiteral("reason")))},
                                        {QStringLiteral("host"), sanitize(message.value(QStringLiteral("host")))},
                                        {QStringLiteral("path"), sanitize(message.value(QStringLiteral("path")))}});
    }

private:
    static QString sanitize(const QVariant& v) {
        if (!v.isValid() || v.typeId() != QMetaType::QString) return QStringLiteral("?");
        QString out;
        for (const QChar ch : v.toString()) {
            if (out.size() >= 200) break;
            if (ch.category() == QChar::Other_Control || ch == QChar(0x2028) || ch == QChar(0x2029)) continue;
            out.append(ch);
        }
        return out;
    }
    QString origin_;
    PageWindow::Report report_;
};

const char* kNavigationScript = R"JS(
(function () {
  if (window.__corvaneNav) return;
  window.__corvaneNav = true;
  var push = history.pushState, replace = history.replaceState, bridge = null, queue = [];
  function send(m) { try { if (bridge) bridge.postMessage(m); else queue.push(m); } catch (e) {} }
  function notify(reason) {
    try {
      send({kind: "nav", reason: reason, href: String(location.href), host: String(location.host),
            path: String(location.pathname), origin: String(location.origin)});
    } catch (e) {}
  }
  history.pushState = function () { var r = push.apply(this, arguments); notify("pushState"); return r; };
  history.replaceState = function () { var r = replace.apply(this, arguments); notify("replaceState"); return r; };
  window.addEventListener("popstate", function () { notify("popstate"); });
  window.addEventListener("hashchange", function () { notify("hashchange"); });
  try {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.corvane;
      var pending = queue; queue = [];
      pending.forEach(send);
    });
  } catch (e) {}
  notify("init");
})();
)JS";

QString channelScript() {
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()) + QLatin1Char('\n');
}

QString urlText(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

void place(QWidget* window, QSize wanted, const QRect& over);

// Beside `over` (the sheet's frame) where it is known, so the sheet and what
// it offers instead of the page stay in view: on the side with more room,
// narrowed to that room down to `least` wide, and then at the screen's edge,
// covering as little of the sheet as it can. Its own frame, as the desktop
// will draw it, counts: never larger than the screen's free area, never past
// its edge. Centred on the screen where no sheet is known.
void placeBeside(QWidget* window, QSize wanted, QSize least, const QRect& over) {
    const QScreen* screen = over.isValid() ? QGuiApplication::screenAt(over.center()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen || !over.isValid()) return place(window, wanted, over);
    const QRect area = screen->availableGeometry();
    const QMargins frame = corvane::platform::expectedFrame(*window);
    const QSize sides(frame.left() + frame.right(), frame.top() + frame.bottom());
    const int right = area.right() - over.right();
    const int left = over.left() - area.left();
    const bool onRight = right >= left;
    const int room = std::max(right, left);
    // The frame's size from here on.
    const int width = std::clamp(room, std::min(least.width() + sides.width(), area.width()),
                                 std::min(wanted.width() + sides.width(), area.width()));
    const int height = std::min(wanted.height() + sides.height(), area.height());
    const int x = onRight ? std::max(area.left(), std::min(over.right() + 1, area.right() + 1 - width))
                          : std::min(std::max(area.left(), over.left() - width), area.right() + 1 - width);
    const int y = std::clamp(over.top(), area.top(), std::max(area.top(), area.bottom() + 1 - height));
    window->setGeometry(QRect(x, y, width, height).marginsRemoved(frame));
}

// Centred over `over` (the sheet) where it is known, else on the screen,
// at most nine tenths of the screen's free area, frame included.
void place(QWidget* window, QSize wanted, const QRect& over) {
    const QScreen* screen = over.isValid() ? QGuiApplication::screenAt(over.center()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect area = screen->availableGeometry();
    QRect client({0, 0}, wanted.boundedTo(area.size() * 9 / 10));
    client.moveCenter(over.isValid() ? over.center() : area.center());
    window->setGeometry(corvane::platform::fittedInside(client, corvane::platform::expectedFrame(*window),
                                                        window->minimumSize(), area));
}

}  // namespace

namespace {
// Watches a pop-up window: notes whether it held the keyboard when it was
// asked to close, before hiding takes it away, and tells of each native
// window it is given.
class PopupWatch final : public QObject {
public:
    PopupWatch(QWidget* window, std::shared_ptr<bool> wasActive, std::function<void(quint64)> nativeChanged)
        : QObject(window), window_(window), wasActive_(std::move(wasActive)), nativeChanged_(std::move(nativeChanged)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        if (event->type() == QEvent::Close) *wasActive_ = window_->isActiveWindow();
        if (event->type() == QEvent::WinIdChange && window_->internalWinId()) nativeChanged_(quint64(window_->internalWinId()));
        return false;
    }

private:
    QWidget* window_;
    std::shared_ptr<bool> wasActive_;
    std::function<void(quint64)> nativeChanged_;
};
}  // namespace

PageWindow::PageWindow(Session& session, Log log) : QWidget(nullptr, Qt::Window), session_(session), log_(std::move(log)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QWebEngineView(this);
    auto* page = static_cast<SheetPage*>(session_.takeSparePage());
    const bool spare = page != nullptr;
    if (page) {
        page->setParent(view_);
    } else {
        page = new SheetPage(session_.profile(), view_);
        session_.adoptPage(page);
    }
    page->setOpener([this] { return makePopup(); });
    page_ = page;
    logStep(log_, spare ? QStringLiteral("page window made on the kept blank page")
                        : QStringLiteral("page window made on a new page"));
    view_->setPage(page_);
    layout->addWidget(view_);

    cover_ = new QWidget(this);
    cover_->setObjectName(QStringLiteral("pageLoading"));
    cover_->setAutoFillBackground(true);
    auto* coverColumn = new QVBoxLayout(cover_);
    coverColumn->addStretch(1);
    waiting_ = new QLabel(cover_);
    waiting_->setAlignment(Qt::AlignHCenter);
    waiting_->setWordWrap(true);
    coverColumn->addWidget(waiting_);
    busy_ = new webview::BusyBar(cover_);  // moving while it waits
    busy_->setFixedWidth(240);
    coverColumn->addWidget(busy_, 0, Qt::AlignHCenter);
    coverColumn->addStretch(1);
    QObject::connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        if (!ownLoad_) return;
        logStep(log_, QStringLiteral("page load started"));
        ownLoadStarted_ = true;
        if (presentPending_) present();
    });
    QObject::connect(page_, &QWebEnginePage::urlChanged, this, [this] {
        if (ownLoad_) logStep(log_, QStringLiteral("page committed"));
    });
    QObject::connect(page_, &QWebEnginePage::loadFinished, this, [this] {
        if (ownLoad_) logStep(log_, QStringLiteral("page loaded in renderer %1").arg(page_->renderProcessPid()));
    });
    // Gone once the page has come, also from what a screen reader walks.
    QObject::connect(page_, &QWebEnginePage::loadFinished, cover_, [this] {
        if (!cover_ || !ownLoad_) return;
        cover_->hide();
        cover_->deleteLater();
        cover_ = nullptr;
        view_->setFocus(Qt::OtherFocusReason);
    });

    // Closing it (its button, Ctrl+W, Escape) only hides it: the sheet
    // offers it again, and what it offers instead.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        auto* closeKey = new QShortcut(key, this);
        closeKey->setContext(Qt::WindowShortcut);
        QObject::connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    }
    // The program's Quit key, from the page too.
    auto* quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quitKey->setContext(Qt::WindowShortcut);
    QObject::connect(quitKey, &QShortcut::activated, this, [this] {
        if (report_) report_(QStringLiteral("quitKey"), {});
    });
    // The size it will most likely have, so the page is laid out for it.
    resize(960, 760);
    cover_->setGeometry(rect());
    cover_->raise();
}

void PageWindow::warm() {
    if (opened_ || isVisible()) return;
    // Shown where no one sees it, and hidden again: the native window, with
    // the kind of surface the view's drawing needs, and the view's first
    // drawing are made now instead of after the click.
    setAttribute(Qt::WA_DontShowOnScreen, true);
    show();
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
    repaint();
    hide();
    setAttribute(Qt::WA_DontShowOnScreen, false);
    logStep(log_, QStringLiteral("page window warmed"));
}

void PageWindow::open(Options options, QByteArray testCaPem, Report report) {
    if (opened_) return;
    opened_ = true;
    ++session_.openViews;
    options_ = std::move(options);
    testCaPem_ = std::move(testCaPem);
    report_ = std::move(report);
    setWindowTitle(options_.title);
    view_->setAccessibleName(options_.title);
    waiting_->setText(options_.loadingText);
    busy_->setAccessibleName(options_.loadingText);
    setUp(page_);
    placeBeside(this, {960, 760}, {480, 480}, options_.sheetGeometry);
    // Kept in front of the sheet it belongs to, where the window system
    // lets one process's window name another's (X11).
    if (options_.sheetWindow != 0 && QGuiApplication::platformName() == QLatin1String("xcb")) {
        winId();
        if (QWindow* sheet = QWindow::fromWinId(WId(options_.sheetWindow))) {
            sheet->QObject::setParent(this);
            windowHandle()->setTransientParent(sheet);
        }
    }
    reportWindow();
}

// The native window is made anew when the page's drawing needs another
// kind of surface: the program is told each one.
bool PageWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WinIdChange) reportWindow();
    // Its first drawing, once shown: the loading cover, or the page.
    if (event->type() == QEvent::UpdateRequest && isVisible() && !testAttribute(Qt::WA_DontShowOnScreen) && !drawn_) {
        drawn_ = true;
        logStep(log_, QStringLiteral("page window first drawn"));
    }
    return handled;
}

void PageWindow::reportWindow() {
    if (!report_) return;
    const auto id = quint64(internalWinId());
    if (id == 0 || id == reportedWindow_) return;
    reportedWindow_ = id;
    report_(QStringLiteral("window"), {{QStringLiteral("window"), QString::number(id)}});
}

PageWindow::~PageWindow() {
    for (auto& w : std::exchange(popups_, {}))
        if (w) delete w.data();
    delete view_;
    if (opened_) --session_.openViews;
}

void PageWindow::load(const QUrl& url) {
    session_.afterClearing([this, page = QPointer<QWebEnginePage>(page_), url] {
        if (!page) return;
        // A kept page still loading its blank document goes on once that
        // has loaded: the profile's network side starts with it.
        session_.whenStarted([this, page, url] {
            if (!page) return;
            logStep(log_, QStringLiteral("page load begun"));
            ownLoad_ = true;
            page->load(url);
        });
    });
}

namespace {
// How long a window waits for its page's load to start before it shows anyway.
constexpr std::chrono::milliseconds kShowAtLatest{300};
}  // namespace

void PageWindow::presentOnceLoading() {
    // Showing the window takes the engine's thread for a while on a busy
    // machine (mapping it, its first drawing through the view's surface),
    // and the navigation's start waited behind it, up to a second: the
    // load starts first, and the window shows while the request is out.
    if (!ownLoad_ || ownLoadStarted_) return present();
    presentPending_ = true;
    QTimer::singleShot(kShowAtLatest, this, [this] {
        if (presentPending_) present();
    });
}

void PageWindow::putAway() {
    presentPending_ = false;
    hide();
}

void PageWindow::present() {
    presentPending_ = false;
    if (!isVisible()) logStep(log_, QStringLiteral("page window shown"));
    show();
    raise();
    activateWindow();
    reportWindow();
}

void PageWindow::handKeyboardTo(quint64 window) {
    if (window == 0 || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    // The display gave it the keyboard last (it was on screen), and the
    // program's own later request may have come with an older time and been
    // refused: the hand-over is asked from here.
    bool shown = isVisible();
    for (const auto& popup : popups_) shown = shown || (popup && popup->isVisible());
    if (!shown) return;
    // Set directly: Qt activates no window of another process, and the
    // display's current time outranks any earlier request.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, xcb_window_t(window), XCB_CURRENT_TIME);
    xcb_flush(x11->connection());
}

void PageWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (cover_) cover_->setGeometry(rect());
}

void PageWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    if (report_) report_(QStringLiteral("hidden"), {});
}

void PageWindow::setUp(QWebEnginePage* page) {
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    if (!options_.scriptOrigin.isEmpty()) {
        if (!bridge_) bridge_ = std::make_unique<ScriptBridge>(options_.scriptOrigin, report_);
        auto* channel = new QWebChannel(page);
        channel->registerObject(QStringLiteral("corvane"), bridge_.get());
        page->setWebChannel(channel);
        QWebEngineScript script;
        script.setName(QStringLiteral("corvane-navigation"));
        script.setInjectionPoint(QWebEngineScript::DocumentReady);
        script.setRunsOnSubFrames(true);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setSourceCode(channelScript() + QString::fromLatin1(kNavigationScript));
        page->scripts().insert(script);
    }
    QPointer<QWebEnginePage> guard(page);
    // Not the kept blank page's own load, before the window's first.
    const auto blankLoad = [this](QWebEnginePage* p) { return p == page_ && !ownLoad_; };
    QObject::connect(page, &QWebEnginePage::loadStarted, page, [this, guard, blankLoad] {
        if (guard && !blankLoad(guard)) report_(QStringLiteral("started"), {{QStringLiteral("url"), urlText(guard->requestedUrl())}});
    });
    QObject::connect(page, &QWebEnginePage::urlChanged, page, [this, guard, blankLoad](const QUrl& u) {
        if (guard && !blankLoad(guard)) report_(QStringLiteral("committed"), {{QStringLiteral("url"), urlText(u)}});
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [this, guard, blankLoad](bool ok) {
        if (!guard || blankLoad(guard)) return;
        if (ok)
            report_(QStringLiteral("finished"), {{QStringLiteral("url"), urlText(guard->url())}});
        else
            report_(QStringLiteral("failed"), {{QStringLiteral("description"), QStringLiteral("The page could not be loaded")}});
    });
    // Failed loads name the engine's reason (a host, never a query).
    QObject::connect(page, &QWebEnginePage::loadingChanged, page, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
        log_(Level::error, QStringLiteral("load failed: host=%1 code=%2 %3")
                               .arg(info.url().host())
                               .arg(info.errorCode())
                               .arg(info.errorString()));
    });
    QObject::connect(page, &QWebEnginePage::certificateError, page, [this](const QWebEngineCertificateError& e) {
        auto error = e;
        const bool trusted = acceptsCertificate(testCaPem_, error);
        log_(trusted ? Level::info : Level::error,
             QStringLiteral("certificate error: host=%1 type=%2 %3 -> %4")
                 .arg(error.url().host())
                 .arg(int(error.type()))
                 .arg(error.description(), trusted ? QStringLiteral("accepted (test CA)") : QStringLiteral("rejected")));
        if (trusted) error.acceptCertificate();
        else error.rejectCertificate();
    });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                     [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                         log_(Level::error, QStringLiteral("the page's renderer ended: status=%1 code=%2").arg(int(status)).arg(code));
                     });
}

QWebEnginePage* PageWindow::makePopup() {
    auto* window = new QWidget(this, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(options_.popupTitle);
    window->resize(500, 700);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* popupView = new QWebEngineView(window);
    auto* page = new SheetPage(session_.profile(), popupView);
    page->setOpener([this] { return makePopup(); });
    session_.adoptPage(page);
    setUp(page);
    popupView->setPage(page);
    layout->addWidget(popupView);
    auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window);
    closeKey->setContext(Qt::WindowShortcut);
    QObject::connect(closeKey, &QShortcut::activated, window, &QWidget::close);
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, window, &QWidget::close);
    if (const QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(250, 350));
    }
    popups_.push_back(window);
    window->show();
    window->raise();
    window->activateWindow();
    // Whether the keyboard was in it as it closed decides where it goes.
    const int serial = ++popupSerial_;
    auto wasActive = std::make_shared<bool>(false);
    new PopupWatch(window, wasActive, [this, serial](quint64 native) {
        report_(QStringLiteral("popupWindow"), {{QStringLiteral("popup"), serial}, {QStringLiteral("window"), QString::number(native)}});
    });
    QObject::connect(window, &QObject::destroyed, this, [this, window, wasActive, serial] { popupGone(window, serial, *wasActive); });
    QPointer<QWebEnginePage> guard(page);
    QTimer::singleShot(0, page, [this, guard, serial, window = QPointer<QWidget>(window)] {
        if (!guard || !window) return;
        report_(QStringLiteral("popupOpened"), {{QStringLiteral("popup"), serial},
                                                {QStringLiteral("url"), urlText(guard->requestedUrl())},
                                                {QStringLiteral("title"), window->windowTitle()},
                                                {QStringLiteral("width"), window->width()},
                                                {QStringLiteral("height"), window->height()},
                                                {QStringLiteral("window"), QString::number(quint64(window->internalWinId()))}});
    });
    return page;
}

void PageWindow::popupGone(QWidget* window, int serial, bool wasActive) {
    popups_.erase(std::remove_if(popups_.begin(), popups_.end(),
                                 [window](const QPointer<QWidget>& w) { return !w || w.data() == window; }),
                  popups_.end());
    report_(QStringLiteral("popupClosed"), {{QStringLiteral("popup"), serial}});
    // The keyboard goes back to the window that opened the pop-up when it
    // was in the pop-up, not when the person has since moved elsewhere.
    if (wasActive && isVisible()) {
        raise();
        activateWindow();
    }
}

// ---- Document reading ----

namespace {

// The page of a document reading: it opens no window and goes to the
// reading's own addresses only. Frames inside it (a check's own widget) load
// as they would in a tab.
class DocumentPage final : public QWebEnginePage {
public:
    DocumentPage(QWebEngineProfile* profile, std::function<bool(const QUrl&)> allowed,
                 std::function<void(const QUrl&)> refused, QObject* parent)
        : QWebEnginePage(profile, parent), allowed_(std::move(allowed)), refused_(std::move(refused)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame || allowed_(url)) return true;
        // Told after the engine's call has returned.
        QTimer::singleShot(0, this, [this, url] { refused_(url); });
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    std::function<bool(const QUrl&)> allowed_;
    std::function<void(const QUrl&)> refused_;
};

QString pathOf(const QUrl& url) { return url.path(QUrl::FullyEncoded); }

// What a document may weigh: the service's documents are a few kilobytes,
// and the answer goes to the program in one message.
constexpr qsizetype kMaximumDocumentCharacters = 2 * 1024 * 1024;

// Reads the documents one after another in one page. A document counts as
// read when its load succeeds with a data type (JSON or plain text); a web
// page answered with an error status is the service's check, whose script
// is left to do its work until the time runs out; any other failure ends
// the reading.
class DocumentReader final : public QObject {
public:
    // The time runs from here, and the reading counts as a view of the
    // profile from here on, so the profile cannot be closed under it.
    DocumentReader(Session& session, DocumentRequest request, QByteArray testCaPem,
                   std::function<void(DocumentReading)> done)
        : QObject(session.readings()), session_(session), request_(std::move(request)), testCaPem_(std::move(testCaPem)),
          done_(std::move(done)) {
        reading_.bodies.resize(request_.urls.size());
        // Cookies of other sites stay home while nothing else shows the
        // profile (a sign-in in a sheet may need its frames' cookies).
        filtered_ = session_.openViews == 0;
        ++session_.openViews;
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, this, [this] {
            finish(sawCheck_ ? QStringLiteral("the bot check did not pass within %1 ms").arg(request_.timeLimit.count())
                             : QStringLiteral("no answer within %1 ms").arg(request_.timeLimit.count()));
        });
        deadline_.start(request_.timeLimit);
    }

    void start() {
        if (finished_) return;
        if (request_.urls.empty()) return finish({});
        const QUrl origin = request_.urls.front().adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
        origin_ = origin;
        auto* store = session_.profile()->cookieStore();
        for (const auto& c : request_.cookies) {
            QNetworkCookie cookie(c.name.toUtf8(), c.value.toUtf8());
            cookie.setPath(c.path.isEmpty() ? QStringLiteral("/") : c.path);
            // A name's domain entry is the site's own; an address has none.
            if (!c.domain.isEmpty() && QHostAddress(origin.host()).isNull()) cookie.setDomain(c.domain);
            cookie.setSecure(true);
            store->setCookie(cookie, origin);
            setCookies_.push_back(cookie);
        }
        if (filtered_) store->setCookieFilter([](const QWebEngineCookieStore::FilterRequest& r) { return !r.thirdParty; });

        QStringList paths;
        for (const auto& url : request_.urls) paths << pathOf(url);
        page_ = new DocumentPage(
            session_.profile(),
            [origin, paths](const QUrl& url) {
                return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment) == origin &&
                       paths.contains(pathOf(url));
            },
            [this](const QUrl& url) {
                finish(QStringLiteral("the page was sent to another address (%1%2)").arg(url.host(), url.path()));
            },
            this);
        session_.adoptPage(page_);
        auto* settings = page_->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        settings->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        QObject::connect(page_, &QWebEnginePage::loadingChanged, this,
                         [this](const QWebEngineLoadingInfo& info) { onLoading(info); });
        QObject::connect(page_, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError& e) {
            auto error = e;
            if (acceptsCertificate(testCaPem_, error)) error.acceptCertificate();
            else error.rejectCertificate();
        });
        loadNext();
    }

    void finish(QString problem) {
        if (finished_) return;
        finished_ = true;
        deadline_.stop();
        reading_.problem = std::move(problem);
        if (filtered_) session_.profile()->cookieStore()->setCookieFilter(nullptr);
        takeBackSetCookies();
        // The page goes first, then the answer: the profile may be closed
        // right after it.
        QTimer::singleShot(0, this, [this] {
            delete page_.data();
            --session_.openViews;
            auto done = std::move(done_);
            done(std::move(reading_));
            deleteLater();
        });
    }

private:
    void loadNext() {
        if (index_ >= request_.urls.size()) return finish({});
        page_->load(request_.urls[index_]);
    }

    void onLoading(const QWebEngineLoadingInfo& info) {
        if (finished_ || info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
        const bool wanted = pathOf(info.url()) == pathOf(request_.urls[index_]);
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !info.isErrorPage() && wanted) {
            readDocument();
        } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                   info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            answeredWithStatus(info.errorCode());
        } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            finish(QStringLiteral("the page could not be loaded (%1)").arg(info.errorString()));
        }
        // Stopped, or a load of another of the allowed paths: the next event decides.
    }

    // An error status: the check's page (HTML) waits for its script; data
    // is the service's own refusal.
    void answeredWithStatus(int status) {
        const std::size_t at = index_;
        QPointer<DocumentReader> self(this);
        page_->runJavaScript(QStringLiteral("document.contentType"), [self, at, status](const QVariant& type) {
            if (!self || self->finished_ || self->index_ != at) return;
            if (type.toString().contains(QLatin1String("html"))) {
                self->sawCheck_ = true;
                return;
            }
            self->finish(QStringLiteral("the service answered HTTP %1").arg(status));
        });
    }

    void readDocument() {
        const std::size_t at = index_;
        QPointer<DocumentReader> self(this);
        page_->runJavaScript(QStringLiteral("document.contentType"), [self, at](const QVariant& type) {
            if (!self || self->finished_ || self->index_ != at) return;
            const QString kind = type.toString();
            if (!kind.contains(QLatin1String("json")) && kind != QLatin1String("text/plain")) {
                // A page that answers with success: a check (its script goes on) or not the document.
                self->sawCheck_ = true;
                return;
            }
            self->page_->toPlainText([self, at](const QString& text) {
                if (!self || self->finished_ || self->index_ != at) return;
                if (text.size() > kMaximumDocumentCharacters)
                    return self->finish(QStringLiteral("the document was larger than %1 characters").arg(kMaximumDocumentCharacters));
                self->reading_.bodies[at] = text;
                ++self->index_;
                self->loadNext();
            });
        });
    }

    // The cookies set for the reading go again: a session pasted elsewhere
    // must not stay in the profile, where it would count as the browser's
    // sign-in and win over a later paste. When the service has replaced one
    // of them meanwhile (a rotated session), the profile keeps the service's.
    void takeBackSetCookies() {
        if (setCookies_.empty()) return;
        const auto now = session_.cookies();
        const QString host = origin_.host().toLower();
        const auto unchanged = [&](const QNetworkCookie& set) {
            const QString name = QString::fromUtf8(set.name());
            return std::none_of(now.begin(), now.end(), [&](const Cookie& c) {
                const QString domain = siteOf(c.domain);
                const bool ours = host == domain || host.endsWith(QLatin1Char('.') + domain);
                return ours && c.name == name && c.value != QString::fromUtf8(set.value());
            });
        };
        if (!std::all_of(setCookies_.begin(), setCookies_.end(), unchanged)) return;
        for (const auto& cookie : setCookies_) session_.removeCookie(cookie, origin_);
    }

    Session& session_;
    DocumentRequest request_;
    QByteArray testCaPem_;
    std::function<void(DocumentReading)> done_;
    DocumentReading reading_;
    QUrl origin_;
    std::vector<QNetworkCookie> setCookies_;
    QPointer<DocumentPage> page_;
    QTimer deadline_;
    std::size_t index_ = 0;
    bool sawCheck_ = false;
    bool filtered_ = false;
    bool finished_ = false;
};

}  // namespace

void readDocuments(Session& session, DocumentRequest request, QByteArray testCaPem,
                   std::function<void(DocumentReading)> done) {
    auto* reader = new DocumentReader(session, std::move(request), std::move(testCaPem), std::move(done));
    // The stored cookies are in the mirror (and the engine) first.
    session.whenCookiesLoaded([reader = QPointer<DocumentReader>(reader)] {
        if (reader) reader->start();
    });
}

void Session::endReadings(const QString& why) {
    for (auto* reader : readings_.findChildren<DocumentReader*>(Qt::FindDirectChildrenOnly)) reader->finish(why);
}

// ---- Closing the persistent profile ----

namespace {

bool sameCookie(const ProfileCookie& a, const ProfileCookie& b) {
    return a.name == b.name && a.value == b.value && a.domain == b.domain;
}

// Whether `have` is the removed cookie (of its site, with its value when
// that is known) still stored.
bool isStored(const ProfileCookie& removed, const ProfileCookie& have) {
    return have.name == removed.name && siteOf(QString::fromStdString(have.domain)).toStdString() == removed.domain &&
           (removed.value.empty() || have.value == removed.value);
}

ProfileCookie stored(const Cookie& c) { return {c.name.toStdString(), c.value.toStdString(), c.domain.toStdString()}; }

// The engine does the removals and the writing on its own threads; the
// steps run from the event loop so what it hands back arrives.
class ProfileCloser final : public QObject {
public:
    ProfileCloser(std::unique_ptr<Session> session, std::chrono::milliseconds allowance,
                  std::function<void(bool)> done, Log log)
        : session_(std::move(session)), folder_(session_->storagePath().toStdString()), done_(std::move(done)),
          log_(std::move(log)), allowance_(allowance), deadline_(std::chrono::steady_clock::now() + allowance) {
        poll_.setInterval(25);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { step(); });
        poll_.start();
        step();
    }

private:
    void step() {
        if (finished_) return;
        const bool late = std::chrono::steady_clock::now() >= deadline_;
        if (session_) {
            // A removal still under way is not in the close's write.
            if (session_->removalsPending() && !late) return;
            for (const auto& c : session_->cookies()) kept_.push_back(stored(c));
            for (const auto& c : session_->removedCookies()) {
                ProfileCookie removed = stored(c);
                removed.domain = siteOf(c.domain).toStdString();
                // The same cookie may be held again for another path.
                const auto held = [&](const ProfileCookie& k) { return isStored(removed, k); };
                if (std::none_of(kept_.begin(), kept_.end(), held)) gone_.push_back(std::move(removed));
            }
            session_.reset();
        }
        const auto onDisk = readStoredProfileCookies(folder_, std::chrono::system_clock::now()).cookies;
        const bool allKept = std::all_of(kept_.begin(), kept_.end(), [&](const ProfileCookie& want) {
            return std::any_of(onDisk.begin(), onDisk.end(), [&](const ProfileCookie& have) { return sameCookie(want, have); });
        });
        const bool allGone = std::none_of(gone_.begin(), gone_.end(), [&](const ProfileCookie& removed) {
            return std::any_of(onDisk.begin(), onDisk.end(), [&](const ProfileCookie& have) { return isStored(removed, have); });
        });
        if (allKept && allGone) return finish(true);
        if (late) {
            log_(Level::error, QStringLiteral("browser profile closed but not all of its %1 cookies were stored and its %2 "
                                              "removed ones taken out within %3 ms")
                                   .arg(kept_.size())
                                   .arg(gone_.size())
                                   .arg(allowance_.count()));
            finish(false);
        }
    }

    void finish(bool written) {
        finished_ = true;
        poll_.stop();
        deleteLater();
        done_(written);
    }

    std::unique_ptr<Session> session_;
    std::filesystem::path folder_;
    std::function<void(bool)> done_;
    Log log_;
    std::chrono::milliseconds allowance_;
    std::chrono::steady_clock::time_point deadline_;
    QTimer poll_;
    bool finished_ = false;
    std::vector<ProfileCookie> kept_;
    std::vector<ProfileCookie> gone_;  // domains as sites
};

}  // namespace

void closeProfile(std::unique_ptr<Session> session, std::chrono::milliseconds allowance,
                  std::function<void(bool)> done, Log log) {
    new ProfileCloser(std::move(session), allowance, std::move(done), std::move(log));
}

}  // namespace corvane::browser

#include "Engine.moc"
