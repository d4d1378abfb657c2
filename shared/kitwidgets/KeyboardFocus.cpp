#include "shared/kitwidgets/KeyboardFocus.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "shared/kitwidgets/KitPalette.h"

#include <vector>

namespace corvane::kit {

namespace {

constexpr int ringGap = 3;  // pixels between the control and the ring's outer edge
constexpr double ringWidth = 2;

bool isTextEntry(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// Keys that move the focus or act on the focused control: after one of them
// the user is working with the keyboard.
bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

}  // namespace

void returnFocusOnClose(QDialog* sheet, QWidget* fallback) {
    QPointer<QWidget> opener = QApplication::focusWidget();
    if (opener && opener->window() == sheet) opener = nullptr;
    QPointer<QWidget> home = fallback;
    // Where the opener itself has gone by then (its row drawn anew without
    // it: a Connect button once connected), the nearest of what held it
    // that still shows takes the focus, not the first control of the page.
    std::vector<QPointer<QWidget>> around;
    if (opener)
        for (QWidget* w = opener->parentWidget(); w && w != fallback && !w->isWindow(); w = w->parentWidget())
            around.emplace_back(w);
    QObject::connect(sheet, &QDialog::finished, sheet, [opener, home, around] {
        // After the handlers of the close have drawn the screen again.
        QTimer::singleShot(0, [opener, home, around] {
            auto reachable = [](const QWidget* w) {
                return w && w->isVisible() && w->isEnabled() && !w->window()->isHidden();
            };
            auto firstStopIn = [&](QWidget* box) -> QWidget* {
                if (!reachable(box)) return nullptr;
                if (box->focusPolicy() & Qt::TabFocus) return box;
                for (QWidget* w = box->nextInFocusChain(); w && w != box; w = w->nextInFocusChain())
                    if (box->isAncestorOf(w) && reachable(w) && (w->focusPolicy() & Qt::TabFocus)) return w;
                return nullptr;
            };
            QWidget* target = reachable(opener) ? opener.data() : nullptr;
            for (const auto& box : around) {
                if (target) break;
                target = box ? firstStopIn(box) : nullptr;
            }
            if (!target && home && reachable(home))
                for (QWidget* w = home->nextInFocusChain(); w && w != home; w = w->nextInFocusChain())
                    if (home->isAncestorOf(w) && reachable(w) && (w->focusPolicy() & Qt::TabFocus)) {
                        target = w;
                        break;
                    }
            if (!target) return;
            target->activateWindow();
            target->setFocus(Qt::OtherFocusReason);
        });
    });
}

bool takesFocusRing(const QWidget* widget) {
    if (!widget || widget->isWindow() || !(widget->focusPolicy() & Qt::TabFocus)) return false;
    if (isTextEntry(widget) || widget->property(ownFocusRingProperty).toBool()) return false;
    return !qobject_cast<const QMenu*>(widget->window());
}

// The ring: a see-through child of the control's window, laid over the
// control's rectangle widened by the gap and cut to what its parents show
// (a control scrolled half out of view gets the visible part). It follows
// the control and every parent up to the window, so scrolling and layout
// changes move it along.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* target) : QWidget(target->window()), target_(target) {
        setObjectName(QStringLiteral("keyboardFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        for (QWidget* w = target; w && !w->isWindow(); w = w->parentWidget()) {
            w->installEventFilter(this);
            watched_.push_back(w);
        }
        follow();
    }
    ~FocusRing() override {
        for (const auto& w : watched_)
            if (w) w->removeEventFilter(this);
    }

    QWidget* target() const { return target_; }

