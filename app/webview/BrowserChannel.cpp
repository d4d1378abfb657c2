#include "app/webview/BrowserChannel.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace corvane::webview::channel {

QByteArray frame(const QJsonObject& message) {
    const QByteArray text = QJsonDocument(message).toJson(QJsonDocument::Compact);
    const auto size = quint32(text.size());
    QByteArray out;
    out.reserve(text.size() + 4);
    out.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
    out.append(text);
    return out;
}

Taken take(QByteArray& buffer) {
    Taken taken;
    qsizetype at = 0;
    while (buffer.size() - at >= 4) {
        const auto* p = reinterpret_cast<const unsigned char*>(buffer.constData() + at);
        const quint32 size = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
        if (size > quint32(kMaximumMessageBytes)) {
            taken.error = QStringLiteral("a message of %1 bytes, over the limit of %2").arg(size).arg(kMaximumMessageBytes);
            taken.messages.clear();
            return taken;
        }
        if (buffer.size() - at - 4 < qsizetype(size)) break;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(buffer.mid(at + 4, qsizetype(size)), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            taken.error = error.error != QJsonParseError::NoError
                              ? QStringLiteral("a message that is not JSON (%1)").arg(error.errorString())
                              : QStringLiteral("a message that is not a JSON object");
            taken.messages.clear();
            return taken;
        }
        taken.messages.push_back(document.object());
        at += 4 + qsizetype(size);
    }
    buffer.remove(0, at);
    return taken;
}

}  // namespace corvane::webview::channel
