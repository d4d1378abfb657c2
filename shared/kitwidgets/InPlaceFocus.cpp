/*
 * Remembers where the person was inside a part being exchanged, as paths from its root instead of
 * pointers, and reapplies that to whatever the same paths reach in the replacement. `capture` has
 * to run while the old widgets still hold their state. Focus and selections have their own restore
 * functions; scroll positions and open lists wait for Pass::finish, which first rebuilds the Tab
 * order from what noteDraftOrder recorded before the merge. ReadingAnchor works separately, tying
 * a scroll area's position to one widget in view.
 */
#include "shared/kitwidgets/InPlacePass.h"

// The person's place: the focus, a text being typed, selections, scroll
// positions and open choice lists of a part that is exchanged, and the Tab
// order a freshly built page would have.

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QScrollArea>
#include <QSet>
#include <QStandardItemModel>

namespace corvane::in_place::detail {

namespace {

// Falls back to the window's remembered focus widget, which is still set while the window is
// inactive. Null when neither candidate lies in `root`.
QWidget* focusWithin(QWidget* root) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !(root == focus || root->isAncestorOf(focus))) focus = root->window()->focusWidget();
    if (!focus || !(root == focus || root->isAncestorOf(focus))) return nullptr;
    return focus;
}

}  // namespace

Place capture(QWidget* root) {
    Place place;
    if (QWidget* focus = focusWithin(root)) {
        // The leading "." tells three cases apart: an empty list means no focus inside, {"."} the
        // root itself, and {".", "a", "b"} the widget at path a, b. restoreFocus drops the first
        // entry before resolving.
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
            // Rows are remembered by key, not number, so a selection follows its row when the new
            // model is sorted differently. Views on other model types keep only their scroll
            // position.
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
            // The text is stored with the range because the offsets mean something only in that
            // same text; restoreSelections skips the label if it changed.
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
    // When the path is only partly found, or its end takes no Tab focus, the first Tab stop at the
    // place reached gets the focus instead.
    if (!whole || !(target->focusPolicy() & Qt::TabFocus)) target = firstTabStop(target);
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(target); edit && place.cursor >= 0 && !edit->isReadOnly()) {
        // The text goes in before the cursor, since setText moves the cursor to the end. A
        // read-only field keeps the draft's text.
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
            // NoUpdate moves the current index without touching the selection; the rows are then
            // added one by one with Select, so several selected rows accumulate instead of
            // replacing each other.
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

// Scroll bars clamp a value to their current range, so the layout must be settled before this
// runs. Lists reopen after the scrolling, when their combo boxes are where they will stay.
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

void Pass::noteDraftOrder(QWidget* draftRoot) {
    draftRoot_ = draftRoot;
    // A draft is a window of its own, so its focus chain holds just its widgets,
    // in the order the builder made them: the order a fresh page would have.
    for (QWidget* w = draftRoot->nextInFocusChain(); w && w != draftRoot; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) || lastingTarget(w)) draftOrder_.emplace_back(w);
}

// Takes Tab focus and is not an inner part of a control: a parent on the way up to `root` that is
// neither walked into nor a scroll area rules the widget out.
bool tabStop(QWidget* w, QWidget* root) {
    if (!(w->focusPolicy() & Qt::TabFocus)) return false;
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (!walksChildren(p) && kindOf(p) != Kind::scrollArea) return false;
    return true;
}

namespace {

// Ends at the first widget outside `within`, so it collects just the run of descendants that
// directly follows it in the focus chain.
void liveTabStops(QWidget* root, QWidget* within, std::vector<QWidget*>& out) {
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if (!within->isAncestorOf(w)) break;
        if (tabStop(w, root)) out.push_back(w);
    }
}

}  // namespace

void Pass::finish(QWidget* root, QWidget* draftRoot, QWidget* before) {
    if (mode_ != Mode::apply) return;
    // Without a structural change the widgets on screen keep the chain they have.
    if (structural_ && root) {
        // The order a freshly built page would have, over the widgets now shown.
        std::vector<QWidget*> order;
        QSet<QWidget*> placed;
        // The first mention of a widget fixes its position; repeats and widgets outside `root` are
        // dropped.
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
            // `kept_` leads from a draft widget to the live one that took its figures, and the
            // live one is the stop.
            if (kept_.contains(w)) {
                add(kept_.value(w));
                continue;
            }
            // This draft widget was itself moved into the live tree.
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
            // With `before` X and the order A, B, C this links X to A, A to B and B to C.
            // setTabOrder needs both widgets in one window, so other pairs are skipped, as is the
            // first when `before` is null.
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
    // When no place has a scroll position the block above is skipped, and places with only an open
    // list are served here.
    for (const auto& [w, place] : places_)
        if (w && place.scrolls.empty() && !place.openPopups.empty()) restoreScrolls(w, place);
}

// The focus chain is a ring, so for the first part of a window this wraps round to a stop near its
// end. Null when the window has no other stop.
QWidget* tabStopBefore(QWidget* root) {
    for (QWidget* w = root->previousInFocusChain(); w && w != root; w = w->previousInFocusChain())
        if (!root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) return w;
    return nullptr;
}

ReadingAnchor ReadingAnchor::at(QScrollArea* area) {
    ReadingAnchor anchor;
    QWidget* live = area->widget();
    auto* bar = area->verticalScrollBar();
    // At the very top there is no anchor, so content added above comes into view instead of being
    // scrolled past.
    if (!live || bar->value() <= 0) return anchor;
    const int y = bar->value() + 1;
    QWidget* at = live;
    for (;;) {
        QWidget* next = nullptr;
        // Goes down to the deepest visible widget crossing the top edge of the view. Rectangles
        // are mapped to the content's coordinates because each child's own position is relative to
        // its parent.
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
        anchor.widget_ = at;
        // With the bar at 300 and the widget's top at 280, `y_` is -20. If 50 pixels are added
        // above, the top becomes 330 and `restore` scrolls to 330 + 20 = 350, so the widget stays
        // put on screen.
        anchor.y_ = at->mapTo(live, QPoint(0, 0)).y() - bar->value();
    }
    return anchor;
}

void ReadingAnchor::restore(QScrollArea* area) const {
    // An empty anchor, or a widget no longer in the content, leaves the scroll bar alone.
    if (!widget_ || !area->widget() || !area->widget()->isAncestorOf(widget_)) return;
    // Pending layouts run first; otherwise the position read below would still be the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int top = widget_->mapTo(area->widget(), QPoint(0, 0)).y();
    area->verticalScrollBar()->setValue(top - y_);
}

}  // namespace corvane::in_place::detail
