#pragma once
// A slider or a choice box on a scrolling settings page takes the mouse wheel
// only once it has focus, so scrolling past one scrolls the page instead of
// changing it.

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace corvane {

class SliderWheelGuard : public QObject {
public:
    static void install(QWidget* control) {
        control->setFocusPolicy(Qt::StrongFocus);
        control->installEventFilter(new SliderWheelGuard(control));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Wheel || !control || control->hasFocus()) return false;
        // Straight to the page's scroll area: Qt does not pass a re-sent
        // wheel event on to the parents by itself.
        for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
                QCoreApplication::sendEvent(area->viewport(), event);
                return true;
            }
        }
        event->ignore();  // no page around it: a real wheel goes on to the parents
        return true;
    }

private:
    explicit SliderWheelGuard(QObject* parent) : QObject(parent) {}
};

}  // namespace corvane
