/*
 * Cleans a text in a fixed order: cut to length, turn line breaks into spaces, split into words,
 * apply the platform's word rules, rejoin with single spaces and blank the length fields. Cutting
 * first bounds the work of the later stages. The marker and fragment lists also come from the
 * platform layer.
 */
#include "shared/shell/AppLogRedaction.h"

#include "platform/base/log_redaction.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace corvane::log_redaction {
namespace {

namespace words = platform::log_redaction;

const QRegularExpression& lengthFieldPattern() {
    static const QRegularExpression re(QStringLiteral("\\b([A-Za-z0-9_]+_len)=\\d+\\b"));
    return re;
}

const QRegularExpression& whitespaceRun() {
    static const QRegularExpression re(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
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
    // More than 4000 UTF-16 units can still be few characters: 3000 emoji of two units each never
    // reach the limit and return whole. A cut at the very end means exactly 4000.
    if (cut < 0 || cut >= text.size()) return text;  // at most 4000 user-perceived characters
    QString prefix = text.left(cut);
    qsizetype keep = 0;
    // Goes back to the last whitespace so that no half word reaches the word rules. Without any
    // whitespace keep stays 0 and only the marker is left.
    for (qsizetype i = prefix.size(); i > 0; --i) {
        if (prefix.at(i - 1).isSpace()) {
            keep = i - 1;
            break;
        }
    }
    return prefix.left(keep) + QStringLiteral(" <truncated>");
}

}  // namespace

std::span<const std::string_view> pathMarkers() { return words::pathMarkers(); }
std::span<const std::string_view> sensitiveFragments() { return words::sensitiveFragments(); }

bool containsPathMarker(std::string_view text) { return words::containsPathMarker(text); }

bool containsSensitiveFragment(std::string_view text) {
    // Lower-cased as Unicode, so a fragment matches in any case provided it is itself lower case.
    const std::string lower = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
    const auto fragments = sensitiveFragments();
    return std::any_of(fragments.begin(), fragments.end(),
                       [&](std::string_view f) { return lower.find(f) != std::string::npos; });
}

std::string redact(std::string_view input) {
    QString text = limitLength(QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size())));
    text.replace(QChar('\n'), QChar(' ')).replace(QChar('\r'), QChar(' '));
    const QStringList split = text.split(whitespaceRun(), Qt::SkipEmptyParts);
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(split.size()));
    for (const QString& w : split) list.push_back(w.toStdString());
    // Takes the whole list at once, because a keyword can decide what happens to the word after
    // it.
    words::redactWords(list);
    QStringList redacted;
    redacted.reserve(split.size());
    for (const auto& w : list) redacted.push_back(QString::fromStdString(w));
    QString joined = redacted.join(QChar(' ')).trimmed();
    // The field name survives: "body_len=512" becomes "body_len=<redacted>".
    joined.replace(lengthFieldPattern(), QStringLiteral("\\1=<redacted>"));
    return joined.toStdString();
}

}  // namespace corvane::log_redaction
