#pragma once
// startDetachedProcess for Qt callers: a program found on PATH when named
// bare, arguments and environment as Qt holds them.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace corvane::platform {

struct DetachedStart {
    std::optional<qint64> pid;
    std::string error;
};

DetachedStart startDetached(const QString& program, const QStringList& arguments,
                            const std::optional<QProcessEnvironment>& environment = std::nullopt);

}  // namespace corvane::platform
