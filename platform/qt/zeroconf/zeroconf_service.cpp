/*
 * Publishes one service through the Avahi daemon by talking to it over D-Bus without blocking.
 * publish() starts an attempt that asks for the daemon's state, makes an entry group, adds the
 * service and commits it; the daemon's state signals then tell whether the name was taken,
 * established or refused. A name already in use is replaced by an alternative and tried again.
 * Each attempt has its own number and bus connection, and replies and queued signals carry that
 * number, so whatever arrives after a stop or a new attempt is dropped. Results reach the receiver
 * as queued signals of the service object.
 */
#include "platform/qt/zeroconf/zeroconf_service.h"

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include <QByteArrayList>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMetaObject>

#include <atomic>
#include <functional>

namespace corvane::platform {
namespace {

// The daemon's interface on the system bus (the one its client library uses).
const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");
const QString kServerInterface = QStringLiteral("org.freedesktop.Avahi.Server");
const QString kGroupInterface = QStringLiteral("org.freedesktop.Avahi.EntryGroup");

// AvahiServerState and AvahiEntryGroupState.
enum ServerState { serverRegistering = 1, serverRunning = 2, serverCollision = 3, serverFailure = 4 };
// The numbers travel as plain integers over the bus, so they must stay equal to Avahi's. States
// not listed here, such as a group still registering, need no action.
enum GroupState { groupEstablished = 2, groupCollision = 3, groupFailure = 4 };

// The daemon's error names, as Avahi's own error numbers.
int avahiErrorCode(const QString& name) {
    static const std::pair<const char*, int> names[] = {
        {"Failure", AVAHI_ERR_FAILURE},
        {"BadStateError", AVAHI_ERR_BAD_STATE},
        {"InvalidHostNameError", AVAHI_ERR_INVALID_HOST_NAME},
        {"InvalidDomainNameError", AVAHI_ERR_INVALID_DOMAIN_NAME},
        {"NoNetworkError", AVAHI_ERR_NO_NETWORK},
        {"InvalidTTLError", AVAHI_ERR_INVALID_TTL},
        {"IsPatternError", AVAHI_ERR_IS_PATTERN},
        {"CollisionError", AVAHI_ERR_COLLISION},
        {"InvalidRecordError", AVAHI_ERR_INVALID_RECORD},
        {"InvalidServiceNameError", AVAHI_ERR_INVALID_SERVICE_NAME},
        {"InvalidServiceTypeError", AVAHI_ERR_INVALID_SERVICE_TYPE},
        {"InvalidPortError", AVAHI_ERR_INVALID_PORT},
        {"InvalidKeyError", AVAHI_ERR_INVALID_KEY},
        {"InvalidAddressError", AVAHI_ERR_INVALID_ADDRESS},
        {"TimeoutError", AVAHI_ERR_TIMEOUT},
        {"TooManyClientsError", AVAHI_ERR_TOO_MANY_CLIENTS},
        {"TooManyObjectsError", AVAHI_ERR_TOO_MANY_OBJECTS},
        {"TooManyEntriesError", AVAHI_ERR_TOO_MANY_ENTRIES},
        {"OSError", AVAHI_ERR_OS},
        {"InvalidOperationError", AVAHI_ERR_INVALID_OPERATION},
        {"DBusError", AVAHI_ERR_DBUS_ERROR},
        {"DisconnectedError", AVAHI_ERR_DISCONNECTED},
        {"NoMemoryError", AVAHI_ERR_NO_MEMORY},
        {"InvalidObjectError", AVAHI_ERR_INVALID_OBJECT},
        {"NoDaemonError", AVAHI_ERR_NO_DAEMON},
        {"InvalidInterfaceError", AVAHI_ERR_INVALID_INTERFACE},
        {"InvalidInterfaceProtocolError", AVAHI_ERR_INVALID_PROTOCOL},
        {"InvalidFlagsError", AVAHI_ERR_INVALID_FLAGS},
        {"NotFoundError", AVAHI_ERR_NOT_FOUND},
        {"InvalidConfigurationError", AVAHI_ERR_INVALID_CONFIG},
        {"VersionMismatchError", AVAHI_ERR_VERSION_MISMATCH},
        {"InvalidServiceSubtypeError", AVAHI_ERR_INVALID_SERVICE_SUBTYPE},
        {"NotSupportedError", AVAHI_ERR_NOT_SUPPORTED},
        {"NotPermittedError", AVAHI_ERR_NOT_PERMITTED},
        {"InvalidArgumentError", AVAHI_ERR_INVALID_ARGUMENT},
    };
    // "org.freedesktop.Avahi.CollisionError" leaves "CollisionError" and gives
    // AVAHI_ERR_COLLISION, the one code addService() answers with a new name instead of failing.
    const QString prefix = kAvahi + QLatin1Char('.');
    if (name.startsWith(prefix)) {
        const QString rest = name.mid(prefix.size());
        for (const auto& [text, code] : names) {
            if (rest == QLatin1String(text)) return code;
        }
        // An Avahi error the table does not know still counts as the daemon's failure, not as a
        // bus error.
        return AVAHI_ERR_FAILURE;
    }
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")) return AVAHI_ERR_ACCESS_DENIED;
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return AVAHI_ERR_NO_DAEMON;
    return AVAHI_ERR_DBUS_ERROR;
}

// Avahi wants names without the root dot, and no domain for the default one.
QString withoutRootDot(const std::string& text) {
    QString out = QString::fromStdString(text);
    // One dot at most is taken off: "_http._tcp." becomes "_http._tcp", and "local." becomes
    // "local", which addService() then clears.
    if (out.endsWith(QLatin1Char('.'))) out.chop(1);
    return out;
}

// Shared by all services of the process, as bus connection names are; atomic because services may
// live on different threads.
std::atomic<std::uint64_t> gAttempts{0};

}  // namespace

// One attempt to publish, over a bus connection of its own: closing it ends
// everything the daemon keeps for the attempt, as the client library does.
struct ZeroconfService::Avahi {
    ZeroconfService* owner;
    const std::uint64_t attempt = ++gAttempts;
    // Built from `attempt`, so it must stay declared after it. The name has to be new each time:
    // connecting under a name in use would return the existing connection.
    const QString connectionName = QStringLiteral("corvane-zeroconf-%1").arg(attempt);
    std::optional<QDBusConnection> bus;
    QDBusServiceWatcher* daemonWatch = nullptr;
    QString group;           // the entry group's object path, once made
    bool creatingGroup = false;
    bool groupFilled = false;  // the service is added to the group
    bool established = false;
    bool finished = false;  // failed or stopped: callbacks are ignored

