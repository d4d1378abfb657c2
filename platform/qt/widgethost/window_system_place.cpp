/*
 * Asks the X server, over the connection Qt already holds, where a window really sits, which other
 * windows are on the screen and which one is active. Without an X11 connection the queries give an
 * empty or false answer and the watch stays idle. Other clients can destroy their windows at any
 * moment, so a missing reply is an expected outcome. Since a window manager may wrap windows in
 * frames, own windows are compared by their top-level ancestor as well as, or instead of, their
 * own id.
 */
#include "platform/qt/widgethost/window_system_place.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace corvane::platform {
namespace {

// Null without an application object or on a platform other than xcb. The connection belongs to Qt
// and must not be closed by callers.
xcb_connection_t* x11Connection() {
    auto* app = qGuiApp;
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter; a
// null reply is simply held as null.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

xcb_window_t rootOf(xcb_connection_t* c) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The window's ancestor that is a child of the root: its frame under a
// reparenting window manager, else the window itself.
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t window, xcb_window_t root) {
    // Each step up costs a round trip, and the bound of 16 keeps the walk finite. With client 0x50
    // in frame 0x40 under the root, the first pass moves to 0x40 and the second returns it.
    for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE; ++depth) {
        auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree) return XCB_WINDOW_NONE;
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
    return window;
}

}  // namespace

std::optional<QPoint> windowSystemOrigin(const QWidget& window) {
    xcb_connection_t* c = x11Connection();
    // The created check comes before winId(), which would otherwise create a native window as a
    // side effect.
    if (!c || !window.windowHandle() || !window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const auto id = xcb_window_t(window.winId());
    const xcb_window_t root = rootOf(c);
    if (root == XCB_WINDOW_NONE) return std::nullopt;
    // A round trip: the server has seen every request made before it. An
    // unmapped window is still where it was asked to be; the window manager
    // places it only when it maps it.
    const auto mapped = xcb_get_window_attributes(c, id);
    auto at = owned(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr));
    auto attributes = owned(xcb_get_window_attributes_reply(c, mapped, nullptr));
    // No position is given for a window that is gone, on another screen, or not viewable, which
    // includes one whose ancestor is unmapped.
    if (!at || !at->same_screen || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    // Screen pixels to Qt's device-independent ones.
    const qreal ratio = window.devicePixelRatioF() > 0 ? window.devicePixelRatioF() : 1;
    // At ratio 2, a window 301 pixels from the left gives 150.5, rounded to 151.
    return QPoint(qRound(at->dst_x / ratio), qRound(at->dst_y / ratio));
}

bool isCorvaneWindowClass(const QByteArray& windowClass) {
    return windowClass == "Corvane" || windowClass == "corvane-browser";
}

namespace {

// The class part of the window's WM_CLASS ("instance\0class\0"), empty
// when it has none.
QByteArray windowClassOf(xcb_connection_t* c, const xcb_get_property_reply_t* reply) {
    // An absent property still gets a reply, but with type None, so the type has to be checked as
    // well as the pointer.
    if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8) return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    const QByteArray value(data, xcb_get_property_value_length(reply));
    // "corvane\0Corvane\0" splits at 7, leaving "Corvane\0", and the trailing NUL is then dropped.
    const int split = value.indexOf('\0');
    if (split < 0) return {};
    QByteArray windowClass = value.mid(split + 1);
    if (windowClass.endsWith('\0')) windowClass.chop(1);
    Q_UNUSED(c);
    return windowClass;
}

// The class of the program that shows `frame`: its own, or under a
// reparenting window manager that of the client window inside the frame
// (a level or two down).
QByteArray classInside(xcb_connection_t* c, xcb_window_t frame) {
    // Searches level by level: the frame, its children, then its grandchildren. The outermost
    // class found wins, and requests are sent a whole level at a time so that each batch shares
    // its waiting.
    std::vector<xcb_window_t> level{frame};
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<xcb_get_property_cookie_t> asks;
        for (xcb_window_t w : level)
            asks.push_back(xcb_get_property(c, false, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
        for (auto& ask : asks) {
            auto reply = owned(xcb_get_property_reply(c, ask, nullptr));
            const QByteArray found = windowClassOf(c, reply.get());
            if (!found.isEmpty()) return found;
        }
        std::vector<xcb_query_tree_cookie_t> trees;
        for (xcb_window_t w : level) trees.push_back(xcb_query_tree(c, w));
        std::vector<xcb_window_t> next;
        for (auto& tree : trees) {
            auto reply = owned(xcb_query_tree_reply(c, tree, nullptr));
            if (!reply) continue;
            const xcb_window_t* children = xcb_query_tree_children(reply.get());
            next.insert(next.end(), children, children + xcb_query_tree_children_length(reply.get()));
        }
        // Caps the requests the next level can cause, however many children a window has.
        if (next.size() > 16) next.resize(16);
        level = std::move(next);
    }
    return {};
}

}  // namespace

std::vector<CoveringWindow> coveringWindows(const std::vector<const QWidget*>& own) {
    std::vector<CoveringWindow> out;
    xcb_connection_t* c = x11Connection();
    if (!c) return out;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return out;
    const xcb_window_t root = screen->root;
    std::vector<xcb_window_t> ours;
    // The root's children are frames where the window manager reparents, so own windows must be
    // turned into their top-level ancestors or they would be reported as covering themselves.
    for (const QWidget* w : own)
        if (w && w->testAttribute(Qt::WA_WState_Created)) ours.push_back(topLevelOf(c, xcb_window_t(w->winId()), root));
    // The server lists children from bottom to top, and the result keeps that stacking order.
    auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // Every question first, then the answers: two round trips in all.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(c, children[i]));
        geometries.push_back(xcb_get_geometry(c, children[i]));
    }
    const qreal ratio = qGuiApp->devicePixelRatio() > 0 ? qGuiApp->devicePixelRatio() : 1;
    for (int i = 0; i < count; ++i) {
        auto a = owned(xcb_get_window_attributes_reply(c, attributes[std::size_t(i)], nullptr));
        auto g = owned(xcb_get_geometry_reply(c, geometries[std::size_t(i)], nullptr));
        // Override-redirect windows, such as menus and tooltips, bypass the window manager and are
        // not counted.
        if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->override_redirect) continue;
        if (std::find(ours.begin(), ours.end(), children[i]) != ours.end()) continue;
        if (g->width <= 1 || g->height <= 1) continue;
        // Leaves out a window that spans the whole screen, such as one of 1920 by 1080 at 0,0 on a
        // screen of that size.
        if (g->x <= 0 && g->y <= 0 && g->x + g->width >= screen->width_in_pixels &&
            g->y + g->height >= screen->height_in_pixels)
            continue;
        // X gives width and height without the border, while x and y are the border's outer
        // corner: 800 wide with a border of 1 covers 802.
        const int border = 2 * g->border_width;
        out.push_back({QRect(qRound(g->x / ratio), qRound(g->y / ratio), qRound((g->width + border) / ratio),
                             qRound((g->height + border) / ratio)),
                       isCorvaneWindowClass(classInside(c, children[i]))});
    }
    return out;
}

