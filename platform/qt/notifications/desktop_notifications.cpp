#include "platform/qt/notifications/desktop_notifications.h"

#include "platform/base/atomic_file.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <utility>

namespace corvane::platform {

const char* toString(NotificationAuthorizationStatus status) {
    switch (status) {
    case NotificationAuthorizationStatus::notDetermined: return "notDetermined";
    case NotificationAuthorizationStatus::denied: return "denied";
    case NotificationAuthorizationStatus::authorized: return "authorized";
    case NotificationAuthorizationStatus::provisional: return "provisional";
    case NotificationAuthorizationStatus::ephemeral: return "ephemeral";
    case NotificationAuthorizationStatus::noServer: return "noServer";
    }
    return "notDetermined";
}

namespace {

QDBusMessage methodCall(const char* method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(FreedesktopNotificationCenter::serviceName),
                                          QString::fromLatin1(FreedesktopNotificationCenter::objectPath),
                                          QString::fromLatin1(FreedesktopNotificationCenter::interfaceName),
                                          QString::fromLatin1(method));
}

// A stuck server may hold up a quit this long at most.
constexpr int notifyTimeoutMs = 5000;

// The program's instances read and rewrite a shared file one at a time.
class SharedFileLock {
public:
    explicit SharedFileLock(const std::filesystem::path& file) {
        const auto path = file.parent_path() / (file.filename().string() + ".lock");
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~SharedFileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    SharedFileLock(const SharedFileLock&) = delete;
    SharedFileLock& operator=(const SharedFileLock&) = delete;

private:
    int fd_ = -1;
};

QJsonArray readEntries(const std::filesystem::path& file, const char* member) {
    const auto bytes = readFile(file, 4 * 1024 * 1024);
    if (!bytes) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(bytes.value())).object().value(member).toArray();
}

bool writeEntries(const std::filesystem::path& file, const char* member, const QJsonArray& entries) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto bytes = QJsonDocument(QJsonObject{{member, entries}}).toJson(QJsonDocument::Compact).toStdString();
    return writeFileAtomically(file, bytes, 0600).ok();
}

QJsonArray readRemembered(const std::filesystem::path& file) { return readEntries(file, "shown"); }

void writeRemembered(const std::filesystem::path& file, const QJsonArray& entries) {
    (void)writeEntries(file, "shown", entries);  // an unwritten entry only costs the answer after a restart
}

// A waiting request as the waiting file holds it.
QJsonObject waitingEntry(const NotificationRequest& request) {
    const auto& c = request.content;
    QJsonObject info;
    for (const auto& [key, value] : c.userInfo) info.insert(QString::fromStdString(key), QString::fromStdString(value));
    return QJsonObject{{"identifier", QString::fromStdString(request.identifier)},
                       {"key", QString::fromStdString(request.waitingKey)},
                       {"title", QString::fromStdString(c.title)},
                       {"body", QString::fromStdString(c.body)},
                       {"category", QString::fromStdString(c.categoryIdentifier)},
                       {"sound", int(c.sound.kind)},
                       {"soundName", QString::fromStdString(c.sound.name)},
                       {"thread", QString::fromStdString(c.threadIdentifier)},
                       {"level", int(c.interruptionLevel)},
                       {"userInfo", info}};
}

std::optional<NotificationRequest> waitingRequestOf(const QJsonObject& entry) {
    const auto text = [&](const char* name) { return entry.value(name).toString().toStdString(); };
    NotificationRequest r;
    r.identifier = text("identifier");
    if (r.identifier.empty()) return std::nullopt;
    r.waitingKey = text("key");
    r.keptAcrossRestarts = true;
    r.content.title = text("title");
    r.content.body = text("body");
    r.content.categoryIdentifier = text("category");
    const int sound = entry.value("sound").toInt(0);
    if (sound < 0 || sound > int(NotificationSound::Kind::named)) return std::nullopt;
    r.content.sound = {NotificationSound::Kind(sound), text("soundName")};
    r.content.threadIdentifier = text("thread");
    const int level = entry.value("level").toInt(1);
    if (level < 0 || level > int(NotificationInterruptionLevel::timeSensitive)) return std::nullopt;
    r.content.interruptionLevel = NotificationInterruptionLevel(level);
    const auto info = entry.value("userInfo").toObject();
    for (auto it = info.begin(); it != info.end(); ++it)
        if (it.value().isString()) r.content.userInfo[it.key().toStdString()] = it.value().toString().toStdString();
    return r;
}

