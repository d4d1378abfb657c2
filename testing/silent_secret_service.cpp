// silent_secret_service: takes the Secret Service's name on the session bus
// and never answers a call made to it, as a keyring does while its unlock
// prompt waits for someone who is not there. Prints "ready" once it owns the
// name, then "call MEMBER PATH" for each call it swallows, one a line.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <cstdio>

namespace {

class Silent : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        std::printf("call %s %s\n", message.member().toUtf8().constData(), message.path().toUtf8().constData());
        std::fflush(stdout);
        return true;  // handled: no reply, no error, ever
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "silent_secret_service: no session bus\n");
        return 1;
    }
    Silent silent;
    if (!bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath)) {
        std::fprintf(stderr, "silent_secret_service: cannot serve /\n");
        return 1;
    }
    if (!bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
        std::fprintf(stderr, "silent_secret_service: the name is taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
