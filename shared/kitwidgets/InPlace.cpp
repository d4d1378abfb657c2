#include "shared/kitwidgets/InPlace.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QSet>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <map>
#include <typeinfo>
#include <vector>

namespace corvane::in_place {

namespace {

constexpr const char* keyProperty = "_corvane_in_place_key";
constexpr const char* ownStateProperty = "_corvane_in_place_own_state";
constexpr const char* lastingProperty = "_corvane_in_place_lasting";

// A draft's stand-in for a widget that outlives drafts.
class LastingStandIn : public QWidget {
public:
    explicit LastingStandIn(QWidget* target) : target_(target) {
        setObjectName(target->objectName());
        setProperty(lastingProperty, true);
        if (const QVariant k = target->property(keyProperty); k.isValid()) setProperty(keyProperty, k);
    }
    QWidget* target() const { return target_; }

private:
    QPointer<QWidget> target_;
};

QWidget* lastingTarget(QWidget* w) {
    if (!w || !w->property(lastingProperty).toBool()) return nullptr;
    return static_cast<LastingStandIn*>(w)->target();
}

bool explicitlyHidden(const QWidget* w) { return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide); }

bool ownsState(const QObject* o) { return o->property(ownStateProperty).toBool(); }

// How a widget's own figures and children are followed.
enum class Kind {
    container,   // a plain box of children: QWidget, QFrame, QGroupBox
    scrollArea,  // its one content widget
    leaf,        // a Qt control: its properties, no child walk
    figures,     // one of ours that takes a draft's figures
    foreign,     // of a class not known here: kept only while it shows the same
};

template <class T>
bool is(const QWidget* w) {
    return typeid(*w) == typeid(T);
}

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

// ---- the children of a widget, in the order they are shown ----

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
        if (QLayout* inner = item->layout(); inner && inLayout(inner, w)) return true;
    }
    return false;
}

// Child widgets not placed by the layout (and not windows of their own: menus).
std::vector<QWidget*> freeChildren(QWidget* w) {
    std::vector<QWidget*> out;
    QLayout* layout = w->layout();
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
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

// The children a place is found by: inside any of our widgets too (a focused
// button in a row that draws itself), not inside a Qt control.
std::vector<QWidget*> placeChildren(QWidget* w) {
    if (kindOf(w) == Kind::figures && !walksChildren(w)) {
        std::vector<QWidget*> out;
        if (QLayout* layout = w->layout()) collectLayoutWidgets(layout, out);
        for (QWidget* c : freeChildren(w)) out.push_back(c);
        return out;
    }
    return shownChildren(w);
}

// Keys with their order among siblings of the same key.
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

// The path of keys from `root` down to `target`; empty when not inside.
QStringList pathTo(QWidget* root, QWidget* target) {
    QStringList path;
    if (!target || !root->isAncestorOf(target)) return path;
    std::vector<QWidget*> chain;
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

// The widget at `path` under `root`, or the deepest one found on the way.
QWidget* resolve(QWidget* root, const QStringList& path, bool* whole = nullptr) {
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

QWidget* firstTabStop(QWidget* root) {
    if ((root->focusPolicy() & Qt::TabFocus) && root->isEnabled()) return root;
    for (QWidget* c : placeChildren(root))
        if (QWidget* found = firstTabStop(c)) return found;
    return nullptr;
}

// ---- comparing what two pictures show ----

bool samePixmap(const QPixmap& a, const QPixmap& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a.cacheKey() == b.cacheKey() ||
           (a.size() == b.size() && a.devicePixelRatio() == b.devicePixelRatio() && a.toImage() == b.toImage());
}

bool sameIcon(const QIcon& a, const QIcon& b, QSize size) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    if (a.cacheKey() == b.cacheKey()) return true;
    if (!size.isValid() || size.isEmpty()) size = QSize(16, 16);
    return a.pixmap(size).toImage() == b.pixmap(size).toImage();
}

QString menuShape(const QMenu* menu) {
    QString shape;
    for (const QAction* a : menu->actions()) {
        shape += a->isSeparator() ? QStringLiteral("-") : QStringLiteral("a");
        shape += a->objectName();
        if (a->menu()) shape += QLatin1Char('(') + menuShape(a->menu()) + QLatin1Char(')');
        shape += QLatin1Char(';');
    }
    return shape;
}

bool menuVisible(const QMenu* menu) {
    if (!menu) return false;
    if (menu->isVisible()) return true;
    for (const QAction* a : menu->actions())
        if (menuVisible(a->menu())) return true;
    return false;
}

// The menu a widget of ours opens (a button's), shown or not.
QMenu* menuOf(QWidget* w) {
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->menu();
    if (auto* b = qobject_cast<QToolButton*>(w)) return b->menu();
    return nullptr;
}

bool anyMenuOpen(QWidget* w) {
    if (menuVisible(menuOf(w))) return true;
    for (QMenu* m : w->findChildren<QMenu*>())
        if (m->isVisible()) return true;
    return false;
}

// Row keys of a standard model: the row's texts and values, then its order among equal rows.
std::vector<QString> rowKeys(const QStandardItemModel* model) {
    std::vector<QString> keys;
    std::map<QString, int> seen;
    for (int r = 0; r < model->rowCount(); ++r) {
        QString key;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex i = model->index(r, c);
            key += i.data(Qt::DisplayRole).toString() + QChar(0x1f) + i.data(Qt::UserRole).toString() + QChar(0x1e);
        }
        keys.push_back(key + QString::number(seen[key]++));
    }
    return keys;
}

// Takes `w` out of whatever layout places it (the draft's).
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

// Whether a live layout can follow a draft layout whatever their items.
bool followsAnyShape(QLayout* l, QLayout* d) {
    return typeid(*l) == typeid(*d) && (qobject_cast<QBoxLayout*>(l) || qobject_cast<QGridLayout*>(l));
}

// ---- the place of the person in a part that is exchanged ----

struct Place {
    QStringList focus;
    QString focusText;  // a text field being typed in
    int cursor = -1;
    struct Scroll {
        QStringList path;
        int h = 0, v = 0;
    };
    std::vector<Scroll> scrolls;
    struct Selection {
        QStringList path;
        std::vector<QString> rows;
        QString current;
        int currentColumn = 0;
    };
    std::vector<Selection> selections;
    struct LabelSelection {
        QStringList path;
        QString text;
        int start = 0, length = 0;
    };
    std::vector<LabelSelection> labels;
    std::vector<QStringList> openPopups;  // choice boxes with their list open
};

QWidget* focusWithin(QWidget* root) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !(root == focus || root->isAncestorOf(focus))) focus = root->window()->focusWidget();
    if (!focus || !(root == focus || root->isAncestorOf(focus))) return nullptr;
    return focus;
}

Place capture(QWidget* root) {
    Place place;
    if (QWidget* focus = focusWithin(root)) {
        place.focus = pathTo(root, focus);
        if (focus == root) place.focus = QStringList();
        if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
            place.focusText = edit->text();
            place.cursor = edit->cursorPosition();
        }
        // An empty path with the focus inside means the root itself.
        place.focus.prepend(QStringLiteral("."));
    }
    for (auto* area : root->findChildren<QAbstractScrollArea*>()) {
        const QStringList path = pathTo(root, area);
        if (path.isEmpty()) continue;
        place.scrolls.push_back({path, area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()});
        if (auto* view = qobject_cast<QAbstractItemView*>(area)) {
            auto* model = qobject_cast<QStandardItemModel*>(view->model());
            if (!model || !view->selectionModel()) continue;
            const auto keys = rowKeys(model);
            Place::Selection s{path, {}, {}, 0};
            for (const QModelIndex& i : view->selectionModel()->selectedRows())
                if (i.row() < int(keys.size())) s.rows.push_back(keys[std::size_t(i.row())]);
            const QModelIndex current = view->currentIndex();
            if (current.isValid() && current.row() < int(keys.size())) {
                s.current = keys[std::size_t(current.row())];
                s.currentColumn = current.column();
            }
            place.selections.push_back(std::move(s));
        }
    }
    for (auto* label : root->findChildren<QLabel*>())
        if (label->hasSelectedText()) {
            const QStringList path = pathTo(root, label);
            if (!path.isEmpty())
                place.labels.push_back({path, label->text(), label->selectionStart(), int(label->selectedText().size())});
        }
    for (auto* combo : root->findChildren<QComboBox*>())
        if (combo->view() && combo->view()->isVisible()) place.openPopups.push_back(pathTo(root, combo));
    return place;
}

void restoreFocus(QWidget* root, const Place& place) {
    if (place.focus.isEmpty()) return;
    bool whole = false;
    QWidget* target = resolve(root, place.focus.mid(1), &whole);
    if (!whole || !(target->focusPolicy() & Qt::TabFocus)) target = firstTabStop(target);
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(target); edit && place.cursor >= 0 && !edit->isReadOnly()) {
        if (edit->text() != place.focusText) edit->setText(place.focusText);
        edit->setCursorPosition(place.cursor);
    }
}