bool isEntryFor(const QJsonObject& entry, uint id, const QString& server) {
    return entry.value("id").toDouble(-1) == double(id) && entry.value("server").toString() == server;
}

// An answer is another instance's to handle while that instance runs.
bool posterIsGone(const QJsonObject& entry) {
    const auto pid = static_cast<pid_t>(entry.value("pid").toDouble(0));
    if (pid <= 0 || pid == ::getpid()) return true;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection bus)
    : FreedesktopNotificationCenter(std::move(bus), Options{}) {}

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection bus, Options options, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), options_(std::move(options)) {
    const QString service = QString::fromLatin1(serviceName);
    // Naming the service makes the bus library accept these signals only
    // from the name's current owner.
    bus_.connect(service, QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                 QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(service, QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                 QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    watcher_ = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { serverChanged(newOwner); });
    if (!options_.waitingFile.empty()) takeUpWaitingFile();
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter() = default;

void FreedesktopNotificationCenter::serverChanged(const QString& newOwner) {
    // A new server knows neither our ids nor its predecessor's capabilities.
    ++serverGeneration_;
    capabilities_.reset();
    askingCapabilities_ = false;
    delivered_.clear();
    deliveredOrder_.clear();
    if (!newOwner.isEmpty()) {
        // What waited for a server goes to this one, oldest first.
        for (auto& pending : std::exchange(waiting_, {})) queued_.push_back(std::move(pending));
    }
    if (!queued_.empty()) askCapabilities();
    deliveryStateChanged();
}

void FreedesktopNotificationCenter::add(const NotificationRequest& request, DeliveryHandler done) {
    if (!request.waitingKey.empty()) dropWaiting(request.waitingKey);
    Pending pending{request, std::move(done)};
    if (capabilities_) {
        send(std::move(pending));
        return;
    }
    queued_.push_back(std::move(pending));
    askCapabilities();
}

void FreedesktopNotificationCenter::dropWaiting(const std::string& key) {
    const auto replaced = std::remove_if(waiting_.begin(), waiting_.end(),
                                         [&](const Pending& p) { return p.request.waitingKey == key; });
    if (replaced == waiting_.end()) return;
    for (auto it = replaced; it != waiting_.end(); ++it)
        if (inWaitingFile_.contains(it->request.identifier)) forgetWaitingInFile(it->request.identifier);
    waiting_.erase(replaced, waiting_.end());
    deliveryStateChanged();
}

void FreedesktopNotificationCenter::keep(Pending pending, const std::string& error) {
    const auto& key = pending.request.waitingKey;
    // A newer request of the same notice is already waiting: this one is over.
    if (!key.empty() && std::any_of(waiting_.begin(), waiting_.end(),
                                    [&](const Pending& p) { return p.request.waitingKey == key; })) {
        if (inWaitingFile_.contains(pending.request.identifier)) forgetWaitingInFile(pending.request.identifier);
        return;
    }
    if (pending.request.keptAcrossRestarts && !options_.waitingFile.empty()) keepWaitingInFile(pending.request);
    auto done = pending.done;
    waiting_.push_back(std::move(pending));
    if (done) done(DeliveryReport{false, error});
    deliveryStateChanged();
}

void FreedesktopNotificationCenter::deliveryStateChanged() {
    if (deliveryStateHandler_) deliveryStateHandler_();
}

void FreedesktopNotificationCenter::keepWaitingInFile(const NotificationRequest& request) {
    SharedFileLock lock(options_.waitingFile);
    QJsonArray entries;
    for (const auto& entry : readEntries(options_.waitingFile, "waiting"))
        if (entry.toObject().value("identifier").toString().toStdString() != request.identifier) entries.append(entry);
    entries.append(waitingEntry(request));
    if (writeEntries(options_.waitingFile, "waiting", entries)) inWaitingFile_.insert(request.identifier);
}

void FreedesktopNotificationCenter::forgetWaitingInFile(const std::string& identifier) {
    inWaitingFile_.erase(identifier);
    SharedFileLock lock(options_.waitingFile);
    const auto before = readEntries(options_.waitingFile, "waiting");
    QJsonArray entries;
    for (const auto& entry : before)
        if (entry.toObject().value("identifier").toString().toStdString() != identifier) entries.append(entry);
    if (entries.size() != before.size()) (void)writeEntries(options_.waitingFile, "waiting", entries);
}

void FreedesktopNotificationCenter::takeUpWaitingFile() {
    // This instance takes over what an earlier one left waiting; each
    // request stays in the file until a server has it.
    SharedFileLock lock(options_.waitingFile);
    for (const auto& entry : readEntries(options_.waitingFile, "waiting")) {
        auto request = waitingRequestOf(entry.toObject());
        if (!request) continue;
        inWaitingFile_.insert(request->identifier);
        queued_.push_back({std::move(*request), {}});
    }
    if (!queued_.empty()) QTimer::singleShot(0, this, [this] { if (!queued_.empty() && !capabilities_) askCapabilities(); });
}

void FreedesktopNotificationCenter::whenFinished(const QDBusPendingCall& call,
                                                 std::function<void(QDBusPendingCallWatcher&)> done) {
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    inFlight_.insert(watcher);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, done = std::move(done)] {
        if (inFlight_.erase(watcher) == 0) return;  // already handled
        watcher->deleteLater();
        done(*watcher);
    });
}

