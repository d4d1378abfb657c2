#pragma once
// What a screen reader gets of a widget tree, read through Qt's own
// accessibility interface, and the faults a person meets there: a control
// without a plain-text name or without the role and action of what it is, a
// button whose name leaves out its visible words, a link inside a label that
// Tab never reaches, an unnamed picture, a chart without values, and a
// figure that is painted but cannot be read. Header only, for tests.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QAccessible>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "testing/painted_texts.h"

namespace corvane::testing {

struct AccessibleNode {
    QAccessibleInterface* iface = nullptr;
    QString path;  // "Overview / button Open Claude details"
    QAccessible::Role role = QAccessible::NoRole;
    QString name, description, value;
    QStringList actions;
    // The name as a screen reader says it: led by the labels that label the
    // node (a form's row label before its choice box).
    QString heard;
};

inline QString roleName(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button: return QStringLiteral("button");
        case QAccessible::CheckBox: return QStringLiteral("check box");
        case QAccessible::RadioButton: return QStringLiteral("radio button");
        case QAccessible::Link: return QStringLiteral("link");
        case QAccessible::ListItem: return QStringLiteral("list item");
        case QAccessible::StaticText: return QStringLiteral("label");
        case QAccessible::Graphic: return QStringLiteral("image");
        case QAccessible::Chart: return QStringLiteral("chart");
        case QAccessible::Grouping: return QStringLiteral("group");
        case QAccessible::Client: return QStringLiteral("client");
        case QAccessible::Pane: return QStringLiteral("pane");
        case QAccessible::SpinBox: return QStringLiteral("spin box");
        case QAccessible::Slider: return QStringLiteral("slider");
        case QAccessible::Dialog: return QStringLiteral("dialog");
        case QAccessible::List: return QStringLiteral("list");
        case QAccessible::EditableText: return QStringLiteral("text field");
        case QAccessible::ComboBox: return QStringLiteral("combo box");
        case QAccessible::PageTab: return QStringLiteral("tab");
        case QAccessible::Table: return QStringLiteral("table");
        case QAccessible::Cell: return QStringLiteral("cell");
        case QAccessible::ScrollBar: return QStringLiteral("scroll bar");
        case QAccessible::Window: return QStringLiteral("window");
        case QAccessible::Separator: return QStringLiteral("separator");
        case QAccessible::ProgressBar: return QStringLiteral("progress bar");
        default: return QStringLiteral("role %1").arg(int(role));
    }
}

// Every node under `root` that is on screen, depth first, `root` first.
inline std::vector<AccessibleNode> accessibleNodes(QObject* root) {
    std::vector<AccessibleNode> out;
    std::function<void(QAccessibleInterface*, const QString&, int)> visit = [&](QAccessibleInterface* iface,
                                                                               const QString& parent, int depth) {
        if (!iface || !iface->isValid() || depth > 60) return;
        if (iface->state().invisible) return;
        AccessibleNode node;
        node.iface = iface;
        node.role = iface->role();
        node.name = iface->text(QAccessible::Name);
        node.description = iface->text(QAccessible::Description);
        node.value = iface->text(QAccessible::Value);
        if (auto* actions = iface->actionInterface()) node.actions = actions->actionNames();
        QStringList labels;
        for (const auto& [label, relation] : iface->relations(QAccessible::Label))
            if (label) labels << label->text(QAccessible::Name);
        labels << node.name;
        node.heard = labels.join(QLatin1Char(' ')).trimmed();
        QString here = roleName(node.role) + QStringLiteral(" \"") + node.name.left(80) + QStringLiteral("\"");
        if (iface->object() && !iface->object()->objectName().isEmpty())
            here += QStringLiteral(" #") + iface->object()->objectName();
        // The last three steps say where it is.
        QStringList steps = parent.isEmpty() ? QStringList() : parent.split(QStringLiteral(" / "));
        steps << here;
        while (steps.size() > 3) steps.removeFirst();
        node.path = steps.join(QStringLiteral(" / "));
        out.push_back(node);
        const QString path = out.back().path;
        for (int i = 0; i < iface->childCount(); ++i) visit(iface->child(i), path, depth + 1);
    };
    visit(QAccessible::queryAccessibleInterface(root), QString(), 0);
    return out;
}