void restoreSelections(QWidget* root, const Place& place) {
    for (const auto& s : place.selections) {
        bool whole = false;
        auto* view = qobject_cast<QAbstractItemView*>(resolve(root, s.path, &whole));
        if (!whole || !view || !view->selectionModel()) continue;
        auto* model = qobject_cast<QStandardItemModel*>(view->model());
        if (!model) continue;
        const auto keys = rowKeys(model);
        for (std::size_t r = 0; r < keys.size(); ++r) {
            if (keys[r] == s.current)
                view->selectionModel()->setCurrentIndex(model->index(int(r), s.currentColumn),
                                                        QItemSelectionModel::NoUpdate);
            for (const QString& k : s.rows)
                if (keys[r] == k)
                    view->selectionModel()->select(model->index(int(r), 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    for (const auto& l : place.labels) {
        bool whole = false;
        auto* label = qobject_cast<QLabel*>(resolve(root, l.path, &whole));
        if (whole && label && label->text() == l.text) label->setSelection(l.start, l.length);
    }
}

void restoreScrolls(QWidget* root, const Place& place) {
    for (const auto& s : place.scrolls) {
        bool whole = false;
        auto* area = qobject_cast<QAbstractScrollArea*>(resolve(root, s.path, &whole));
        if (!whole || !area) continue;
        area->horizontalScrollBar()->setValue(s.h);
        area->verticalScrollBar()->setValue(s.v);
    }
    for (const auto& path : place.openPopups) {
        bool whole = false;
        auto* combo = qobject_cast<QComboBox*>(resolve(root, path, &whole));
        if (whole && combo && combo->isVisible()) combo->showPopup();
    }
}

// ---- one pass over a live widget and its draft ----

enum class Mode {
    apply,    // make the live widget show what the draft shows
    compare,  // only find out whether anything differs
    shape,    // only find out whether the structure differs
};

class Pass {
public:
    explicit Pass(Mode mode) : mode_(mode) {}

    bool differs() const { return differs_; }
    Outcome outcome;

    // The live widget, kept, or the draft standing in its place (put there by `put`).
    QWidget* widget(QWidget* live, QWidget* draft, const std::function<void(QWidget*)>& put);
    // Everything queued until the whole pass is done: focus, scroll positions, the tab order.
    void finish(QWidget* root, QWidget* draftRoot, QWidget* before);
    void retire(QWidget* w);
    void noteDraftOrder(QWidget* draftRoot);

private:
    template <class T, class Set>
    void sync(const T& now, const T& wanted, Set set) {
        if (now == wanted) return;
        differs_ = true;
        if (mode_ != Mode::apply) return;
        set(wanted);
        changedThis_ = true;
    }
    bool dry() const { return mode_ != Mode::apply; }
    bool figuresOnly() const { return mode_ == Mode::shape; }

    void exchange(QWidget* live, QWidget* draft, const std::function<void(QWidget*)>& put);
    void showMovedIn(QWidget* w);
    void adoptHelpers(QWidget* movedIn);
    bool children(QWidget* live, QWidget* draft);
    bool layout(QLayout* live, QLayout* draft);
    bool restructure(QLayout* live, QLayout* draft);
    bool freeChildrenFollow(QWidget* live, QWidget* draft);
    void layoutProperties(QLayout* live, QLayout* draft);
    bool sameForeign(QWidget* live, QWidget* draft);

    void generic(QWidget* l, QWidget* d);
    bool leaf(QWidget* l, QWidget* d);
    bool menu(QWidget* owner, QMenu* l, QMenu* d);
    bool itemView(QAbstractItemView* l, QAbstractItemView* d);

    Mode mode_;
    bool differs_ = false;
    bool changedThis_ = false;
    bool structural_ = false;
    std::vector<std::pair<QPointer<QWidget>, Place>> places_;
    QHash<QWidget*, QWidget*> kept_;  // draft widget -> the live one it was laid over
    QPointer<QWidget> draftRoot_;
    std::vector<QPointer<QWidget>> draftOrder_;
};

void Pass::noteDraftOrder(QWidget* draftRoot) {
    draftRoot_ = draftRoot;
    // A draft is a window of its own, so its focus chain holds just its widgets,
    // in the order the builder made them: the order a fresh page would have.
    for (QWidget* w = draftRoot->nextInFocusChain(); w && w != draftRoot; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) || lastingTarget(w)) draftOrder_.emplace_back(w);
}

QWidget* Pass::widget(QWidget* live, QWidget* draft, const std::function<void(QWidget*)>& put) {
    if (live == draft) return live;
    auto replaced = [&](QWidget* by) {
        differs_ = true;
        if (dry()) return live;
        exchange(live, by, put);
        return by;
    };
    if (QWidget* target = lastingTarget(draft)) return target == live ? live : replaced(target);
    if (typeid(*live) != typeid(*draft) || baseKey(live) != baseKey(draft)) return replaced(draft);
    if (kindOf(live) == Kind::foreign) return sameForeign(live, draft) ? live : replaced(draft);
    if (mode_ == Mode::shape) {
        if (!children(live, draft)) differs_ = true;
        return live;
    }
    auto* figures = dynamic_cast<Figures*>(live);
    if (figures && mode_ == Mode::compare) {
        differs_ = true;  // its own state is not compared from outside
        return live;
    }
    if (figures && figures->childPolicy() == Figures::Children::sameShape) {
        Pass shape(Mode::shape);
        shape.children(live, draft);
        if (shape.differs()) return replaced(draft);
    }
    const bool outer = changedThis_;
    changedThis_ = false;
    generic(live, draft);
    const bool laid = (figures && !figures->takesQtProperties() ? true : leaf(live, draft)) &&
                      (!figures || figures->takeFigures(*draft));
    const bool changed = changedThis_;
    changedThis_ = outer;
    if (!laid) return replaced(draft);
    if (changed) ++outcome.changed;
    if (mode_ == Mode::apply) kept_.insert(draft, live);
    if (!children(live, draft)) {
        kept_.remove(draft);
        return replaced(draft);
    }
    if (figures && mode_ == Mode::apply) figures->childrenFollowed();
    return live;
}

bool Pass::sameForeign(QWidget* live, QWidget* draft) {
    Pass compare(Mode::compare);
    compare.generic(live, draft);
    if (compare.leaf(live, draft)) compare.children(live, draft);
    else compare.differs_ = true;
    return !compare.differs();
}

void Pass::exchange(QWidget* live, QWidget* draft, const std::function<void(QWidget*)>& put) {
    Place place = capture(live);
    const bool hadFocus = !place.focus.isEmpty();
    detach(draft);
    put(draft);
    showMovedIn(draft);
    structural_ = true;
    ++outcome.added;
    // Focus first, so hiding the old part does not send it elsewhere.
    if (hadFocus) restoreFocus(draft, place);
    restoreSelections(draft, place);
    places_.emplace_back(draft, std::move(place));
    retire(live);
}

void Pass::showMovedIn(QWidget* w) {
    adoptHelpers(w);
    if (!explicitlyHidden(w) && w->parentWidget() && w->parentWidget()->isVisible() && !w->isVisible()) w->show();
}

// A part moved in from the draft takes along what its controls work with but
// the builder parented elsewhere in the draft (a table's model, a button
// group): those would go with the draft.
void Pass::adoptHelpers(QWidget* movedIn) {
    if (!draftRoot_) return;
    auto inDraft = [this](QObject* o) {
        auto* w = qobject_cast<QWidget*>(o);
        return w && (w == draftRoot_ || draftRoot_->isAncestorOf(w));
    };
    auto outside = [movedIn](QObject* o) {
        auto* w = qobject_cast<QWidget*>(o);
        return !w || (w != movedIn && !movedIn->isAncestorOf(w));
    };
    QList<QAbstractItemView*> views = movedIn->findChildren<QAbstractItemView*>();
    if (auto* self = qobject_cast<QAbstractItemView*>(movedIn)) views << self;
    for (QAbstractItemView* view : views)
        if (QAbstractItemModel* model = view->model(); model && inDraft(model->parent()) && outside(model->parent()))
            model->setParent(view);
    QList<QAbstractButton*> buttons = movedIn->findChildren<QAbstractButton*>();
    if (auto* self = qobject_cast<QAbstractButton*>(movedIn)) buttons << self;
    for (QAbstractButton* b : buttons)
        if (QButtonGroup* group = b->group(); group && inDraft(group->parent()) && outside(group->parent())) {
            bool allHere = true;
            for (QAbstractButton* member : group->buttons()) allHere = allHere && !outside(member);
            if (allHere) group->setParent(movedIn);
        }
}

void Pass::retire(QWidget* w) {
    if (!w) return;
    ++outcome.removed;
    structural_ = true;
    w->hide();
    detach(w);
    w->setParent(nullptr);
    // A menu it opened stays open until the person closes it; its widget goes then.
    if (anyMenuOpen(w)) {
        QPointer<QWidget> guard(w);
        for (QMenu* m : w->findChildren<QMenu*>())
            QObject::connect(m, &QMenu::aboutToHide, w, [guard] {
                if (guard) guard->deleteLater();
            });
        if (QMenu* m = menuOf(w))
            QObject::connect(m, &QMenu::aboutToHide, w, [guard] {
                if (guard) guard->deleteLater();
            });
        return;
    }
    w->deleteLater();
}

// ---- properties every widget has ----

void Pass::generic(QWidget* l, QWidget* d) {
    sync(l->toolTip(), d->toolTip(), [&](const QString& v) { l->setToolTip(v); });
    sync(l->statusTip(), d->statusTip(), [&](const QString& v) { l->setStatusTip(v); });
    sync(l->whatsThis(), d->whatsThis(), [&](const QString& v) { l->setWhatsThis(v); });
    sync(l->accessibleName(), d->accessibleName(), [&](const QString& v) { l->setAccessibleName(v); });
    sync(l->accessibleDescription(), d->accessibleDescription(),
         [&](const QString& v) { l->setAccessibleDescription(v); });
    sync(l->testAttribute(Qt::WA_ForceDisabled), d->testAttribute(Qt::WA_ForceDisabled),
         [&](bool disabled) { l->setEnabled(!disabled); });
    if (!ownsState(l))
        sync(explicitlyHidden(l), explicitlyHidden(d), [&](bool hidden) { l->setVisible(!hidden); });
    sync(l->focusPolicy(), d->focusPolicy(), [&](Qt::FocusPolicy v) { l->setFocusPolicy(v); });
    sync(l->contextMenuPolicy(), d->contextMenuPolicy(), [&](Qt::ContextMenuPolicy v) { l->setContextMenuPolicy(v); });
    {
        const int lc = l->testAttribute(Qt::WA_SetCursor) ? int(l->cursor().shape()) : -1;
        const int dc = d->testAttribute(Qt::WA_SetCursor) ? int(d->cursor().shape()) : -1;
        sync(lc, dc, [&](int shape) {
            if (shape < 0)
                l->unsetCursor();
            else
                l->setCursor(Qt::CursorShape(shape));
        });
    }
    // Fonts and palettes as asked for: what the draft set, over what the live widget inherits.
    {
        const bool dSet = d->testAttribute(Qt::WA_SetFont), lSet = l->testAttribute(Qt::WA_SetFont);
        if (dSet) {
            const QFont wanted = d->font().resolve(l->font());
            if (!lSet || !(wanted == l->font())) {
                differs_ = true;
                if (!dry()) {
                    l->setFont(d->font());
                    changedThis_ = true;
                }
            }
        } else if (lSet) {
            differs_ = true;
            if (!dry()) {
                l->setFont(QFont());
                changedThis_ = true;
            }
        }
    }
    {
        const bool dSet = d->testAttribute(Qt::WA_SetPalette), lSet = l->testAttribute(Qt::WA_SetPalette);
        if (dSet) {
            const QPalette wanted = d->palette().resolve(l->palette());
            if (!lSet || !(wanted == l->palette())) {
                differs_ = true;
                if (!dry()) {
                    l->setPalette(d->palette());
                    changedThis_ = true;
                }
            }
        } else if (lSet) {
            differs_ = true;
            if (!dry()) {
                l->setPalette(QPalette());
                changedThis_ = true;
            }
        }
    }
    sync(l->styleSheet(), d->styleSheet(), [&](const QString& v) { l->setStyleSheet(v); });
    sync(l->minimumSize(), d->minimumSize(), [&](QSize v) { l->setMinimumSize(v); });
    sync(l->maximumSize(), d->maximumSize(), [&](QSize v) { l->setMaximumSize(v); });
    sync(l->sizePolicy(), d->sizePolicy(), [&](QSizePolicy v) { l->setSizePolicy(v); });
    sync(l->contentsMargins(), d->contentsMargins(), [&](QMargins v) { l->setContentsMargins(v); });
    sync(l->autoFillBackground(), d->autoFillBackground(), [&](bool v) { l->setAutoFillBackground(v); });
    sync(l->testAttribute(Qt::WA_TransparentForMouseEvents), d->testAttribute(Qt::WA_TransparentForMouseEvents),
         [&](bool v) { l->setAttribute(Qt::WA_TransparentForMouseEvents, v); });
    {
        // A dimming effect by its opacity; any other effect is taken over as it is.
        auto opacity = [](QWidget* w) {
            if (!w->graphicsEffect()) return 2.0;
            auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
            return e ? e->opacity() : -1.0;
        };
        const double lo = opacity(l), dO = opacity(d);
        if (!ownsState(l) && (lo != dO || lo < 0)) {
            differs_ = true;
            if (!dry()) {
                l->setGraphicsEffect(d->graphicsEffect());  // moved over, or none
                changedThis_ = true;
            }
        }
    }
    {
        QList<QByteArray> names = d->dynamicPropertyNames();
        for (const QByteArray& n : l->dynamicPropertyNames())
            if (!names.contains(n)) names << n;
        for (const QByteArray& n : names) {
            if (n.startsWith("_q_") || n.startsWith("_corvane_")) continue;
            sync(l->property(n.constData()), d->property(n.constData()),
                 [&](const QVariant& v) { l->setProperty(n.constData(), v); });
        }
    }
    if (auto* lf = qobject_cast<QFrame*>(l)) {
        auto* df = qobject_cast<QFrame*>(d);
        sync(lf->frameShape(), df->frameShape(), [&](QFrame::Shape v) { lf->setFrameShape(v); });
        sync(lf->frameShadow(), df->frameShadow(), [&](QFrame::Shadow v) { lf->setFrameShadow(v); });
        sync(lf->lineWidth(), df->lineWidth(), [&](int v) { lf->setLineWidth(v); });
        sync(lf->midLineWidth(), df->midLineWidth(), [&](int v) { lf->setMidLineWidth(v); });
    }
}

// ---- the properties of Qt's own controls; false: cannot be laid over ----

bool Pass::leaf(QWidget* l, QWidget* d) {
    if (auto* ll = qobject_cast<QLabel*>(l)) {
        auto* dl = static_cast<QLabel*>(d);
        sync(ll->textFormat(), dl->textFormat(), [&](Qt::TextFormat v) { ll->setTextFormat(v); });
        sync(ll->alignment(), dl->alignment(), [&](Qt::Alignment v) { ll->setAlignment(v); });
        sync(ll->wordWrap(), dl->wordWrap(), [&](bool v) { ll->setWordWrap(v); });
        sync(ll->margin(), dl->margin(), [&](int v) { ll->setMargin(v); });
        sync(ll->indent(), dl->indent(), [&](int v) { ll->setIndent(v); });
        sync(ll->textInteractionFlags(), dl->textInteractionFlags(),
             [&](Qt::TextInteractionFlags v) { ll->setTextInteractionFlags(v); });
        sync(ll->openExternalLinks(), dl->openExternalLinks(), [&](bool v) { ll->setOpenExternalLinks(v); });
        sync(ll->hasScaledContents(), dl->hasScaledContents(), [&](bool v) { ll->setScaledContents(v); });
        const QPixmap lp = ll->pixmap(), dp = dl->pixmap();
        if (!dp.isNull()) {
            if (!samePixmap(lp, dp)) {
                differs_ = true;
                if (!dry()) {
                    ll->setPixmap(dp);
                    changedThis_ = true;
                }
            }
        } else {
            sync(ll->text(), dl->text(), [&](const QString& v) { ll->setText(v); });
            if (!lp.isNull()) {
                differs_ = true;
                if (!dry()) {
                    ll->setText(dl->text());
                    changedThis_ = true;
                }
            }
        }
    }
    if (auto* lb = qobject_cast<QAbstractButton*>(l)) {
        auto* db = static_cast<QAbstractButton*>(d);
        sync(lb->text(), db->text(), [&](const QString& v) { lb->setText(v); });
        sync(lb->iconSize(), db->iconSize(), [&](QSize v) { lb->setIconSize(v); });
        if (!sameIcon(lb->icon(), db->icon(), lb->iconSize())) {
            differs_ = true;
            if (!dry()) {
                lb->setIcon(db->icon());
                changedThis_ = true;
            }
        }
        sync(lb->isCheckable(), db->isCheckable(), [&](bool v) { lb->setCheckable(v); });
        if (!ownsState(l))
            sync(lb->isChecked(), db->isChecked(), [&](bool v) {
                const QSignalBlocker quiet(lb);
                lb->setChecked(v);
            });
        sync(lb->autoRepeat(), db->autoRepeat(), [&](bool v) { lb->setAutoRepeat(v); });
        sync(lb->autoExclusive(), db->autoExclusive(), [&](bool v) { lb->setAutoExclusive(v); });
        sync(lb->shortcut(), db->shortcut(), [&](const QKeySequence& v) { lb->setShortcut(v); });
    }
    if (auto* lp = qobject_cast<QPushButton*>(l)) {
        auto* dp = static_cast<QPushButton*>(d);
        sync(lp->isFlat(), dp->isFlat(), [&](bool v) { lp->setFlat(v); });
        sync(lp->isDefault(), dp->isDefault(), [&](bool v) { lp->setDefault(v); });
        sync(lp->autoDefault(), dp->autoDefault(), [&](bool v) { lp->setAutoDefault(v); });
        if (!menu(l, lp->menu(), dp->menu())) return false;
    }
    if (auto* lt = qobject_cast<QToolButton*>(l)) {
        auto* dt = static_cast<QToolButton*>(d);
        if (lt->defaultAction() || dt->defaultAction()) return false;
        sync(lt->toolButtonStyle(), dt->toolButtonStyle(), [&](Qt::ToolButtonStyle v) { lt->setToolButtonStyle(v); });
        sync(lt->popupMode(), dt->popupMode(), [&](QToolButton::ToolButtonPopupMode v) { lt->setPopupMode(v); });
        sync(lt->autoRaise(), dt->autoRaise(), [&](bool v) { lt->setAutoRaise(v); });
        if (!ownsState(l)) sync(lt->arrowType(), dt->arrowType(), [&](Qt::ArrowType v) { lt->setArrowType(v); });
        if (!menu(l, lt->menu(), dt->menu())) return false;
    }
    if (auto* lc = qobject_cast<QCheckBox*>(l)) {
        auto* dc = static_cast<QCheckBox*>(d);
        sync(lc->isTristate(), dc->isTristate(), [&](bool v) { lc->setTristate(v); });
        if (!ownsState(l))
            sync(lc->checkState(), dc->checkState(), [&](Qt::CheckState v) {
                const QSignalBlocker quiet(lc);
                lc->setCheckState(v);
            });
    }
    if (auto* lp = qobject_cast<QProgressBar*>(l)) {
        auto* dp = static_cast<QProgressBar*>(d);
        sync(std::pair(lp->minimum(), lp->maximum()), std::pair(dp->minimum(), dp->maximum()),
             [&](std::pair<int, int> v) { lp->setRange(v.first, v.second); });
        sync(lp->value(), dp->value(), [&](int v) { lp->setValue(v); });
        sync(lp->format(), dp->format(), [&](const QString& v) { lp->setFormat(v); });
        sync(lp->isTextVisible(), dp->isTextVisible(), [&](bool v) { lp->setTextVisible(v); });
        sync(lp->alignment(), dp->alignment(), [&](Qt::Alignment v) { lp->setAlignment(v); });
        sync(lp->orientation(), dp->orientation(), [&](Qt::Orientation v) { lp->setOrientation(v); });
        sync(lp->invertedAppearance(), dp->invertedAppearance(), [&](bool v) { lp->setInvertedAppearance(v); });
    }
    if (auto* le = qobject_cast<QLineEdit*>(l)) {
        auto* de = static_cast<QLineEdit*>(d);
        sync(le->placeholderText(), de->placeholderText(), [&](const QString& v) { le->setPlaceholderText(v); });
        sync(le->echoMode(), de->echoMode(), [&](QLineEdit::EchoMode v) { le->setEchoMode(v); });
        sync(le->isReadOnly(), de->isReadOnly(), [&](bool v) { le->setReadOnly(v); });
        sync(le->maxLength(), de->maxLength(), [&](int v) { le->setMaxLength(v); });
        sync(le->alignment(), de->alignment(), [&](Qt::Alignment v) { le->setAlignment(v); });
        sync(le->hasFrame(), de->hasFrame(), [&](bool v) { le->setFrame(v); });
        sync(le->isClearButtonEnabled(), de->isClearButtonEnabled(), [&](bool v) { le->setClearButtonEnabled(v); });
        // What the person is typing stays.
        if (!le->hasFocus())
            sync(le->text(), de->text(), [&](const QString& v) {
                const QSignalBlocker quiet(le);
                le->setText(v);
            });
    }
    if (auto* lt = qobject_cast<QPlainTextEdit*>(l)) {
        auto* dt = static_cast<QPlainTextEdit*>(d);
        sync(lt->isReadOnly(), dt->isReadOnly(), [&](bool v) { lt->setReadOnly(v); });
        sync(lt->placeholderText(), dt->placeholderText(), [&](const QString& v) { lt->setPlaceholderText(v); });
        if (!lt->hasFocus())
            sync(lt->toPlainText(), dt->toPlainText(), [&](const QString& v) {
                const QSignalBlocker quiet(lt);
                lt->setPlainText(v);
            });
    }
    if (auto* lt = qobject_cast<QTextEdit*>(l)) {
        auto* dt = static_cast<QTextEdit*>(d);
        sync(lt->isReadOnly(), dt->isReadOnly(), [&](bool v) { lt->setReadOnly(v); });
        sync(lt->placeholderText(), dt->placeholderText(), [&](const QString& v) { lt->setPlaceholderText(v); });
        if (!lt->hasFocus())
            sync(lt->toHtml(), dt->toHtml(), [&](const QString& v) {
                const QSignalBlocker quiet(lt);
                lt->setHtml(v);
            });
    }
    if (auto* ls = qobject_cast<QAbstractSpinBox*>(l)) {
        auto* ds = static_cast<QAbstractSpinBox*>(d);
        sync(ls->isReadOnly(), ds->isReadOnly(), [&](bool v) { ls->setReadOnly(v); });
        sync(ls->specialValueText(), ds->specialValueText(), [&](const QString& v) { ls->setSpecialValueText(v); });
        sync(ls->alignment(), ds->alignment(), [&](Qt::Alignment v) { ls->setAlignment(v); });
        // Whole or decimal: the same properties, of their number type.
        auto numbers = [&](auto* li, auto* di) {
            using Number = decltype(li->value());
            sync(std::pair(li->minimum(), li->maximum()), std::pair(di->minimum(), di->maximum()),
                 [&](std::pair<Number, Number> v) { li->setRange(v.first, v.second); });
            sync(li->singleStep(), di->singleStep(), [&](Number v) { li->setSingleStep(v); });
            sync(li->prefix(), di->prefix(), [&](const QString& v) { li->setPrefix(v); });
            sync(li->suffix(), di->suffix(), [&](const QString& v) { li->setSuffix(v); });
            if (!li->hasFocus())
                sync(li->value(), di->value(), [&](Number v) {
                    const QSignalBlocker quiet(li);
                    li->setValue(v);
                });
        };
        if (auto* li = qobject_cast<QSpinBox*>(l)) numbers(li, static_cast<QSpinBox*>(d));
        if (auto* li = qobject_cast<QDoubleSpinBox*>(l)) {
            auto* di = static_cast<QDoubleSpinBox*>(d);
            sync(li->decimals(), di->decimals(), [&](int v) { li->setDecimals(v); });
            numbers(li, di);
        }
    }
    if (auto* lc = qobject_cast<QComboBox*>(l)) {
        auto* dc = static_cast<QComboBox*>(d);
        if (lc->isEditable() != dc->isEditable()) return false;
        sync(lc->maxVisibleItems(), dc->maxVisibleItems(), [&](int v) { lc->setMaxVisibleItems(v); });
        auto items = [](QComboBox* c) {
            QStringList out;
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i) + QChar(0x1f) + c->itemData(i).toString() + QChar(0x1f) +
                           c->itemData(i, Qt::ToolTipRole).toString();
            return out;
        };
        const bool open = lc->view() && lc->view()->isVisible();
        sync(items(lc), items(dc), [&](const QStringList&) {
            const QSignalBlocker quiet(lc);
            if (lc->count() == dc->count()) {
                for (int i = 0; i < dc->count(); ++i) {
                    lc->setItemText(i, dc->itemText(i));
                    lc->setItemData(i, dc->itemData(i));
                    lc->setItemData(i, dc->itemData(i, Qt::ToolTipRole), Qt::ToolTipRole);
                }
            } else {
                lc->clear();
                for (int i = 0; i < dc->count(); ++i) {
                    lc->addItem(dc->itemIcon(i), dc->itemText(i), dc->itemData(i));
                    lc->setItemData(i, dc->itemData(i, Qt::ToolTipRole), Qt::ToolTipRole);
                }
            }
        });
        for (int i = 0; i < std::min(lc->count(), dc->count()); ++i)
            if (!sameIcon(lc->itemIcon(i), dc->itemIcon(i), lc->iconSize())) {
                differs_ = true;
                if (!dry()) {
                    lc->setItemIcon(i, dc->itemIcon(i));
                    changedThis_ = true;
                }
            }
        if (!open && !(lc->isEditable() && lc->hasFocus()))
            sync(lc->currentIndex(), dc->currentIndex(), [&](int v) {
                const QSignalBlocker quiet(lc);
                lc->setCurrentIndex(v);
            });
        if (lc->isEditable() && !lc->hasFocus())
            sync(lc->currentText(), dc->currentText(), [&](const QString& v) {
                const QSignalBlocker quiet(lc);
                lc->setEditText(v);
            });
    }
    if (auto* ls = qobject_cast<QAbstractSlider*>(l)) {
        auto* ds = static_cast<QAbstractSlider*>(d);
        sync(std::pair(ls->minimum(), ls->maximum()), std::pair(ds->minimum(), ds->maximum()),
             [&](std::pair<int, int> v) { ls->setRange(v.first, v.second); });
        sync(ls->singleStep(), ds->singleStep(), [&](int v) { ls->setSingleStep(v); });
        sync(ls->pageStep(), ds->pageStep(), [&](int v) { ls->setPageStep(v); });
        sync(ls->orientation(), ds->orientation(), [&](Qt::Orientation v) { ls->setOrientation(v); });
        if (!ls->isSliderDown() && !ownsState(l))
            sync(ls->value(), ds->value(), [&](int v) {
                const QSignalBlocker quiet(ls);
                ls->setValue(v);
            });
        if (auto* lq = qobject_cast<QSlider*>(l)) {
            auto* dq = static_cast<QSlider*>(d);
            sync(lq->tickPosition(), dq->tickPosition(), [&](QSlider::TickPosition v) { lq->setTickPosition(v); });
            sync(lq->tickInterval(), dq->tickInterval(), [&](int v) { lq->setTickInterval(v); });
        }
    }
    if (auto* lg = qobject_cast<QGroupBox*>(l)) {
        auto* dg = static_cast<QGroupBox*>(d);
        sync(lg->title(), dg->title(), [&](const QString& v) { lg->setTitle(v); });
        sync(lg->isFlat(), dg->isFlat(), [&](bool v) { lg->setFlat(v); });
        sync(lg->isCheckable(), dg->isCheckable(), [&](bool v) { lg->setCheckable(v); });
        if (!ownsState(l))
            sync(lg->isChecked(), dg->isChecked(), [&](bool v) {
                const QSignalBlocker quiet(lg);
                lg->setChecked(v);
            });
        sync(lg->alignment(), dg->alignment(), [&](Qt::Alignment v) { lg->setAlignment(int(v)); });
    }
    if (auto* la = qobject_cast<QAbstractScrollArea*>(l)) {
        auto* da = static_cast<QAbstractScrollArea*>(d);
        sync(la->horizontalScrollBarPolicy(), da->horizontalScrollBarPolicy(),
             [&](Qt::ScrollBarPolicy v) { la->setHorizontalScrollBarPolicy(v); });
        sync(la->verticalScrollBarPolicy(), da->verticalScrollBarPolicy(),
             [&](Qt::ScrollBarPolicy v) { la->setVerticalScrollBarPolicy(v); });
    }
    if (auto* ls = qobject_cast<QScrollArea*>(l)) {
        auto* ds = static_cast<QScrollArea*>(d);
        sync(ls->widgetResizable(), ds->widgetResizable(), [&](bool v) { ls->setWidgetResizable(v); });
        sync(ls->alignment(), ds->alignment(), [&](Qt::Alignment v) { ls->setAlignment(v); });
        if (kindOf(l) == Kind::scrollArea) {
            QWidget* lw = ls->widget();
            QWidget* dw = ds->widget();
            if (!lw || !dw) {
                if (bool(lw) != bool(dw)) return false;
            } else if (dry()) {
                widget(lw, dw, {});
            } else {
                const QSize drafted = dw->size();
                QWidget* now = widget(lw, dw, [ls, ds](QWidget* replacement) {
                    ds->takeWidget();
                    ls->takeWidget();
                    ls->setWidget(replacement);
                });
                // A content that does not follow the area's size has the size its builder gave it.
                if (!ls->widgetResizable() && now == lw)
                    sync(lw->size(), drafted, [&](QSize v) { lw->resize(v); });
            }
        }
    }
    if (auto* lv = qobject_cast<QAbstractItemView*>(l))
        if (!itemView(lv, static_cast<QAbstractItemView*>(d))) return false;
    return true;
}

bool Pass::menu(QWidget* owner, QMenu* l, QMenu* d) {
    if (!l && !d) return true;
    if (!l || !d) return false;
    if (menuShape(l) != menuShape(d)) {
        differs_ = true;
        if (dry()) return true;
        // A new list of entries: the draft's menu, with the handlers made for it.
        d->setParent(owner, d->windowFlags());
        if (auto* b = qobject_cast<QPushButton*>(owner)) b->setMenu(d);
        if (auto* b = qobject_cast<QToolButton*>(owner)) b->setMenu(d);
        if (menuVisible(l))
            QObject::connect(l, &QMenu::aboutToHide, l, &QObject::deleteLater);
        else
            l->deleteLater();
        changedThis_ = true;
        return true;
    }
    std::function<void(QMenu*, QMenu*)> entries = [&](QMenu* lm, QMenu* dm) {
        const auto la = lm->actions(), da = dm->actions();
        for (qsizetype i = 0; i < la.size(); ++i) {
            QAction* a = la[i];
            QAction* b = da[i];
            sync(a->text(), b->text(), [&](const QString& v) { a->setText(v); });
            sync(a->toolTip(), b->toolTip(), [&](const QString& v) { a->setToolTip(v); });
            sync(a->isCheckable(), b->isCheckable(), [&](bool v) { a->setCheckable(v); });
            sync(a->isChecked(), b->isChecked(), [&](bool v) { a->setChecked(v); });
            sync(a->isEnabled(), b->isEnabled(), [&](bool v) { a->setEnabled(v); });
            sync(a->isVisible(), b->isVisible(), [&](bool v) { a->setVisible(v); });
            sync(a->data(), b->data(), [&](const QVariant& v) { a->setData(v); });
            sync(a->shortcut(), b->shortcut(), [&](const QKeySequence& v) { a->setShortcut(v); });
            if (!sameIcon(a->icon(), b->icon(), QSize(16, 16))) {
                differs_ = true;
                if (!dry()) {
                    a->setIcon(b->icon());
                    changedThis_ = true;
                }
            }
            if (a->menu()) {
                sync(a->menu()->title(), b->menu()->title(), [&](const QString& v) { a->menu()->setTitle(v); });
                entries(a->menu(), b->menu());
            }
        }
    };
    entries(l, d);
    sync(l->title(), d->title(), [&](const QString& v) { l->setTitle(v); });
    return true;
}

bool Pass::itemView(QAbstractItemView* l, QAbstractItemView* d) {
    sync(l->selectionMode(), d->selectionMode(), [&](QAbstractItemView::SelectionMode v) { l->setSelectionMode(v); });
    sync(l->selectionBehavior(), d->selectionBehavior(),
         [&](QAbstractItemView::SelectionBehavior v) { l->setSelectionBehavior(v); });
    sync(l->editTriggers(), d->editTriggers(), [&](QAbstractItemView::EditTriggers v) { l->setEditTriggers(v); });
    sync(l->alternatingRowColors(), d->alternatingRowColors(), [&](bool v) { l->setAlternatingRowColors(v); });
    sync(l->textElideMode(), d->textElideMode(), [&](Qt::TextElideMode v) { l->setTextElideMode(v); });
    sync(l->verticalScrollMode(), d->verticalScrollMode(),
         [&](QAbstractItemView::ScrollMode v) { l->setVerticalScrollMode(v); });
    sync(l->horizontalScrollMode(), d->horizontalScrollMode(),
         [&](QAbstractItemView::ScrollMode v) { l->setHorizontalScrollMode(v); });
    auto* lt = qobject_cast<QTableView*>(l);
    auto* dt = qobject_cast<QTableView*>(d);
    if (lt) {
        sync(lt->showGrid(), dt->showGrid(), [&](bool v) { lt->setShowGrid(v); });
        sync(lt->wordWrap(), dt->wordWrap(), [&](bool v) { lt->setWordWrap(v); });
        for (auto [lh, dh] : {std::pair(lt->horizontalHeader(), dt->horizontalHeader()),
                              std::pair(lt->verticalHeader(), dt->verticalHeader())}) {
            sync(lh->isHidden(), dh->isHidden(), [&](bool v) { lh->setHidden(v); });
            sync(lh->stretchLastSection(), dh->stretchLastSection(), [&](bool v) { lh->setStretchLastSection(v); });
        }
    }
    auto* lm = qobject_cast<QStandardItemModel*>(l->model());
    auto* dm = qobject_cast<QStandardItemModel*>(d->model());
    if (!lm || !dm) {
        // Another kind of model: the same only while every text is.
        if (!l->model() || !d->model()) return bool(l->model()) == bool(d->model());
        auto* a = l->model();
        auto* b = d->model();
        if (a->rowCount() != b->rowCount() || a->columnCount() != b->columnCount()) return false;
        for (int r = 0; r < a->rowCount(); ++r)
            for (int c = 0; c < a->columnCount(); ++c)
                if (a->index(r, c).data() != b->index(r, c).data()) return false;
        return true;
    }
    if (lm->columnCount() != dm->columnCount()) return false;
    if (lt && dt) {
        for (int c = 0; c < dm->columnCount(); ++c)
            sync(lt->horizontalHeader()->sectionResizeMode(c), dt->horizontalHeader()->sectionResizeMode(c),
                 [&](QHeaderView::ResizeMode v) { lt->horizontalHeader()->setSectionResizeMode(c, v); });
    }
    const auto lk = rowKeys(lm), dk = rowKeys(dm);
    auto patchRow = [&](int lr, int dr) {
        for (int c = 0; c < dm->columnCount(); ++c) {
            const QModelIndex li = lm->index(lr, c), di = dm->index(dr, c);
            const auto ld = lm->itemData(li), dd = dm->itemData(di);
            const auto lf = lm->flags(li), df = dm->flags(di);
            if (ld == dd && lf == df) continue;
            differs_ = true;
            if (dry()) continue;
            QStandardItem* item = lm->itemFromIndex(li);
            if (!item) {
                lm->setItem(lr, c, dm->item(dr, c) ? dm->item(dr, c)->clone() : new QStandardItem);
            } else {
                for (auto it = ld.begin(); it != ld.end(); ++it)
                    if (!dd.contains(it.key())) item->setData(QVariant(), it.key());
                for (auto it = dd.begin(); it != dd.end(); ++it)
                    if (ld.value(it.key()) != it.value()) item->setData(it.value(), it.key());
                if (lf != df) item->setFlags(df);
            }
            changedThis_ = true;
        }
    };
    if (lk == dk) {
        for (int r = 0; r < dm->rowCount(); ++r) patchRow(r, r);
    } else {
        differs_ = true;
        if (dry()) return true;
        changedThis_ = true;
        // Where the person is reading: the first row shown, and how far down it sits.
        auto* bar = l->verticalScrollBar();
        const bool scrolled = bar->value() > 0;
        const QModelIndex top = l->indexAt(QPoint(1, 1));
        QString topKey;
        int topY = 0;
        if (scrolled && top.isValid() && top.row() < int(lk.size())) {
            topKey = lk[std::size_t(top.row())];
            topY = l->visualRect(top).top();
        }
        std::map<QString, int> wanted;
        for (const auto& k : dk) ++wanted[k];
        int j = 0;
        std::vector<QString> live = lk;
        for (std::size_t i = 0; i < dk.size(); ++i) {
            // Rows that are not in the draft at all go.
            while (j < int(live.size()) && wanted[live[std::size_t(j)]] == 0) {
                lm->removeRow(j);
                live.erase(live.begin() + j);
            }
            if (j < int(live.size()) && live[std::size_t(j)] == dk[i]) {
                patchRow(j, int(i));
            } else {
                QList<QStandardItem*> row;
                for (int c = 0; c < dm->columnCount(); ++c)
                    row << (dm->item(int(i), c) ? dm->item(int(i), c)->clone() : new QStandardItem);
                lm->insertRow(j, row);
                live.insert(live.begin() + j, dk[i]);
            }
            --wanted[dk[i]];
            ++j;
        }
        while (lm->rowCount() > int(dk.size())) lm->removeRow(lm->rowCount() - 1);
        if (!topKey.isEmpty()) {
            const auto now = rowKeys(lm);
            for (std::size_t r = 0; r < now.size(); ++r)
                if (now[r] == topKey) {
                    const QModelIndex at = lm->index(int(r), 0);
                    if (l->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
                        bar->setValue(bar->value() + int(r) - top.row());
                    else
                        bar->setValue(bar->value() + l->visualRect(at).top() - topY);
                    break;
                }
        }
    }
    if (lt && dt) {
        auto spans = [](QTableView* v, int rows, int cols) {
            std::vector<std::array<int, 4>> out;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                    if (v->rowSpan(r, c) > 1 || v->columnSpan(r, c) > 1)
                        out.push_back({r, c, v->rowSpan(r, c), v->columnSpan(r, c)});
            return out;
        };
        const int rows = dm->rowCount(), cols = dm->columnCount();
        const auto ls = spans(lt, std::min(rows, lm->rowCount()), cols);
        const auto ds = spans(dt, rows, cols);
        if (ls != ds) {
            differs_ = true;
            if (!dry()) {
                lt->clearSpans();
                for (const auto& s : ds) lt->setSpan(s[0], s[1], s[2], s[3]);
                changedThis_ = true;
            }
        }
        for (int r = 0; r < std::min(rows, lm->rowCount()); ++r)
            sync(lt->rowHeight(r), dt->rowHeight(r), [&](int v) { lt->setRowHeight(r, v); });
    }
    return true;
}

// ---- children ----

bool Pass::children(QWidget* live, QWidget* draft) {
    if (!walksChildren(live)) return true;
    QLayout* ll = live->layout();
    QLayout* dl = draft->layout();
    if (bool(ll) != bool(dl)) return false;
    if (ll && !layout(ll, dl)) return false;
    return freeChildrenFollow(live, draft);
}

bool Pass::freeChildrenFollow(QWidget* live, QWidget* draft) {
    const auto lc = freeChildren(live), dc = freeChildren(draft);
    if (lc.empty() && dc.empty()) return true;
    if (orderedKeys(lc) != orderedKeys(dc)) return false;
    for (std::size_t i = 0; i < lc.size(); ++i) {
        QWidget* l = lc[i];
        QWidget* d = dc[i];
        widget(l, d, [l, live](QWidget* replacement) {
            const QRect geometry = l->geometry();
            replacement->setParent(live);
            replacement->setGeometry(geometry);
        });
    }
    return true;
}

struct Item {
    QLayoutItem* item = nullptr;
    QString key;
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    int stretch = 0;
};

std::vector<Item> itemsOf(QLayout* layout) {
    std::vector<Item> out;
    std::map<QString, int> seen;
    auto* box = qobject_cast<QBoxLayout*>(layout);
    auto* grid = qobject_cast<QGridLayout*>(layout);
    auto* form = qobject_cast<QFormLayout*>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        Item it;
        it.item = layout->itemAt(i);
        QString base;
        if (QWidget* w = it.item->widget())
            base = QStringLiteral("w") + baseKey(w);
        else if (QLayout* l = it.item->layout())
            base = QStringLiteral("l") + QString::fromLatin1(typeid(*l).name());
        else if (it.item->spacerItem())
            base = QStringLiteral("s");
        else
            base = QStringLiteral("?");
        it.key = base + QLatin1Char('#') + QString::number(seen[base]++);
        if (box) it.stretch = box->stretch(i);
        if (grid) grid->getItemPosition(i, &it.row, &it.column, &it.rowSpan, &it.columnSpan);
        if (form) {
            QFormLayout::ItemRole role;
            form->getItemPosition(i, &it.row, &role);
            it.column = int(role);
        }
        out.push_back(it);
    }
    return out;
}

bool samePlaces(const std::vector<Item>& a, const std::vector<Item>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].row != b[i].row || a[i].column != b[i].column ||
            a[i].rowSpan != b[i].rowSpan || a[i].columnSpan != b[i].columnSpan)
            return false;
    return true;
}

