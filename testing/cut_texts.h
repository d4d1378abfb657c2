#pragma once
// Every text a surface draws, held against the room it is drawn in, as a
// person reads it at the surface's size: a text that runs past the widget
// that draws it, past a clip it draws in or past a box around it that does
// not scroll is cut; a widget that draws less of its own text than it holds
// cuts it, unless what it draws ends in an ellipsis; and an elided text gives
// its whole text on hover (the tooltip shown there) and to a screen reader
// (the name, description or value of what is under it or around it).
//
// Each widget is drawn alone (without its children) into a device that
// records the text runs and where they land, so custom-painted texts (a
// chart's marks, a popup's rows, a desktop widget's face) are held to the
// same rule as labels and buttons. Where a widget draws a text it cannot
// name itself, `CutTextOptions::wholeText` tells the check what it stands
// for. A widget behind a graphics effect is drawn through a picture and its
// texts go unseen. Header only, for tests.

#include "testing/painted_texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QToolTip>
#include <QWidget>

#include <climits>
#include <functional>
#include <optional>
#include <vector>

namespace corvane::testing {

struct CutTextOptions {
    // Strict: an elided text is a fault too, whatever it gives on hover (at a
    // window's first size nothing should need its ellipsis).
    bool noElision = false;
    // Texts whose ellipsis is their own ("Loading…"), not a cut.
    QStringList ownEllipses;
    // The whole text a custom-painted widget stands for at a point, where it
    // knows it (the surface reports it); none: the check does not know it.
    std::function<std::optional<QString>(QWidget*, QPointF)> wholeText;
    // Widgets (and all under them) the check leaves out.
    std::function<bool(QWidget*)> skip;
};

namespace cut_texts_detail {

// One run of text as drawn, in the drawing widget's coordinates, with the
// clip the widget drew it in (none: no clip of its own).
struct Run {
    QString text;
    QRectF at;
    std::optional<QRectF> clip;
};

inline std::vector<Run> runsOf(QWidget* w) {
    std::vector<Run> runs;
    TextCapture device(w->size(), [&runs](const QPointF& p, const QTextItem& item, const QTransform& t, QPainter* pa) {
        Run run{item.text(),
                t.mapRect(QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent())),
                std::nullopt};
        if (pa && pa->hasClipping()) run.clip = t.mapRect(pa->clipBoundingRect());
        runs.push_back(run);
    });
    w->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return runs;
}

// Spaces, line breaks and marks of format left out: a wrapped text draws its
// words without the spaces it broke at.
inline QString squeezed(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace() && c.category() != QChar::Other_Format && c != QChar::LineSeparator &&
            c != QChar::ParagraphSeparator && c != QChar(0x00ad))
            out += c;
    return out;
}

inline QString withoutMnemonics(QString text) {
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(1), QLatin1Char('&'));
    return text;
}

inline QString plainOf(const QString& text, Qt::TextFormat format) {
    if (format == Qt::PlainText) return text;
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    if (format == Qt::MarkdownText) return QTextDocumentFragment::fromMarkdown(text).toPlainText();
    return text;
}

// What a widget holds and means to draw whole, where Qt's own widgets say so.
inline std::optional<QString> ownText(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (!l->pixmap().isNull() || l->movie()) return std::nullopt;
        const QString plain = plainOf(l->text(), l->textFormat());
        return l->buddy() ? withoutMnemonics(plain) : plain;
    }
    // A tool button drawn as its icon alone holds its text for a screen reader.
    if (auto* t = qobject_cast<QToolButton*>(w); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull())
        return std::nullopt;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return withoutMnemonics(b->text());
    if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable()) return c->currentText();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return withoutMnemonics(g->title());
    if (auto* e = qobject_cast<QLineEdit*>(w); e && e->text().isEmpty()) return e->placeholderText();
    // A drawn widget of our own that says what text it draws (a badge); Qt
    // leaves out the lines of a text that fall outside its rectangle.
    if (const int p = w->metaObject()->indexOfProperty("text"); p >= 0) {
        const QMetaProperty property = w->metaObject()->property(p);
        const bool ours = !QByteArray(property.enclosingMetaObject()->className()).startsWith('Q');
        if (const QVariant text = property.read(w); ours && text.typeId() == QMetaType::QString) return text.toString();
    }
    return std::nullopt;
}

