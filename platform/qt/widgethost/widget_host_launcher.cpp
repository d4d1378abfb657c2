#include "platform/qt/widgethost/widget_host_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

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
    QProcess process;
    process.setProgram(*host);
    process.setArguments({QStringLiteral("--add-widget"), family});
    if (environment_) process.setProcessEnvironment(*environment_);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        SystemLog::write(LogLevel::Error, "dev.fennory.corvane", "widget-host", "cannot start " + host->toStdString());
        return std::nullopt;
    }
    return pid;
}

}  // namespace corvane::platform
