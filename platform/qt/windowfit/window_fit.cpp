#include "platform/qt/windowfit/window_fit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace corvane::platform {

std::optional<QRect> areaFor(const QRect& frame, const QList<QRect>& areas) {
    if (areas.isEmpty()) return std::nullopt;
    const QRect* best = &areas.front();
    qint64 most = 0;
    for (const QRect& area : areas) {
        const QRect common = area.intersected(frame);
        const qint64 size = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (size > most) {
            most = size;
            best = &area;
        }
    }
    return *best;
}

QRect fittedInside(const QRect& client, const QMargins& frame, QSize minimum, const QRect& area) {
    if (!area.isValid()) return client;
    const int sidesX = frame.left() + frame.right();
    const int sidesY = frame.top() + frame.bottom();
    const QSize room(std::max(0, area.width() - sidesX), std::max(0, area.height() - sidesY));
    const QSize size = client.size().boundedTo(room).expandedTo(minimum.expandedTo(QSize(0, 0)));
    const QSize outer(size.width() + sidesX, size.height() + sidesY);
    // Moved the least: an edge past the area's comes back to it; one larger
    // than the area keeps the area's top left edge.
    auto along = [](int start, int length, int low, int span) {
        if (length >= span) return low;
        return std::clamp(start, low, low + span - length);
    };
    const int left = along(client.left() - frame.left(), outer.width(), area.left(), area.width());
    const int top = along(client.top() - frame.top(), outer.height(), area.top(), area.height());
    return {QPoint(left + frame.left(), top + frame.top()), size};
}

QRect fittedOnScreens(const QRect& client, const QMargins& frame, QSize minimum, const QList<QRect>& areas) {
    const auto area = areaFor(client.marginsAdded(frame), areas);
    return area ? fittedInside(client, frame, minimum, *area) : client;
}

QList<QRect> freeScreenAreas() {
    QList<QRect> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) areas << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas << screen->availableGeometry();
    return areas;
}

namespace {

// The frame of the last framed window seen; none until one is.
QMargins& lastFrame() {
    static QMargins frame;
    return frame;
}

bool framed(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    if (flags & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)) return false;
    const Qt::WindowType type = window.windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

// Where the desktop lets a program place its windows (not Wayland, where
// only the size is the program's).
bool placesWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// The windows fitted here: the program's own top-level windows and dialogs,
// shown on the screen, at their normal size. Menus, tooltips and windows
// with their own rules are left to themselves.
bool fitted(const QWidget* widget) {
    if (!widget || !widget->isWindow() || widget->testAttribute(Qt::WA_DontShowOnScreen)) return false;
    const Qt::WindowType type = widget->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop ||
        type == Qt::ForeignWindow || type == Qt::SubWindow)
        return false;
    if (widget->property(placesItselfProperty).toBool()) return false;
    return !(widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

QWidget* widgetOf(QWindow* window) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) return top;
    return nullptr;
}

}  // namespace

void seedExpectedFrame(const QMargins& frame) {
    if (lastFrame().isNull()) lastFrame() = frame;
}

QMargins expectedFrame(const QWidget& window) {
    if (!framed(window)) return {};
    if (const QWindow* handle = window.windowHandle()) {
        const QMargins own = handle->frameMargins();
        if (!own.isNull()) {
            lastFrame() = own;
            return own;
        }
    }
    return lastFrame();
}

namespace {

// `place`: the window's place is the program's to give (false: the window
// manager places a window nobody gave a place, and only its size is fitted
// until it has).
void fit(QWidget& window, bool place) {
    const QMargins frame = expectedFrame(window);
    const QRect client = window.geometry();
    const QRect fit = fittedOnScreens(client, frame, window.minimumSize(), freeScreenAreas());
    if (fit == client) return;
    if (place && placesWindows()) window.setGeometry(fit);
    else if (fit.size() != client.size()) window.resize(fit.size());
}

}  // namespace

void fitOnScreen(QWidget& window) { fit(window, true); }