// The whole text of what is drawn at `point` of `w`, where it can be named:
// an item view's cell, a header's section, a tab.
inline std::optional<QString> textAt(QWidget* w, QPointF point) {
    const QPoint p = point.toPoint();
    if (auto* header = qobject_cast<QHeaderView*>(w)) {
        const int section = header->logicalIndexAt(header->orientation() == Qt::Horizontal ? p.x() : p.y());
        if (section < 0 || !header->model()) return std::nullopt;
        return header->model()->headerData(section, header->orientation()).toString();
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(w ? w->parentWidget() : nullptr); view && view->viewport() == w) {
        const QModelIndex index = view->indexAt(p);
        if (!index.isValid()) return std::nullopt;
        return index.data(Qt::DisplayRole).toString();
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        const int tab = tabs->tabAt(p);
        if (tab < 0) return std::nullopt;
        return withoutMnemonics(tabs->tabText(tab));
    }
    return std::nullopt;
}

// Where a widget's drawing is seen: its own rectangle, inside every box
// around it up to `root`, except along the way a scroll area around it
// scrolls (what lies beyond is reached by scrolling).
inline QRectF roomOf(QWidget* w, QWidget* root) {
    QRectF room = w->rect();
    if (w == root) return room;
    bool acrossScrolls = false, downScrolls = false;
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget()); area && area->viewport() == up) {
            acrossScrolls = acrossScrolls || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            downScrolls = downScrolls || area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        }
        QRectF box = QRectF(up->rect()).translated(-QPointF(w->mapTo(up, QPoint(0, 0))));
        if (acrossScrolls) {
            box.setLeft(std::min(box.left(), room.left()));
            box.setRight(std::max(box.right(), room.right()));
        }
        if (downScrolls) {
            box.setTop(std::min(box.top(), room.top()));
            box.setBottom(std::max(box.bottom(), room.bottom()));
        }
        room = room.intersected(box);
        if (up == root) break;
    }
    return room;
}

inline QString where(QWidget* w, QWidget* root) {
    QStringList steps;
    for (QWidget* up = w; up; up = up->parentWidget()) {
        QString step = QString::fromLatin1(up->metaObject()->className());
        if (!up->objectName().isEmpty()) step += QLatin1Char('#') + up->objectName();
        steps.prepend(step);
        if (up == root) break;
    }
    while (steps.size() > 3) steps.removeFirst();
    return steps.join(QStringLiteral(" / "));
}

inline bool elided(const QString& run) {
    return run.contains(QChar(0x2026)) || run.trimmed().endsWith(QLatin1String("..."));
}

inline QString beforeEllipsis(const QString& run) {
    QString t = run;
    const qsizetype dots = t.indexOf(QChar(0x2026));
    if (dots >= 0) t.truncate(dots);
    else if (t.trimmed().endsWith(QLatin1String("..."))) t = t.trimmed().chopped(3);
    return squeezed(t);
}

// The tooltip a person gets, hovering at `point` of `w` (it may come from a
// box around it).
inline QString tooltipAt(QWidget* w, QPointF point) {
    QToolTip::hideText();
    const QPoint p = point.toPoint();
    QHelpEvent event(QEvent::ToolTip, p, w->mapToGlobal(p));
    QApplication::sendEvent(w, &event);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return plainOf(shown, Qt::AutoText);
}

