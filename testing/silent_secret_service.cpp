// silent_secret_service [--replaceable] [--replace] [--locked-item]: takes
// the Secret Service's name on the session bus and never answers a call
// made to it, as a keyring does while its unlock prompt waits for someone
// who is not there. Prints "ready" once it owns the name, then
// "call MEMBER PATH" for each call it swallows, one a line.
//   --replaceable  another may take the name from it; it then stays on the
//                  bus, silent, as a keyring being replaced does for a while
//   --replace      takes the name from the one that holds it
//   --locked-item  answers as a keyring whose one item is locked, up to the
//                  unlock prompt, which it shows and never completes

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <cstdio>
#include <cstring>

namespace {

using Paths = QList<QDBusObjectPath>;
using Attributes = QMap<QString, QString>;

const QString kCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");
const QString kItem = QStringLiteral("/org/freedesktop/secrets/collection/login/1");
const QString kPrompt = QStringLiteral("/org/freedesktop/secrets/prompt/p1");

class Silent : public QDBusVirtualObject {
public:
    explicit Silent(bool lockedItem) : lockedItem_(lockedItem) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        if (lockedItem_ && answer(message, bus)) return true;
        std::printf("call %s %s\n", message.member().toUtf8().constData(), message.path().toUtf8().constData());
        std::fflush(stdout);
        return true;  // handled: no reply, no error, ever
    }

private:
    // What a keyring with one locked item answers on the way to its prompt.
    static bool answer(const QDBusMessage& message, const QDBusConnection& bus) {
        const QString member = message.member();
        const QList<QVariant> in = message.arguments();
        QList<QVariant> out;
        if (member == QLatin1String("GetAll")) {
            const QString of = in.value(0).toString();
            QVariantMap properties;
            if (of == QLatin1String("org.freedesktop.Secret.Service")) {
                properties[QStringLiteral("Collections")] = QVariant::fromValue(Paths{QDBusObjectPath(kCollection)});
            } else if (of == QLatin1String("org.freedesktop.Secret.Item")) {
                properties[QStringLiteral("Locked")] = true;
                properties[QStringLiteral("Attributes")] = QVariant::fromValue(Attributes{
                    {QStringLiteral("service"), QStringLiteral("dev.fennory.corvane")},
                    {QStringLiteral("account"), QStringLiteral("openai_api_key")}});
                properties[QStringLiteral("Label")] = QStringLiteral("Corvane - openai_api_key");
                properties[QStringLiteral("Created")] = QVariant::fromValue(quint64(0));
                properties[QStringLiteral("Modified")] = QVariant::fromValue(quint64(0));
            }
            out << properties;
        } else if (member == QLatin1String("OpenSession")) {
            if (in.value(0).toString() != QLatin1String("plain")) {
                bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                                  QStringLiteral("plain only")));
                return true;
            }
            out << QVariant::fromValue(QDBusVariant(QString()))
                << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/session/s1")));
        } else if (member == QLatin1String("SearchItems")) {
            out << QVariant::fromValue(Paths{}) << QVariant::fromValue(Paths{QDBusObjectPath(kItem)});
        } else if (member == QLatin1String("Unlock")) {
            out << QVariant::fromValue(Paths{}) << QVariant::fromValue(QDBusObjectPath(kPrompt));
        } else if (member == QLatin1String("Prompt")) {
            std::printf("prompt shown\n");
            std::fflush(stdout);
        } else {
            return false;
        }
        bus.send(message.createReply(out));
        return true;
    }

    bool lockedItem_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool replaceable = false, replace = false, lockedItem = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--replaceable") == 0) replaceable = true;
        else if (std::strcmp(argv[i], "--replace") == 0) replace = true;
        else if (std::strcmp(argv[i], "--locked-item") == 0) lockedItem = true;
    }
    qDBusRegisterMetaType<Paths>();
    qDBusRegisterMetaType<Attributes>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "silent_secret_service: no session bus\n");
        return 1;
    }
    Silent silent(lockedItem);
    if (!bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath)) {
        std::fprintf(stderr, "silent_secret_service: cannot serve /\n");
        return 1;
    }
    const auto taken = bus.interface()->registerService(
        QStringLiteral("org.freedesktop.secrets"),
        replace ? QDBusConnectionInterface::ReplaceExistingService : QDBusConnectionInterface::DontQueueService,
        replaceable ? QDBusConnectionInterface::AllowReplacement : QDBusConnectionInterface::DontAllowReplacement);
    if (!taken.isValid() || taken.value() != QDBusConnectionInterface::ServiceRegistered) {
        std::fprintf(stderr, "silent_secret_service: the name is taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
