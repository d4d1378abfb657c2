#include "shared/shell/AppLogRedaction.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace corvane::log_redaction {
namespace {

// "/home/", "/root/", "/tmp/" and "/run/" keep Linux user paths out of the
// journal and the crash service as the macOS markers do there.
constexpr std::array<std::string_view, 7> kPathMarkers = {
    "/Users/", "/var/", "/private/", "/home/", "/root/", "/tmp/", "/run/"};

constexpr std::array<std::string_view, 16> kSensitiveFragments = {
    "authorization", "bearer", "cookie", "set-cookie", "password", "secret=", "api_key", "apikey",
    "sk-", "eyj", "token=", "x-corvane-signature", "account_id", "org_id", "lastactiveorg", "email="};

const QRegularExpression& lengthFieldPattern() {
    static const QRegularExpression re(QStringLiteral("\\b([A-Za-z0-9_]+_len)=\\d+\\b"));
    return re;
}

const QRegularExpression& redactedLengthFieldPattern() {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+_len=<redacted>$"));
    return re;
}

const QRegularExpression& whitespaceRun() {
    static const QRegularExpression re(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool coversWholeWord(const QRegularExpression& re, const QString& word) {
    const QRegularExpressionMatch m = re.match(word);
    return m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == word.size();
}

bool containsAny(const QString& text, std::span<const std::string_view> needles, Qt::CaseSensitivity cs) {
    for (std::string_view n : needles) {
        if (text.contains(QLatin1String(n.data(), static_cast<qsizetype>(n.size())), cs)) return true;
    }
    return false;
}

QString limitLength(const QString& text) {
    if (text.size() <= kMaxCharacters) return text;  // cheap exit: UTF-16 units >= characters
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int characters = 0;
    qsizetype cut = -1;
    while (finder.toNextBoundary() != -1) {
        ++characters;
        if (characters == kMaxCharacters) {
            cut = finder.position();
            break;
        }
    }
    if (cut < 0 || cut >= text.size()) return text;  // at most 4000 user-perceived characters
    QString prefix = text.left(cut);
    qsizetype keep = 0;
    for (qsizetype i = prefix.size(); i > 0; --i) {
        if (prefix.at(i - 1).isSpace()) {
            keep = i - 1;
            break;
        }
    }
    return prefix.left(keep) + QStringLiteral(" <truncated>");
}

QString redactWord(const QString& word) {
    if (containsAny(word, kPathMarkers, Qt::CaseSensitive)) return QStringLiteral("<path>");
    if (word.contains(QLatin1String("_len=")) &&
        (coversWholeWord(lengthFieldPattern(), word) || coversWholeWord(redactedLengthFieldPattern(), word))) {
        return word;
    }
    if (containsAny(word.toLower(), kSensitiveFragments, Qt::CaseSensitive)) return QStringLiteral("<redacted>");
    return word;
}

}  // namespace

std::span<const std::string_view> pathMarkers() { return kPathMarkers; }
std::span<const std::string_view> sensitiveFragments() { return kSensitiveFragments; }

bool containsPathMarker(std::string_view text) {
    return std::any_of(kPathMarkers.begin(), kPathMarkers.end(),
                       [&](std::string_view m) { return text.find(m) != std::string_view::npos; });
}

bool containsSensitiveFragment(std::string_view text) {
    const std::string lower = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
    return std::any_of(kSensitiveFragments.begin(), kSensitiveFragments.end(),
                       [&](std::string_view f) { return lower.find(f) != std::string::npos; });
}

std::string redact(std::string_view input) {
    QString text = limitLength(QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size())));
    text.replace(QChar('\n'), QChar(' ')).replace(QChar('\r'), QChar(' '));
    QStringList words = text.split(whitespaceRun(), Qt::SkipEmptyParts);
    for (QString& w : words) w = redactWord(w);
    QString joined = words.join(QChar(' ')).trimmed();
    joined.replace(lengthFieldPattern(), QStringLiteral("\\1=<redacted>"));
    return joined.toStdString();
}

}  // namespace corvane::log_redaction
