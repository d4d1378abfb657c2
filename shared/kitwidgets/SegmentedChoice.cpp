#include "shared/kitwidgets/SegmentedChoice.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "shared/kitwidgets/AccessibleFace.h"

namespace corvane::kit {
namespace {

const char* const kSegmentProperty = "_corvane_segment";

// The group's segments a person can choose now, in the order they were
// added, which is the order they are shown in.
std::vector<QAbstractButton*> choosable(const QButtonGroup* group) {
    std::vector<QAbstractButton*> out;
    for (QAbstractButton* b : group->buttons())
        if (!b->isHidden() && b->isEnabled()) out.push_back(b);
    return out;
}

QAbstractButton* tabStopOf(const QButtonGroup* group) {
    const auto all = choosable(group);
    for (QAbstractButton* b : all)
        if (b->isChecked()) return b;
    return all.empty() ? nullptr : all.front();
}

void setTabStop(const QButtonGroup* group, const QAbstractButton* stop) {
    for (QAbstractButton* b : group->buttons()) {
        const Qt::FocusPolicy policy = b == stop ? Qt::StrongFocus : Qt::ClickFocus;
        if (b->focusPolicy() != policy) b->setFocusPolicy(policy);
    }
}

void bringIntoView(QWidget* w) {
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(w, 8, 8);
}

class SegmentKeys : public QObject {
public:
    explicit SegmentKeys(QAbstractButton* segment) : QObject(segment), segment_(segment) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only these two: others come while the segment is being destroyed,
        // when it is no longer a button.
        if (watched != segment_ || (event->type() != QEvent::FocusIn && event->type() != QEvent::KeyPress))
            return false;
        QButtonGroup* group = segment_->group();
        if (!group) return false;
        if (event->type() == QEvent::FocusIn) {
            // Tab came to a segment that is not the choice (the choice moved
            // since the group was drawn): the choice takes it.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            QAbstractButton* stop = tabStopOf(group);
            if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && stop && stop != segment_) {
                setTabStop(group, stop);
                stop->setFocus(reason);
                return true;
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        const auto all = choosable(group);
        const auto at = std::find(all.begin(), all.end(), segment_);
        if (all.empty() || at == all.end()) return false;
        const int here = int(at - all.begin()), last = int(all.size()) - 1;
        const bool reversed = segment_->layoutDirection() == Qt::RightToLeft;
        int to = here;
        switch (key->key()) {
        case Qt::Key_Left: to = reversed ? here + 1 : here - 1; break;
        case Qt::Key_Right: to = reversed ? here - 1 : here + 1; break;
        case Qt::Key_Up: to = here - 1; break;
        case Qt::Key_Down: to = here + 1; break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = last; break;
        default: return false;
        }
        // Past either end it comes round, as in a radio group.
        if (to < 0) to = last;
        if (to > last) to = 0;
        // Chosen first, so the focus arrives at the choice (and stays there
        // when the choice redraws the group).
        QPointer<QAbstractButton> target = all[std::size_t(to)];
        if (!target->isChecked()) target->click();
        if (!target) return true;
        if (QButtonGroup* now = target->group()) setTabStop(now, target);
        target->setFocus(Qt::TabFocusReason);
        bringIntoView(target);
        return true;
    }

private:
    QAbstractButton* segment_;
};

}  // namespace

void makeSegmented(QButtonGroup* group) {
    // The widget holding the segments, named by the choice, reads as their group.
    if (auto* holder = qobject_cast<QWidget*>(group->parent()); holder && !holder->accessibleName().isEmpty())
        setAccessibleFace(holder, {.role = QAccessible::Grouping});
    for (QAbstractButton* b : group->buttons()) {
        setAccessibleFace(b, {.role = QAccessible::RadioButton,
                              .press = [b] { b->click(); },
                              .checked = [b] { return b->isChecked(); }});
        if (!b->property(kSegmentProperty).toBool()) {
            b->setProperty(kSegmentProperty, true);
            b->installEventFilter(new SegmentKeys(b));
        }
    }
    followChoice(group);
}

void followChoice(QButtonGroup* group) { setTabStop(group, tabStopOf(group)); }

}  // namespace corvane::kit
