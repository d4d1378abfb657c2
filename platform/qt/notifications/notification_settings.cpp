/*
 * Picks the settings command in two steps: the desktop is read from the environment, then that
 * desktop's candidate programs are looked up on the PATH of the same environment. The first one
 * installed becomes the page, which can then be started detached from this process.
 */
#include "platform/qt/notifications/notification_settings.h"

#include "platform/qt/detached_start.h"
#include <QStandardPaths>

namespace corvane::platform {

namespace {

QString found(const QString& name, const QProcessEnvironment& environment) {
    const QStringList path = environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // An empty list must stop here, because findExecutable given no paths searches this process's
    // own PATH instead of the environment passed in.
    if (path.isEmpty()) return {};
    return QStandardPaths::findExecutable(name, path);
}

}  // namespace

DesktopKind currentDesktop(const QProcessEnvironment& environment) {
    const QStringList names =
        environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // The first entry that matches wins, and whole names are compared: "ubuntu:GNOME" skips
    // "ubuntu" and gives gnome.
    for (const QString& name : names) {
        if (name.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0) return DesktopKind::kde;
        if (name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("GNOME-Classic"), Qt::CaseInsensitive) == 0)
            return DesktopKind::gnome;
    }
    return DesktopKind::other;
}

std::optional<NotificationSettingsPage> notificationSettingsPage(const QProcessEnvironment& environment) {
    struct Candidate {
        const char* program;
        const char* page;
    };
    // Plasma 6, then Plasma 5; the standalone module windows after System Settings.
    static const Candidate kde[] = {{"systemsettings", "kcm_notifications"},
                                    {"systemsettings5", "kcm_notifications"},
                                    {"kcmshell6", "kcm_notifications"},
                                    {"kcmshell5", "kcm_notifications"}};
    static const Candidate gnome[] = {{"gnome-control-center", "notifications"}};
    // Array order is preference order. With only systemsettings5 installed, the first lookup comes
    // back empty and the second gives its full path with "kcm_notifications" as the argument.
    const auto first = [&](const auto& candidates) -> std::optional<NotificationSettingsPage> {
        for (const auto& c : candidates) {
            const QString program = found(QString::fromLatin1(c.program), environment);
            if (!program.isEmpty()) return NotificationSettingsPage{program, {QString::fromLatin1(c.page)}};
        }
        return std::nullopt;
    };
    switch (currentDesktop(environment)) {
        case DesktopKind::kde: return first(kde);
        case DesktopKind::gnome: return first(gnome);
        case DesktopKind::other: break;
    }
    return std::nullopt;
}

bool openNotificationSettings(const NotificationSettingsPage& page) {
    // True means a process was started and has a pid, not that the page was shown.
    return startDetached(page.program, page.arguments).pid.has_value();
}

}  // namespace corvane::platform
