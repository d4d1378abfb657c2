#pragma once
// Where the window system really has the host's windows, and which other
// windows cover the screen. What Qt reports is what the host last asked
// for: a window manager may place windows itself and leave a request to
// move one unanswered (weston's XWayland does), so the host asks the X
// server. Where the platform cannot tell (Wayland, offscreen) the answers
// are empty.
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <optional>
#include <vector>

class QWidget;

namespace corvane::platform {

// The top left of the window's client area on the screen, as the X server
// has it; none without an X connection or while the window is not shown
// there.
std::optional<QPoint> windowSystemOrigin(const QWidget& window);

// A window shown on the screen: its frame, and whether it is one of
// Corvane's own (the program's windows and its sign-in window), known to the
// X server by their class.
struct CoveringWindow {
    QRect frame;
    bool corvanes = false;
};

// The windows shown on the screen, topmost last. Left out: the given
// windows of this process, windows that cover the whole screen (a desktop's
// own background window), and menus.
std::vector<CoveringWindow> coveringWindows(const std::vector<const QWidget*>& own);

// Whether a window of this X class ("Corvane", the class part of WM_CLASS)
// is one of Corvane's own.
bool isCorvaneWindowClass(const QByteArray& windowClass);

// Tells when the window the person works in changes, as the window manager
// has it (_NET_ACTIVE_WINDOW), with the X window it is now (0: none);
// nothing without an X connection or a window manager that says.
class ActiveWindowWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit ActiveWindowWatch(QObject* parent = nullptr);
    ~ActiveWindowWatch() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Whether the X window belongs to this widget's window (itself or the
    // frame the window manager put around it).
    static bool isWindowOf(quint64 window, const QWidget& widget);

signals:
    void activeWindowChanged(quint64 window);

private:
    quint32 atom_ = 0;
};

}  // namespace corvane::platform
