/*
 * Supplies the text operations that the naming code builds on. Cutting and counting by characters
 * run through forEachGraphemeEnd, so a letter with a combining accent stays in one piece even when
 * it takes several UTF-16 units. The offsets it hands out are UTF-16 positions, which fit left()
 * and mid() directly.
 */
#include "shared/naming/NamingText.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace corvane::naming_text {

QString replaced(QString text, const QString& what, const QString& with) {
    return text.replace(what, with, Qt::CaseSensitive);
}

QStringList splitSkippingEmpty(const QString& text, const QString& separator) {
    return text.split(separator, Qt::SkipEmptyParts, Qt::CaseSensitive);
}

// Splits at the first separator that has text before it; leading ones are skipped without using up
// the split. With "," the text ",,a,b,c" gives "a" and "b,c". The separator must not be empty,
// since each skip advances by its length.
QStringList splitOnceSkippingEmpty(const QString& text, const QString& separator) {
    QStringList pieces;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0) break;
        if (at > start) {
            pieces << text.mid(start, at - start);
            start = at + separator.size();
            if (start < text.size()) pieces << text.mid(start);
            return pieces;
        }
        start = at + separator.size();
    }
    if (start < text.size()) pieces << text.mid(start);
    return pieces;
}

namespace {

// Offsets of the grapheme boundaries after the start, in order.
template <typename Visit>
void forEachGraphemeEnd(const QString& text, Visit visit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    qsizetype previous = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        // toNextBoundary returns -1 at the end, and demanding progress guarantees that the loop
        // stops.
        if (next < 0 || next <= previous) return;
        previous = next;
        if (!visit(next)) return;
    }
}

qsizetype offsetAfterGraphemes(const QString& text, qsizetype count) {
    if (count <= 0) return 0;
    qsizetype seen = 0;
    // Starts at the full length, so a text with fewer graphemes than requested is kept whole by
    // firstGraphemes and emptied by dropFirstGraphemes.
    qsizetype offset = text.size();
    forEachGraphemeEnd(text, [&](qsizetype end) {
        if (++seen == count) {
            offset = end;
            return false;
        }
        return true;
    });
    return offset;
}

}  // namespace

qsizetype graphemeCount(const QString& text) {
    qsizetype count = 0;
    forEachGraphemeEnd(text, [&](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

QString firstGraphemes(const QString& text, qsizetype count) { return text.left(offsetAfterGraphemes(text, count)); }

QString dropFirstGraphemes(const QString& text, qsizetype count) { return text.mid(offsetAfterGraphemes(text, count)); }

QString upperFirst(const QString& text) {
    const qsizetype end = offsetAfterGraphemes(text, 1);
    // Upper-cases a string rather than a QChar because the result may grow: "ß" becomes "SS".
    return text.left(end).toUpper() + text.mid(end);
}

QStringList firstLetterOrNumberCharacters(const QString& text, qsizetype count) {
    QStringList characters;
    qsizetype start = 0;
    forEachGraphemeEnd(text, [&](qsizetype end) {
        if (characters.size() >= count) return false;
        // The first code point decides for the whole grapheme. A surrogate pair is joined first,
        // as neither half alone is a letter or number.
        const QChar first = text[start];
        const char32_t code = first.isHighSurrogate() && start + 1 < end
                                  ? QChar::surrogateToUcs4(first, text[start + 1])
                                  : char32_t(first.unicode());
        if (QChar::isLetterOrNumber(code)) characters << text.mid(start, end - start);
        start = end;
        return true;
    });
    return characters;
}

QString providerNameWithoutPlanSuffix(const std::string& providerName) {
    QString name = q(providerName);
    for (const char* suffix : {" Subscription", " subscription"}) {
        // Removes each occurrence wherever it stands. The leading space in the pattern leaves a
        // name that is just "Subscription" intact.
        name.remove(QLatin1String(suffix), Qt::CaseSensitive);
    }
    return trim(name);
}

bool equalIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace corvane::naming_text