void FreedesktopNotificationCenter::askCapabilities() {
    if (askingCapabilities_) return;
    askingCapabilities_ = true;
    const auto generation = serverGeneration_;
    whenFinished(bus_.asyncCall(methodCall("GetCapabilities")), [this, generation](QDBusPendingCallWatcher& w) {
        if (generation != serverGeneration_) return;
        QDBusPendingReply<QStringList> reply = w;
        takeCapabilities(reply.isError() ? std::nullopt : std::optional<QStringList>(reply.value()));
    });
}

void FreedesktopNotificationCenter::takeCapabilities(const std::optional<QStringList>& answer) {
    askingCapabilities_ = false;
    // Without an answer, send plain text and let the server refuse.
    capabilities_ = answer.value_or(QStringList{});
    for (auto& pending : std::exchange(queued_, {})) send(std::move(pending));
}

void FreedesktopNotificationCenter::finishDeliveries(std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    if (!queued_.empty() && !capabilities_) {
        const QDBusMessage reply =
            bus_.call(methodCall("GetCapabilities"), QDBus::Block, int(std::max<qint64>(deadline.remainingTime(), 1)));
        takeCapabilities(reply.type() == QDBusMessage::ReplyMessage
                             ? std::optional<QStringList>(reply.arguments().value(0).toStringList())
                             : std::nullopt);
    }
    // Each watcher's finished() runs inside its wait.
    const auto waiting = inFlight_;
    for (auto* watcher : waiting) {
        if (deadline.hasExpired()) break;
        if (inFlight_.contains(watcher)) watcher->waitForFinished();
    }
}

void FreedesktopNotificationCenter::send(Pending pending) {
    const auto& request = pending.request;
    const auto& content = request.content;
    QString body = QString::fromStdString(content.body);
    if (capabilities_->contains(QStringLiteral("body-markup"))) body = escapeMarkup(body);

    QDBusMessage call = methodCall("Notify");
    call << options_.applicationName << uint(0) << options_.appIcon << QString::fromStdString(content.title) << body
         << actionsFor(content.categoryIdentifier) << hintsFor(content) << int(-1);

    Delivered delivered{request.identifier, content.categoryIdentifier, content.userInfo, {}};
    const auto generation = serverGeneration_;
    whenFinished(bus_.asyncCall(call, notifyTimeoutMs), [this, generation, delivered = std::move(delivered),
                                                         pending = std::move(pending)](QDBusPendingCallWatcher& w) mutable {
        QDBusPendingReply<uint> reply = w;
        if (reply.isError() && generation != serverGeneration_) {
            add(pending.request, std::move(pending.done));  // the server changed meanwhile: to the new one
            return;
        }
        if (reply.isError()) {
            // Kept whichever server refused it: the next one may take it.
            const QDBusError error = reply.error();
            keep(std::move(pending), (error.name() + QStringLiteral(": ") + error.message()).toStdString());
            return;
        }
        if (inWaitingFile_.contains(pending.request.identifier)) forgetWaitingInFile(pending.request.identifier);
        if (generation == serverGeneration_) {
            delivered.server = reply.reply().service().toStdString();
            remember(reply.value(), std::move(delivered));
        }
        if (pending.done) pending.done(DeliveryReport{true, {}});
    });
}