// Words joined by "-" or "_" as code names things: "provider-detail-done",
// "five_hour", "claude-subscription" standing alone.
inline bool looksLikeIdentifier(const QString& text) {
    // Words, not numbers: "2026-03-05" is a date.
    static const QRegularExpression whole(QStringLiteral("^(?=[^ ]*[a-z])[a-z0-9]+([-_][a-z0-9]+)+$"));
    static const QRegularExpression underscore(QStringLiteral("[A-Za-z0-9]_[A-Za-z0-9]"));
    static const QRegularExpression hyphens(
        QStringLiteral("(^|\\s)(?=[^\\s]*[a-z])[a-z0-9]+(-[a-z0-9]+){2,}($|[\\s.,:;])"));
    const QString t = text.trimmed();
    return whole.match(t).hasMatch() || underscore.match(t).hasMatch() || hyphens.match(t).hasMatch();
}

// HTML tags or entities, or Markdown's emphasis, code and links.
inline bool hasMarkup(const QString& text) {
    static const QRegularExpression tag(QStringLiteral("<\\s*/?\\s*[A-Za-z][^>]*>|&[a-z]+;|&#[0-9]+;"));
    static const QRegularExpression link(QStringLiteral("\\[[^\\]]+\\]\\([^)]+\\)"));
    return tag.match(text).hasMatch() || text.contains(QLatin1String("**")) || text.contains(QLatin1Char('`')) ||
           text.contains(QLatin1String("__")) || link.match(text).hasMatch();
}

// Words without symbols and spacing differences, to compare a name with
// what a button shows.
inline QString spokenWords(QString text) {
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(1), QLatin1Char('&'));
    QString out;
    for (const QChar c : text) out += (c.isLetterOrNumber() || c == QLatin1Char('%')) ? c.toLower() : QChar(' ');
    return out.simplified();
}

// A figure as painted and as read: no-break and thin spaces read as spaces.
inline QString figureText(QString text) {
    for (const QChar space : {QChar(0x00a0), QChar(0x202f), QChar(0x2009), QChar(0x2007)})
        text.replace(space, QLatin1Char(' '));
    return text.simplified();
}

// Whether a label draws a link (a tag, or an address its Markdown links).
inline bool hasLink(const QLabel& label) {
    if (label.textFormat() == Qt::PlainText) return false;
    QTextDocument document;
    if (label.textFormat() == Qt::MarkdownText) document.setMarkdown(label.text());
    else if (label.textFormat() == Qt::RichText || Qt::mightBeRichText(label.text())) document.setHtml(label.text());
    else return false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor()) return true;
    return false;
}

// The numbers of a text, in order ("↺ 3h 59m · 9:14" gives 3, 59, 9, 14).
inline QStringList numbersOf(const QString& text) {
    static const QRegularExpression number(QStringLiteral("[0-9]+([.,][0-9]+)?"));
    QStringList out;
    for (auto it = number.globalMatch(text); it.hasNext();) out << it.next().captured();
    return out;
}

// Whether `read` says the numbers of `painted` in their order: a figure
// drawn short ("3h 59m") may be read in words ("3 h 59 min").
inline bool readsNumbersOf(const QString& read, const QString& painted) {
    const QStringList heard = numbersOf(read);
    qsizetype at = 0;
    for (const QString& n : numbersOf(painted)) {
        while (at < heard.size() && heard[at] != n) ++at;
        if (at == heard.size()) return false;
        ++at;
    }
    return true;
}

inline bool isInteractiveRole(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::Link:
        case QAccessible::ComboBox:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::PageTab:
        case QAccessible::MenuItem:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::EditableText:
        case QAccessible::ListItem:
        case QAccessible::Cell:
        case QAccessible::TreeItem: return true;
        default: return false;
    }
}

