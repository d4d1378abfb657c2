#pragma once
// The inline Markdown the program's texts are written in, **bold** and
// `code`: drawn as such, read by a screen reader as the words alone. Nothing
// else is taken as Markdown: an address stays text, not a link no key
// reaches, and a mark without its closing mark shows as typed.

#include <QLabel>
#include <QString>
#include <QStringList>

namespace corvane::kit {

namespace inline_markdown {
// Calls `span(text, bold, code)` for each run of the text in order.
template <class Span>
void forEachSpan(const QString& text, Span span) {
    const QStringList codeParts = text.split(QLatin1Char('`'));
    for (int i = 0; i < codeParts.size(); ++i) {
        const bool closed = i + 1 < codeParts.size() || i % 2 == 0;
        if (i % 2 == 1 && closed) {
            span(codeParts[i], false, true);
            continue;
        }
        const QString plain = i % 2 == 1 ? QStringLiteral("`") + codeParts[i] : codeParts[i];
        const QStringList boldParts = plain.split(QStringLiteral("**"));
        for (int j = 0; j < boldParts.size(); ++j) {
            const bool boldClosed = j + 1 < boldParts.size() || j % 2 == 0;
            if (j % 2 == 1 && boldClosed) span(boldParts[j], true, false);
            else span(j % 2 == 1 ? QStringLiteral("**") + boldParts[j] : boldParts[j], false, false);
        }
    }
}
}  // namespace inline_markdown

inline QString inlineMarkdownPlain(const QString& text) {
    QString out;
    inline_markdown::forEachSpan(text, [&](const QString& part, bool, bool) { out += part; });
    return out;
}

inline QString inlineMarkdownHtml(const QString& text) {
    QString out;
    inline_markdown::forEachSpan(text, [&](const QString& part, bool bold, bool code) {
        const QString escaped = part.toHtmlEscaped();
        out += bold ? QStringLiteral("<b>%1</b>").arg(escaped)
                    : code ? QStringLiteral("<code>%1</code>").arg(escaped) : escaped;
    });
    return out;
}

inline void setInlineMarkdown(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::RichText);
    label->setText(inlineMarkdownHtml(text));
    label->setAccessibleName(inlineMarkdownPlain(text));
}

}  // namespace corvane::kit