namespace {

// How long after a window is shown the window manager may still frame and
// place it; what it does meanwhile is checked, a few times at most (a window
// manager that keeps its own place is not fought).
constexpr qint64 settleMs = 2000;
constexpr int settleFits = 4;

class ScreenFit final : public QObject {
public:
    ScreenFit() : QObject(qApp) {
        clock_.start();
        qApp->installEventFilter(this);
        const auto follow = [this](QScreen* screen) {
            connect(screen, &QScreen::availableGeometryChanged, this, &ScreenFit::fitAll);
        };
        for (QScreen* screen : QGuiApplication::screens()) follow(screen);
        connect(qApp, &QGuiApplication::screenAdded, this, [this, follow](QScreen* screen) {
            follow(screen);
            fitAll();
        });
        // Qt moves the gone screen's windows first: fitted on a later turn.
        connect(qApp, &QGuiApplication::screenRemoved, this, [this] {
            QMetaObject::invokeMethod(this, &ScreenFit::fitAll, Qt::QueuedConnection);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
                // The native window's show comes after the widget's own
                // (where a dialog centres itself over its parent or a sheet
                // takes its size) and before the window is mapped.
                if (auto* window = qobject_cast<QWindow*>(watched)) shown(widgetOf(window));
                break;
            case QEvent::Expose:
                // Mapped and framed: the frame is known now.
                if (auto* window = qobject_cast<QWindow*>(watched)) exposed(window);
                break;
            case QEvent::Move:
            case QEvent::Resize:
                if (watched->isWidgetType()) moved(static_cast<QWidget*>(watched), event);
                break;
            case QEvent::Hide:
                if (watched->isWidgetType()) settling_.remove(watched);
                break;
            default: break;
        }
        return false;
    }

private:
    struct Settle {
        qint64 until = 0;
        QWindow* window = nullptr;
        int fitsLeft = settleFits;
    };

    void shown(QWidget* widget) {
        if (!fitted(widget)) return;
        if (!widget->property("corvaneFitFollowed").toBool()) {
            widget->setProperty("corvaneFitFollowed", true);
            connect(widget, &QObject::destroyed, this, [this, widget] { settling_.remove(widget); });
        }
        settling_[widget] = Settle{clock_.elapsed() + settleMs, widget->windowHandle()};
        // A window nobody gave a place is placed by the window manager;
        // its size is fitted now, its place once it has one.
        fit(*widget, widget->testAttribute(Qt::WA_Moved) || widget->pos() != QPoint(0, 0));
    }

    void exposed(QWindow* window) {
        if (!window->isExposed()) return;
        for (auto it = settling_.begin(); it != settling_.end(); ++it)
            if (it->window == window) {
                auto* widget = static_cast<QWidget*>(it.key());
                if (widget->isVisible() && fitted(widget) && clock_.elapsed() < it->until) settleFit(*widget, *it);
                return;
            }
    }

    void settleFit(QWidget& widget, Settle& settle) {
        if (settle.fitsLeft <= 0) return;
        const QRect before = widget.geometry();
        fitOnScreen(widget);
        if (widget.geometry() != before) --settle.fitsLeft;
    }

    void moved(QWidget* widget, QEvent* event) {
        if (!widget->isWindow() || !widget->isVisible() || !fitted(widget)) return;
        const auto settle = settling_.find(widget);
        if (settle != settling_.end() && clock_.elapsed() < settle->until) {
            // The window manager framing and placing it (before it is
            // mapped, the moves are the program's own).
            if (!widget->windowHandle() || !widget->windowHandle()->isExposed()) return;
            settleFit(*widget, *settle);
            return;
        }
        // Later, only a window that grew (a sheet following its content) is
        // brought back; one the person moved partly off the screen stays.
        if (event->type() != QEvent::Resize) return;
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() > resize->oldSize().width() || resize->size().height() > resize->oldSize().height())
            fitOnScreen(*widget);
    }

    void fitAll() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && fitted(widget)) fitOnScreen(*widget);
    }

    QElapsedTimer clock_;
    QHash<QObject*, Settle> settling_;
};

}  // namespace

void keepWindowsOnScreen() {
    static QPointer<ScreenFit> installed;
    if (!installed && qobject_cast<QApplication*>(QCoreApplication::instance())) installed = new ScreenFit;
}

}  // namespace corvane::platform