namespace {

// Looks the name up without creating it, so the result is None when no client has registered it
// yet.
xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    auto reply = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, true, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace

ActiveWindowWatch::ActiveWindowWatch(QObject* parent) : QObject(parent) {
    xcb_connection_t* c = x11Connection();
    if (!c) return;
    atom_ = atomNamed(c, "_NET_ACTIVE_WINDOW");
    // Qt listens to the root window's property changes already.
    if (atom_ != XCB_ATOM_NONE) QCoreApplication::instance()->installNativeEventFilter(this);
}

// The application object may be gone before the watch, hence the second check.
ActiveWindowWatch::~ActiveWindowWatch() {
    if (atom_ != XCB_ATOM_NONE && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ActiveWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client with SendEvent, so it is masked off
    // before comparing.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    xcb_connection_t* c = x11Connection();
    if (!c || notify->atom != atom_ || notify->window != rootOf(c)) return false;
    // The event says that the property changed but not to what, so the value is fetched here, at
    // the cost of a round trip.
    auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, false, notify->window, atom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
    quint64 active = 0;
    // Format and length are checked before the read; a deleted or odd property leaves 0, meaning
    // no active window.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
        active = *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    emit activeWindowChanged(active);
    // Never claims the event, so Qt goes on to handle it too.
    return false;
}

// Accepts the widget's own id or that of its frame. Zero is refused first because topLevelOf()
// returns zero on failure, which would otherwise match "no active window".
bool ActiveWindowWatch::isWindowOf(quint64 window, const QWidget& widget) {
    xcb_connection_t* c = x11Connection();
    if (!c || window == 0 || !widget.testAttribute(Qt::WA_WState_Created)) return false;
    const auto id = xcb_window_t(widget.winId());
    return window == id || xcb_window_t(window) == topLevelOf(c, id, rootOf(c));
}

}  // namespace corvane::platform

#include "moc_window_system_place.cpp"
