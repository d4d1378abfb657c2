#pragma once
// A stand-in for the desktop portal's settings on the test's session bus,
// served from its own thread and connection so blocking calls can reach it:
// the appearance colour scheme through ReadOne (or only the older Read, which
// wraps the value in a second variant), and its change signal. Header only,
// so only the tests that use it link Qt's D-Bus module.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <semaphore>
#include <QThread>

#include <atomic>

namespace corvane::testing {

// What the portal answers; shared with the test thread.
struct FakePortalState {
    // 0 no preference, 1 prefer dark, 2 prefer light.
    std::atomic<uint> scheme{0};
    std::atomic<bool> hasReadOne{true};
};

class FakeDesktopPortal : public QDBusVirtualObject {
public:
    explicit FakeDesktopPortal(const FakePortalState& state) : state(state) {}

    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* path = "/org/freedesktop/portal/desktop";
    static constexpr const char* interface = "org.freedesktop.portal.Settings";
    static constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
    static constexpr const char* colorSchemeKey = "color-scheme";

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantList args = message.arguments();
        const bool known = args.size() == 2 && args.at(0).toString() == QLatin1String(appearanceNamespace) &&
                           args.at(1).toString() == QLatin1String(colorSchemeKey);
        const QVariant value = QVariant::fromValue(QDBusVariant(uint(state.scheme)));
        QDBusMessage reply;
        if (message.member() == QLatin1String("ReadOne") && !state.hasReadOne) {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                             QStringLiteral("no ReadOne here"));
        } else if (message.member() != QLatin1String("ReadOne") && message.member() != QLatin1String("Read")) {
            return false;
        } else if (!known) {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                             QStringLiteral("no such setting"));
        } else if (message.member() == QLatin1String("ReadOne")) {
            reply = message.createReply(value);
        } else {
            reply = message.createReply(QVariant::fromValue(QDBusVariant(value)));
        }
        connection.send(reply);
        return true;
    }

    const FakePortalState& state;
};

// The portal on a connection of its own, created in and served by a thread of
// its own, so it answers while the test's thread waits.
class FakePortalHost {
public:
    explicit FakePortalHost(uint scheme, bool hasReadOne = true) : thread_(*this) {
        state_.scheme = scheme;
        state_.hasReadOne = hasReadOne;
        thread_.start();
        thread_.ready.acquire();
    }
    ~FakePortalHost() {
        thread_.quit();
        thread_.wait();
    }
    FakePortalHost(const FakePortalHost&) = delete;
    FakePortalHost& operator=(const FakePortalHost&) = delete;

    bool registered() const { return registered_; }
    // Stores the scheme and says so, as the portal does.
    void announce(uint value) {
        state_.scheme = value;
        announce(QString::fromLatin1(FakeDesktopPortal::appearanceNamespace), value);
    }
    // A change of some other setting.
    void announceOther() { announce(QStringLiteral("org.gnome.desktop.interface"), 1); }

private:
    void announce(const QString& ns, uint value) {
        auto signal = QDBusMessage::createSignal(QString::fromLatin1(FakeDesktopPortal::path),
                                                 QString::fromLatin1(FakeDesktopPortal::interface),
                                                 QStringLiteral("SettingChanged"));
        signal << ns << QString::fromLatin1(FakeDesktopPortal::colorSchemeKey)
               << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection(QString::fromLatin1(connectionName)).send(signal);
    }

    static constexpr const char* connectionName = "fake-portal";

    struct Thread : QThread {
        explicit Thread(FakePortalHost& host) : host(host) {}
        void run() override {
            auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(connectionName));
            FakeDesktopPortal portal(host.state_);
            host.registered_ = bus.registerVirtualObject(QString::fromLatin1(FakeDesktopPortal::path), &portal) &&
                               bus.registerService(QString::fromLatin1(FakeDesktopPortal::service));
            ready.release();
            exec();
            bus.unregisterService(QString::fromLatin1(FakeDesktopPortal::service));
            bus.unregisterObject(QString::fromLatin1(FakeDesktopPortal::path));
            QDBusConnection::disconnectFromBus(QString::fromLatin1(connectionName));
        }
        FakePortalHost& host;
        std::binary_semaphore ready{0};  // a standard one: the thread sanitizer sees it
    };

    FakePortalState state_;
    bool registered_ = false;
    Thread thread_;
};

}  // namespace corvane::testing
