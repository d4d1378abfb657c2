#include "shared/kitwidgets/InPlacePass.h"

// The screens' entry points: a draft shown over a live widget, a scroll
// area's content, a slot in a layout; the lasting widgets put in place; a
// draw queued until after the event being handled.

#include <QBoxLayout>
#include <QLayout>
#include <QScrollArea>

namespace corvane::in_place {

using namespace detail;

namespace {

void installLasting(QWidget* draft) {
    for (QWidget* w : draft->findChildren<QWidget*>()) {
        QWidget* target = lastingTarget(w);
        if (!target) continue;
        if (QWidget* parent = w->parentWidget())
            if (QLayout* layout = parent->layout()) {
                detach(target);
                // replaceWidget hands back the old layout item, which the caller owns, hence the
                // delete.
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
    // Looked up before the pass, since `live` may leave the focus chain during it.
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
            // Set after setParent, which moves a widget to the parent's origin.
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
    const ReadingAnchor anchor = ReadingAnchor::at(area);
    QWidget* before = area->focusPolicy() & Qt::TabFocus ? area : tabStopBefore(live);
    Pass pass(Mode::apply);
    pass.noteDraftOrder(draft);
    QWidget* now = pass.widget(live, draft, [area](QWidget* replacement) {
        // Taken out first because setWidget deletes the content the area still owns.
        area->takeWidget();
        area->setWidget(replacement);
    });
    pass.finish(now, draft, before);
    if (now != draft) delete draft;
    if (pass.outcome.any()) anchor.restore(area);
    return pass.outcome;
}

Outcome show(QPointer<QWidget>& slot, QBoxLayout* layout, int index, QWidget* draft) {
    // The slot empties itself when its widget is deleted elsewhere, so the next call inserts
    // afresh.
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

QueuedDraw::QueuedDraw(QObject* context, std::function<void()> draw) : context_(context), draw_(std::move(draw)) {}

void QueuedDraw::request() {
    if (*pending_ || !context_) return;
    *pending_ = true;
    // The call holds its own copy of `draw` and shares the flag, so it can outlive this object;
    // destroying the context drops it. The flag is cleared before drawing, so a request made while
    // drawing queues another.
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
