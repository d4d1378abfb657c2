#include "widget/host/WidgetWindow.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

#include "platform/qt/widgethost/widget_host_display.h"
#include "widget/host/WidgetDeclaration.h"

namespace corvane {

namespace {

QString trWidgetWindow(const char* text) { return QCoreApplication::translate("WidgetWindow", text); }

constexpr int dragThreshold = 6;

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
                // A drag is no click: the view does not open a link.
                dragging_ = false;
                emit moved(pos());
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
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        emit linkActivated(view_->tapURL());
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
