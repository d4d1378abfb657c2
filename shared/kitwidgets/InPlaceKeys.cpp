/*
 * Matching two widget trees rests on string keys: baseKey names one widget, orderedKeys numbers
 * the repeats among siblings, and pathTo and resolve write and follow a chain of such keys below a
 * root. Both go down through placeChildren, so a path written under one root can be followed under
 * another whose children carry the same keys. shownChildren is the narrower walk and leaves out
 * children that a Figures widget keeps to itself. Apart from detach, the functions here only read
 * widgets, layouts and dynamic properties.
 */
#include "shared/kitwidgets/InPlacePass.h"

// How a widget is found again among its siblings and under a root: its kind,
// its key, the children the pass walks, and paths of keys down to a widget.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <map>
#include <typeinfo>

namespace corvane::in_place::detail {

// The property is the only proof of type: the cast is unchecked, so nothing but a LastingStandIn
// may carry a true lastingProperty.
QWidget* lastingTarget(QWidget* w) {
    if (!w || !w->property(lastingProperty).toBool()) return nullptr;
    return static_cast<LastingStandIn*>(w)->target();
}

// A child that was never shown also reports isHidden; the attribute narrows this to widgets on
// which show or hide was really called.
bool explicitlyHidden(const QWidget* w) { return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide); }

bool ownsState(const QObject* o) { return o->property(ownStateProperty).toBool(); }

namespace {

// Compares the exact dynamic type, so a subclass does not match its base.
template <class T>
bool is(const QWidget* w) {
    return typeid(*w) == typeid(T);
}

}  // namespace

// Figures is recognised through inheritance, the Qt classes by exact type only. A subclass of
// QLabel is therefore foreign, not a leaf, and walksChildren goes into it.
Kind kindOf(const QWidget* w) {
    if (dynamic_cast<const Figures*>(w)) return Kind::figures;
    if (is<QWidget>(w) || is<QFrame>(w) || is<QGroupBox>(w)) return Kind::container;
    if (is<QScrollArea>(w)) return Kind::scrollArea;
    if (is<QLabel>(w) || is<QPushButton>(w) || is<QToolButton>(w) || is<QCheckBox>(w) || is<QRadioButton>(w) ||
        is<QProgressBar>(w) || is<QTableView>(w) || is<QListView>(w) || is<QTreeView>(w) || is<QLineEdit>(w) ||
        is<QTextEdit>(w) || is<QPlainTextEdit>(w) || is<QTextBrowser>(w) || is<QSpinBox>(w) ||
        is<QDoubleSpinBox>(w) || is<QComboBox>(w) || is<QSlider>(w))
        return Kind::leaf;
    return Kind::foreign;
}

bool walksChildren(const QWidget* w) {
    switch (kindOf(w)) {
        case Kind::container:
        case Kind::foreign: return true;
        case Kind::figures: return dynamic_cast<const Figures*>(w)->childPolicy() != Figures::Children::own;
        // The content of a scroll area is not reached through its layout or child list;
        // shownChildren hands it out from widget() before it asks here.
        case Kind::scrollArea:
        case Kind::leaf: return false;
    }
    return false;
}

QString baseKey(const QWidget* w) {
    if (QWidget* target = lastingTarget(const_cast<QWidget*>(w))) return baseKey(target);
    const QVariant k = w->property(keyProperty);
    if (k.isValid()) return QStringLiteral("k:") + k.toString();
    if (!w->objectName().isEmpty()) return QStringLiteral("n:") + w->objectName();
    return QStringLiteral("c:") + QString::fromLatin1(typeid(*w).name());
}

// Goes depth first in layout order, skips spacers, and appends to out without clearing it.
void collectLayoutWidgets(QLayout* layout, std::vector<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            out.push_back(w);
        else if (QLayout* inner = item->layout())
            collectLayoutWidgets(inner, out);
    }
}

bool inLayout(QLayout* layout, const QWidget* w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        // Widgets in a nested layout are still children of the same parent widget, so without this
        // descent they would be taken for free children.
        if (QLayout* inner = item->layout(); inner && inLayout(inner, w)) return true;
    }
    return false;
}

