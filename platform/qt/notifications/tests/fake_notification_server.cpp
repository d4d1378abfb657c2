/*
 * Serves the notification interface from a thread with its own event loop and bus connection, so
 * calls are answered even while the test's thread blocks. The served object writes each call into
 * a shared state under a mutex, and the test reads copies of it under the same mutex. Signals are
 * sent from the test's side over the server's connection, so the client sees them come from the
 * owner of the name. The constructor waits until the thread has asked for the name, and the
 * destructor waits until it has ended. The helpers at the end turn the test's event loop, for
 * which an application must exist.
 */
#include "platform/qt/notifications/tests/fake_notification_server.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <semaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace corvane::testing {

// Empty when the hint is missing, which keeps "not sent" apart from a sent 0.
std::optional<uint> RecordedNotify::urgency() const {
    const auto found = hints.find(QStringLiteral("urgency"));
    if (found == hints.end()) return std::nullopt;
    return found->toUInt();
}

// The mutex guards the calls, the closed ids and the next id, which both threads use. The
// capabilities and the connection name are set before the thread starts and only read afterwards,
// so they need no lock.
struct FakeNotificationServer::State {
    QStringList capabilities;
    mutable std::mutex mutex;
    std::vector<RecordedNotify> calls;
    std::vector<uint> closed;  // ids asked for by CloseNotification
    uint nextId = 1;
    QString connectionName;
    std::unique_ptr<QThread> thread;
};

namespace {

// Created inside the server thread, so the bus library serves it there.
class ServedObject : public QDBusVirtualObject {
public:
    explicit ServedObject(FakeNotificationServer::State& state) : state_(state) {}
    QString introspect(const QString&) const override { return {}; }

    // Returns true on every path, since each message gets an answer here; an unknown method gets
    // an error reply, so its caller does not wait for a timeout.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusMessage reply;
        const QString member = message.member();
        if (member == QLatin1String("Notify")) {
            const auto args = message.arguments();
            RecordedNotify call;
            // A call with another number of arguments is still recorded, with its fields left at
            // their defaults, so a test sees it rather than missing it.
            if (args.size() == 8) {
                call.appName = args[0].toString();
                call.replacesId = args[1].toUInt();
                call.appIcon = args[2].toString();
                call.summary = args[3].toString();
                call.body = args[4].toString();
                call.actions = args[5].toStringList();
                // The bus library hands over a nested map still packed as a QDBusArgument, so it
                // has to be unpacked explicitly.
                call.hints = qdbus_cast<QVariantMap>(args[6].value<QDBusArgument>());
                call.expireTimeout = args[7].toInt();
            }
            {
                // Id and record are made under one lock, so the ids follow the order of the calls,
                // starting at 1. Recording comes before the reply: once the client knows an id,
                // the test can already find its call.
                std::lock_guard guard(state_.mutex);
                call.id = state_.nextId++;
                state_.calls.push_back(call);
            }
            reply = message.createReply(QVariantList{QVariant::fromValue(call.id)});
        } else if (member == QLatin1String("GetCapabilities")) {
            reply = message.createReply(QVariantList{state_.capabilities});
        } else if (member == QLatin1String("GetServerInformation")) {
            reply = message.createReply(QVariantList{QStringLiteral("fake"), QStringLiteral("tests"),
                                                     QStringLiteral("1"), QStringLiteral("1.2")});
        } else if (member == QLatin1String("CloseNotification")) {
            const uint id = message.arguments().value(0).toUInt();
            {
                std::lock_guard guard(state_.mutex);
                // Any id is noted, whether or not it was given out or is still open, so repeated
                // requests show up as well.
                state_.closed.push_back(id);
            }
            reply = message.createReply();
            // As a server does: the notice goes, closed by the call (reason 3).
            auto closedSignal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                           QStringLiteral("org.freedesktop.Notifications"),
                                                           QStringLiteral("NotificationClosed"));
            closedSignal.setArguments({QVariant::fromValue(id), QVariant::fromValue(3u)});
            connection.send(reply);
            connection.send(closedSignal);
            // Returns here because the reply has already gone out, ahead of the signal; the common
            // send below would send it twice.
            return true;
        } else {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
        }
        connection.send(reply);
        return true;
    }

private:
    FakeNotificationServer::State& state_;
};