    explicit Avahi(ZeroconfService* o) : owner(o) {}
    ~Avahi() { release(); }

    void release() {
        // The watcher goes first because it holds a reference to the connection, and Qt closes a
        // connection only once the last reference is gone. Calling release() twice does no harm:
        // fail() does so before the destructor runs.
        delete daemonWatch;
        daemonWatch = nullptr;
        if (bus) {
            bus.reset();
            QDBusConnection::disconnectFromBus(connectionName);
        }
    }

    bool current() const { return owner->avahi_ && owner->avahi_->attempt == attempt; }

    // Signals leave the bus's call stack first, since a receiver may delete
    // the owner; they are dropped when this attempt was stopped or replaced.
    template <class F>
    void post(F f) {
        QMetaObject::invokeMethod(
            owner,
            [o = owner, id = attempt, f = std::move(f)] {
                // The check runs at delivery, not when queued, so `f` may use o->avahi_ without
                // testing it for null.
                if (o->avahi_ && o->avahi_->attempt == id) f(o);
            },
            Qt::QueuedConnection);
    }

    // Ends the attempt once; later failures are ignored. `finished` is set at once, so replies
    // still on their way are dropped, while the connection is closed on a later turn, outside the
    // bus callback that may have led here. A service that had been established reports stopped(),
    // one that never was reports didNotPublish().
    void fail(int domain, int code) {
        if (finished) return;
        finished = true;
        const bool wasEstablished = established;
        established = false;
        post([domain, code, wasEstablished](ZeroconfService* o) {
            // Released before the signal, since the receiver may delete the owner or publish
            // again; nothing may touch `o` after the emit.
            o->avahi_->release();
            if (wasEstablished) {
                emit o->stopped();
            } else {
                emit o->didNotPublish(Error{domain, code});
            }
        });
    }

