#include "app/webview/browser/BrowserServer.h"

#include "app/webview/BrowserChannel.h"
#include "platform/qt/windowfit/window_fit.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <cerrno>

#include <unistd.h>

namespace corvane::browser {

namespace {

// How long a profile's close may take to be written out.
constexpr std::chrono::milliseconds kProfileWriteAllowance{2000};

QString levelText(Level level) {
    switch (level) {
    case Level::debug: return QStringLiteral("debug");
    case Level::info: return QStringLiteral("info");
    case Level::notice: return QStringLiteral("notice");
    case Level::error: return QStringLiteral("error");
    }
    return QStringLiteral("info");
}

QStringList texts(const QJsonValue& value) {
    QStringList out;
    for (const auto& v : value.toArray()) out << v.toString();
    return out;
}

QJsonObject cookieJson(const Cookie& c, bool withValue) {
    QJsonObject o{{QStringLiteral("name"), c.name}, {QStringLiteral("domain"), c.domain}, {QStringLiteral("path"), c.path}};
    if (withValue) o.insert(QStringLiteral("value"), c.value);
    return o;
}

}  // namespace

BrowserServer::BrowserServer(int in, int out, std::function<void(int)> done)
    : in_(in), out_(out), done_(std::move(done)), notifier_(in, QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { readCommands(); });
    send({{QStringLiteral("kind"), QStringLiteral("ready")}});
}

BrowserServer::~BrowserServer() {
    // Ended without shutDown() (the application quit by itself): the pages
    // still go before their profiles.
    views_.clear();
    spareWindows_.clear();
    sessions_.clear();
}

void BrowserServer::log(Level level, const QString& message) {
    send({{QStringLiteral("kind"), QStringLiteral("log")}, {QStringLiteral("level"), levelText(level)},
          {QStringLiteral("message"), message}});
}

void BrowserServer::send(QJsonObject message) {
    if (broken_) return;
    const QByteArray bytes = webview::channel::frame(message);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(out_, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The program has gone: nothing to answer to any more.
            broken_ = true;
            QTimer::singleShot(0, this, [this] { shutDown(); });
            return;
        }
        written += n;
    }
}

void BrowserServer::readCommands() {
    char chunk[65536];
    const ssize_t n = ::read(in_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) return;
    if (n <= 0) {
        notifier_.setEnabled(false);
        return shutDown();
    }
    buffer_.append(chunk, n);
    auto taken = webview::channel::take(buffer_);
    if (!taken.error.isEmpty()) {
        log(Level::error, QStringLiteral("unreadable command from the program: ") + taken.error);
        notifier_.setEnabled(false);
        return shutDown();
    }
    for (const auto& command : taken.messages) {
        if (closing_) held_.push_back(command);
        else handle(command);
    }
}

Session* BrowserServer::session(const QJsonObject& command, const char* field) {
    auto it = sessions_.find(command.value(QLatin1String(field)).toInt());
    return it == sessions_.end() ? nullptr : it->second.get();
}

PageWindow::Report BrowserServer::viewReport(int view) {
    return [this, view](const QString& kind, QJsonObject fields) {
        fields.insert(QStringLiteral("kind"), kind);
        fields.insert(QStringLiteral("view"), view);
        send(std::move(fields));
    };
}

