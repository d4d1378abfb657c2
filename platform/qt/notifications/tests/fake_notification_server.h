#pragma once
// A stand-in for the desktop's notification server on the test's session
// bus. It is served from its own thread and connection, records every Notify
// call and can send ActionInvoked and NotificationClosed as a real server
// would.

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::testing {

struct RecordedNotify {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
    uint id = 0;  // the id the server answered with

    std::optional<uint> urgency() const;
    bool hasHint(const char* name) const { return hints.contains(QString::fromLatin1(name)); }
};

class FakeNotificationServer {
public:
    // Registers "org.freedesktop.Notifications"; returns once it is owned.
    explicit FakeNotificationServer(QStringList capabilities = {QStringLiteral("body"), QStringLiteral("actions")});
    ~FakeNotificationServer();
    FakeNotificationServer(const FakeNotificationServer&) = delete;
    FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

    std::vector<RecordedNotify> calls() const;
    std::size_t callCount() const;
    // The ids the client asked to close, in order.
    std::vector<uint> closedIds() const;
    // The last call; the test fails when there is none.
    RecordedNotify last() const;

    void invokeAction(uint id, const QString& actionKey);
    void close(uint id, uint reason = 2);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The running application, or a QCoreApplication made for the tests.
void ensureApplication();

// Turns the event loop until `done` holds; false after a generous limit,
// which only a broken test reaches.
bool spinUntil(const std::function<bool()>& done);
// Turns the event loop until every bus message sent so far has had its
// answer (a round trip through the bus daemon).
void settleBus(QDBusConnection bus = QDBusConnection::sessionBus());

}  // namespace corvane::testing