void Pass::layoutProperties(QLayout* l, QLayout* d) {
    {
        const QMargins lm = l->contentsMargins(), dm = d->contentsMargins();
        sync(lm, dm, [&](QMargins v) { l->setContentsMargins(v); });
    }
    sync(l->sizeConstraint(), d->sizeConstraint(), [&](QLayout::SizeConstraint v) { l->setSizeConstraint(v); });
    sync(l->alignment(), d->alignment(), [&](Qt::Alignment v) { l->setAlignment(v); });
    if (auto* lb = qobject_cast<QBoxLayout*>(l)) {
        auto* db = static_cast<QBoxLayout*>(d);
        sync(lb->spacing(), db->spacing(), [&](int v) { lb->setSpacing(v); });
        if (!ownsState(l)) sync(lb->direction(), db->direction(), [&](QBoxLayout::Direction v) { lb->setDirection(v); });
    }
    if (auto* lg = qobject_cast<QGridLayout*>(l)) {
        auto* dg = static_cast<QGridLayout*>(d);
        sync(lg->horizontalSpacing(), dg->horizontalSpacing(), [&](int v) { lg->setHorizontalSpacing(v); });
        sync(lg->verticalSpacing(), dg->verticalSpacing(), [&](int v) { lg->setVerticalSpacing(v); });
        const int rows = std::max(lg->rowCount(), dg->rowCount());
        const int cols = std::max(lg->columnCount(), dg->columnCount());
        auto at = [](int n, int i, auto get) { return i < n ? get(i) : 0; };
        for (int r = 0; r < rows; ++r) {
            sync(at(lg->rowCount(), r, [&](int i) { return lg->rowStretch(i); }),
                 at(dg->rowCount(), r, [&](int i) { return dg->rowStretch(i); }),
                 [&](int v) { lg->setRowStretch(r, v); });
            sync(at(lg->rowCount(), r, [&](int i) { return lg->rowMinimumHeight(i); }),
                 at(dg->rowCount(), r, [&](int i) { return dg->rowMinimumHeight(i); }),
                 [&](int v) { lg->setRowMinimumHeight(r, v); });
        }
        for (int c = 0; c < cols; ++c) {
            sync(at(lg->columnCount(), c, [&](int i) { return lg->columnStretch(i); }),
                 at(dg->columnCount(), c, [&](int i) { return dg->columnStretch(i); }),
                 [&](int v) { lg->setColumnStretch(c, v); });
            sync(at(lg->columnCount(), c, [&](int i) { return lg->columnMinimumWidth(i); }),
                 at(dg->columnCount(), c, [&](int i) { return dg->columnMinimumWidth(i); }),
                 [&](int v) { lg->setColumnMinimumWidth(c, v); });
        }
    }
    if (auto* lf = qobject_cast<QFormLayout*>(l)) {
        auto* df = static_cast<QFormLayout*>(d);
        sync(lf->horizontalSpacing(), df->horizontalSpacing(), [&](int v) { lf->setHorizontalSpacing(v); });
        sync(lf->verticalSpacing(), df->verticalSpacing(), [&](int v) { lf->setVerticalSpacing(v); });
        sync(lf->labelAlignment(), df->labelAlignment(), [&](Qt::Alignment v) { lf->setLabelAlignment(v); });
        sync(lf->formAlignment(), df->formAlignment(), [&](Qt::Alignment v) { lf->setFormAlignment(v); });
        sync(lf->fieldGrowthPolicy(), df->fieldGrowthPolicy(),
             [&](QFormLayout::FieldGrowthPolicy v) { lf->setFieldGrowthPolicy(v); });
        sync(lf->rowWrapPolicy(), df->rowWrapPolicy(), [&](QFormLayout::RowWrapPolicy v) { lf->setRowWrapPolicy(v); });
    }
}

