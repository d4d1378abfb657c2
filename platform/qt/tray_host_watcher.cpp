#include "platform/qt/tray_host_watcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace corvane::platform {

namespace {

constexpr int askTimeoutMs = 2000;

}  // namespace

TrayHostWatcher::TrayHostWatcher(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    const QString service = QString::fromLatin1(watcherService);
    if (bus_.isConnected()) {
        watcher_ = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayHostWatcher::askHost);
        for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus_.connect(service, QString::fromLatin1(watcherPath), service, QString::fromLatin1(signal), this,
                         SLOT(askHost()));
        askHost();
    }
    if (isX11()) {
        // Qt's X11 integration announces a new tray window through its native
        // interface (a QObject; its class is not public, the signal is).
        auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
        if (native) connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(x11TrayChanged()));
        // Qt hears of a tray that starts only where its manager's message
        // reaches it; while there is none, the selection is also looked at
        // now and then (one round trip to the X server).
        x11Poll_.setInterval(x11PollInterval);
        connect(&x11Poll_, &QTimer::timeout, this, &TrayHostWatcher::x11TrayChanged);
        lastX11Tray_ = x11Tray();
        if (!lastX11Tray_) x11Poll_.start();
    }
}

bool TrayHostWatcher::isX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool TrayHostWatcher::x11Tray() const { return isX11() && QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayHostWatcher::askHost() {
    const QString service = QString::fromLatin1(watcherService);
    QDBusMessage get = QDBusMessage::createMethodCall(service, QString::fromLatin1(watcherPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << service << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get, askTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call] {
        call->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *call;
        setHost(!reply.isError() && reply.value().variant().toBool());
    });
}

void TrayHostWatcher::setHost(bool registered) {
    if (registered == statusNotifierHost_) return;
    statusNotifierHost_ = registered;
    emit changed();
}

void TrayHostWatcher::x11TrayChanged() {
    const bool now = x11Tray();
    if (now) x11Poll_.stop();
    else if (!x11Poll_.isActive()) x11Poll_.start();
    if (now == lastX11Tray_) return;
    lastX11Tray_ = now;
    emit changed();
}

}  // namespace corvane::platform
