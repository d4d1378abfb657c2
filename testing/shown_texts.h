#pragma once
// What a person reads of a widget tree and what a screen reader says of it,
// as a list of texts: labels and buttons, what a widget paints itself,
// accessible names, descriptions and values, tooltips, the window's title,
// a choice box's and a tab bar's entries and a button's menu. Header only,
// for tests.

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <functional>

#include "testing/painted_texts.h"

namespace corvane::testing {

// What a person reads of `root` and what a screen reader says of it.
inline QStringList shownTexts(QWidget* root) {
    QStringList out;
    out << root->windowTitle();
    // What a screen reader says of each node on screen: its name,
    // description and value.
    std::function<void(QAccessibleInterface*, int)> visit = [&](QAccessibleInterface* iface, int depth) {
        if (!iface || !iface->isValid() || depth > 60 || iface->state().invisible) return;
        out << iface->text(QAccessible::Name) << iface->text(QAccessible::Description) << iface->text(QAccessible::Value);
        // A grid's or chart's hundreds of cells say one thing each in the
        // same words: its first cells and its last stand for the others.
        const int n = iface->childCount();
        for (int i = 0; i < n; ++i)
            if (n <= 60 || i < 3 || i == n - 1) visit(iface->child(i), depth + 1);
    };
    visit(QAccessible::queryAccessibleInterface(root), 0);
    out << paintedTexts(root);
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root) && w != root) continue;
        out << w->toolTip() << w->accessibleName() << w->accessibleDescription() << w->statusTip();
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i) out << tabs->tabText(i) << tabs->tabToolTip(i);
        QMenu* menu = nullptr;
        if (auto* b = qobject_cast<QPushButton*>(w)) menu = b->menu();
        if (auto* b = qobject_cast<QToolButton*>(w)) menu = b->menu();
        if (menu)
            for (QAction* a : menu->actions()) out << a->text() << a->toolTip();
    }
    out.removeAll(QString());
    out.removeDuplicates();
    return out;
}

}  // namespace corvane::testing