bool Pass::layout(QLayout* l, QLayout* d) {
    if (typeid(*l) != typeid(*d)) return false;
    if (!figuresOnly()) layoutProperties(l, d);
    const auto li = itemsOf(l), di = itemsOf(d);
    if (!samePlaces(li, di)) {
        differs_ = true;
        if (dry()) return true;
        return restructure(l, d);
    }
    for (std::size_t i = 0; i < li.size(); ++i) {
        QLayoutItem* a = li[i].item;
        QLayoutItem* b = di[i].item;
        if (QWidget* lw = a->widget()) {
            QWidget* dw = b->widget();
            const Qt::Alignment alignment = b->alignment();
            QWidget* now = widget(lw, dw, [l, lw](QWidget* replacement) { delete l->replaceWidget(lw, replacement); });
            if (!figuresOnly() && now && l->itemAt(int(i)) && l->itemAt(int(i))->widget() == now)
                sync(l->itemAt(int(i))->alignment(), alignment, [&](Qt::Alignment v) { l->setAlignment(now, v); });
        } else if (QLayout* ll = a->layout()) {
            if (!layout(ll, b->layout())) {
                differs_ = true;
                if (dry()) return true;
                return restructure(l, d);
            }
            if (!figuresOnly()) sync(ll->alignment(), b->layout()->alignment(), [&](Qt::Alignment v) { ll->setAlignment(v); });
        } else if (QSpacerItem* ls = a->spacerItem()) {
            QSpacerItem* ds = b->spacerItem();
            if (!figuresOnly() && (ls->sizeHint() != ds->sizeHint() || ls->sizePolicy() != ds->sizePolicy())) {
                differs_ = true;
                if (!dry()) {
                    ls->changeSize(ds->sizeHint().width(), ds->sizeHint().height(), ds->sizePolicy().horizontalPolicy(),
                                   ds->sizePolicy().verticalPolicy());
                    l->invalidate();
                    changedThis_ = true;
                }
            }
        }
        if (auto* lb = qobject_cast<QBoxLayout*>(l); lb && !figuresOnly())
            sync(li[i].stretch, di[i].stretch, [&](int v) { lb->setStretch(int(i), v); });
    }
    return true;
}

