#include "app/webview/EngineProcess.h"

#include "app/InstallLayout.h"
#include "app/webview/BrowserChannel.h"
#include "app/webview/BrowserWindowPanel.h"
#include "shared/shell/AppLog.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <malloc.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvane::webview {

namespace {

constexpr const char* kCategory = "webview";
constexpr std::chrono::milliseconds kPingInterval{2000};

void log(AppLogLevel level, const QString& message) { AppLog::log(level, message.toStdString(), kCategory); }

QString kindOf(const QJsonObject& message) { return message.value(QStringLiteral("kind")).toString(); }

QJsonArray textArray(const QStringList& texts) {
    QJsonArray out;
    for (const auto& t : texts) out.append(t);
    return out;
}

std::vector<BrowserCookieRecord> cookiesFrom(const QJsonValue& value) {
    std::vector<BrowserCookieRecord> out;
    for (const auto& v : value.toArray()) {
        const QJsonObject c = v.toObject();
        out.push_back({c.value(QStringLiteral("name")).toString(), c.value(QStringLiteral("value")).toString(),
                       c.value(QStringLiteral("domain")).toString(), c.value(QStringLiteral("path")).toString()});
    }
    return out;
}

// In the child between fork and exec: a process group of its own, so the
// engine's processes can be ended with it, and none of the program's
// descriptors (the daemon's sockets, files) beyond the three standard ones.
// SIGTERM and SIGINT wait, blocked, until the browser process's handler is
// in place (it unblocks them): one that came earlier would end it before it
// could close its pages and profiles.
void prepareChild() {
    ::setpgid(0, 0);
    sigset_t terminating;
    sigemptyset(&terminating);
    sigaddset(&terminating, SIGTERM);
    sigaddset(&terminating, SIGINT);
    ::sigprocmask(SIG_BLOCK, &terminating, nullptr);
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    rlimit limit{};
    const int top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? int(limit.rlim_cur) : 65536;
    for (int fd = 3; fd < top; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

// ---- Handles ----

namespace {
// The page's window stands beside its sheet (the browser process places it
// there, at least this wide): where neither side of the sheet has that
// room but the screen has, the sheet moves aside, so the page covers none
// of it and what the sheet offers instead stays in view.
constexpr int kLeastPageWidth = 480;  // the sign-in pages still read at this width
constexpr int kPageWidth = 960;
void makeRoomBeside(QWidget* sheet) {
    const QScreen* screen = sheet->screen();
    if (!screen || !sheet->isVisible()) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = sheet->frameGeometry();
    if (area.right() - frame.right() >= kLeastPageWidth || frame.left() - area.left() >= kLeastPageWidth) return;
    const int page = std::min(kPageWidth, area.width() - frame.width());
    if (page < kLeastPageWidth) return;  // no room: the page covers part of the sheet
    const int left = std::max(area.left(), area.right() + 1 - page - frame.width());
    sheet->move(sheet->pos() + QPoint(left - frame.left(), 0));
}
}  // namespace

class EngineProcess::Session final : public BrowserSession {
public:
    Session(EngineProcess& engine, int id, bool persistent)
        : engine_(engine), id_(id), epoch_(engine.epoch()), persistent_(persistent) {}
    ~Session() override { engine_.sessionGone(*this); }

    bool alive() const { return !ended_; }
    void end() { ended_ = true; }
    int id() const { return id_; }
    int epoch() const { return epoch_; }
    bool persistent() const { return persistent_; }

    void readCookies(CookieQuery query, std::function<void(std::vector<BrowserCookieRecord>)> done) override {
        if (!alive()) return;
        engine_.request(epoch_,
                        {{QStringLiteral("kind"), QStringLiteral("cookies")},
                         {QStringLiteral("id"), id_},
                         {QStringLiteral("values"), textArray(query.values)},
                         {QStringLiteral("from"), query.valuesFrom}},
                        [done = std::move(done)](const QJsonObject& answer) {
                            done(cookiesFrom(answer.value(QStringLiteral("cookies"))));
                        });
    }
    void clearDomains(const QStringList& domains, std::function<void()> done) override {
        if (!alive()) return;
        engine_.request(epoch_,
                        {{QStringLiteral("kind"), QStringLiteral("clear")},
                         {QStringLiteral("id"), id_},
                         {QStringLiteral("domains"), textArray(domains)}},
                        [done = std::move(done)](const QJsonObject&) { done(); });
    }

private:
    EngineProcess& engine_;
    int id_;
    int epoch_;
    bool persistent_;
    bool ended_ = false;
};

class EngineProcess::View final : public BrowserView {
public:
    View(EngineProcess& engine, std::shared_ptr<BrowserSession> session, ViewOptions options, QWidget* parent)
        : engine_(engine), session_(std::move(session)), id_(engine.nextId()), options_(std::move(options)) {
        panel_ = new BrowserWindowPanel(options_.windowTitle,
                                        {.shown = [this] { follow(true); },
                                         .hidden = [this] { follow(false); },
                                         .bringForward = [this] { command(QStringLiteral("present")); }},
                                        parent);
        engine_.viewMade(id_, this);
    }
    ~View() override {
        engine_.viewGone(id_);
        if (opened_) command(QStringLiteral("closeView"), keyboardHome());
        delete panel_.data();
    }

    int epoch() const { return session().epoch(); }
    QWidget* widget() override { return panel_; }
    void load(const QUrl& url) override {
        if (!opened_) {
            pendingLoads_.push_back(url);
            return;
        }
        command(QStringLiteral("load"), {{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}});
    }
    QUrl url() const override { return url_; }
    std::vector<PopupWindow> popupWindows() const override {
        std::vector<PopupWindow> out;
        for (const auto& [serial, popup] : popups_) out.push_back(popup);
        return out;
    }
    void setEvents(ViewEvents events) override { events_ = std::move(events); }
    void putAway() override {
        if (opened_) command(QStringLiteral("hide"), keyboardHome());
    }
    quint64 pageWindow() const override { return pageWindow_; }

    void handle(const QJsonObject& event) {
        const QString kind = kindOf(event);
        const QUrl url(event.value(QStringLiteral("url")).toString());
        const int popup = event.value(QStringLiteral("popup")).toInt();
        if (kind == QLatin1String("started")) {
            if (events_.provisionalStarted) events_.provisionalStarted(url);
        } else if (kind == QLatin1String("committed")) {
            url_ = url;
            if (events_.committed) events_.committed(url);
        } else if (kind == QLatin1String("finished")) {
            url_ = url;
            if (events_.finished) events_.finished(url);
        } else if (kind == QLatin1String("failed")) {
            if (events_.failed) events_.failed(event.value(QStringLiteral("description")).toString());
        } else if (kind == QLatin1String("nav")) {
            if (events_.scriptNavigation)
                events_.scriptNavigation(event.value(QStringLiteral("reason")).toString(),
                                         event.value(QStringLiteral("host")).toString(),
                                         event.value(QStringLiteral("path")).toString());
        } else if (kind == QLatin1String("popupOpened")) {
            popups_[popup] = {event.value(QStringLiteral("title")).toString(),
                              QSize(event.value(QStringLiteral("width")).toInt(), event.value(QStringLiteral("height")).toInt()),
                              event.value(QStringLiteral("window")).toString().toULongLong()};
            if (events_.popupOpened) events_.popupOpened(url);
        } else if (kind == QLatin1String("popupWindow")) {
            if (auto it = popups_.find(popup); it != popups_.end())
                it->second.window = event.value(QStringLiteral("window")).toString().toULongLong();
        } else if (kind == QLatin1String("popupClosed")) {
            popups_.erase(popup);
            if (events_.popupClosed) events_.popupClosed();
        } else if (kind == QLatin1String("window")) {
            pageWindow_ = event.value(QStringLiteral("window")).toString().toULongLong();
            if (panel_) panel_->pageWindowShown();
        } else if (kind == QLatin1String("quitKey")) {
            // Ctrl+Q in the page's window: as if pressed in the sheet, where
            // the program answers it.
            if (panel_)
                QCoreApplication::postEvent(panel_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier));
        }
    }
    // The browser has gone under the page; `cause` none at the program's end.
    void end(std::optional<BrowserEnd> cause) {
        popups_.clear();
        pageWindow_ = 0;
        if (panel_) panel_->showStopped();
        if (cause && events_.ended) events_.ended(*cause);
    }

private:
    Session& session() const { return static_cast<Session&>(*session_); }
    // The page's window may hold the keyboard as it hides or goes: it hands
    // the keyboard to the sheet while the sheet shows, else to the window
    // under it (X11, where one process's window may name another's), not
    // to whatever window the display would choose.
    QJsonObject keyboardHome() const {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !panel_) return {};
        QWidget* home = panel_->window();
        if (!home->isVisible()) home = home->parentWidget() ? home->parentWidget()->window() : nullptr;
        if (!home || !home->isVisible()) return {};
        return {{QStringLiteral("focusTo"), QString::number(quint64(home->winId()))}};
    }
    void command(const QString& kind, QJsonObject fields = {}) {
        if (!session().alive()) return;
        fields.insert(QStringLiteral("kind"), kind);
        fields.insert(QStringLiteral("view"), id_);
        engine_.send(epoch(), std::move(fields));
    }

    // The page's window follows the sheet: made when the stand-in first
    // shows, hidden and shown again with it.
    void follow(bool shown) {
        if (!session().alive()) return;
        if (!shown) return putAway();
        if (opened_) return command(QStringLiteral("present"));
        if (opening_) return;
        opening_ = true;
        // Placed once the sheet's own place is known, on a later turn.
        QTimer::singleShot(0, panel_, [this] { open(); });
    }
    void open() {
        if (!session().alive()) return;
        opened_ = true;
        QWidget* sheet = panel_->window();
        makeRoomBeside(sheet);
        const QRect over = sheet->frameGeometry();
        QJsonObject fields{{QStringLiteral("profile"), session().id()},
                           {QStringLiteral("title"), options_.windowTitle},
                           {QStringLiteral("popupTitle"), options_.popupTitle},
                           {QStringLiteral("scriptOrigin"), options_.scriptOrigin},
                           {QStringLiteral("loadingText"), BrowserWindowPanel::loadingText()},
                           {QStringLiteral("sheet"), QJsonArray{over.x(), over.y(), over.width(), over.height()}}};
        if (const QWindow* handle = sheet->windowHandle(); handle && !handle->frameMargins().isNull()) {
            const QMargins m = handle->frameMargins();
            fields.insert(QStringLiteral("frame"), QJsonArray{m.left(), m.top(), m.right(), m.bottom()});
        }
        // Only X11 lets one process's window name another's as its parent.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            fields.insert(QStringLiteral("sheetWindow"), QString::number(quint64(sheet->winId())));
        // The page it opens on comes with it: the browser starts loading it
        // before it draws the window, which on a busy machine takes a while.
        auto loads = std::exchange(pendingLoads_, {});
        if (!loads.empty()) {
            fields.insert(QStringLiteral("url"), loads.front().toString(QUrl::FullyEncoded));
            loads.erase(loads.begin());
        }
        command(QStringLiteral("view"), std::move(fields));
        for (const auto& url : loads) load(url);
        if (!panel_->isVisible()) putAway();
    }

    EngineProcess& engine_;
    std::shared_ptr<BrowserSession> session_;
    int id_;
    ViewOptions options_;
    ViewEvents events_;
    QPointer<BrowserWindowPanel> panel_;
    bool opening_ = false;
    bool opened_ = false;
    std::vector<QUrl> pendingLoads_;
    QUrl url_;
    std::map<int, PopupWindow> popups_;  // by the page's own numbering, in order
    quint64 pageWindow_ = 0;
};

// ---- The process ----

EngineProcess::EngineProcess(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    ping_.setInterval(kPingInterval);
    connect(&ping_, &QTimer::timeout, this, [this] {
        const auto now = std::chrono::steady_clock::now();
        // The program itself stood still (its answers wait unread): the
        // silence meanwhile is not the process's.
        if (now - lastTick_ > kPingInterval * 2) lastHeard_ = std::max(lastHeard_, now - kPingInterval);
        lastTick_ = now;
        if (quitting_) {
            // It was asked to end and has not.
            if (now - quitAt_ > options_.answerAllowance)
                stopAnswering(QStringLiteral("it did not end within %1 ms").arg(options_.answerAllowance.count()));
            return;
        }
        if (now - lastHeard_ > options_.answerAllowance)
            return stopAnswering(QStringLiteral("it did not answer for %1 ms").arg(options_.answerAllowance.count()));
        write(channel::frame({{QStringLiteral("kind"), QStringLiteral("ping")}}));
    });
}

EngineProcess::~EngineProcess() {
    if (process_) {
        process_->disconnect(this);
        killGroup();
        process_->waitForFinished(1000);
    }
}

bool EngineProcess::running() const { return process_ != nullptr; }

qint64 EngineProcess::processId() const { return process_ ? pid_ : 0; }

void EngineProcess::start() {
    process_ = std::make_unique<QProcess>();
    processEpoch_ = epoch_;
    ++started_;
    quitting_ = false;
    cause_.reset();
    inbox_.clear();
    process_->setProgram(options_.executable);
    QStringList arguments;
    if (!options_.engineArguments.isEmpty()) arguments << QStringLiteral("--webEngineArgs") << options_.engineArguments;
    process_->setArguments(arguments);
    // Where a screen reader listens to the program, it listens to the page too.
    if (QAccessible::isActive()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        process_->setProcessEnvironment(environment);
    }
    // Its standard error is the program's; standard output is the channel.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setChildProcessModifier(prepareChild);
    QProcess* process = process_.get();
    // What comes while a command is being written (write(), below) waits
    // for the event loop: the caller is half-way through its own step.
    const auto when = [this](std::function<void()> step) {
        if (writing_) QTimer::singleShot(0, this, std::move(step));
        else step();
    };
    connect(process, &QProcess::readyReadStandardOutput, this, [this, when] { when([this] { receive(); }); });
    connect(process, &QProcess::errorOccurred, this, [this, process, when](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        when([this, process, why = process->errorString()] {
            if (process == process_.get()) processEnded(false, QStringLiteral("could not be started: ") + why);
        });
    });
    connect(process, &QProcess::finished, this, [this, process, when](int code, QProcess::ExitStatus status) {
        when([this, process, code, status] {
            if (process != process_.get()) return;
            receive();
            processEnded(status == QProcess::NormalExit && code == 0,
                         status == QProcess::NormalExit ? QStringLiteral("status %1").arg(code) : QStringLiteral("crashed"));
        });
    });
    process_->start(QIODevice::ReadWrite);
    // Kept: once it has ended, QProcess no longer tells it.
    pid_ = process_->processId();
    lastHeard_ = lastTick_ = std::chrono::steady_clock::now();
    ping_.start();
    log(AppLogLevel::info, QStringLiteral("browser process %1 started").arg(pid_));
    write(channel::frame({{QStringLiteral("kind"), QStringLiteral("configure")},
                          {QStringLiteral("testCa"), QString::fromUtf8(options_.testCaPem)}}));
}

void EngineProcess::write(const QByteArray& bytes) {
    if (!process_) return;
    process_->write(bytes);
    // Out now, not once the event loop comes round to the pipe: a sheet
    // that asks for its page and then draws itself would hold the command
    // back for as long as its drawing takes on a busy machine. (Where the
    // pipe is full, the wait reads the process's output meanwhile.)
    writing_ = true;
    process_->waitForBytesWritten(0);
    writing_ = false;
}

void EngineProcess::send(int epoch, QJsonObject command) {
    const QByteArray bytes = channel::frame(command);
    if (process_ && epoch == processEpoch_) return write(bytes);
    // A handle of the next process: it starts now, or once the last has ended.
    if (shuttingDown_ || epoch != epoch_) return;
    if (process_) return waiting_.push_back(bytes);
    start();
    write(bytes);
}

void EngineProcess::request(int epoch, QJsonObject command, std::function<void(const QJsonObject&)> answer) {
    const int id = nextId();
    command.insert(QStringLiteral("request"), id);
    answers_[id] = {epoch, std::move(answer)};
    send(epoch, std::move(command));
}

void EngineProcess::receive() {
    if (!process_) return;
    inbox_.append(process_->readAllStandardOutput());
    auto taken = channel::take(inbox_);
    if (!taken.messages.empty()) lastHeard_ = std::chrono::steady_clock::now();
    QProcess* process = process_.get();
    for (const auto& message : taken.messages) {
        dispatch(message);
        if (process != process_.get()) return;  // it ended meanwhile
    }
    if (!taken.error.isEmpty()) {
        cause_ = BrowserEnd::crashed;
        log(AppLogLevel::error, QStringLiteral("browser process sent %1; ended it").arg(taken.error));
        killGroup();
    }
}

void EngineProcess::dispatch(const QJsonObject& message) {
    const QString kind = kindOf(message);
    if (message.contains(QStringLiteral("view"))) {
        auto it = views_.find(message.value(QStringLiteral("view")).toInt());
        if (it != views_.end() && it->second->epoch() == processEpoch_) it->second->handle(message);
        return;
    }
    if (kind == QLatin1String("log")) {
        const auto level = appLogLevelFromRawValue(message.value(QStringLiteral("level")).toString().toStdString());
        log(level.value_or(AppLogLevel::info), message.value(QStringLiteral("message")).toString());
    } else if (kind == QLatin1String("cookies") || kind == QLatin1String("cleared")) {
        auto it = answers_.find(message.value(QStringLiteral("request")).toInt());
        if (it == answers_.end()) return;
        auto answer = std::move(it->second.done);
        answers_.erase(it);
        answer(message);
    } else if (kind == QLatin1String("watched")) {
        if (message.value(QStringLiteral("id")).toInt() == persistentId_)
            watched_ = cookiesFrom(message.value(QStringLiteral("cookies")));
    } else if (kind == QLatin1String("documents")) {
        DocumentReading reading;
        for (const auto& body : message.value(QStringLiteral("bodies")).toArray())
            reading.bodies.push_back(body.isString() ? std::optional<QString>(body.toString()) : std::nullopt);
        reading.problem = message.value(QStringLiteral("problem")).toString();
        finishReading(message.value(QStringLiteral("id")).toInt(), std::move(reading));
    } else if (kind == QLatin1String("profileClosed")) {
        closingSessions_ = std::max(0, closingSessions_ - 1);
        if (message.value(QStringLiteral("id")).toInt() == persistentId_) {
            persistentId_ = 0;
            watched_.reset();
            settle(message.value(QStringLiteral("written")).toBool() ? ProfileClosing::written : ProfileClosing::notWritten);
        }
        endIfIdle();
    }
}

std::shared_ptr<BrowserSession> EngineProcess::persistentSession(const QString& storagePath) {
    if (auto held = persistent_.lock(); held && static_cast<Session&>(*held).alive()) return held;
    const int id = nextId();
    auto session = std::make_shared<Session>(*this, id, true);
    persistent_ = session;
    sessions_[id] = session.get();
    send(epoch_, {{QStringLiteral("kind"), QStringLiteral("profile")}, {QStringLiteral("id"), id},
                  {QStringLiteral("path"), storagePath}});
    // Its cookies the refresh follows are reported as they change.
    sendWatch(*session);
    persistentId_ = id;
    watched_.reset();
    return session;
}

BrowserSession* EngineProcess::openedPersistentSession() {
    auto held = persistent_.lock();
    return held && static_cast<Session&>(*held).alive() ? held.get() : nullptr;
}

std::shared_ptr<BrowserSession> EngineProcess::offTheRecordSession() {
    const int id = nextId();
    auto session = std::make_shared<Session>(*this, id, false);
    sessions_[id] = session.get();
    send(epoch_, {{QStringLiteral("kind"), QStringLiteral("profile")}, {QStringLiteral("id"), id}});
    return session;
}

void EngineProcess::sessionGone(Session& session) {
    if (sessions_.erase(session.id()) == 0 || !session.alive()) return;
    ++closingSessions_;
    if (session.persistent()) persistentClosing_ = true;
    send(session.epoch(), {{QStringLiteral("kind"), QStringLiteral("closeProfile")}, {QStringLiteral("id"), session.id()}});
}

std::unique_ptr<BrowserView> EngineProcess::createView(std::shared_ptr<BrowserSession> session, ViewOptions options,
                                                       QWidget* parent) {
    return std::make_unique<View>(*this, std::move(session), std::move(options), parent);
}

void EngineProcess::prepareView(const std::shared_ptr<BrowserSession>& session) {
    const auto* own = static_cast<const Session*>(session.get());
    if (!own || !own->alive()) return;
    send(own->epoch(), {{QStringLiteral("kind"), QStringLiteral("prepareView")}, {QStringLiteral("profile"), own->id()}});
}

void EngineProcess::readDocuments(std::shared_ptr<BrowserSession> session, DocumentRequest request,
                                  std::function<void(DocumentReading)> done) {
    auto* own = static_cast<Session*>(session.get());
    const int id = nextId();
    Reading reading;
    reading.epoch = own->epoch();
    reading.documents = request.urls.size();
    reading.done = std::move(done);
    reading.deadline = std::make_unique<QTimer>();
    reading.deadline->setSingleShot(true);
    const auto limit = request.timeLimit + options_.readingGrace;
    connect(reading.deadline.get(), &QTimer::timeout, this, [this, id, limit] {
        // Past its own limit and more: the process is stuck.
        DocumentReading none;
        none.problem = QStringLiteral("the browser process did not answer within %1 ms").arg(limit.count());
        finishReading(id, std::move(none));
        stopAnswering(QStringLiteral("a reading was not answered within %1 ms").arg(limit.count()));
    });
    reading.session = std::move(session);
    readings_[id] = std::move(reading);
    if (!own->alive()) {
        QTimer::singleShot(0, this, [this, id] {
            DocumentReading none;
            none.problem = QStringLiteral("the browser process has ended");
            finishReading(id, std::move(none));
        });
        return;
    }
    QJsonArray urls;
    for (const auto& url : request.urls) urls.append(url.toString(QUrl::FullyEncoded));
    QJsonArray cookies;
    for (const auto& c : request.cookies)
        cookies.append(QJsonObject{{QStringLiteral("name"), c.name}, {QStringLiteral("value"), c.value},
                                   {QStringLiteral("domain"), c.domain}, {QStringLiteral("path"), c.path}});
    readings_[id].deadline->start(limit);
    send(own->epoch(), {{QStringLiteral("kind"), QStringLiteral("read")},
                        {QStringLiteral("id"), id},
                        {QStringLiteral("profile"), own->id()},
                        {QStringLiteral("urls"), urls},
                        {QStringLiteral("cookies"), cookies},
                        {QStringLiteral("limitMs"), qint64(request.timeLimit.count())}});
}

void EngineProcess::finishReading(int id, DocumentReading reading) {
    auto it = readings_.find(id);
    if (it == readings_.end()) return;
    Reading finished = std::move(it->second);
    readings_.erase(it);
    reading.bodies.resize(finished.documents);
    // The profile is let go first: the answer may wait for its close.
    finished.session.reset();
    finished.done(std::move(reading));
    endIfIdle();
}

void EngineProcess::whenProfileSettled(std::function<void(ProfileClosing)> done) {
    if (openedPersistentSession()) return done(ProfileClosing::keptOpen);
    if (!persistentClosing_) return done(lastCloseWritten_ ? ProfileClosing::written : ProfileClosing::notWritten);
    settling_.push_back(std::move(done));
}

void EngineProcess::settle(ProfileClosing closing) {
    persistentClosing_ = false;
    lastCloseWritten_ = closing == ProfileClosing::written;
    for (auto& done : std::exchange(settling_, {})) done(closing);
}

void EngineProcess::watchCookies(CookieWatch watch) {
    watch_ = std::move(watch);
    if (auto held = persistent_.lock(); held && static_cast<Session&>(*held).alive()) sendWatch(static_cast<Session&>(*held));
}

void EngineProcess::sendWatch(Session& session) {
    if (watch_.names.isEmpty()) return;
    send(session.epoch(), {{QStringLiteral("kind"), QStringLiteral("watch")}, {QStringLiteral("id"), session.id()},
                           {QStringLiteral("names"), textArray(watch_.names)}, {QStringLiteral("host"), watch_.host}});
}

std::optional<std::vector<BrowserCookieRecord>> EngineProcess::watchedCookies() const {
    return process_ && persistentId_ != 0 ? watched_ : std::nullopt;
}

// Nothing holds a profile or reads: the process goes, and the engine's
// memory with it.
void EngineProcess::endIfIdle() {
    if (!process_ || quitting_ || !sessions_.empty() || !readings_.empty() || closingSessions_ > 0) return;
    quit();
}

void EngineProcess::quit() {
    write(channel::frame({{QStringLiteral("kind"), QStringLiteral("quit")}}));
    quitting_ = true;
    quitAt_ = std::chrono::steady_clock::now();
    // What is asked for from now on is the next process's.
    ++epoch_;
}

void EngineProcess::stopAnswering(const QString& why) {
    if (!process_) return;
    cause_ = BrowserEnd::stoppedAnswering;
    log(AppLogLevel::error, QStringLiteral("browser process stopped answering (%1); ended it").arg(why));
    killGroup();
}

void EngineProcess::killGroup() {
    if (!process_) return;
    // Its group holds the engine's own processes too.
    if (pid_ > 0) ::kill(-pid_t(pid_), SIGKILL);
    process_->kill();
}

void EngineProcess::processEnded(bool clean, const QString& description) {
    if (!process_) return;
    ping_.stop();
    const bool expected = quitting_ && clean;
    // The group goes with its leader: an engine process left behind by a
    // crash does not outlive it.
    const qint64 pid = pid_;
    if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
    pid_ = 0;
    process_.release()->deleteLater();
    const int ended = processEpoch_;
    processEpoch_ = 0;
    if (!quitting_) ++epoch_;
    quitting_ = false;
    lastEnding_ = Ending{clean, description, pid};
    if (!expected) ++endedBadly_;
    log(expected ? AppLogLevel::info : AppLogLevel::error,
        QStringLiteral("browser process %1 ended: %2").arg(pid).arg(description));
    const std::optional<BrowserEnd> cause = expected ? std::nullopt : std::optional(cause_.value_or(BrowserEnd::crashed));
    for (auto it = answers_.begin(); it != answers_.end();) it = it->second.epoch == ended ? answers_.erase(it) : std::next(it);
    closingSessions_ = 0;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second->epoch() != ended) {
            ++it;
            continue;
        }
        if (it->first == persistentId_) {
            persistentId_ = 0;
            watched_.reset();
        }
        it->second->end();
        it = sessions_.erase(it);
    }
    if (persistentClosing_) settle(ProfileClosing::notWritten);
    for (auto& [id, view] : std::map<int, View*>(views_))
        if (views_.count(id) && view->epoch() == ended) view->end(cause);
    std::vector<int> readings;
    for (const auto& [id, r] : readings_)
        if (r.epoch == ended) readings.push_back(id);
    for (int id : readings) {
        DocumentReading none;
        none.problem = QStringLiteral("the browser process ended (%1)").arg(description);
        finishReading(id, std::move(none));
    }
    // The sheets' pages and readings are over: what the program freed of
    // theirs goes back to the system rather than staying in the heap.
    if (views_.empty() && readings_.empty()) ::malloc_trim(0);
    // Asked for while it was ending: the next one starts.
    if (!waiting_.empty() && !shuttingDown_) {
        auto queued = std::exchange(waiting_, {});
        start();
        for (const auto& bytes : queued) write(bytes);
    }
}