inline bool actsOnPress(const AccessibleNode& n) {
    for (const QString& a : n.actions)
        if (a == QAccessibleActionInterface::pressAction() || a == QAccessibleActionInterface::toggleAction() ||
            a == QAccessibleActionInterface::showMenuAction() || a == QAccessibleActionInterface::increaseAction())
            return true;
    return false;
}

// Whether a person can act on the node: a control's role, a widget that
// takes Tab or shows the hand over it, a Press action.
inline bool isInteractive(const AccessibleNode& n) {
    if (n.role == QAccessible::ScrollBar) return false;
    if (isInteractiveRole(n.role) || actsOnPress(n)) return true;
    auto* w = qobject_cast<QWidget*>(n.iface->object());
    if (!w) return false;
    if (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor) return true;
    // Takes Tab, yet is none of the widgets that hold others or text.
    const bool holder = w->inherits("QAbstractScrollArea") || w->inherits("QLineEdit") ||
                        w->inherits("QAbstractSpinBox") || w->inherits("QComboBox") || w->inherits("QLabel") ||
                        w->inherits("QDialog") || w->isWindow();
    return (w->focusPolicy() & Qt::TabFocus) && !holder;
}

struct WalkOptions {
    // Names that several buttons doing the same thing share.
    QStringList sameActions;
};

