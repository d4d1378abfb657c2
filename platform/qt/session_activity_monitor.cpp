/*
 * Turns D-Bus signals from logind and the screen savers into two change signals. The constructor
 * subscribes to the screen savers at once and asks logind for the session's path; watchSession()
 * subscribes under that path when the reply arrives. The slots store what they are told in the
 * member flags and emit only when the resulting answer flips.
 */
#include "platform/qt/session_activity_monitor.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace corvane::platform {
namespace {
const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
}  // namespace

SessionActivityMonitor::SessionActivityMonitor(QDBusConnection system, QDBusConnection session, QObject* parent)
    : QObject(parent), system_(std::move(system)) {
    // Any sender and path: each desktop's screen saver has its own name.
    for (const char* interface : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"})
        session.connect(QString(), QString(), QString::fromLatin1(interface), QStringLiteral("ActiveChanged"), this,
                        SLOT(onScreenSaverActiveChanged(bool)));

    // The session's object path is asked for without waiting: its changes
    // are signalled under that path, not under ".../session/auto".
    if (!system_.isConnected()) return;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kLogind, QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSession"))
        << QStringLiteral("auto");
    // Parented to the monitor, so a call still pending goes away with it.
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // On an error reply no subscription is made and the session flags keep their starting
        // values.
        if (!reply.isError()) watchSession(reply.value().path());
        // Deleted later because the watcher is still emitting this signal.
        w->deleteLater();
    });
}

SessionActivityMonitor& SessionActivityMonitor::processMonitor() {
    // The application owns the monitor, but the pointer is not cleared when it goes, so this must
    // not be called afterwards.
    static auto* monitor =
        new SessionActivityMonitor(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), QCoreApplication::instance());
    return *monitor;
}

void SessionActivityMonitor::watchSession(const QString& path) {
    system_.connect(kLogind, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
}

void SessionActivityMonitor::onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                        const QStringList&) {
    if (interface != kSessionInterface) return;
    const bool before = sessionInactive();
    // A property that is absent from the message, or not convertible to bool, keeps its last
    // value.
    auto take = [&](const char* name, bool& field) {
        const auto it = changed.find(QString::fromLatin1(name));
        if (it != changed.end() && it->canConvert<bool>()) field = it->toBool();
    };
    take("Active", active_);
    take("LockedHint", locked_);
    take("IdleHint", idle_);
    // Compared once after all three: locking a session that is already idle emits nothing.
    if (sessionInactive() != before) emit sessionInactiveChanged(sessionInactive());
}

void SessionActivityMonitor::onScreenSaverActiveChanged(bool active) {
    // Both interfaces feed this slot, so a second report of the same state is dropped.
    if (active == screenSaverActive_) return;
    screenSaverActive_ = active;
    emit displaySleepChanged(active);
}

}  // namespace corvane::platform

#include "moc_session_activity_monitor.cpp"
