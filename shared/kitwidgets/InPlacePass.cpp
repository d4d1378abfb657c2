#include "shared/kitwidgets/InPlacePass.h"

// One pass over a live widget and its draft: kept, exchanged, moved in or retired.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QLayout>
#include <QMenu>

#include <typeinfo>

namespace corvane::in_place::detail {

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
    // A connection made past `on` cannot be carried over: the fresh widget stands in.
    if (mode_ != Mode::shape && hasUncarriedConnections(draft)) return replaced(draft);
    if (kindOf(live) == Kind::foreign) {
        if (!sameForeign(live, draft)) return replaced(draft);
        if (mode_ == Mode::apply) carryAlong(live, draft);
        return live;
    }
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
    if (mode_ == Mode::apply) carryHandlers(live, draft);
    if (figures && mode_ == Mode::apply) figures->childrenFollowed();
    return live;
}

// A widget kept because it shows the same as its draft takes the draft's
// handlers, and so do its children.
void Pass::carryAlong(QWidget* live, QWidget* draft) {
    carryHandlers(live, draft);
    const auto lc = shownChildren(live), dc = shownChildren(draft);
    if (orderedKeys(lc) != orderedKeys(dc)) return;
    for (std::size_t i = 0; i < lc.size(); ++i) carryAlong(lc[i], dc[i]);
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

}  // namespace corvane::in_place::detail
