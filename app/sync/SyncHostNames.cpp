#include "app/sync/SyncHostNames.h"

#include <QCoreApplication>
#include <QString>
#include <QUrl>

namespace corvane::sync {
namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string s(const QString& text) { return text.toStdString(); }

}  // namespace

std::string productionDaemonHostLabel(std::string_view hostName) {
    QString name = q(hostName);
    name.remove(QStringLiteral(".local"));
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return "halvorin-" + s(name);
}

std::string testDaemonHostLabel(const std::optional<std::filesystem::path>& testSessionRoot) {
    QString component = QStringLiteral("isolated");
    if (testSessionRoot) component = q(testSessionRoot->filename().string());
    return "corvane-test-" + s(component.left(24));
}

std::string localHostLabel(std::string_view hostName) {
    QString name = q(hostName).trimmed();
    const QString lower = name.toLower();
    if (lower.endsWith(QStringLiteral(".local."))) {
        name.chop(7);
    } else if (lower.endsWith(QStringLiteral(".local"))) {
        name.chop(6);
    }
    return name.isEmpty() ? "Corvane-Desktop" : s(name);
}

std::string displayHostName(std::string_view hostLabel) {
    QString name = q(hostLabel).trimmed();
    if (name.toLower().endsWith(QStringLiteral(".local"))) name.chop(6);
    if (name.toLower().startsWith(QStringLiteral("halvorin-"))) {
        const QString rest = name.mid(9);
        return rest.isEmpty() ? "Corvane" : "Corvane \u00b7 " + s(rest);
    }
    return name.isEmpty() ? "Corvane" : s(name);
}

std::string sourceLabel(std::string_view name, bool mirrored, std::int64_t count) {
    const QString trimmed = q(name).trimmed();
    if (trimmed.isEmpty()) {
        return s(mirrored ? QCoreApplication::translate("SyncHostNames", "Mirrored")
                          : QCoreApplication::translate("SyncHostNames", "This device"));
    }
    if (!mirrored) return s(trimmed);
    if (count < 2) return s(QCoreApplication::translate("SyncHostNames", "from %1").arg(trimmed));
    return s(QCoreApplication::translate("SyncHostNames", "from %1 \u00b7 1 of %2").arg(trimmed).arg(count));
}

std::string replacingHostQueryItem(const std::string& pairUrl, std::string_view host) {
    if (!QUrl(q(pairUrl), QUrl::StrictMode).isValid()) return pairUrl;
    const std::size_t queryStart = pairUrl.find('?');
    if (queryStart == std::string::npos) return pairUrl;
    const std::size_t queryEnd = std::min(pairUrl.find('#', queryStart), pairUrl.size());
    std::size_t item = queryStart + 1;
    while (item < queryEnd) {
        const std::size_t itemEnd = std::min(pairUrl.find('&', item), queryEnd);
        const std::string_view text(pairUrl.data() + item, itemEnd - item);
        const std::size_t equals = text.find('=');
        const std::string_view itemName = text.substr(0, equals);
        if (QUrl::fromPercentEncoding(QByteArray(itemName.data(), static_cast<qsizetype>(itemName.size()))) ==
            QStringLiteral("host")) {
            const QByteArray value = QUrl::toPercentEncoding(q(host));
            return pairUrl.substr(0, item) + "host=" + value.toStdString() + pairUrl.substr(itemEnd);
        }
        item = itemEnd + 1;
    }
    return pairUrl;
}

}  // namespace corvane::sync
