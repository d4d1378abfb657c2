// The embedded browser over Qt WebEngine: profiles with a cookie mirror,
// views with the navigation script, pop-up sign-in windows, and the test
// CA check. Built as its own library; see EmbeddedBrowser.h.
#include "app/webview/EmbeddedBrowser.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QKeySequence>
#include <QNetworkCookie>
#include <QOpenGLContext>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QSslCertificate>
#include <QTimer>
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

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

// Qt's own hooks for the application-wide shared context (exported by QtGui).
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace corvane::webview {

namespace {

std::function<void(AppLogLevel, const std::string&, const std::string&)>& logSink() {
    static std::function<void(AppLogLevel, const std::string&, const std::string&)> sink;
    return sink;
}

void moduleLog(AppLogLevel level, const QString& message) {
    if (logSink()) logSink()(level, "webview", message.toStdString());
}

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

class Session final : public BrowserSession {
public:
    explicit Session(QWebEngineProfile* profile, bool owned) : profile_(profile), owned_(owned) {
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
        });
        // Also told when a cookie is replaced; its new value follows at once.
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, &context_, [this](const QNetworkCookie& c) {
            const Key key{QString::fromUtf8(c.name()), c.domain(), c.path()};
            if (mirror_.erase(key)) order_.erase(std::find(order_.begin(), order_.end(), key));
            gone_.insert_or_assign(key, c);
            pending_.erase({std::get<0>(key), siteOf(c.domain())});
        });
        // The stored cookies arrive in one burst after loadAllCookies(); the
        // mirror counts as loaded once the burst has been quiet for a moment
        // (or after two seconds at most).
        settle_.setSingleShot(true);
        settle_.setInterval(250);
        QObject::connect(&settle_, &QTimer::timeout, &context_, [this] { markLoaded(); });
        QTimer::singleShot(2000, &context_, [this] { markLoaded(); });
        store->loadAllCookies();
        settle_.start();
    }
    ~Session() override {
        if (owned_) delete profile_;
    }

    std::vector<BrowserCookieRecord> cookies() const override {
        std::vector<BrowserCookieRecord> out;
        for (const auto& key : order_) {
            const auto& [name, domain, path] = key;
            out.push_back({name, QString::fromUtf8(mirror_.at(key).value()), domain, path});
        }
        return out;
    }

    void clearDomains(const QStringList& domains, std::function<void()> done) override {
        whenCookiesLoaded([this, domains, done = std::move(done)] {
            std::vector<Key> doomed;
            for (const auto& key : order_)
                for (const QString& d : domains)
                    if (domainMatches(std::get<1>(key), d)) {
                        doomed.push_back(key);
                        break;
                    }
            for (const auto& key : doomed) {
                // The engine deletes by name for the address the cookie
                // would be sent to, so a secure cookie needs its https form.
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
            QTimer::singleShot(0, &context_, done);
        });
    }

    void whenCookiesLoaded(std::function<void()> done) override {
        if (loaded_) {
            QTimer::singleShot(0, &context_, std::move(done));
            return;
        }
        waiting_.push_back(std::move(done));
    }

    std::vector<BrowserCookieRecord> removedCookies() const override {
        std::vector<BrowserCookieRecord> out;
        for (const auto& [key, cookie] : gone_)
            out.push_back({std::get<0>(key), QString::fromUtf8(cookie.value()), std::get<1>(key), std::get<2>(key)});
        for (const auto& [name, site] : pending_) out.push_back({name, {}, site, {}});
        return out;
    }
    bool removalsPending() const override { return !pending_.empty(); }

    // Asks the engine to delete `cookie` as sent to `origin`; pending until
    // the engine reports the removal.
    void removeCookie(const QNetworkCookie& cookie, const QUrl& origin) {
        profile_->cookieStore()->deleteCookie(cookie, origin);
        const QString site = siteOf(cookie.domain().isEmpty() ? origin.host() : cookie.domain());
        pending_.insert({QString::fromUtf8(cookie.name()), site});
    }

    QWebEngineProfile* profile() const { return profile_; }
    // Views open on this profile: it may not go before them.
    int openViews = 0;

private:
    using Key = std::tuple<QString, QString, QString>;
    void markLoaded() {
        if (loaded_) return;
        loaded_ = true;
        for (auto& f : std::exchange(waiting_, {})) f();
    }

    QObject context_;
    QWebEngineProfile* profile_;
    bool owned_;
    std::map<Key, QNetworkCookie> mirror_;
    std::vector<Key> order_;
    // Removed and not set again since, and removals not yet reported done
    // (name, site).
    std::map<Key, QNetworkCookie> gone_;
    std::set<std::pair<QString, QString>> pending_;
    QTimer settle_;
    bool loaded_ = false;
    std::vector<std::function<void()>> waiting_;
};

