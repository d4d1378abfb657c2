#pragma once
// A stand-in for the systemd user manager on the test's session bus, served
// from its own thread and connection so blocking calls can reach it. Header
// only, so only the tests that use it link Qt's D-Bus module.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <semaphore>
#include <QStringList>
#include <QThread>

#include <filesystem>
#include <mutex>

namespace corvane::testing {

class FakeSystemdManager : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard guard(mutex);
        calls.push_back(message.member());
        QDBusMessage reply;
        if (!refuse.isEmpty() && message.member() == refuse) {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.systemd1.NoSuchUnit"), QStringLiteral("no"));
        } else if (message.member() == QLatin1String("EnableUnitFiles") && masked) {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.systemd1.UnitMasked"),
                                             QStringLiteral("Unit file is masked."));
        } else if (message.member() == QLatin1String("EnableUnitFiles")) {
            enabled = true;
            reply = message.createReply(QVariantList{true});
        } else if (message.member() == QLatin1String("UnmaskUnitFiles")) {
            // As systemd does: the user's mask link goes with the mask.
            masked = false;
            if (!maskLink.empty()) {
                std::error_code ec;
                std::filesystem::remove(maskLink, ec);
            }
            reply = message.createReply(QVariantList{QVariant::fromValue(QVariantList{})});
        } else if (message.member() == QLatin1String("DisableUnitFiles")) {
            enabled = false;
            reply = message.createReply();
        } else if (message.member() == QLatin1String("GetUnitFileState")) {
            reply = message.createReply(QVariantList{masked ? QStringLiteral("masked")
                                                     : enabled ? QStringLiteral("enabled")
                                                               : QStringLiteral("disabled")});
        } else {
            reply = message.createReply();
        }
        connection.send(reply);
        return true;
    }
    std::mutex mutex;
    QStringList calls;
    QString refuse;
    bool enabled = false;
    bool masked = false;
    std::filesystem::path maskLink;  // removed by an unmask, when set
};

class FakeManagerThread : public QThread {
public:
    void run() override {
        auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-systemd"));
        // Created here so the manager lives in this thread and is served by it.
        FakeSystemdManager served;
        manager = &served;
        bus.registerVirtualObject(QStringLiteral("/org/freedesktop/systemd1"), &served);
        bus.registerService(QStringLiteral("org.freedesktop.systemd1"));
        ready.release();
        exec();
        bus.unregisterService(QStringLiteral("org.freedesktop.systemd1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/systemd1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-systemd"));
    }
    FakeSystemdManager* manager = nullptr;
    std::binary_semaphore ready{0};  // a standard one: the thread sanitizer sees it
};

}  // namespace corvane::testing
