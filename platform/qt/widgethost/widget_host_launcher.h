#pragma once
// Places a new desktop widget by starting the widget host with
// "--add-widget <family>": the started host writes the widget's file and
// shows it, or, when a host runs already, leaves it to that one and ends.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::platform {

class WidgetHostLauncher {
public:
    // Where the host's executable may be, first match wins. The host gets
    // `environment`, or this process's when absent.
    explicit WidgetHostLauncher(QStringList candidates, std::optional<QProcessEnvironment> environment = {})
        : candidates_(std::move(candidates)), environment_(std::move(environment)) {}

    // The first candidate that is an executable file.
    std::optional<QString> executable() const;
    // The started process's id; absent when no host is found or it cannot
    // be started (logged). The process is not waited for.
    std::optional<qint64> addWidget(const QString& family) const;

private:
    QStringList candidates_;
    std::optional<QProcessEnvironment> environment_;
};

}  // namespace corvane::platform