void retireLayout(Pass& pass, QLayout* layout) {
    std::vector<QWidget*> widgets;
    collectLayoutWidgets(layout, widgets);
    for (QWidget* w : widgets) pass.retire(w);
}

bool Pass::restructure(QLayout* l, QLayout* d) {
    auto* box = qobject_cast<QBoxLayout*>(l);
    auto* grid = qobject_cast<QGridLayout*>(l);
    if (!box && !grid) return false;  // a form or another kind: its owner is exchanged
    ++outcome.changed;
    structural_ = true;
    const auto li = itemsOf(l), di = itemsOf(d);
    std::map<QString, const Item*> byKey;
    for (const auto& it : li) byKey[it.key] = &it;
    struct Final {
        QWidget* widget = nullptr;
        QLayout* layout = nullptr;
        QSpacerItem* spacer = nullptr;
        Qt::Alignment alignment;
        const Item* place = nullptr;
    };
    std::vector<Final> final;
    std::vector<QLayoutItem*> usedLive;
    for (const auto& dItem : di) {
        Final f;
        f.place = &dItem;
        f.alignment = dItem.item->alignment();
        const auto match = byKey.find(dItem.key);
        const Item* lItem = match == byKey.end() ? nullptr : match->second;
        if (QWidget* dw = dItem.item->widget()) {
            if (lItem) {
                usedLive.push_back(lItem->item);
                QWidget* lw = lItem->item->widget();
                // Exchanged parts go in with the others below.
                QWidget* now = widget(lw, dw, [l, lw](QWidget* replacement) { delete l->replaceWidget(lw, replacement); });
                f.widget = now;
            } else {
                QWidget* target = lastingTarget(dw);
                f.widget = target ? target : dw;
                ++outcome.added;
            }
        } else if (QLayout* dl = dItem.item->layout()) {
            if (lItem && followsAnyShape(lItem->item->layout(), dl)) {
                if (layout(lItem->item->layout(), dl)) {
                    usedLive.push_back(lItem->item);
                    f.layout = lItem->item->layout();
                }
            }
            if (!f.layout) {
                d->takeAt(d->indexOf(dl));
                f.layout = dl;
            }
        } else if (QSpacerItem* ds = dItem.item->spacerItem()) {
            f.spacer = new QSpacerItem(ds->sizeHint().width(), ds->sizeHint().height(), ds->sizePolicy().horizontalPolicy(),
                                       ds->sizePolicy().verticalPolicy());
        }
        final.push_back(f);
    }
    // The live items that are not in the draft any more.
    for (const auto& it : li) {
        if (std::find(usedLive.begin(), usedLive.end(), it.item) != usedLive.end()) continue;
        if (QWidget* w = it.item->widget()) {
            bool stays = false;
            for (const auto& f : final) stays = stays || f.widget == w;
            if (!stays) retire(w);
        } else if (QLayout* inner = it.item->layout()) {
            retireLayout(*this, inner);
        }
    }
    // Out with every item, in again in the draft's order.
    std::vector<QLayout*> keptLayouts;
    for (const auto& f : final)
        if (f.layout) keptLayouts.push_back(f.layout);
    while (QLayoutItem* item = l->takeAt(0)) {
        if (QLayout* inner = item->layout()) {
            if (std::find(keptLayouts.begin(), keptLayouts.end(), inner) == keptLayouts.end()) inner->deleteLater();
            continue;
        }
        delete item;  // a widget's item (the widget stays) or a spacer
    }
    for (std::size_t i = 0; i < final.size(); ++i) {
        const Final& f = final[i];
        const Item& p = *f.place;
        if (f.widget) {
            detach(f.widget);
            if (box) box->insertWidget(int(i), f.widget, p.stretch, f.alignment);
            if (grid) grid->addWidget(f.widget, p.row, p.column, p.rowSpan, p.columnSpan, f.alignment);
            showMovedIn(f.widget);
        } else if (f.layout) {
            if (f.layout->parent()) {
                if (auto* owner = qobject_cast<QLayout*>(f.layout->parent())) owner->removeItem(f.layout);
                f.layout->setParent(nullptr);
            }
            if (box) box->insertLayout(int(i), f.layout, p.stretch);
            if (grid) grid->addLayout(f.layout, p.row, p.column, p.rowSpan, p.columnSpan, f.alignment);
            if (box) box->setAlignment(f.layout, f.alignment);
            std::vector<QWidget*> inner;
            collectLayoutWidgets(f.layout, inner);
            for (QWidget* w : inner) showMovedIn(w);
        } else if (f.spacer) {
            if (box) {
                box->insertItem(int(i), f.spacer);
                box->setStretch(int(i), p.stretch);
            }
            if (grid) grid->addItem(f.spacer, p.row, p.column, p.rowSpan, p.columnSpan, f.alignment);
        }
    }
    if (grid) layoutProperties(l, d);  // stretches of rows and columns that only now exist
    l->invalidate();
    return true;
}