void FreedesktopNotificationCenter::remember(uint id, Delivered delivered) {
    if (!options_.rememberedFile.empty()) keepInFile(id, delivered);
    if (delivered_.insert_or_assign(id, std::move(delivered)).second) deliveredOrder_.push_back(id);
    while (deliveredOrder_.size() > options_.rememberedNotifications) {
        delivered_.erase(deliveredOrder_.front());
        deliveredOrder_.pop_front();
    }
}

void FreedesktopNotificationCenter::keepInFile(uint id, const Delivered& delivered) {
    const QString server = QString::fromStdString(delivered.server);
    QJsonObject info;
    for (const auto& [key, value] : delivered.userInfo)
        info.insert(QString::fromStdString(key), QString::fromStdString(value));
    SharedFileLock lock(options_.rememberedFile);
    QJsonArray entries;
    for (const auto& entry : readRemembered(options_.rememberedFile))
        if (!isEntryFor(entry.toObject(), id, server)) entries.append(entry);
    entries.append(QJsonObject{{"server", server},
                               {"id", double(id)},
                               {"pid", double(::getpid())},
                               {"identifier", QString::fromStdString(delivered.identifier)},
                               {"category", QString::fromStdString(delivered.categoryIdentifier)},
                               {"userInfo", info}});
    while (std::size_t(entries.size()) > options_.rememberedNotifications) entries.removeFirst();
    writeRemembered(options_.rememberedFile, entries);
}

void FreedesktopNotificationCenter::forgetInFile(uint id, const QString& server) {
    SharedFileLock lock(options_.rememberedFile);
    const auto before = readRemembered(options_.rememberedFile);
    QJsonArray entries;
    for (const auto& entry : before)
        if (!isEntryFor(entry.toObject(), id, server)) entries.append(entry);
    if (entries.size() != before.size()) writeRemembered(options_.rememberedFile, entries);
}

std::optional<FreedesktopNotificationCenter::Delivered> FreedesktopNotificationCenter::fromFile(
    uint id, const QString& server) const {
    SharedFileLock lock(options_.rememberedFile);
    for (const auto& value : readRemembered(options_.rememberedFile)) {
        const auto entry = value.toObject();
        if (!isEntryFor(entry, id, server) || !posterIsGone(entry)) continue;
        Delivered delivered{entry.value("identifier").toString().toStdString(),
                            entry.value("category").toString().toStdString(), {}, server.toStdString()};
        const auto info = entry.value("userInfo").toObject();
        for (auto it = info.begin(); it != info.end(); ++it)
            if (it.value().isString()) delivered.userInfo[it.key().toStdString()] = it.value().toString().toStdString();
        return delivered;
    }
    return std::nullopt;
}

void FreedesktopNotificationCenter::setNotificationCategories(std::vector<NotificationCategorySpec> categories) {
    categories_.clear();
    for (auto& category : categories) categories_[category.identifier] = std::move(category.actions);
}

bool FreedesktopNotificationCenter::meansNoServer(const QString& errorName) {
    static const QStringList names{
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.TimedOut"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
    };
    // A server the bus was to start on demand that failed to start.
    return names.contains(errorName) || errorName.startsWith(QStringLiteral("org.freedesktop.DBus.Error.Spawn."));
}

void FreedesktopNotificationCenter::getAuthorizationStatus(StatusCallback done) {
    whenFinished(bus_.asyncCall(methodCall("GetServerInformation"), notifyTimeoutMs),
                 [done = std::move(done)](QDBusPendingCallWatcher& w) {
                     if (!done) return;
                     if (!w.isError()) return done(NotificationAuthorizationStatus::authorized);
                     done(meansNoServer(w.error().name()) ? NotificationAuthorizationStatus::noServer
                                                          : NotificationAuthorizationStatus::denied);
                 });
}

void FreedesktopNotificationCenter::requestAuthorization(AuthorizationCallback done) {
    // The desktop asks nobody: a running server is the permission.
    getAuthorizationStatus([done = std::move(done)](NotificationAuthorizationStatus status) {
        if (done) done(status == NotificationAuthorizationStatus::authorized, std::nullopt);
    });
}

