#pragma once
// Whether this desktop has somewhere to show a tray icon, followed while the
// program runs (a panel often starts after the programs of a login): a
// StatusNotifierItem host registered with the session bus's
// org.kde.StatusNotifierWatcher, or, on X11, an owner of the system-tray
// selection.
//
// Qt asks the bus for a host only once per process, when the first tray icon
// is made or its availability first asked, and keeps that answer; so nothing
// here asks Qt before the bus has a host, except on X11, where Qt itself
// docks a shown icon in a tray that appears later.

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include <chrono>

class QDBusServiceWatcher;

namespace corvane::platform {

class TrayHostWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcherPath = "/StatusNotifierWatcher";
    static constexpr std::chrono::milliseconds x11PollInterval{2000};

    explicit TrayHostWatcher(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // On X11 Qt's own answer, which is what its icon uses; elsewhere a
    // registered host (Qt's icon, made after that, uses it).
    bool available() const { return isX11() ? x11Tray() : statusNotifierHost_; }
    bool statusNotifierHost() const { return statusNotifierHost_; }
    // An X11 session (Qt docks a shown icon there whenever a tray appears).
    static bool isX11();

signals:
    void changed();

private slots:
    void askHost();
    void x11TrayChanged();

private:
    bool x11Tray() const;
    void setHost(bool registered);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool statusNotifierHost_ = false;
    bool lastX11Tray_ = false;
    QTimer x11Poll_;
};

}  // namespace corvane::platform
