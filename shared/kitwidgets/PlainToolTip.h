#pragma once
// Tooltips render text that looks like markup as rich text, and leave the
// rest alone; a text from outside (a vendor's words, a fixed sentence) is
// shown exactly as written either way.

#include <QString>
#include <QTextDocument>

namespace corvane {

inline QString plainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

// What a tooltip holding `toolTip` shows, as plain text.
inline QString shownToolTipText(const QString& toolTip) {
    if (!Qt::mightBeRichText(toolTip)) return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

}  // namespace corvane