// Issued by the test CA for this host: the leaf's signature verifies with
// the CA's key and its names cover the host.
bool issuedByTestCa(const QByteArray& caPem, const QList<QSslCertificate>& chain, const QString& host) {
    if (caPem.isEmpty() || chain.isEmpty()) return false;
    BIO* bio = BIO_new_mem_buf(caPem.constData(), int(caPem.size()));
    X509* ca = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!ca) return false;
    const QByteArray der = chain.first().toDer();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* leaf = d2i_X509(nullptr, &p, long(der.size()));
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

class View;

// Receives the navigation script's reports; the object is "corvane".
class ScriptBridge final : public QObject {
    Q_OBJECT
public:
    ScriptBridge(QString origin, std::function<void(const QString&, const QString&, const QString&)>* sink)
        : origin_(std::move(origin)), sink_(sink) {}
public slots:
    void postMessage(const QVariantMap& message) {
        // Only the service's own frames report; anything else is dropped.
        if (message.value(QStringLiteral("origin")).toString() != origin_) return;
        if (*sink_)
            (*sink_)(sanitize(message.value(QStringLiteral("reason"))), sanitize(message.value(QStringLiteral("host"))),
                     sanitize(message.value(QStringLiteral("path"))));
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
    std::function<void(const QString&, const QString&, const QString&)>* sink_;
};

class Page final : public QWebEnginePage {
public:
    Page(View* view, QWebEngineProfile* profile, bool isPopup, QObject* parent);
protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
private:
    View* view_;
    bool isPopup_;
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

class View final : public BrowserView {
public:
    View(Session& session, ViewOptions options, QWidget* parent) : session_(session), options_(std::move(options)) {
        ++session_.openViews;
        view_ = new QWebEngineView(parent);
        view_->setMinimumHeight(260);
        page_ = new Page(this, session_.profile(), false, view_);
        setUp(page_);
        view_->setPage(page_);
    }
    ~View() override {
        // Pop-ups close with the sheet; pages go before their profile.
        events_ = {};
        for (auto& w : std::exchange(popups_, {}))
            if (w) delete w.data();
        delete view_.data();
        --session_.openViews;
    }

    QWidget* widget() override { return view_; }
    void load(const QUrl& url) override { page_->load(url); }
    QUrl url() const override { return page_->url(); }
    std::vector<QWidget*> popupWindows() const override {
        std::vector<QWidget*> out;
        for (const auto& w : popups_)
            if (w) out.push_back(w);
        return out;
    }
    void setEvents(ViewEvents events) override { events_ = std::move(events); }

