#include "shared/connect/TokenChecks.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace corvane {

namespace {
// The pattern only ever runs on a bounded prefix: clipboard text can be huge.
constexpr int kPatternInputLimit = 512;
}  // namespace

QString trimmedText(const QString& text) { return text.trimmed(); }

int perceivedLength(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

bool isLikelyAccessToken(const QString& text) {
    const QString t = trimmedText(text);
    if (perceivedLength(t) < 80) return false;
    if (t.contains(QChar(0x20)) || t.contains(QChar(0x0A))) return false;
    return !(t.startsWith(QLatin1Char('{')) || t.startsWith(QLatin1Char('"')));
}

bool isLowercaseUUID(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QString t = trimmedText(text);
    if (t.size() > kPatternInputLimit) return false;
    return pattern.match(t).hasMatch();
}

}  // namespace corvane