    // `then` gets the reply on the owner's thread, for this attempt only.
    void call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments,
              std::function<void(const QDBusMessage&)> then) {
        // Error replies reach `then` as well, so each caller that cares has to test failed(reply)
        // itself.
        QDBusMessage message = QDBusMessage::createMethodCall(kAvahi, path, interface, method);
        message.setArguments(arguments);
        auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(message), owner);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                         [o = owner, id = attempt, then = std::move(then)](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             // The callbacks capture the attempt's raw `this`; this test is what
                             // keeps them from running once that object is gone.
                             if (!o->avahi_ || o->avahi_->attempt != id || o->avahi_->finished) return;
                             then(w->reply());
                         });
    }

    static bool failed(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ErrorMessage; }

    void start() {
        // The TXT record goes as an array of byte arrays.
        static const QMetaType registered = qDBusRegisterMetaType<QByteArrayList>();
        (void)registered;
        bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, connectionName);
        // The signal is queued, so even a failure here reaches the receiver only after publish()
        // has returned.
        if (!bus->isConnected()) return fail(kDaemonErrorDomain, AVAHI_ERR_DBUS_ERROR);
        // When the daemon leaves the bus its entry group is gone too, so the attempt ends; it
        // takes a new publish() to register again.
        daemonWatch = new QDBusServiceWatcher(kAvahi, *bus, QDBusServiceWatcher::WatchForUnregistration, owner);
        QObject::connect(daemonWatch, &QDBusServiceWatcher::serviceUnregistered, owner, [o = owner, id = attempt] {
            if (o->avahi_ && o->avahi_->attempt == id) o->avahi_->fail(kDaemonErrorDomain, AVAHI_ERR_DISCONNECTED);
        });
        // Subscribed before GetState is sent, so a change between the two is not missed.
        // Connecting by SLOT() needs a QObject, hence the detour through the owner's slot, which
        // hands the state back to serverState().
        bus->connect(kAvahi, QStringLiteral("/"), kServerInterface, QStringLiteral("StateChanged"), owner,
                     SLOT(avahiServerStateChanged(int, QString)));
        call(QStringLiteral("/"), kServerInterface, QStringLiteral("GetState"), {}, [this](const QDBusMessage& reply) {
            if (failed(reply)) return fail(kDaemonErrorDomain, avahiErrorCode(reply.errorName()));
            serverState(reply.arguments().value(0).toInt());
        });
    }

    void serverState(int state) {
        if (finished) return;
        switch (state) {
        case serverRunning: registerService(); break;
        case serverCollision:
        case serverRegistering:
            // The daemon's own host name is changing: register again once it runs.
            if (!group.isEmpty()) {
                // Cleared so that the next serverRunning adds the service again, to the same
                // group. The Reset reply need not be awaited: messages on one connection arrive in
                // order, so it comes before the next AddService.
                groupFilled = false;
                call(group, kGroupInterface, QStringLiteral("Reset"), {}, [](const QDBusMessage&) {});
            }
            break;
        case serverFailure: fail(kDaemonErrorDomain, AVAHI_ERR_FAILURE); break;
        default: break;
        }
    }

    void groupState(int state, const QString& error) {
        if (finished) return;
        switch (state) {
        case groupEstablished:
            // Stays true through a later rename or re-registration, so a failure then still counts
            // as stopped(). Each time the group is established again, published() is emitted
            // again.
            established = true;
            post([](ZeroconfService* o) {
                if (!o->avahi_->finished) emit o->published();
            });
            break;
        case groupCollision:
            // Another host has the name. The group still holds the entry under the old one, so it
            // is emptied first and filled again only when the Reset has been answered.
            rename();
            groupFilled = false;
            call(group, kGroupInterface, QStringLiteral("Reset"), {}, [this](const QDBusMessage& reply) {
                if (failed(reply)) return fail(kRegistrationErrorDomain, avahiErrorCode(reply.errorName()));
                registerService();
            });
            break;
        case groupFailure:
            fail(kRegistrationErrorDomain, error.isEmpty() ? AVAHI_ERR_FAILURE : avahiErrorCode(error));
            break;
        default: break;
        }
    }

    // Takes Avahi's next alternative, "Printer" to "Printer #2" to "Printer #3". It is stored in
    // the owner, so a later publish() starts from the new name. The string is Avahi's allocation
    // and goes back through avahi_free().
    void rename() {
        char* alternative = avahi_alternative_service_name(owner->name_.c_str());
        owner->name_ = alternative;
        avahi_free(alternative);
        post([name = QString::fromStdString(owner->name_)](ZeroconfService* o) { emit o->renamed(name); });
    }

    // Moves the registration on from wherever it stands: it makes the group if there is none, then
    // adds the service unless that is done. `creatingGroup` keeps a second serverRunning from
    // making a second group while the first is unanswered.
    void registerService() {
        if (finished || creatingGroup) return;
        if (group.isEmpty()) {
            creatingGroup = true;
            call(QStringLiteral("/"), kServerInterface, QStringLiteral("EntryGroupNew"), {},
                 [this](const QDBusMessage& reply) {
                     creatingGroup = false;
                     if (failed(reply)) return fail(kRegistrationErrorDomain, avahiErrorCode(reply.errorName()));
                     group = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
                     // Subscribed while the group is still empty, so no state that follows the
                     // commit can be missed.
                     bus->connect(kAvahi, group, kGroupInterface, QStringLiteral("StateChanged"), owner,
                                  SLOT(avahiGroupStateChanged(int, QString)));
                     registerService();
                 });
            return;
        }
        if (groupFilled) return;
        addService();
    }

    void addService() {
        // One "key=value" entry for each pair; an empty value still leaves "key=".
        QByteArrayList txt;
        for (const auto& [key, value] : owner->txt_)
            txt.append(QByteArray::fromStdString(key) + '=' + QByteArray::fromStdString(value));
        const QString type = withoutRootDot(owner->type_);
        QString domain = withoutRootDot(owner->domain_);
        if (domain == QLatin1String("local")) domain.clear();
        // The D-Bus signature is built from the types in these variants, so the casts matter: a
        // port passed as a plain int would not match the 16-bit argument the daemon's method
        // takes.
        const QVariantList arguments{int(-1) /* every interface */,
                                     int(-1) /* every protocol */,
                                     uint(0),
                                     QString::fromStdString(owner->name_),
                                     type,
                                     domain,
                                     QString() /* this host */,
                                     QVariant::fromValue<quint16>(owner->port_),
                                     QVariant::fromValue(txt)};
        call(group, kGroupInterface, QStringLiteral("AddService"), arguments, [this](const QDBusMessage& reply) {
            if (failed(reply)) {
                const int code = avahiErrorCode(reply.errorName());
                // A collision here means the daemon itself already has a service of this name.
                // Nothing was added, so the group needs no Reset and the call is repeated with the
                // next name until one is free.
                if (code != AVAHI_ERR_COLLISION) return fail(kRegistrationErrorDomain, code);
                rename();
                return addService();
            }
            groupFilled = true;
            // A good reply only means the commit was accepted; published() waits for
            // groupEstablished, and a clash on the network shows up later as groupCollision.
            call(group, kGroupInterface, QStringLiteral("Commit"), {}, [this](const QDBusMessage& committed) {
                if (failed(committed)) fail(kRegistrationErrorDomain, avahiErrorCode(committed.errorName()));
            });
        });
    }
};