// Widgets that take Tab, outside controls' insides.
bool tabStop(QWidget* w, QWidget* root) {
    if (!(w->focusPolicy() & Qt::TabFocus)) return false;
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (!walksChildren(p) && kindOf(p) != Kind::scrollArea) return false;
    return true;
}

void liveTabStops(QWidget* root, QWidget* within, std::vector<QWidget*>& out) {
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if (!within->isAncestorOf(w)) break;
        if (tabStop(w, root)) out.push_back(w);
    }
}

void Pass::finish(QWidget* root, QWidget* draftRoot, QWidget* before) {
    if (mode_ != Mode::apply) return;
    if (structural_ && root) {
        // The order a freshly built page would have, over the widgets now shown.
        std::vector<QWidget*> order;
        QSet<QWidget*> placed;
        auto add = [&](QWidget* w) {
            if (w && !placed.contains(w) && (root == w || root->isAncestorOf(w)) && tabStop(w, root)) {
                placed.insert(w);
                order.push_back(w);
            }
        };
        for (const auto& entry : draftOrder_) {
            QWidget* w = entry.data();
            if (!w) continue;
            if (QWidget* target = lastingTarget(w)) {
                std::vector<QWidget*> inside;
                if (tabStop(target, root)) inside.push_back(target);
                liveTabStops(root, target, inside);
                for (QWidget* i : inside) add(i);
                continue;
            }
            if (kept_.contains(w)) {
                add(kept_.value(w));
                continue;
            }
            if (root->isAncestorOf(w)) {
                add(w);
                continue;
            }
            // Inside a widget that draws its own children: that widget's stops.
            for (QWidget* p = w->parentWidget(); p && p != draftRoot; p = p->parentWidget())
                if (kept_.contains(p)) {
                    std::vector<QWidget*> inside;
                    liveTabStops(root, kept_.value(p), inside);
                    for (QWidget* i : inside) add(i);
                    break;
                }
        }
        QWidget* previous = before;
        for (QWidget* w : order) {
            if (previous && previous->window() == w->window()) QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    bool anyScroll = false;
    for (const auto& [w, place] : places_) anyScroll = anyScroll || (w && !place.scrolls.empty());
    if (anyScroll) {
        // Scroll ranges follow the new parts' sizes only once they are laid out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const auto& [w, place] : places_)
            if (w) restoreScrolls(w, place);
    }
    for (const auto& [w, place] : places_)
        if (w && place.scrolls.empty() && !place.openPopups.empty()) restoreScrolls(w, place);
}

// The focusable widget that comes before `root` in its window's Tab order.
QWidget* tabStopBefore(QWidget* root) {
    for (QWidget* w = root->previousInFocusChain(); w && w != root; w = w->previousInFocusChain())
        if (!root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) return w;
    return nullptr;
}

void installLasting(QWidget* draft) {
    for (QWidget* w : draft->findChildren<QWidget*>()) {
        QWidget* target = lastingTarget(w);
        if (!target) continue;
        if (QWidget* parent = w->parentWidget())
            if (QLayout* layout = parent->layout()) {
                detach(target);
                delete layout->replaceWidget(w, target);
                target->show();
            }
        delete w;
    }
}

}  // namespace

void setKey(QWidget* widget, const QString& key) { widget->setProperty(keyProperty, key); }

QString key(const QWidget* widget) { return widget->property(keyProperty).toString(); }

void setOwnState(QWidget* widget) { widget->setProperty(ownStateProperty, true); }

void setOwnState(QLayout* layout) { layout->setProperty(ownStateProperty, true); }

QWidget* lasting(QWidget* widget) { return widget ? new LastingStandIn(widget) : nullptr; }

QWidget* show(QWidget* live, QWidget* draft, Outcome* outcome) {
    if (!live) {
        installLasting(draft);
        return draft;
    }
    QWidget* before = tabStopBefore(live);
    Pass pass(Mode::apply);
    pass.noteDraftOrder(draft);
    QWidget* now = pass.widget(live, draft, [live](QWidget* replacement) {
        QWidget* parent = live->parentWidget();
        QLayout* layout = parent ? parent->layout() : nullptr;
        if (layout && inLayout(layout, live)) {
            delete layout->replaceWidget(live, replacement);
        } else if (parent) {
            const QRect geometry = live->geometry();
            replacement->setParent(parent);
            replacement->setGeometry(geometry);
        }
    });
    pass.finish(now, draft, before);
    if (now != draft) delete draft;
    if (outcome) *outcome = pass.outcome;
    return now;
}

Outcome show(QScrollArea* area, QWidget* draft) {
    QWidget* live = area->widget();
    if (!live) {
        installLasting(draft);
        area->setWidget(draft);
        return {0, 1, 0};
    }
    // The part being read: the innermost widget under the top edge of the view.
    auto* bar = area->verticalScrollBar();
    QPointer<QWidget> anchor;
    int anchorY = 0;
    if (bar->value() > 0) {
        const int y = bar->value() + 1;
        QWidget* at = live;
        for (;;) {
            QWidget* next = nullptr;
            for (QWidget* c : placeChildren(at)) {
                if (!c->isVisible()) continue;
                const QRect r(c->mapTo(live, QPoint(0, 0)), c->size());
                if (r.top() <= y && r.bottom() >= y) {
                    next = c;
                    break;
                }
            }
            if (!next) break;
            at = next;
        }
        if (at != live) {
            anchor = at;
            anchorY = at->mapTo(live, QPoint(0, 0)).y() - bar->value();
        }
    }
    QWidget* before = area->focusPolicy() & Qt::TabFocus ? area : tabStopBefore(live);
    Pass pass(Mode::apply);
    pass.noteDraftOrder(draft);
    QWidget* now = pass.widget(live, draft, [area](QWidget* replacement) {
        area->takeWidget();
        area->setWidget(replacement);
    });
    pass.finish(now, draft, before);
    if (now != draft) delete draft;
    if (anchor && area->widget() && area->widget()->isAncestorOf(anchor) && pass.outcome.any()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int top = anchor->mapTo(area->widget(), QPoint(0, 0)).y();
        bar->setValue(top - anchorY);
    }
    return pass.outcome;
}

Outcome show(QPointer<QWidget>& slot, QBoxLayout* layout, int index, QWidget* draft) {
    if (!slot) {
        installLasting(draft);
        layout->insertWidget(index, draft);
        slot = draft;
        return {0, 1, 0};
    }
    Outcome outcome;
    slot = show(slot.data(), draft, &outcome);
    return outcome;
}

Outcome show(QListWidget* list, std::vector<ListItem> items) {
    constexpr int keyRole = Qt::UserRole + 0x7c0;
    Outcome outcome;
    auto keyOf = [&](int row) { return list->item(row)->data(keyRole).toString(); };
    // Where the person is reading: the first item in view, and how far down it sits.
    auto* bar = list->verticalScrollBar();
    QString topKey;
    int topY = 0, topRow = 0;
    if (bar->value() > 0)
        if (QListWidgetItem* top = list->itemAt(QPoint(1, 1))) {
            topKey = top->data(keyRole).toString();
            topY = list->visualItemRect(top).top();
            topRow = list->row(top);
        }
    auto fill = [&](QListWidgetItem* item, ListItem& wanted, bool fresh) {
        for (auto it = wanted.data.begin(); it != wanted.data.end(); ++it)
            if (item->data(it.key()) != it.value()) {
                item->setData(it.key(), it.value());
                if (!fresh) ++outcome.changed;
            }
        if (item->flags() != wanted.flags) item->setFlags(wanted.flags);
        if (!wanted.widget) return;
        const QSize hint(list->viewport()->width(), wanted.widget->sizeHint().height());
        if (item->sizeHint() != hint) item->setSizeHint(hint);
        QWidget* shown = list->itemWidget(item);
        if (!shown) {
            list->setItemWidget(item, wanted.widget);
            ++outcome.added;
            return;
        }
        Outcome row;
        show(shown, wanted.widget, &row);
        outcome.changed += row.changed;
        outcome.added += row.added;
        outcome.removed += row.removed;
    };
    std::map<QString, int> wanted;
    for (const auto& i : items) ++wanted[i.key];
    // The focus inside a row that goes is handed to the row of its key that comes.
    QString focusKey;
    Place focusPlace;
    if (QWidget* focus = QApplication::focusWidget())
        for (int r = 0; r < list->count(); ++r)
            if (QWidget* w = list->itemWidget(list->item(r)); w && w->isAncestorOf(focus)) {
                focusKey = keyOf(r);
                focusPlace = capture(w);
            }
    QWidget* refocus = nullptr;
    int row = 0;
    for (auto& entry : items) {
        while (row < list->count() && wanted[keyOf(row)] == 0) {
            delete list->takeItem(row);
            ++outcome.removed;
        }
        if (row < list->count() && keyOf(row) == entry.key) {
            fill(list->item(row), entry, false);
        } else {
            auto* item = new QListWidgetItem;
            item->setData(keyRole, entry.key);
            list->insertItem(row, item);
            ++outcome.added;
            QWidget* drawn = entry.widget;
            fill(item, entry, true);
            if (drawn && entry.key == focusKey && !focusPlace.focus.isEmpty()) refocus = drawn;
        }
        --wanted[entry.key];
        ++row;
    }
    while (list->count() > row) {
        delete list->takeItem(row);
        ++outcome.removed;
    }
    if (refocus) restoreFocus(refocus, focusPlace);
    if (!topKey.isEmpty() && outcome.any())
        for (int r = 0; r < list->count(); ++r)
            if (keyOf(r) == topKey) {
                list->doItemsLayout();
                if (list->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
                    bar->setValue(bar->value() + r - topRow);
                else
                    bar->setValue(bar->value() + list->visualItemRect(list->item(r)).top() - topY);
                break;
            }
    return outcome;
}

QueuedDraw::QueuedDraw(QObject* context, std::function<void()> draw) : context_(context), draw_(std::move(draw)) {}

void QueuedDraw::request() {
    if (*pending_ || !context_) return;
    *pending_ = true;
    QMetaObject::invokeMethod(
        context_.data(),
        [pending = pending_, draw = draw_] {
            if (!*pending) return;
            *pending = false;
            draw();
        },
        Qt::QueuedConnection);
}

}  // namespace corvane::in_place
