/*
 * Holds scheduled notification requests in a JSON file that several instances share, and hands
 * them to the deliverer once their moment comes. Nothing is cached: every operation reads the file
 * again under a short ".lock", and changes are written back before that lock goes. A second lock,
 * ".deliver", is held for as long as the object lives and decides which instance delivers. Adding,
 * removing, rechecking and the timer all end in deliverDueAndRearm, which moves due requests to
 * the shown list and arms the deadline for the next one. The shown list lets a later answer find
 * the notice it belongs to.
 */
#include "platform/qt/notifications/scheduled_notifications.h"

#include "platform/base/atomic_file.h"
#include "platform/base/kept_aside.h"
#include "platform/base/system_log.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

namespace corvane::platform {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Read-modify-write of the file by two instances goes one at a time.
class FileLock {
public:
    // Blocks until the other holder lets go. flock belongs to the open file description, so a
    // second FileLock on the same path waits even within this process: never nest two, or the
    // thread waits for itself. O_CLOEXEC keeps a started program from inheriting the descriptor
    // and holding the lock on.
    explicit FileLock(const std::filesystem::path& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FileLock() {
        // Closing the only descriptor releases the lock, so the lock lasts exactly as long as the
        // enclosing scope.
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice and end the lock early.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

// These names are stored in the file and read back by levelNamed. A new level needs its name in
// both functions, or it comes back as active.
const char* levelName(NotificationInterruptionLevel level) {
    switch (level) {
        case NotificationInterruptionLevel::passive: return "passive";
        case NotificationInterruptionLevel::timeSensitive: return "timeSensitive";
        case NotificationInterruptionLevel::active: break;
    }
    return "active";
}
NotificationInterruptionLevel levelNamed(const QString& name) {
    if (name == "passive") return NotificationInterruptionLevel::passive;
    if (name == "timeSensitive") return NotificationInterruptionLevel::timeSensitive;
    return NotificationInterruptionLevel::active;
}
const char* soundKindName(NotificationSound::Kind kind) {
    switch (kind) {
        case NotificationSound::Kind::defaultCritical: return "critical";
        case NotificationSound::Kind::none: return "none";
        case NotificationSound::Kind::named: return "named";
        case NotificationSound::Kind::systemDefault: break;
    }
    return "default";
}
// The name matters only for the "named" kind; an unknown or missing kind falls back to the system
// default.
NotificationSound soundNamed(const QString& kind, const QString& name) {
    if (kind == "critical") return NotificationSound::defaultCritical();
    if (kind == "none") return NotificationSound::none();
    if (kind == "named") return NotificationSound::named(name.toStdString());
    return NotificationSound::systemDefault();
}

// JSON numbers are doubles, which hold whole milliseconds since the epoch exactly. Anything finer
// is cut off, so a time read back can differ from the one added by less than a millisecond.
double millisecondsOf(TimePoint at) {
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}
TimePoint timePointOf(double milliseconds) {
    return TimePoint(std::chrono::milliseconds(static_cast<long long>(milliseconds)));
}

QJsonObject encode(const ScheduledNotificationRequest& r) {
    QJsonObject info;
    for (const auto& [k, v] : r.content.userInfo) info.insert(QString::fromStdString(k), QString::fromStdString(v));
    QJsonObject o{
        {"identifier", QString::fromStdString(r.identifier)},
        {"deliverAtMs", millisecondsOf(r.deliverAt)},
        {"title", QString::fromStdString(r.content.title)},
        {"body", QString::fromStdString(r.content.body)},
        {"category", QString::fromStdString(r.content.categoryIdentifier)},
        {"soundKind", soundKindName(r.content.sound.kind)},
        {"soundName", QString::fromStdString(r.content.sound.name)},
        {"thread", QString::fromStdString(r.content.threadIdentifier)},
        {"level", levelName(r.content.interruptionLevel)},
        {"userInfo", info},
    };
    // The key is left out when there is no expiry, and decode takes its absence as none.
    if (r.expiresAt) o.insert("expiresAtMs", millisecondsOf(*r.expiresAt));
    return o;
}

std::optional<ScheduledNotificationRequest> decode(const QJsonObject& o) {
    // Only the identifier and the moment are required. Other fields that are missing or of the
    // wrong type become empty strings or the default sound and level, so an entry lacking them
    // still loads.
    if (!o.value("identifier").isString() || !o.value("deliverAtMs").isDouble()) return std::nullopt;
    ScheduledNotificationRequest r;
    r.identifier = o.value("identifier").toString().toStdString();
    r.deliverAt = timePointOf(o.value("deliverAtMs").toDouble());
    if (o.value("expiresAtMs").isDouble()) r.expiresAt = timePointOf(o.value("expiresAtMs").toDouble());
    r.content.title = o.value("title").toString().toStdString();
    r.content.body = o.value("body").toString().toStdString();
    r.content.categoryIdentifier = o.value("category").toString().toStdString();
    r.content.sound = soundNamed(o.value("soundKind").toString(), o.value("soundName").toString());
    r.content.threadIdentifier = o.value("thread").toString().toStdString();
    r.content.interruptionLevel = levelNamed(o.value("level").toString());
    const auto info = o.value("userInfo").toObject();
    for (auto it = info.begin(); it != info.end(); ++it)
        if (it.value().isString()) r.content.userInfo[it.key().toStdString()] = it.value().toString().toStdString();
    return r;
}

// What the file holds: the requests waiting for their moment, and the newest
// notices shown that an answer (a snooze) may still need.
struct Contents {
    std::vector<ScheduledNotificationRequest> requests;
    std::vector<ScheduledNotificationRequest> shown;
};

// Counts the shown list only; waiting requests are not limited.
constexpr std::size_t shownKept = 64;

std::vector<ScheduledNotificationRequest> decodeList(const QJsonArray& list) {
    std::vector<ScheduledNotificationRequest> out;
    // An entry that is no object turns into an empty one, which decode refuses, so one bad entry
    // is skipped and the rest still load.
    for (const auto& entry : list)
        if (auto r = decode(entry.toObject())) out.push_back(std::move(*r));
    return out;
}

// Takes no lock itself; the caller holds the FileLock. Bytes that are not a JSON object give two
// empty lists.
Contents readAll(const std::filesystem::path& file) {
    Contents out;
    const auto bytes = readFile(file, 8 * 1024 * 1024);
    if (!bytes) return out;
    const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes.value())).object();
    out.requests = decodeList(document.value("requests").toArray());
    out.shown = decodeList(document.value("shown").toArray());
    return out;
}

// Contents comes by value, so trimming here leaves the caller's copy whole. New notices are
// appended, so the oldest are at the front: with 70 shown, the first 6 go and 64 stay. The error
// text is set only on failure, and may be null for callers that don't need it.
bool writeAll(const std::filesystem::path& file, Contents contents, std::string* error) {
    if (contents.shown.size() > shownKept)
        contents.shown.erase(contents.shown.begin(), contents.shown.end() - shownKept);
    QJsonArray requests;
    for (const auto& r : contents.requests) requests.append(encode(r));
    QJsonArray shown;
    for (const auto& r : contents.shown) shown.append(encode(r));
    const auto bytes =
        QJsonDocument(QJsonObject{{"requests", requests}, {"shown", shown}}).toJson(QJsonDocument::Compact).toStdString();
    ensurePrivateFolder(file.parent_path());
    const auto written = writeFileAtomically(file, bytes);
    if (!written && error) *error = toString(written.error().code);
    return bool(written);
}

// Appends to the whole file name, extension included: "a/b.json" with ".lock" gives
// "a/b.json.lock", next to the data file.
std::filesystem::path withSuffix(const std::filesystem::path& file, const char* suffix) {
    return file.parent_path() / (file.filename().string() + suffix);
}

}  // namespace

ScheduledNotifications::ScheduledNotifications(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), deadline_(new WallClockDeadline(options_.now, this)) {
    connect(deadline_, &WallClockDeadline::fired, this, [this] { deliverDueAndRearm(); });
    // The first pass waits for the event loop, so the deliverer is not called from inside the
    // constructor.
    QTimer::singleShot(0, this, [this] { deliverDueAndRearm(); });
}

ScheduledNotifications::~ScheduledNotifications() {
    // Closing gives up the delivery lock, so another instance can take it at its next attempt.
    if (lockDescriptor_ >= 0) ::close(lockDescriptor_);
}

TimePoint ScheduledNotifications::now() const {
    return options_.now ? options_.now() : std::chrono::system_clock::now();
}

// Covers the requests of every instance sharing the file, including those already due but not yet
// taken by the delivering one.
std::vector<ScheduledNotificationRequest> ScheduledNotifications::pending() const {
    FileLock lock(withSuffix(options_.file, ".lock"));
    return readAll(options_.file).requests;
}

void ScheduledNotifications::remove(const std::vector<std::string>& identifiers) {
    {
        // The inner scope ends the lock before deliverDueAndRearm, which takes the same one and
        // would otherwise block forever.
        FileLock lock(withSuffix(options_.file, ".lock"));
        auto all = readAll(options_.file);
        const auto before = all.requests.size();
        std::erase_if(all.requests, [&](const auto& r) {
            return std::find(identifiers.begin(), identifiers.end(), r.identifier) != identifiers.end();
        });
        if (all.requests.size() != before) writeAll(options_.file, std::move(all), nullptr);
    }
    // The removed request may have been the one the deadline was armed for.
    deliverDueAndRearm();
}

bool ScheduledNotifications::add(const ScheduledNotificationRequest& request, std::string* error) {
    {
        FileLock lock(withSuffix(options_.file, ".lock"));
        auto all = readAll(options_.file);
        // Identifiers are unique among waiting requests: adding one again replaces the earlier
        // request, its moment included.
        std::erase_if(all.requests, [&](const auto& r) { return r.identifier == request.identifier; });
        all.requests.push_back(request);
        if (!writeAll(options_.file, std::move(all), error)) return false;
    }
    // If this instance delivers, a request whose moment is already here goes to the deliverer
    // before add returns.
    deliverDueAndRearm();
    return true;
}

bool ScheduledNotifications::recordShown(const ScheduledNotificationRequest& request) {
    FileLock lock(withSuffix(options_.file, ".lock"));
    auto all = readAll(options_.file);
    // Appended without looking for an equal identifier, since delivered searches from the back and
    // finds the newest first.
    all.shown.push_back(request);
    return writeAll(options_.file, std::move(all), nullptr);
}

void ScheduledNotifications::recheck() { deliverDueAndRearm(); }

std::optional<ScheduledNotificationRequest> ScheduledNotifications::delivered(const std::string& identifier) const {
    FileLock lock(withSuffix(options_.file, ".lock"));
    const auto shown = readAll(options_.file).shown;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (it->identifier == identifier) return *it;
    return std::nullopt;
}

bool ScheduledNotifications::takeDeliveryLock() {
    // Once taken, the lock is kept until destruction, so later calls cost nothing.
    if (lockDescriptor_ >= 0) return true;
    ensurePrivateFolder(options_.file.parent_path());
    const int fd = ::open(withSuffix(options_.file, ".deliver").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // Must not block: while another instance delivers, this one carries on and tries again at its
    // next pass.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lockDescriptor_ = fd;
    return true;
}

void ScheduledNotifications::deliverDueAndRearm() {
    const bool delivering = takeDeliveryLock();
    std::vector<ScheduledNotificationRequest> due;
    std::vector<std::string> stale;
    std::optional<TimePoint> next;
    {
        FileLock lock(withSuffix(options_.file, ".lock"));
        auto all = readAll(options_.file);
        const auto at = now();
        if (delivering) {
            for (const auto& r : all.requests) {
                // Moments still ahead stay in the file untouched.
                if (r.deliverAt > at) continue;
                // Shown late it would announce what already happened.
                const bool tooLate = at - r.deliverAt > lateDeliveryGrace || (r.expiresAt && *r.expiresAt <= at);
                if (tooLate)
                    stale.push_back(r.identifier);
                else
                    due.push_back(r);
            }
            if (!due.empty() || !stale.empty()) {
                // Removes exactly the due and stale requests, both judged by the same `at`. The
                // file is written before the deliverer runs, so a pass started meanwhile does not
                // take them again, and an answer can already find its notice in the shown list.
                std::erase_if(all.requests, [&](const auto& r) { return r.deliverAt <= at; });
                all.shown.insert(all.shown.end(), due.begin(), due.end());
                writeAll(options_.file, all, nullptr);
            }
        }
        // Computed after the removal, so for the delivering instance only future moments are left.
        for (const auto& r : all.requests)
            if (!next || r.deliverAt < *next) next = r.deliverAt;
    }
    for (const auto& id : stale)
        SystemLog::write(LogLevel::Info, "dev.fennory.corvane", "notifications",
                         "scheduled notification dropped, its moment passed: " + id);
    // Runs outside the file lock, so the deliverer may call back into this object without blocking
    // on it.
    for (const auto& r : due)
        if (options_.deliverer) options_.deliverer->add({r.identifier, r.content});
    // The other instance still waits for the moments: when the deliverer
    // quits, the next one due makes it take over.
    // Without the lock a moment already past would fire at once, again and
    // again; look again a little later instead.
    if (next && !delivering && *next <= now()) next = now() + std::chrono::seconds(30);
    if (next)
        deadline_->arm(*next);
    else
        deadline_->cancel();
}

}  // namespace corvane::platform
