#pragma once
// The desktop session's activity as two flags, for what must not count time
// away from the desk as work (hang tracking): the session is inactive while
// logind says it is not the active session, is locked or is idle (its
// Active, LockedHint and IdleHint), and the display sleeps while the desktop's
// screen saver is active (org.freedesktop.ScreenSaver, org.gnome.ScreenSaver).
// Both start as awake and active; without a bus the changes never come.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace corvane::platform {

class SessionActivityMonitor : public QObject {
    Q_OBJECT
public:
    // `system` reaches logind (the session named "auto": this process's, or
    // the user's display session), `session` the screen saver.
    SessionActivityMonitor(QDBusConnection system, QDBusConnection session, QObject* parent = nullptr);

    // The process's one monitor, made on first use (main thread, with a
    // QCoreApplication) and kept until the application goes.
    static SessionActivityMonitor& processMonitor();

    bool sessionInactive() const { return !active_ || locked_ || idle_; }
    bool displayAsleep() const { return screenSaverActive_; }

signals:
    void sessionInactiveChanged(bool inactive);
    void displaySleepChanged(bool asleep);

public slots:
    // org.freedesktop.DBus.Properties.PropertiesChanged of the logind session.
    void onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated);
    // ActiveChanged of either screen saver interface.
    void onScreenSaverActiveChanged(bool active);

private:
    void watchSession(const QString& path);

    QDBusConnection system_;
    bool active_ = true;
    bool locked_ = false;
    bool idle_ = false;
    bool screenSaverActive_ = false;
};

}  // namespace corvane::platform
