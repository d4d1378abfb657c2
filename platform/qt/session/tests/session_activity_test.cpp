// The session monitor against stand-ins for logind and two desktops' screen
// savers on the test's own session bus.
#include "platform/qt/session_activity_monitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

// The binary's other cases may have made the application already.
void ensureApplication() {
    // QCoreApplication keeps referring to argc and argv, so both are static and outlive this
    // function; the application itself is never deleted.
    static int argc = 1;
    static char name[] = "session-activity-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_32");

// Answers GetSession("auto") with the session's own path, as logind does.
class FakeLogind final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Calls other than GetSession return false, which leaves Qt to answer them with an error.
        if (message.member() != QLatin1String("GetSession")) return false;
        // Kept so the test can wait for the question and check its argument.
        asked = message.arguments().value(0).toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(kSessionPath))));
        return true;
    }
    QString asked;
};

// Returns on success and on timeout alike without reporting which, so callers check the condition
// again afterwards.
void processEventsUntil(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// For cases with no event to wait for: a reply that leaves no trace in the test, or a signal that
// must not come.
void processEventsFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class SessionActivityTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a session bus";
        // A second, named connection gives the fakes their own unique bus name, so their signals
        // reach the monitor across the bus as another process's would.
        desktop = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-desktop")));
        // Object before name: whoever sees the login1 name can already call it.
        ASSERT_TRUE(desktop->registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &logind));
        ASSERT_TRUE(desktop->registerService(QStringLiteral("org.freedesktop.login1")));
    }
    void TearDown() override {
        // The second test has given the name up by now; releasing it again merely returns false.
        // The object is withdrawn while logind, a fixture member, still exists.
        desktop->unregisterService(QStringLiteral("org.freedesktop.login1"));
        desktop->unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        // This handle goes first, since a named connection stays open while a QDBusConnection
        // still refers to it.
        desktop.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop"));
    }
    void sessionChanged(const QString& path, const QVariantMap& changed,
                        const QString& interface = QStringLiteral("org.freedesktop.login1.Session")) {
        auto signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                 QStringLiteral("PropertiesChanged"));
        // PropertiesChanged carries the interface name, the changed values and the names of
        // invalidated properties, here none.
        signal << interface << changed << QStringList();
        desktop->send(signal);
    }
    void screenSaver(const QString& path, const QString& interface, bool active) {
        auto signal = QDBusMessage::createSignal(path, interface, QStringLiteral("ActiveChanged"));
        signal << active;
        desktop->send(signal);
    }
    FakeLogind logind;
    std::unique_ptr<QDBusConnection> desktop;
};

TEST_F(SessionActivityTest, LockIdleAndOtherSessionsMakeItInactiveAndTheScreenSaverSleepsTheDisplay) {
    SessionActivityMonitor monitor(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    QSignalSpy inactive(&monitor, &SessionActivityMonitor::sessionInactiveChanged);
    QSignalSpy asleep(&monitor, &SessionActivityMonitor::displaySleepChanged);
    processEventsUntil([&] { return !logind.asked.isEmpty(); });
    EXPECT_EQ(logind.asked, QStringLiteral("auto"));
    processEventsFor(100);  // the reply reaches the monitor, which then listens under the session's path

    // Another session's changes and other interfaces' say nothing of this one.
    sessionChanged(QStringLiteral("/org/freedesktop/login1/session/_7"), {{QStringLiteral("LockedHint"), true}});
    sessionChanged(kSessionPath, {{QStringLiteral("LockedHint"), true}}, QStringLiteral("org.example.Other"));
    sessionChanged(kSessionPath, {{QStringLiteral("LockedHint"), true}});
    processEventsUntil([&] { return inactive.count() == 1; });
    ASSERT_EQ(inactive.count(), 1);
    EXPECT_TRUE(inactive.at(0).at(0).toBool());
    // One message swaps the reason: idle comes on as the lock goes off, so the session stays
    // inactive and the count stays 1. Only the next message, with idle off too, makes it 2.
    sessionChanged(kSessionPath, {{QStringLiteral("IdleHint"), true}, {QStringLiteral("LockedHint"), false}});
    sessionChanged(kSessionPath, {{QStringLiteral("IdleHint"), false}});
    processEventsUntil([&] { return inactive.count() == 2; });
    ASSERT_EQ(inactive.count(), 2) << "still inactive while idle, active again after";
    EXPECT_FALSE(inactive.at(1).at(0).toBool());
    // Active=false is a reason by itself, with both hints off.
    sessionChanged(kSessionPath, {{QStringLiteral("Active"), false}});
    processEventsUntil([&] { return inactive.count() == 3; });
    EXPECT_TRUE(monitor.sessionInactive());

    // GNOME's and the freedesktop screen saver's names alike.
    screenSaver(QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"), true);
    processEventsUntil([&] { return asleep.count() == 1; });
    // Three signals give two changes: GNOME's true sets the state, this true repeats it, and the
    // false under the third path clears it. The names feed one shared state, not one per desktop.
    screenSaver(QStringLiteral("/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"), true);
    screenSaver(QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"), false);
    processEventsUntil([&] { return asleep.count() == 2; });
    ASSERT_EQ(asleep.count(), 2) << "a repeated state is no change";
    EXPECT_TRUE(asleep.at(0).at(0).toBool());
    EXPECT_FALSE(asleep.at(1).at(0).toBool());
    EXPECT_FALSE(monitor.displayAsleep());
}

// Without logind (a container, another init) the monitor still follows the
// screen saver and never says the session went inactive.
TEST_F(SessionActivityTest, WithoutLogindOnlyTheScreenSaverCounts) {
    // Done before the monitor is constructed, so its first question finds no owner.
    desktop->unregisterService(QStringLiteral("org.freedesktop.login1"));
    SessionActivityMonitor monitor(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    QSignalSpy inactive(&monitor, &SessionActivityMonitor::sessionInactiveChanged);
    QSignalSpy asleep(&monitor, &SessionActivityMonitor::displaySleepChanged);
    processEventsFor(200);
    // Sent under the path a monitor with logind would listen to; here it must change nothing.
    sessionChanged(kSessionPath, {{QStringLiteral("LockedHint"), true}});
    screenSaver(QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"), true);
    processEventsUntil([&] { return asleep.count() == 1; });
    // A late inactive change gives nothing to wait for, so the test allows it time to show up.
    processEventsFor(100);
    EXPECT_EQ(asleep.count(), 1);
    EXPECT_EQ(inactive.count(), 0);
}

}  // namespace
}  // namespace corvane::platform
