#include "platform/qt/widgethost/widget_host_launcher.h"

#include <QDir>
#include <QFileInfo>

#include "platform/qt/detached_start.h"

#include "platform/base/system_log.h"

namespace corvane::platform {

std::optional<QString> WidgetHostLauncher::executable() const {
    for (const QString& candidate : candidates_) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) return QDir::cleanPath(info.absoluteFilePath());
    }
    return std::nullopt;
}

std::optional<qint64> WidgetHostLauncher::addWidget(const QString& family) const {
    const auto host = executable();
    if (!host) {
        SystemLog::write(LogLevel::Error, "dev.fennory.corvane", "widget-host", "the desktop widget host corvane-widget was not found");
        return std::nullopt;
    }
    // The host outlives this program: it must not keep any of its
    // descriptors (the browser engine's socket would keep the engine alive).
    const auto started = startDetached(*host, {QStringLiteral("--add-widget"), family}, environment_);
    if (!started.pid) {
        SystemLog::write(LogLevel::Error, "dev.fennory.corvane", "widget-host", "cannot start the widget host: " + started.error);
        return std::nullopt;
    }
    return started.pid;
}

}  // namespace corvane::platform
