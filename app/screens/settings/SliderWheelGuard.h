#pragma once
// A slider on a scrolling settings page takes the mouse wheel only once it
// has focus, so scrolling past one scrolls the page instead of changing it.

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
        if (event->type() != QEvent::Wheel || !slider || slider->hasFocus() || !slider->parentWidget()) return false;
        // Handed to the parent, the wheel travels up to the scroll area.
        QCoreApplication::sendEvent(slider->parentWidget(), event);
        return true;
    }

private:
    explicit SliderWheelGuard(QObject* parent) : QObject(parent) {}
};

}  // namespace corvane