// Only stores the values; the bus is not touched before publish().
ZeroconfService::ZeroconfService(std::string domain, std::string type, std::string name, std::uint16_t port,
                                 QObject* parent)
    : QObject(parent), domain_(std::move(domain)), type_(std::move(type)), name_(std::move(name)), port_(port) {}

// Defined here, where Avahi is a complete type, as the owning pointer needs. Destroying the
// attempt closes its connection, which withdraws the service, and no signal is sent.
ZeroconfService::~ZeroconfService() = default;

// Does nothing while an attempt is running or established. A failed one is replaced by a fresh
// attempt with its own number and connection.
void ZeroconfService::publish() {
    if (avahi_ && !avahi_->finished) return;
    avahi_ = std::make_unique<Avahi>(this);
    avahi_->start();
}

void ZeroconfService::stop() {
    if (!avahi_) return;
    const bool wasActive = !avahi_->finished;
    avahi_.reset();
    // Not sent through post(), which would drop it because the attempt is already gone. It is
    // queued all the same, so stopped() does not arrive inside stop(). An attempt that had already
    // failed gets none from here.
    if (wasActive) QMetaObject::invokeMethod(this, [this] { emit stopped(); }, Qt::QueuedConnection);
}

// A signal already queued when stop() ran can still arrive, with no attempt left to take it.
void ZeroconfService::avahiServerStateChanged(int state, const QString&) {
    if (avahi_) avahi_->serverState(state);
}

void ZeroconfService::avahiGroupStateChanged(int state, const QString& error) {
    if (avahi_) avahi_->groupState(state, error);
}

}  // namespace corvane::platform

#include "moc_zeroconf_service.cpp"
