/*
 * Converts Qt strings for startDetachedProcess and returns either a pid with an empty error, or no
 * pid with the reason.
 */
#include "platform/qt/detached_start.h"

#include "platform/base/detached_process.h"

#include <QStandardPaths>

namespace corvane::platform {

DetachedStart startDetached(const QString& program, const QStringList& arguments,
                            const std::optional<QProcessEnvironment>& environment) {
    QString path = program;
    // Only bare names are searched: "tool" goes through PATH, while "./tool" is passed on as it
    // stands.
    if (!program.contains(u'/')) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) return {std::nullopt, program.toStdString() + " was not found"};
    }
    std::vector<std::string> args;
    for (const QString& argument : arguments) args.push_back(argument.toStdString());
    std::optional<std::vector<std::string>> env;
    // No environment stays nullopt, which is distinct from an empty one, passed as an empty list.
    if (environment) {
        env.emplace();
        for (const QString& entry : environment->toStringList()) env->push_back(entry.toStdString());
    }
    const auto started = startDetachedProcess(path.toStdString(), args, env);
    if (!started.pid) return {std::nullopt, started.error};
    return {qint64(*started.pid), {}};
}

}  // namespace corvane::platform