bool EngineProcess::shutDown(std::chrono::milliseconds allowance) {
    shuttingDown_ = true;
    waiting_.clear();
    if (!process_) return lastCloseWritten_;
    bool written = lastCloseWritten_;
    if (persistentId_ != 0 || persistentClosing_)
        settling_.push_back([&written](ProfileClosing c) { written = c == ProfileClosing::written; });
    QEventLoop loop;
    const auto ended = connect(process_.get(), &QProcess::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    if (!quitting_) quit();
    QTimer::singleShot(allowance, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(ended);
    if (process_) {
        log(AppLogLevel::error, QStringLiteral("browser process did not end within %1 ms; ended it").arg(allowance.count()));
        written = false;
        killGroup();
        process_->waitForFinished(1000);
        if (process_) processEnded(false, QStringLiteral("ended at quit"));
    }
    settling_.clear();
    return written;
}

// ---- The program's ----

QByteArray testCaPem() {
    // Only a test-mode run trusts the loopback test CA, and only that one.
    if (CorvaneStorageContext::current().mode() != CorvaneStorageContext::Mode::test) return {};
    const char* caFile = std::getenv("CORVANE_TEST_CA_FILE");
    if (!caFile) return {};
    QFile file(QString::fromLocal8Bit(caFile));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {
EngineProcess*& standard() {
    static EngineProcess* browser = nullptr;
    return browser;
}
}  // namespace

EngineProcess* standardBrowser() {
    static bool looked = false;
    if (standard() || looked) return standard();
    looked = true;
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& path : install_layout::browserCandidates(dir)) {
        const QFileInfo file(path);
        if (!file.isFile() || !file.isExecutable()) continue;
        EngineProcess::Options options;
        options.executable = file.absoluteFilePath();
        options.testCaPem = testCaPem();
        // Owned by the application object; shut down before it goes.
        standard() = new EngineProcess(std::move(options), QCoreApplication::instance());
        QObject::connect(standard(), &QObject::destroyed, [] { standard() = nullptr; });
        return standard();
    }
    log(AppLogLevel::error, QStringLiteral("embedded browser not found"));
    return nullptr;
}

EngineProcess* madeStandardBrowser() { return standard(); }

}  // namespace corvane::webview
