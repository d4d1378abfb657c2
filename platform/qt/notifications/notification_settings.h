#pragma once
// The desktop's own page for notification settings, where the person turns
// notifications back on for Corvane: GNOME's Settings and KDE Plasma's System
// Settings have one, started with the page's name; other desktops keep the
// switch elsewhere, and the program can only say where.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::platform {

enum class DesktopKind { gnome, kde, other };

// From XDG_CURRENT_DESKTOP ("ubuntu:GNOME", "KDE", "Unity"…).
DesktopKind currentDesktop(const QProcessEnvironment& environment);

struct NotificationSettingsPage {
    QString program;  // a full path, found on PATH
    QStringList arguments;
    bool operator==(const NotificationSettingsPage&) const = default;
};

// The page's command when this desktop has one and it is installed; none
// otherwise.
std::optional<NotificationSettingsPage> notificationSettingsPage(
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Starts it on its own (it outlives the program); false when it could not be
// started.
bool openNotificationSettings(const NotificationSettingsPage& page);

}  // namespace corvane::platform
