#include "app/QuitKey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace corvane {

namespace {
bool isQuitKey(const QEvent* event) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    return QKeySequence(key->keyCombination()) == QuitKey::sequence() && !key->isAutoRepeat();
}
}  // namespace

// Ctrl+Q on every desktop, also where the platform names no quit key.
QKeySequence QuitKey::sequence() { return QKeySequence(Qt::CTRL | Qt::Key_Q); }

QuitKey::QuitKey(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit)) {
    QCoreApplication::instance()->installEventFilter(this);
}

QuitKey::~QuitKey() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool QuitKey::eventFilter(QObject* watched, QEvent* event) {
    // Every key goes first to the widget with the keyboard, then to a window
    // of the program; only that first delivery is the person's key.
    if (!watched->isWidgetType()) return false;
    if (event->type() == QEvent::ShortcutOverride && isQuitKey(event)) {
        // Taken as a plain key, so no window's shortcut (the menu item's,
        // blocked under a sheet anyway) answers it as well.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && isQuitKey(event)) {
        if (quit_) quit_();
        return true;
    }
    return false;
}

}  // namespace corvane