class ServerThread : public QThread {
public:
    explicit ServerThread(FakeNotificationServer::State& state) : state_(state) {}
    void run() override {
        {
            auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, state_.connectionName);
            ServedObject served(state_);
            // The object is registered before the name is asked for, so a client that sees the new
            // owner can call it at once.
            bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &served);
            owned = bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
            // Released even if the name was refused, so the constructor does not hang but reports
            // the failure. The semaphore also makes the value of `owned` visible to the thread
            // that waits.
            ready.release();
            exec();
            // The name goes before the object, so an object stands behind the name for as long as
            // this connection owns it.
            bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
            bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        }
        // Comes after the block, when the local connection handle is gone; a handle still alive
        // would keep the connection open.
        QDBusConnection::disconnectFromBus(state_.connectionName);
    }
    std::binary_semaphore ready{0};  // a standard one: the thread sanitizer sees it
    bool owned = false;

private:
    FakeNotificationServer::State& state_;
};

// Gives each server its own connection name, "fake-notifications-1" and so on. Connecting under a
// name already in use would return the existing connection.
std::atomic<int> serverCount{0};

QDBusMessage signalOf(const char* name, const QVariantList& arguments) {
    auto message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                              QStringLiteral("org.freedesktop.Notifications"), QString::fromLatin1(name));
    message.setArguments(arguments);
    return message;
}

}  // namespace

FakeNotificationServer::FakeNotificationServer(QStringList capabilities) : state_(std::make_shared<State>()) {
    state_->capabilities = std::move(capabilities);
    state_->connectionName = QStringLiteral("fake-notifications-%1").arg(++serverCount);
    auto thread = std::make_unique<ServerThread>(*state_);
    thread->start();
    thread->ready.acquire();
    EXPECT_TRUE(thread->owned) << "the fake server could not own its name";
    state_->thread = std::move(thread);
    // Let the client's name-owner watch see the new owner before any call.
    settleBus();
}

FakeNotificationServer::~FakeNotificationServer() {
    state_->thread->quit();
    // The thread holds references into the state, so it must have ended, with its name given up,
    // before anything is freed.
    state_->thread->wait();
    state_->thread.reset();
    // Lets the client learn that the name has no owner before the test goes on.
    settleBus();
}

std::vector<RecordedNotify> FakeNotificationServer::calls() const {
    std::lock_guard guard(state_->mutex);
    return state_->calls;
}

std::vector<uint> FakeNotificationServer::closedIds() const {
    std::lock_guard guard(state_->mutex);
    return state_->closed;
}

std::size_t FakeNotificationServer::callCount() const {
    std::lock_guard guard(state_->mutex);
    return state_->calls.size();
}

RecordedNotify FakeNotificationServer::last() const {
    std::lock_guard guard(state_->mutex);
    // An empty list is reported as a test failure and answered with a default record, as back()
    // needs at least one element. The list is read directly because callCount() would lock the
    // same non-recursive mutex again.
    if (state_->calls.empty()) {
        ADD_FAILURE() << "the fake server received no Notify";
        return {};
    }
    return state_->calls.back();
}

void FakeNotificationServer::invokeAction(uint id, const QString& actionKey) {
    // Finds the thread's connection by its name. The id is not checked against the recorded calls,
    // so a test can also answer notices that do not exist.
    QDBusConnection(state_->connectionName).send(signalOf("ActionInvoked", {QVariant::fromValue(id), actionKey}));
}

// Reason 2 means dismissed by the user. The id is not added to closedIds(), which holds only what
// the client asked to close.
void FakeNotificationServer::close(uint id, uint reason) {
    QDBusConnection(state_->connectionName)
        .send(signalOf("NotificationClosed", {QVariant::fromValue(id), QVariant::fromValue(reason)}));
}

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    // Static because the application keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "corvane-tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // lives for the process
}

bool spinUntil(const std::function<bool()>& done) {
    QDeadlineTimer limit(30000);
    // The condition is tested first, so one that already holds returns true without an event being
    // handled.
    while (!done()) {
        if (limit.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending, so this loop polls; yielding
        // gives the server thread a chance to run.
        QThread::yieldCurrentThread();
    }
    return true;
}

void settleBus(QDBusConnection bus) {
    // The bus daemon answers in order, so once its reply to this ping is
    // in, the signals it sent before are queued here too.
    auto* watcher = new QDBusPendingCallWatcher(bus.interface()->asyncCall(QStringLiteral("GetId")));
    bool finished = false;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&finished] { finished = true; });
    spinUntil([&] { return finished; });
    // Deleted before `finished` goes out of scope, so the handler cannot write to it later, even
    // if the wait ran out.
    delete watcher;
    QCoreApplication::processEvents();
}

}  // namespace corvane::testing