void BrowserServer::handle(const QJsonObject& command) {
    if (shuttingDown_) return;
    const QString kind = command.value(QStringLiteral("kind")).toString();
    const int id = command.value(QStringLiteral("id")).toInt();
    const auto logTo = [this](Level level, const QString& message) { log(level, message); };
    if (kind == QLatin1String("configure")) {
        testCaPem_ = command.value(QStringLiteral("testCa")).toString().toUtf8();
    } else if (kind == QLatin1String("ping")) {
        send({{QStringLiteral("kind"), QStringLiteral("pong")}, {QStringLiteral("n"), command.value(QStringLiteral("n"))}});
    } else if (kind == QLatin1String("profile")) {
        const QString path = command.value(QStringLiteral("path")).toString();
        if (!path.isEmpty())
            for (const auto& [other, s] : sessions_)
                if (s->persistent()) {
                    log(Level::error, QStringLiteral("a second persistent profile was asked for; refused"));
                    return;
                }
        logStep(logTo, QStringLiteral("profile asked for"));
        sessions_[id] = std::make_unique<Session>(path, logTo);
        logStep(logTo, QStringLiteral("profile made"));
    } else if (kind == QLatin1String("watch")) {
        Session* s = session(command);
        if (!s) return;
        watches_[id] = {texts(command.value(QStringLiteral("names"))), command.value(QStringLiteral("host")).toString(), {}};
        s->setChanged([this, id] { reportWatched(id); });
    } else if (kind == QLatin1String("closeProfile")) {
        closeSession(id, {});
    } else if (kind == QLatin1String("clear")) {
        Session* s = session(command);
        if (!s) return;
        const QJsonValue request = command.value(QStringLiteral("request"));
        s->clearDomains(texts(command.value(QStringLiteral("domains"))), [this, request, logTo] {
            logStep(logTo, QStringLiteral("site data cleared"));
            send({{QStringLiteral("kind"), QStringLiteral("cleared")}, {QStringLiteral("request"), request}});
        });
    } else if (kind == QLatin1String("cookies")) {
        Session* s = session(command);
        if (!s) return;
        const QJsonValue request = command.value(QStringLiteral("request"));
        const QStringList values = texts(command.value(QStringLiteral("values")));
        const QString from = command.value(QStringLiteral("from")).toString();
        s->whenCookiesLoaded([this, id, request, values, from] {
            Session* s = sessions_.count(id) ? sessions_[id].get() : nullptr;
            QJsonArray cookies;
            if (s)
                for (const auto& c : s->cookies())
                    cookies.append(cookieJson(c, values.contains(c.name) && (from.isEmpty() || belongsTo(c.domain, from))));
            send({{QStringLiteral("kind"), QStringLiteral("cookies")}, {QStringLiteral("request"), request},
                  {QStringLiteral("cookies"), cookies}});
        });
    } else if (kind == QLatin1String("prepareView")) {
        const int profile = command.value(QStringLiteral("profile")).toInt();
        Session* s = session(command, "profile");
        if (!s || spareWindows_.count(profile)) return;
        auto& window = spareWindows_[profile];
        window = std::make_unique<PageWindow>(*s, logTo);
        s->whenStarted([window = QPointer<PageWindow>(window.get())] {
            if (window) window->warm();
        });
    } else if (kind == QLatin1String("view")) {
        logStep(logTo, QStringLiteral("page window asked for"));
        const int view = command.value(QStringLiteral("view")).toInt();
        const int profile = command.value(QStringLiteral("profile")).toInt();
        Session* s = session(command, "profile");
        if (!s) return;
        PageWindow::Options options;
        options.title = command.value(QStringLiteral("title")).toString();
        options.popupTitle = command.value(QStringLiteral("popupTitle")).toString();
        options.scriptOrigin = command.value(QStringLiteral("scriptOrigin")).toString();
        options.loadingText = command.value(QStringLiteral("loadingText")).toString();
        options.sheetWindow = command.value(QStringLiteral("sheetWindow")).toString().toULongLong();
        const QJsonArray g = command.value(QStringLiteral("sheet")).toArray();
        if (g.size() == 4) options.sheetGeometry = QRect(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
        // The frame the desktop draws around the program's sheet: the page's
        // window gets the same, so it is placed whole before it is shown.
        const QJsonArray frame = command.value(QStringLiteral("frame")).toArray();
        if (frame.size() == 4)
            corvane::platform::seedExpectedFrame(
                QMargins(frame[0].toInt(), frame[1].toInt(), frame[2].toInt(), frame[3].toInt()));
        auto& window = views_[view];
        if (auto spare = spareWindows_.find(profile); spare != spareWindows_.end()) {
            window = std::move(spare->second);
            spareWindows_.erase(spare);
            logStep(logTo, QStringLiteral("page window taken as made ahead"));
        } else {
            window = std::make_unique<PageWindow>(*s, logTo);
        }
        window->open(std::move(options), testCaPem_, viewReport(view));
        viewSessions_[view] = profile;
        // Its first page starts loading before the window is shown.
        if (const QString url = command.value(QStringLiteral("url")).toString(); !url.isEmpty()) views_[view]->load(QUrl(url));
        views_[view]->presentOnceLoading();
    } else if (kind == QLatin1String("load") || kind == QLatin1String("present") || kind == QLatin1String("hide")) {
        auto it = views_.find(command.value(QStringLiteral("view")).toInt());
        if (it == views_.end()) return;
        if (kind == QLatin1String("load")) it->second->load(QUrl(command.value(QStringLiteral("url")).toString()));
        else if (kind == QLatin1String("present")) it->second->present();
        else {
            it->second->handKeyboardTo(command.value(QStringLiteral("focusTo")).toString().toULongLong());
            it->second->putAway();
        }
    } else if (kind == QLatin1String("closeView")) {
        const int view = command.value(QStringLiteral("view")).toInt();
        if (auto it = views_.find(view); it != views_.end())
            it->second->handKeyboardTo(command.value(QStringLiteral("focusTo")).toString().toULongLong());
        views_.erase(view);
        viewSessions_.erase(view);
    } else if (kind == QLatin1String("read")) {
        Session* s = session(command, "profile");
        DocumentRequest request;
        for (const auto& url : command.value(QStringLiteral("urls")).toArray()) request.urls.emplace_back(url.toString());
        for (const auto& v : command.value(QStringLiteral("cookies")).toArray()) {
            const QJsonObject c = v.toObject();
            request.cookies.push_back({c.value(QStringLiteral("name")).toString(), c.value(QStringLiteral("value")).toString(),
                                       c.value(QStringLiteral("domain")).toString(), c.value(QStringLiteral("path")).toString()});
        }
        request.timeLimit = std::chrono::milliseconds(command.value(QStringLiteral("limitMs")).toInt(20000));
        const auto answer = [this, id](const DocumentReading& reading) {
            QJsonArray bodies;
            for (const auto& body : reading.bodies) bodies.append(body ? QJsonValue(*body) : QJsonValue());
            send({{QStringLiteral("kind"), QStringLiteral("documents")}, {QStringLiteral("id"), id},
                  {QStringLiteral("bodies"), bodies}, {QStringLiteral("problem"), reading.problem}});
        };
        if (!s) {
            DocumentReading none;
            none.bodies.resize(request.urls.size());
            none.problem = QStringLiteral("no such profile in the browser process");
            return answer(none);
        }
        readDocuments(*s, std::move(request), testCaPem_, answer);
    } else if (kind == QLatin1String("quit")) {
        shutDown();
    } else {
        log(Level::error, QStringLiteral("unknown command from the program: ") + kind.left(40));
    }
}

void BrowserServer::reportWatched(int id) {
    auto s = sessions_.find(id);
    auto w = watches_.find(id);
    if (s == sessions_.end() || w == watches_.end()) return;
    QJsonArray cookies;
    for (const auto& c : s->second->cookies())
        if (w->second.names.contains(c.name) && belongsTo(c.domain, w->second.host)) cookies.append(cookieJson(c, true));
    if (w->second.last == cookies) return;
    w->second.last = cookies;
    send({{QStringLiteral("kind"), QStringLiteral("watched")}, {QStringLiteral("id"), id}, {QStringLiteral("cookies"), cookies}});
}

// Runs `then` once no page or reading uses the profile any more.
void BrowserServer::whenIdle(int id, std::function<void()> then) {
    auto it = sessions_.find(id);
    if (it == sessions_.end() || it->second->openViews == 0) return then();
    QTimer::singleShot(25, this, [this, id, then = std::move(then)]() mutable { whenIdle(id, std::move(then)); });
}

void BrowserServer::closeSession(int id, std::function<void()> then) {
    // Its windows go first; a reading under way ends by its own limit.
    spareWindows_.erase(id);
    for (auto it = views_.begin(); it != views_.end();) {
        if (viewSessions_[it->first] == id) {
            viewSessions_.erase(it->first);
            it = views_.erase(it);
        } else {
            ++it;
        }
    }
    if (!sessions_.count(id)) {
        if (then) then();
        return;
    }
    closing_ = true;
    whenIdle(id, [this, id, then = std::move(then)] {
        std::unique_ptr<Session> session = std::move(sessions_[id]);
        sessions_.erase(id);
        watches_.erase(id);
        const auto finished = [this, id, then](bool written) {
            send({{QStringLiteral("kind"), QStringLiteral("profileClosed")}, {QStringLiteral("id"), id},
                  {QStringLiteral("written"), written}});
            closing_ = false;
            if (then) then();
            for (const auto& command : std::exchange(held_, {})) {
                if (closing_) held_.push_back(command);
                else handle(command);
            }
        };
        if (!session->persistent()) {
            session.reset();
            return finished(true);
        }
        closeProfile(std::move(session), kProfileWriteAllowance, finished,
                     [this](Level level, const QString& message) { log(level, message); });
    });
}

void BrowserServer::shutDown() {
    if (shuttingDown_) return;
    shuttingDown_ = true;
    // Whatever holds it up, the process ends this long after being asked to.
    ::alarm(8);
    held_.clear();
    views_.clear();
    spareWindows_.clear();
    viewSessions_.clear();
    // A reading under way is of no use any more: it ends now, so its page
    // goes and the profiles close within the allowance.
    for (const auto& [id, session] : sessions_) session->endReadings(QStringLiteral("the browser process is closing"));
    closeNextSession();
}

// One profile after the other, the persistent one written out; then the end.
void BrowserServer::closeNextSession() {
    if (sessions_.empty()) {
        if (auto done = std::exchange(done_, {})) done(0);
        return;
    }
    closing_ = false;
    closeSession(sessions_.begin()->first, [this] { QTimer::singleShot(0, this, [this] { closeNextSession(); }); });
}

}  // namespace corvane::browser