void FreedesktopNotificationCenter::setResponseHandler(ResponseHandler handler) { responseHandler_ = std::move(handler); }

void FreedesktopNotificationCenter::onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& message) {
    std::optional<Delivered> delivered;
    if (const auto found = delivered_.find(id); found != delivered_.end())
        delivered = found->second;
    else if (!options_.rememberedFile.empty())
        delivered = fromFile(id, message.service());  // shown before this instance started
    if (!delivered) return;  // another program's, or forgotten
    NotificationResponse response{delivered->identifier, delivered->categoryIdentifier, actionKey.toStdString(),
                                  delivered->userInfo};
    if (responseHandler_) responseHandler_(response);
    // A notice whose button was used has done its work: withdrawn, also where
    // the server keeps critical or resident notices on screen.
    QDBusMessage close = QDBusMessage::createMethodCall(message.service(), QString::fromLatin1(objectPath),
                                                        QString::fromLatin1(interfaceName),
                                                        QStringLiteral("CloseNotification"));
    close << id;
    whenFinished(bus_.asyncCall(close, notifyTimeoutMs), [](QDBusPendingCallWatcher&) {});
}

void FreedesktopNotificationCenter::onNotificationClosed(uint id, uint, const QDBusMessage& message) {
    if (delivered_.erase(id) != 0) std::erase(deliveredOrder_, id);
    if (!options_.rememberedFile.empty()) forgetInFile(id, message.service());
}

std::uint8_t FreedesktopNotificationCenter::urgencyFor(const NotificationContent& content) {
    if (content.sound.kind == NotificationSound::Kind::defaultCritical) return 2;
    return content.interruptionLevel == NotificationInterruptionLevel::passive ? 0 : 1;
}

QString FreedesktopNotificationCenter::escapeMarkup(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&') out += QStringLiteral("&amp;");
        else if (c == u'<') out += QStringLiteral("&lt;");
        else if (c == u'>') out += QStringLiteral("&gt;");
        else out += c;
    }
    return out;
}

std::optional<QString> FreedesktopNotificationCenter::soundThemeName(const std::string& soundName) {
    // The program's sound names and the closest names of the desktop sound
    // theme. Stored names only select from this table.
    static const std::array<std::pair<const char*, const char*>, 9> table{{
        {"Tink", "message"},
        {"Ping", "message-new-instant"},
        {"Glass", "complete"},
        {"Pop", "bell"},
        {"Hero", "service-login"},
        {"Submarine", "phone-incoming-call"},
        {"Funk", "dialog-error"},
        {"Blow", "dialog-information"},
        {"Purr", "message-new-email"},
    }};
    for (const auto& [ours, theirs] : table) {
        if (soundName == ours) return QString::fromLatin1(theirs);
    }
    return std::nullopt;
}

QVariantMap FreedesktopNotificationCenter::hintsFor(const NotificationContent& content) const {
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(urgencyFor(content)));
    if (!options_.desktopEntry.isEmpty()) hints.insert(QStringLiteral("desktop-entry"), options_.desktopEntry);
    switch (content.sound.kind) {
    case NotificationSound::Kind::systemDefault:
        break;
    case NotificationSound::Kind::defaultCritical:
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("dialog-warning"));
        break;
    case NotificationSound::Kind::none:
        hints.insert(QStringLiteral("suppress-sound"), true);
        break;
    case NotificationSound::Kind::named:
        // An unknown name keeps the server's own sound.
        if (auto name = soundThemeName(content.sound.name)) hints.insert(QStringLiteral("sound-name"), *name);
        break;
    }
    return hints;
}

QStringList FreedesktopNotificationCenter::actionsFor(const std::string& categoryIdentifier) const {
    QStringList actions{QString::fromLatin1(kDefaultNotificationActionIdentifier), QString()};
    const auto found = categories_.find(categoryIdentifier);
    if (found == categories_.end()) return actions;
    for (const auto& action : found->second) {
        actions << QString::fromStdString(action.identifier) << QString::fromStdString(action.title);
    }
    return actions;
}

}  // namespace corvane::platform

#include "moc_desktop_notifications.cpp"