// What a screen reader gets there: the texts of the element under the point
// and of every element around it.
inline QStringList readAt(QWidget* w, QPointF point) {
    QStringList out;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    const QPoint global = w->mapToGlobal(point.toPoint());
    for (int depth = 0; iface && depth < 20; ++depth) {
        QAccessibleInterface* inner = iface->childAt(global.x(), global.y());
        if (!inner || inner == iface) break;
        iface = inner;
    }
    for (int depth = 0; iface && iface->isValid() && depth < 60; ++depth, iface = iface->parent()) {
        for (auto role : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
            out << iface->text(role);
        if (auto* text = iface->textInterface()) out << text->text(0, text->characterCount());
    }
    return out;
}

inline bool anyHolds(const QStringList& texts, const QString& whole) {
    const QString s = squeezed(whole);
    for (const QString& t : texts)
        if (squeezed(t).contains(s)) return true;
    return false;
}

inline void visit(QWidget* w, QWidget* root, const CutTextOptions& options, QStringList& faults) {
    if (options.skip && options.skip(w)) return;
    if (w->width() > 0 && w->height() > 0) {
        const std::vector<Run> runs = runsOf(w);
        const QRectF room = roomOf(w, root);
        const std::optional<QString> own = ownText(w);
        // A field's own text scrolls in it; its placeholder does not.
        const bool scrolls = qobject_cast<QLineEdit*>(w) && !static_cast<QLineEdit*>(w)->text().isEmpty();
        auto fault = [&](const QString& what) { faults << where(w, root) + QStringLiteral(": ") + what; };
        QString drawn;
        bool cutShort = false;
        for (const Run& run : runs) {
            drawn += run.text;
            if (squeezed(run.text).isEmpty()) continue;
            QRectF seen = room;
            if (run.clip) seen = seen.intersected(*run.clip);
            const bool cut = !scrolls && (run.at.left() < seen.left() - 1.5 || run.at.right() > seen.right() + 1.5 ||
                                          run.at.top() < seen.top() - 2 || run.at.bottom() > seen.bottom() + 2);
            if (cut) {
                fault(QStringLiteral("\"%1\" cut: drawn at %2..%3 \u00d7 %4..%5, seen in %6..%7 \u00d7 %8..%9")
                          .arg(run.text)
                          .arg(run.at.left(), 0, 'f', 0).arg(run.at.right(), 0, 'f', 0)
                          .arg(run.at.top(), 0, 'f', 0).arg(run.at.bottom(), 0, 'f', 0)
                          .arg(seen.left(), 0, 'f', 0).arg(seen.right(), 0, 'f', 0)
                          .arg(seen.top(), 0, 'f', 0).arg(seen.bottom(), 0, 'f', 0));
                cutShort = true;
                continue;
            }
            if (!elided(run.text) || options.ownEllipses.contains(run.text.trimmed())) continue;
            const QPointF at = run.at.center();
            std::optional<QString> whole = textAt(w, at);
            if (!whole && options.wholeText) whole = options.wholeText(w, at);
            // Its own text: an ellipsis in it is the text's own ("Export…",
            // "5h, weekly, …)"). One a caller cut it to before setting it is
            // not seen here.
            if (!whole && own) whole = own;
            if (whole && squeezed(*whole).contains(squeezed(run.text))) continue;  // its own ellipsis
            if (options.noElision) {
                fault(QStringLiteral("\"%1\" elided at this size%2")
                          .arg(run.text, whole ? QStringLiteral(" (of \"%1\")").arg(*whole) : QString()));
                cutShort = true;
                continue;
            }
            const QString tip = tooltipAt(w, at);
            const QString prefix = beforeEllipsis(run.text);
            if (!whole && squeezed(tip).contains(prefix) && squeezed(tip).size() > prefix.size()) whole = tip;
            if (!whole) {
                fault(QStringLiteral("\"%1\" elided, and neither it nor its tooltip (\"%2\") gives the whole text")
                          .arg(run.text, tip));
            } else {
                if (!squeezed(tip).contains(squeezed(*whole)))
                    fault(QStringLiteral("\"%1\" elided, but hovering shows \"%2\", not \"%3\"").arg(run.text, tip, *whole));
                if (!anyHolds(readAt(w, at), *whole))
                    fault(QStringLiteral("\"%1\" elided, and a screen reader is not given \"%2\"").arg(run.text, *whole));
            }
            cutShort = true;
        }
        // Less drawn than the widget holds, with no ellipsis to say so.
        if (own && !scrolls && !cutShort && !squeezed(*own).isEmpty() && !squeezed(drawn).contains(squeezed(*own)))
            fault(QStringLiteral("draws \"%1\" of \"%2\"").arg(drawn, *own));
    }
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow() && c->isVisibleTo(root)) visit(c, root, options, faults);
}

}  // namespace cut_texts_detail

// One line per cut text of `root` and everything shown in it, each with
// where it is; empty when every text reads whole.
inline QStringList cutTextFaults(QWidget* root, const CutTextOptions& options = {}) {
    QStringList faults;
    cut_texts_detail::visit(root, root, options, faults);
    faults.removeDuplicates();
    return faults;
}

}  // namespace corvane::testing
