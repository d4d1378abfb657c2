#include "app/menubar/MenuBarPopup.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "app/WindowRouter.h"
#include "app/services/ShellServices.h"
#include "platform/qt/windowfit/window_fit.h"
#include "shared/menubar/PopoverPlacement.h"

namespace corvane {

namespace {

// How long after a close by another window a click on the tray icon still
// counts as the click that closed it.
constexpr qint64 closingClickMs = 400;

Qt::WindowFlags popupFlags() {
    // A tool window stays out of the task bar; never a Qt::Popup, which the
    // accessibility tree leaves out and the focus ring passes over.
    if (MenuBarPopup::placesItself()) return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    return Qt::Window;
}

// A plain top-level widget reads as a filler to a screen reader; the popup
// is a window.
QAccessibleInterface* popupAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("corvane::MenuBarPopup") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

// What a compositor that places windows itself keeps of a screen for its
// panels: on Wayland the program is told no panel at all.
constexpr int untoldPanels = 48;

// Each screen's free area for the window's content: without the frame the
// desktop draws around it (once it is known) and, where the desktop places
// the window, the panels it does not tell of.
QList<QRect> freeScreenAreas(const QMargins& frame) {
    QList<QRect> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    QList<QScreen*> screens = QGuiApplication::screens();
    if (primary) screens.prepend(primary);
    for (QScreen* screen : screens) {
        if (screen == primary && !areas.isEmpty()) continue;
        QRect area = screen->availableGeometry();
        if (!MenuBarPopup::placesItself() && area == screen->geometry()) area.adjust(0, untoldPanels, 0, 0);
        areas << area.marginsRemoved(frame);
    }
    return areas;
}

}  // namespace

bool MenuBarPopup::placesItself() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

MenuBarPopup::MenuBarPopup(PopoverContent& popoverContent, CorvaneWindowRouter& router, QWidget* parent)
    : QWidget(parent, popupFlags()) {
    static const bool accessible = (QAccessible::installFactory(popupAccessible), true);
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("menuBarPopup"));
    setWindowTitle(QStringLiteral("Corvane"));
    setAccessibleName(tr("Corvane tray popup"));
    // Placed under its icon by its own rule, inside the screen's free area.
    setProperty(platform::placesItselfProperty, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("menuBarPopupScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves through the controls and scrolls them into view; the area
    // itself is no stop.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(false);
    layout->addWidget(scroll_);
    QWidget* content = popoverContent.make(this);
    content_ = content ? content : fallbackContent(router);
    scroll_->setWidget(content_);
    content_->adjustSize();
    scroll_->viewport()->setBackgroundRole(QPalette::Window);
    content_->installEventFilter(this);
}

// Without the popover's column: the title and a way to the main window.
QWidget* MenuBarPopup::fallbackContent(CorvaneWindowRouter& router) {
    auto* panel = new QWidget;
    panel->setMinimumSize(320, 200);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(9, 9, 9, 9);
    auto* title = new QLabel(QStringLiteral("Corvane"), panel);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addStretch(1);
    auto* open = new QPushButton(tr("Open Corvane"), panel);
    open->setObjectName(QStringLiteral("openMainWindow"));
    connect(open, &QPushButton::clicked, this, [this, &router] {
        hide();
        router.showMainWindow(std::nullopt);
    });
    layout->addWidget(open);
    return panel;
}

void MenuBarPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Turning to another window closes it, as a click outside a menu does; a
// menu or tooltip of its own takes no activation away, nor does its own
// closing (Qt deactivates a window as it hides it).
void MenuBarPopup::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || hiding_) return;
    if (QApplication::activeWindow() == this) {
        wasActive_ = true;
    } else if (wasActive_ && isVisible()) {
        closedByOtherWindow_.start();
        hide();
    }
}

void MenuBarPopup::setVisible(bool visible) {
    hiding_ = !visible;
    QWidget::setVisible(visible);
    hiding_ = false;
}

void MenuBarPopup::hideEvent(QHideEvent* event) {
    wasActive_ = false;
    QWidget::hideEvent(event);
}

bool MenuBarPopup::closedJustNow() const {
    return closedByOtherWindow_.isValid() && closedByOtherWindow_.elapsed() < closingClickMs;
}

// The content measures itself whenever it changes, open or closed; while
// open, the window follows at once.
bool MenuBarPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize && isVisible()) fit();
    return QWidget::eventFilter(watched, event);
}

void MenuBarPopup::fit() {
    if (!content_) return;
    // The content sizes itself (the column to its content, the plain title
    // once); the window follows.
    const QSize wanted = content_->size();
    const QList<QRect> screens = freeScreenAreas(windowHandle() ? windowHandle()->frameMargins() : QMargins());
    QRect place = MenuBarPopover::placement(wanted, anchor_, screens);
    if (place.height() < wanted.height()) {
        // Taller than the screen: it scrolls, with room for the bar beside the column.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_->verticalScrollBar());
        place = MenuBarPopover::placement(wanted + QSize(bar, 0), anchor_, screens);
    }
    setFixedSize(place.size());
    if (placesItself()) move(place.topLeft());
}

void MenuBarPopup::showNear(const QRect& anchor) {
    anchor_ = anchor;
    const bool opening = !isVisible();
    fit();
    show();
    // The desktop's frame is known once the window shows: measured with it.
    if (opening && windowHandle() && !windowHandle()->frameMargins().isNull()) fit();
    raise();
    activateWindow();
    if (opening && content_) content_->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace corvane

#include "moc_MenuBarPopup.cpp"
