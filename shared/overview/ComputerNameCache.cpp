#include "shared/overview/ComputerNameCache.h"

#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QSysInfo>

#include "shared/shell/OffGuiThread.h"

namespace corvane {

namespace {

// A value of an environment-style file: unquoted, or in single or double
// quotes with backslash escapes in the double ones.
QString unquoted(QString value) {
    value = value.trimmed();
    if (value.size() >= 2 && value.front() == QLatin1Char('\'') && value.back() == QLatin1Char('\''))
        return value.mid(1, value.size() - 2);
    const bool quoted = value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"');
    if (quoted) value = value.mid(1, value.size() - 2);
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

QString prettyHostName(const QString& machineInfoPath) {
    QFile file(machineInfoPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    // A few lines at most; a file that is not one is not read past that.
    const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(QLatin1Char('\n'));
    QString found;
    for (const QString& line : lines)
        if (line.trimmed().startsWith(QLatin1String("PRETTY_HOSTNAME=")))
            found = unquoted(line.trimmed().mid(int(sizeof "PRETTY_HOSTNAME=") - 1)).trimmed();
    return found;
}

}  // namespace

std::optional<std::string> ComputerNameCache::nameFrom(const QString& machineInfoPath, const QString& hostName) {
    QString name = prettyHostName(machineInfoPath);
    if (name.isEmpty()) name = hostName.trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

std::optional<std::string> ComputerNameCache::systemHostName() {
    return nameFrom(QStringLiteral("/etc/machine-info"), QSysInfo::machineHostName());
}

ComputerNameCache::ComputerNameCache(Lookup lookup, QObject* parent) : QObject(parent) {
    // The cache may be deleted on the GUI thread while the answer is on its
    // way, so it is only looked at there.
    QPointer<ComputerNameCache> self(this);
    runOffGuiThread("computer name lookup", this, std::move(lookup), [self](std::optional<std::string> found) {
        self->name_ = std::move(found);
        emit self->changed();
    });
}

}  // namespace corvane

#include "moc_ComputerNameCache.cpp"
