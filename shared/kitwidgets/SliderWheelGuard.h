#pragma once
// A slider on a scrolling settings page takes the mouse wheel only once it
// has focus, so scrolling past one scrolls the page instead of changing it.

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QCoreApplication>
#include <QEvent>

namespace corvane {

class SliderWheelGuard : public QObject {
public:
    static void install(QAbstractSlider* slider) {
        slider->setFocusPolicy(Qt::StrongFocus);
        slider->installEventFilter(new SliderWheelGuard(slider));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* slider = qobject_cast<QAbstractSlider*>(watched);
        if (event->type() != QEvent::Wheel || !slider || slider->hasFocus()) return false;
        // Straight to the page's scroll area: Qt does not pass a re-sent
        // wheel event on to the parents by itself.
        for (QWidget* w = slider->parentWidget(); w; w = w->parentWidget()) {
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
