#include "widget/host/WidgetWindow.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

#include "platform/qt/widgethost/widget_host_display.h"
#include "platform/qt/widgethost/window_system_place.h"
#include "platform/qt/windowfit/window_fit.h"
#include "widget/host/WidgetDeclaration.h"

namespace corvane {

namespace {

QString trWidgetWindow(const char* text) { return QCoreApplication::translate("WidgetWindow", text); }

constexpr int dragThreshold = 6;
constexpr int placePollMilliseconds = 50;
// A place counts once it has held this long: a window manager that places
// windows itself may move a window again just after mapping it.
constexpr int placeHoldMilliseconds = 300;

QString widgetFamilyTitle(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return trWidgetWindow("Small");
        case WidgetFamily::systemLarge: return trWidgetWindow("Large");
        default: return trWidgetWindow("Medium");
    }
}

}  // namespace

WidgetWindow::WidgetWindow(const QString& instanceID, WidgetFamily family, SpendEntry entry,
                           SpendWidgetView::Preferences preferences)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnBottomHint),
      id_(instanceID),
      placesItself_(platform::platformPlacesWindows()) {
    // The card draws its own rounded shape; the corners show the desktop.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Corvane"));
    // Where the person left it, kept inside the screens by the host.
    setProperty(platform::placesItselfProperty, true);
    setFixedSize(SpendWidgetView::familySize(family));
    // Takes the keyboard once clicked or reached by the window manager.
    setFocusPolicy(Qt::StrongFocus);
    view_ = new SpendWidgetView(std::move(entry), family, preferences, this);
    view_->move(0, 0);
    view_->installEventFilter(this);
    // The keyboard reaches the view, so a screen reader hears the widget's
    // own name and rows; its keys still come here.
    setFocusProxy(view_);
    connect(view_, &SpendWidgetView::linkActivated, this, &WidgetWindow::linkActivated);
    placeCheck_.setInterval(placePollMilliseconds);
    connect(&placeCheck_, &QTimer::timeout, this, &WidgetWindow::pollPlace);
}

void WidgetWindow::placeAt(QPoint position) {
    move(position);
    if (!placesItself_) return;
    if (!isVisible()) {
        unshownPlace_ = position;
        return;
    }
    checkPlace(position, [this](bool placed) {
        if (!placed) emit placementRefused();
    });
}

void WidgetWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!unshownPlace_ || !placesItself_) return;
    const QPoint asked = *unshownPlace_;
    unshownPlace_.reset();
    checkPlace(asked, [this](bool placed) {
        if (!placed) emit placementRefused();
    });
}

void WidgetWindow::checkPlace(QPoint asked, std::function<void(bool)> done) {
    // A check under way is for an older place: this one replaces it.
    placeCheck_.stop();
    placeDone_ = std::move(done);
    checkedClientOrigin_ = asked + (geometry().topLeft() - pos());
    placeChecks_ = 0;
    placeHeld_ = 0;
    // The window system answers at once where no window manager stands
    // between (and where it cannot tell, as on Wayland); a window manager
    // gets a moment to carry the request out.
    pollPlace();
    if (placeDone_) placeCheck_.start();
}

void WidgetWindow::pollPlace() {
    const auto origin = platform::windowSystemOrigin(*this);
    // Off X nothing can be asked: Wayland decides itself, offscreen shows nothing.
    if (!origin && QGuiApplication::platformName() != QLatin1String("xcb")) return finishPlaceCheck(true);
    // A pixel off is the screen's scale rounding, not a place refused.
    const bool at = origin && (*origin - checkedClientOrigin_).manhattanLength() <= 2;
    placeHeld_ = at ? placeHeld_ + 1 : 0;
    ++placeChecks_;
    if (at && (placeHeld_ - 1) * placePollMilliseconds >= placeHoldMilliseconds) return finishPlaceCheck(true);
    if (placeChecks_ * placePollMilliseconds < placeCheckMilliseconds + placeHoldMilliseconds) return;
    // Time is up. Never seen shown: nothing is known against the place.
    if (!origin || at) return finishPlaceCheck(true);
    // Qt believes the window went where it was asked; it is here.
    placesItself_ = false;
    move(*origin - (geometry().topLeft() - pos()));
    finishPlaceCheck(false);
}