    void follow() {
        if (!target_ || !target_->isVisible() || target_->window() != parentWidget()) {
            hide();
            return;
        }
        QRect ring(target_->mapTo(parentWidget(), QPoint(0, 0)), target_->size());
        ring.adjust(-ringGap, -ringGap, ringGap, ringGap);
        // What the parents show of it.
        for (QWidget* w = target_->parentWidget(); w && w != parentWidget(); w = w->parentWidget())
            ring &= QRect(w->mapTo(parentWidget(), QPoint(0, 0)), w->size());
        if (ring.isEmpty()) {
            hide();
            return;
        }
        setGeometry(ring);
        raise();
        show();
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            if (watched == target_ || event->type() != QEvent::ZOrderChange) follow();
            break;
        case QEvent::ParentChange:
            hide();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(kit::color(KitColor::accent, palette()), ringWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double inset = ringWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 5, 5);
    }

private:
    QPointer<QWidget> target_;
    std::vector<QPointer<QWidget>> watched_;
};

KeyboardFocus::KeyboardFocus(QObject* parent) : QObject(parent) {
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

KeyboardFocus::~KeyboardFocus() {
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
    hideRing();
}

QWidget* KeyboardFocus::ringedWidget() const {
    return ring_ && ring_->isVisible() ? ring_->target() : nullptr;
}

void KeyboardFocus::showRing(QWidget* widget) {
    if (ring_ && ring_->target() == widget && ring_->parentWidget() == widget->window()) {
        ring_->follow();
        return;
    }
    hideRing();
    ring_ = new FocusRing(widget);
}

void KeyboardFocus::hideRing() {
    if (ring_) delete ring_.data();
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isNavigationKey(key->key())) keyboardMode_ = true;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (enter && modifiers == Qt::NoModifier && button && button->hasFocus() && button->isEnabled() &&
            !qobject_cast<QDialog*>(button->window())) {
            // The button's own Space handling: pressed look, menus, checkable state.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(button, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(button, &release);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        keyboardMode_ = false;
        hideRing();
        break;
    case QEvent::FocusIn: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget != QApplication::focusWidget()) break;
        // A menu or a choice box's list takes the keyboard for a moment: the
        // ring stays on the control that opened it.
        if (widget->window()->windowType() == Qt::Popup) break;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Tab itself was seen as a key press. Qt also gives "Tab" as the
        // reason when it moves the focus on from a control that is hidden or
        // deleted, which is no keyboard use; a mnemonic is.
        if (reason == Qt::ShortcutFocusReason) keyboardMode_ = true;
        if (keyboardMode_ && reason != Qt::MouseFocusReason && takesFocusRing(widget))
            showRing(widget);
        else
            hideRing();
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A menu or another window taking the keyboard for a moment keeps the
        // ring (a choice box gives its open list the focus as "other").
        if (ring_ && watched == ring_->target() && reason != Qt::PopupFocusReason &&
            reason != Qt::ActiveWindowFocusReason && !QApplication::activePopupWidget())
            hideRing();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void passTabThrough(QScrollArea* area) {
    area->setFocusPolicy(Qt::NoFocus);
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        // A click shows what it clicked; the keyboard may land out of view.
        if (!now || QGuiApplication::mouseButtons() != Qt::NoButton) return;
        if (area->widget() && area->widget()->isAncestorOf(now)) area->ensureWidgetVisible(now, 8, 8);
    });
}

namespace {

const char* const kBusyProperty = "_corvane_busy";
const char* const kBusyFilterProperty = "_corvane_busy_filter";

// Eats what would act on a control that is waiting; Tab still moves on.
class BusyInput : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->property(kBusyProperty).toBool()) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default: return false;
        }
    }
};

}  // namespace

void setBusy(QWidget* control, bool busy) {
    if (!control) return;
    const bool holdsFocus = control->hasFocus() || control->isAncestorOf(QApplication::focusWidget());
    std::vector<QWidget*> all{control};
    for (QWidget* child : control->findChildren<QWidget*>()) all.push_back(child);
    for (QWidget* w : all) {
        // Marked by a property: the filter has no meta-object of its own, so
        // a cast could not tell it from the widget's other children.
        if (!w->property(kBusyFilterProperty).toBool()) {
            w->installEventFilter(new BusyInput(w));
            w->setProperty(kBusyFilterProperty, true);
        }
        w->setProperty(kBusyProperty, busy && holdsFocus);
    }
    if (!busy) control->setEnabled(true);
    else if (!holdsFocus) control->setEnabled(false);
}

}  // namespace corvane::kit

#include "moc_KeyboardFocus.cpp"