// One line per fault, each with the path to where it is.
inline QStringList accessibilityFaults(QWidget* root, const WalkOptions& options = {}) {
    QStringList faults;
    const auto nodes = accessibleNodes(root);
    QStringList readable;
    for (const auto& n : nodes) {
        readable << figureText(n.name) << figureText(n.description) << figureText(n.value);
        if (auto* text = n.iface->textInterface()) readable << figureText(text->text(0, text->characterCount()));
        auto fault = [&](const QString& what) { faults << n.path + QStringLiteral(": ") + what; };
        auto* w = qobject_cast<QWidget*>(n.iface->object());
        // A label may show a name from the system (a keyring entry's account):
        // its name is what it shows. Names given to anything else are words.
        auto* shownLabel = qobject_cast<QLabel*>(w);
        const bool showsItsName = shownLabel && n.name == shownLabel->text() && n.description.isEmpty();
        for (const QString& t : {n.name, n.description})
            if (hasMarkup(t) || (!showsItsName && looksLikeIdentifier(t)))
                fault(QStringLiteral("not plain words: \"%1\"").arg(t));
        if (isInteractive(n)) {
            if (n.heard.isEmpty()) fault(QStringLiteral("a control without a name"));
            const bool field = n.role == QAccessible::EditableText;
            const bool item = n.role == QAccessible::ListItem || n.role == QAccessible::Cell ||
                              n.role == QAccessible::TreeItem;
            const bool valued = n.iface->valueInterface() != nullptr;
            const bool enabled = !n.iface->state().disabled;
            if (!isInteractiveRole(n.role)) fault(QStringLiteral("clickable, but its role says it is not a control"));
            else if (enabled && !field && !item && !valued && !actsOnPress(n))
                fault(QStringLiteral("a control without an action"));
            // A control made of others (a stepper's buttons) is reached through them.
            bool partsTakeTab = false;
            if (w)
                for (QWidget* child : w->findChildren<QWidget*>())
                    partsTakeTab |= child->isVisibleTo(w) && (child->focusPolicy() & Qt::TabFocus);
            // One choice of a group (auto-exclusive buttons) is the group's Tab
            // stop; the arrows reach the others.
            bool groupTakesTab = false;
            if (auto* choice = qobject_cast<QAbstractButton*>(w); choice && choice->autoExclusive())
                for (QAbstractButton* other :
                     choice->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
                    groupTakesTab |= other->autoExclusive() && other->isVisibleTo(choice->parentWidget()) &&
                                     (other->focusPolicy() & Qt::TabFocus);
            // So is one segment of a group read as radio buttons.
            if (auto* choice = qobject_cast<QAbstractButton*>(w);
                choice && choice->group() && n.role == QAccessible::RadioButton)
                for (QAbstractButton* other : choice->group()->buttons())
                    groupTakesTab |= !other->isHidden() && (other->focusPolicy() & Qt::TabFocus);
            // The buttons of a spin box are the mouse's; its keys do what they do.
            bool spinBoxTakesTab = false;
            for (QWidget* up = w ? w->parentWidget() : nullptr; up && !up->isWindow(); up = up->parentWidget())
                if (auto* holder = QAccessible::queryAccessibleInterface(up);
                    holder && holder->role() == QAccessible::SpinBox && (up->focusPolicy() & Qt::TabFocus))
                    spinBoxTakesTab = true;
            if (w && !item && w->isEnabled() && !(w->focusPolicy() & Qt::TabFocus) && !partsTakeTab &&
                !groupTakesTab && !spinBoxTakesTab && n.role != QAccessible::Slider && !field)
                fault(QStringLiteral("Tab never reaches it"));
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A choice box shows its value; anything else its name's first words.
            const QString shown = spokenWords(button->text());
            const QString heard = spokenWords(n.role == QAccessible::ComboBox ? n.value : n.name);
            if (!shown.isEmpty() && !heard.startsWith(shown))
                fault(QStringLiteral("its name does not start with what it shows, \"%1\"").arg(button->text()));
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (hasLink(*label)) fault(QStringLiteral("a link inside a label"));
            const QPixmap picture = label->pixmap();
            if (label->text().isEmpty() && !picture.isNull() && picture.width() >= 48 && n.name.trimmed().isEmpty())
                fault(QStringLiteral("a picture without a name"));
        }
        const bool chart =
            w && (w->inherits("QChartView") ||
                  QString::fromLatin1(w->metaObject()->className()).contains(QLatin1String("Chart")));
        if (chart) {
            bool values = false;
            for (int i = 0; i < n.iface->childCount(); ++i)
                if (auto* c = n.iface->child(i); c && c->text(QAccessible::Name).contains(QRegularExpression(QStringLiteral("[0-9]"))))
                    values = true;
            // A placeholder with no bars is a named picture.
            const bool namedPicture = n.role == QAccessible::Graphic && !n.name.trimmed().isEmpty();
            if (!namedPicture && (n.role != QAccessible::Chart || n.name.trimmed().isEmpty() || !values))
                fault(QStringLiteral("a chart without a summary and readable values"));
        }
    }
    // Two controls of one name: the listener cannot tell them apart.
    // (Buttons that all do one thing may share a name: a sheet's Cancel in
    // its title bar and in its footer.)
    std::map<QString, int> named;
    for (const auto& n : nodes)
        // (A closed choice box's choices are items of its own list.)
        if (isInteractive(n) && !n.heard.isEmpty() && n.role != QAccessible::EditableText &&
            !n.iface->state().offscreen && !options.sameActions.contains(n.heard))
            ++named[roleName(n.role) + QStringLiteral(" \"") + n.heard + QStringLiteral("\"")];
    for (const auto& [name, count] : named)
        if (count > 1) faults << QStringLiteral("%1 controls named %2").arg(count).arg(name);
    // Every figure painted as text can be read.
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    for (QString painted : paintedTexts(root)) {
        painted = figureText(painted);
        if (!painted.contains(digit)) continue;
        if (painted.endsWith(QChar(0x2026))) painted.chop(1);  // elided: what is left of it
        bool found = false;
        for (const QString& r : readable)
            if (r.contains(painted) || readsNumbersOf(r, painted)) {
                found = true;
                break;
            }
        if (!found) faults << QStringLiteral("painted, but not readable: \"%1\"").arg(painted);
    }
    faults.removeDuplicates();
    return faults;
}

}  // namespace corvane::testing