void WidgetWindow::finishPlaceCheck(bool placed) {
    placeCheck_.stop();
    auto done = std::move(placeDone_);
    placeDone_ = nullptr;
    if (done) done(placed);
}

void WidgetWindow::showInFrontUntilLeft() {
    inFront_ = true;
    wasFocused_ = false;
    setWindowFlag(Qt::WindowStaysOnBottomHint, false);
    // The person turns away: the window manager names another active
    // window, or the keyboard leaves this one.
    activeWatch_ = new platform::ActiveWindowWatch(this);
    connect(activeWatch_, &platform::ActiveWindowWatch::activeWindowChanged, this, [this](quint64 active) {
        if (active != 0 && !platform::ActiveWindowWatch::isWindowOf(active, *this)) backBelow();
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (!inFront_) return;
        if (focus && focus == windowHandle()) wasFocused_ = true;
        else if (wasFocused_) backBelow();
    });
    show();
    raise();
    activateWindow();
}

void WidgetWindow::backBelow() {
    if (!inFront_) return;
    inFront_ = false;
    if (activeWatch_) activeWatch_->deleteLater();
    disconnect(qGuiApp, &QGuiApplication::focusWindowChanged, this, nullptr);
    // Changed on the shown window (re-creating it would hide it): the window
    // manager is told the new state.
    const Qt::WindowFlags flags = windowFlags() | Qt::WindowStaysOnBottomHint;
    overrideWindowFlags(flags);
    if (QWindow* handle = windowHandle()) handle->setFlags(flags);
    lower();
}

void WidgetWindow::showEntry(SpendEntry entry, Date displayDate, SpendWidgetView::Preferences preferences) {
    view_->display(std::move(entry), displayDate, preferences);
}

bool WidgetWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) break;
            pressed_ = true;
            dragging_ = false;
            pressGlobal_ = e->globalPosition().toPoint();
            pressWindow_ = pos();
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!pressed_) break;
            const QPoint delta = e->globalPosition().toPoint() - pressGlobal_;
            if (!dragging_ && delta.manhattanLength() >= dragThreshold) dragging_ = true;
            if (dragging_ && !placesItself_) {
                // The compositor moves the window and tells nobody where to:
                // no place is reported, the saved one stays.
                pressed_ = false;
                dragging_ = false;
                ++compositorMoves_;
                if (windowHandle()) windowHandle()->startSystemMove();
                return true;
            }
            if (dragging_) move(pressWindow_ + delta);
            return dragging_;
        }
        case QEvent::MouseButtonRelease: {
            pressed_ = false;
            if (dragging_) {
                // A drag is no click: the view does not open a link. The
                // new place is saved once the window system has it there.
                dragging_ = false;
                checkPlace(pos(), [this](bool placed) {
                    if (placed) emit moved(pos());
                    else emit placementRefused();
                });
                return true;
            }
            break;
        }
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void WidgetWindow::contextMenuEvent(QContextMenuEvent* event) { showMenu(event->globalPos()); }

void WidgetWindow::keyPressEvent(QKeyEvent* event) {
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Menu && modifiers == Qt::NoModifier) || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        showMenu(mapToGlobal(QPoint(width() / 2, height() / 2)));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WidgetWindow::showMenu(const QPoint& globalPosition) {
    QMenu menu(this);
    menu.addAction(trWidgetWindow("Edit Widget…"), this, &WidgetWindow::editRequested);
    menu.addAction(trWidgetWindow("Remove Widget"), this, &WidgetWindow::removeRequested);
    menu.addSeparator();
    QMenu* add = menu.addMenu(trWidgetWindow("Add Widget"));
    for (WidgetFamily family : MacSpendWidget::supportedFamilies())
        add->addAction(widgetFamilyTitle(family), this, [this, family] { emit addRequested(family); });
    menu.exec(globalPosition);
}

}  // namespace corvane

#include "moc_WidgetWindow.cpp"