std::vector<QWidget*> freeChildren(QWidget* w) {
    std::vector<QWidget*> out;
    QLayout* layout = w->layout();
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        // A dialog or popup can be a child object too, but it has no place inside its parent.
        if (!child || child->isWindow()) continue;
        if (layout && inLayout(layout, child)) continue;
        out.push_back(child);
    }
    return out;
}

std::vector<QWidget*> shownChildren(QWidget* w) {
    std::vector<QWidget*> out;
    if (auto* area = qobject_cast<QScrollArea*>(w); area && kindOf(w) == Kind::scrollArea) {
        if (area->widget()) out.push_back(area->widget());
        return out;
    }
    if (!walksChildren(w)) return out;
    if (QLayout* layout = w->layout()) collectLayoutWidgets(layout, out);
    for (QWidget* c : freeChildren(w)) out.push_back(c);
    return out;
}

// Differs from shownChildren only for Figures that own their children: these are listed as well,
// so that paths and tab stops can reach inside them.
std::vector<QWidget*> placeChildren(QWidget* w) {
    if (kindOf(w) == Kind::figures && !walksChildren(w)) {
        std::vector<QWidget*> out;
        if (QLayout* layout = w->layout()) collectLayoutWidgets(layout, out);
        for (QWidget* c : freeChildren(w)) out.push_back(c);
        return out;
    }
    return shownChildren(w);
}

// Numbers count per base key, not per position: bases A, B, A give A#0, B#0, A#1. Removing the
// first A turns the second into A#0.
std::vector<QString> orderedKeys(const std::vector<QWidget*>& widgets) {
    std::map<QString, int> seen;
    std::vector<QString> out;
    out.reserve(widgets.size());
    for (QWidget* w : widgets) {
        const QString base = baseKey(w);
        out.push_back(base + QLatin1Char('#') + QString::number(seen[base]++));
    }
    return out;
}

// The path is empty for a null target, for one outside root and for root itself. Otherwise it
// holds the keys as far down as placeChildren can follow.
QStringList pathTo(QWidget* root, QWidget* target) {
    QStringList path;
    if (!target || !root->isAncestorOf(target)) return path;
    std::vector<QWidget*> chain;
    // Collected from the target upwards, hence the reverse walk below.
    for (QWidget* w = target; w && w != root; w = w->parentWidget()) chain.push_back(w);
    QWidget* parent = root;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto children = placeChildren(parent);
        const auto keys = orderedKeys(children);
        bool found = false;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i] == *it) {
                path << keys[i];
                found = true;
                break;
            }
        if (!found) break;  // inside a control (a spin box's text field): the control
        parent = *it;
    }
    return path;
}

// Returns the deepest widget that the path still reaches and reports through whole, which may be
// null, whether every step was found. An empty path gives root and true.
QWidget* resolve(QWidget* root, const QStringList& path, bool* whole) {
    QWidget* at = root;
    for (const QString& step : path) {
        const auto children = placeChildren(at);
        const auto keys = orderedKeys(children);
        QWidget* next = nullptr;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (keys[i] == step) next = children[i];
        if (!next) {
            if (whole) *whole = false;
            return at;
        }
        at = next;
    }
    if (whole) *whole = true;
    return at;
}

// Searches depth first in the order of placeChildren, a parent before its children; this need not
// be Qt's own tab chain.
QWidget* firstTabStop(QWidget* root) {
    if ((root->focusPolicy() & Qt::TabFocus) && root->isEnabled()) return root;
    for (QWidget* c : placeChildren(root))
        if (QWidget* found = firstTabStop(c)) return found;
    return nullptr;
}

// Removes the widget's item from its parent's layout or from a layout nested in it. The widget
// itself survives and keeps its parent; without a parent or a layout nothing happens.
void detach(QWidget* w) {
    std::function<bool(QLayout*)> take = [&](QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->widget() == w) {
                delete layout->takeAt(i);
                return true;
            }
            if (QLayout* inner = item->layout(); inner && take(inner)) return true;
        }
        return false;
    };
    if (QWidget* parent = w->parentWidget())
        if (QLayout* layout = parent->layout()) take(layout);
}

}  // namespace corvane::in_place::detail