    void setUp(QWebEnginePage* page) {
        page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        if (!options_.scriptOrigin.isEmpty()) {
            if (!bridge_) bridge_ = std::make_unique<ScriptBridge>(options_.scriptOrigin, &events_.scriptNavigation);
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
        QObject::connect(page, &QWebEnginePage::loadStarted, page, [this, guard] {
            if (guard && events_.provisionalStarted) events_.provisionalStarted(guard->requestedUrl());
        });
        QObject::connect(page, &QWebEnginePage::urlChanged, page, [this](const QUrl& u) {
            if (events_.committed) events_.committed(u);
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, page, [this, guard](bool ok) {
            if (!guard) return;
            if (ok) {
                if (events_.finished) events_.finished(guard->url());
            } else if (events_.failed) {
                events_.failed(QStringLiteral("The page could not be loaded"));
            }
        });
        // Failed loads name the engine's reason (a host, never a query).
        QObject::connect(page, &QWebEnginePage::loadingChanged, page, [](const QWebEngineLoadingInfo& info) {
            if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
            moduleLog(AppLogLevel::error, QStringLiteral("load failed: host=%1 code=%2 %3")
                                              .arg(info.url().host())
                                              .arg(info.errorCode())
                                              .arg(info.errorString()));
        });
        QObject::connect(page, &QWebEnginePage::certificateError, page, [this](const QWebEngineCertificateError& e) {
            auto error = e;
            const bool trusted = issuedByTestCa(options_.testCaPem, error.certificateChain(), error.url().host());
            moduleLog(trusted ? AppLogLevel::info : AppLogLevel::error,
                      QStringLiteral("certificate error: host=%1 type=%2 %3 -> %4")
                          .arg(error.url().host())
                          .arg(int(error.type()))
                          .arg(error.description(), trusted ? QStringLiteral("accepted (test CA)")
                                                            : QStringLiteral("rejected")));
            if (trusted) error.acceptCertificate();
            else error.rejectCertificate();
        });
    }

    QWebEnginePage* makePopup() {
        auto* window = new QWidget(view_->window(), Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Sign in"));
        window->resize(500, 700);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* popupView = new QWebEngineView(window);
        auto* page = new Page(this, session_.profile(), true, popupView);
        setUp(page);
        popupView->setPage(page);
        layout->addWidget(popupView);
        auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window);
        closeKey->setContext(Qt::WindowShortcut);
        QObject::connect(closeKey, &QShortcut::activated, window, &QWidget::close);
        QObject::connect(page, &QWebEnginePage::windowCloseRequested, window, &QWidget::close);
        QObject::connect(window, &QObject::destroyed, view_, [this] {
            popups_.erase(std::remove_if(popups_.begin(), popups_.end(), [](const QPointer<QWidget>& w) { return !w; }),
                          popups_.end());
            if (events_.popupClosed) events_.popupClosed();
            // The keyboard goes back to the window that opened the pop-up,
            // unless the user has since moved to another of the program's
            // windows.
            QWidget* opener = view_ ? view_->window() : nullptr;
            QWidget* active = QApplication::activeWindow();
            if (opener && opener->isVisible() && (!active || active == opener)) {
                opener->raise();
                opener->activateWindow();
            }
        });
        if (const QScreen* screen = window->screen()) {
            const QRect area = screen->availableGeometry();
            window->move(area.center() - QPoint(250, 350));
        }
        popups_.push_back(window);
        window->show();
        window->raise();
        window->activateWindow();
        QPointer<QWebEnginePage> guard(page);
        QTimer::singleShot(0, page, [this, guard] {
            if (guard && events_.popupOpened) events_.popupOpened(guard->requestedUrl());
        });
        return page;
    }

private:
    static QString channelScript() {
        QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()) + QLatin1Char('\n');
    }

    Session& session_;
    ViewOptions options_;
    ViewEvents events_;
    QPointer<QWebEngineView> view_;
    Page* page_ = nullptr;
    std::unique_ptr<ScriptBridge> bridge_;
    std::vector<QPointer<QWidget>> popups_;
};

Page::Page(View* view, QWebEngineProfile* profile, bool isPopup, QObject* parent)
    : QWebEnginePage(profile, parent), view_(view), isPopup_(isPopup) {
    // The main page may not close the sheet's window; pop-ups close their own.
    (void)isPopup_;
}

QWebEnginePage* Page::createWindow(WebWindowType) { return view_->makePopup(); }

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

// Reads the documents one after another in one page. A document counts as
// read when its load succeeds with a data type (JSON or plain text); a web
// page answered with an error status is the service's check, whose script
// is left to do its work until the time runs out; any other failure ends
// the reading.
class DocumentReader final : public QObject {
public:
    // The time runs from here, and the reading counts as a view of the
    // profile from here on, so the profile cannot be closed under it.
    DocumentReader(Session& session, DocumentRequest request, std::function<void(DocumentReading)> done)
        : session_(session), request_(std::move(request)), done_(std::move(done)) {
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
            if (issuedByTestCa(request_.testCaPem, error.certificateChain(), error.url().host()))
                error.acceptCertificate();
            else
                error.rejectCertificate();
        });
        loadNext();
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
                self->reading_.bodies[at] = text;
                ++self->index_;
                self->loadNext();
            });
        });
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
            delete page_;
            page_ = nullptr;
            --session_.openViews;
            auto done = std::move(done_);
            done(std::move(reading_));
            deleteLater();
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
            return std::none_of(now.begin(), now.end(), [&](const BrowserCookieRecord& c) {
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
    std::function<void(DocumentReading)> done_;
    DocumentReading reading_;
    QUrl origin_;
    std::vector<QNetworkCookie> setCookies_;
    DocumentPage* page_ = nullptr;
    QTimer deadline_;
    std::size_t index_ = 0;
    bool sawCheck_ = false;
    bool filtered_ = false;
    bool finished_ = false;
};

// The engine draws through a context shared with the application's, which
// QGuiApplication makes only when told so before it is built. The program
// loads this library long after that (idle memory), so the shared context is
// made here, on first use, as the engine's own start-up would have made it;
// without it the first view crashes.
void ensureSharedGlContext() {
    if (qt_gl_global_share_context()) return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    if (context->create()) {
        qt_gl_set_global_share_context(context);
    } else {
        delete context;
    }
}

// The engine's sandbox refuses to start as root and takes the program down
// with it; only then is it turned off, as Chromium itself asks.
void allowRootWithoutSandbox() {
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    moduleLog(AppLogLevel::notice, QStringLiteral("running as root: the embedded browser runs without its sandbox"));
}

class EngineModule final : public Module {
public:
    EngineModule() {
        allowRootWithoutSandbox();
        ensureSharedGlContext();
    }

    BrowserSession& persistentSession(const QString& storagePath) override {
        if (!persistent_) {
            makePrivateFolder(storagePath);
            makePrivateFolder(storagePath + QStringLiteral("/cache"));
            // Owned by the application object: it goes before the engine does.
            auto* profile = new QWebEngineProfile(QStringLiteral("corvane"), QCoreApplication::instance());
            profile->setPersistentStoragePath(storagePath);
            profile->setCachePath(storagePath + QStringLiteral("/cache"));
            profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
            persistent_ = std::make_unique<Session>(profile, false);
            QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [this] { persistent_.reset(); });
        }
        return *persistent_;
    }
    BrowserSession* openedPersistentSession() override { return persistent_.get(); }
    bool closePersistentSession() override {
        if (!persistent_) return true;
        if (persistent_->openViews > 0) {
            moduleLog(AppLogLevel::error, QStringLiteral("persistent profile not closed: %1 view(s) still open")
                                              .arg(persistent_->openViews));
            return false;
        }
        // Pages deleted later still hold the profile; they go first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWebEngineProfile* profile = persistent_->profile();
        persistent_.reset();
        delete profile;
        return true;
    }
    std::unique_ptr<BrowserSession> offTheRecordSession() override {
        return std::make_unique<Session>(new QWebEngineProfile(), true);
    }
    std::unique_ptr<BrowserView> createView(BrowserSession& session, ViewOptions options, QWidget* parent) override {
        return std::make_unique<View>(static_cast<Session&>(session), std::move(options), parent);
    }
    void setLog(std::function<void(AppLogLevel, const std::string&, const std::string&)> log) override {
        logSink() = std::move(log);
    }
    void readDocuments(BrowserSession& session, DocumentRequest request,
                       std::function<void(DocumentReading)> done) override {
        auto& own = static_cast<Session&>(session);
        auto* reader = new DocumentReader(own, std::move(request), std::move(done));
        // The stored cookies are in the mirror (and the engine) first.
        own.whenCookiesLoaded([reader] { reader->start(); });
    }

private:
    std::unique_ptr<Session> persistent_;
};

}  // namespace

}  // namespace corvane::webview

extern "C" corvane::webview::Module* corvaneWebViewModule() {
    static corvane::webview::EngineModule module;
    return &module;
}

#include "WebViewModule.moc"
