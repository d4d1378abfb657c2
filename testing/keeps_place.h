#pragma once
// Checks that a screen keeps the person's place while it updates: the
// keyboard focus reached with Tab, the widgets on screen (none made again),
// and the paint events a redraw would cause.

#include <QApplication>
#include <QEvent>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane::testing {

// Presses Tab in `window` until `target` has the focus; false if it never does.
inline bool tabTo(QWidget* window, QWidget* target, int presses = 200) {
    QApplication::setActiveWindow(window);
    window->activateWindow();
    for (int i = 0; i < presses && QApplication::focusWidget() != target; ++i) {
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

// The timer's tick, as if its interval had passed.
inline void fire(QTimer* timer) {
    ASSERT_NE(timer, nullptr);
    QMetaObject::invokeMethod(timer, "timeout");
}

inline void settle() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

// Every widget under `root`, by identity.
inline QSet<QWidget*> widgetsUnder(QWidget* root) {
    QSet<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) out.insert(w);
    return out;
}

// Counts the paint events of the widgets under a root while it lives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* root) : root_(root) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(watched); w && (w == root_ || root_->isAncestorOf(w))) ++count_;
        return false;
    }

private:
    QWidget* root_;
    int count_ = 0;
};

}  // namespace corvane::testing
