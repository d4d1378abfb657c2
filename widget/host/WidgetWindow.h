#pragma once
// One placed widget on the desktop: a frameless window of its family's
// fixed size showing the spend widget view. A click opens the link under
// it; dragging moves the window and reports its new place once the window
// system has it there. Where the platform lets no client place its windows
// (Wayland), or the window manager left a place it was asked for undone,
// a drag goes to the window manager's own move and reports nothing, so the
// saved place stays. The context menu edits or removes it, or
// adds another widget of any family. From the keyboard, once the widget has
// the focus: the Menu key or Shift+F10 opens that menu; Tab, Return, Enter
// and Space are the view's (its stops and their links).
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "platform/qt/widgethost/window_system_place.h"
#include "widget/views/SpendWidgetView.h"

namespace corvane {

class WidgetWindow : public QWidget {
    Q_OBJECT
public:
    WidgetWindow(const QString& instanceID, WidgetFamily family, SpendEntry entry,
                 SpendWidgetView::Preferences preferences);

    // Drags handed to the compositor so far; for tests.
    int compositorMoves() const { return compositorMoves_; }
    // Whether this desktop puts the window where it is asked to: false on
    // Wayland and once the window manager has left a place undone.
    bool placesItself() const { return placesItself_; }
    // Puts the window there (its frame's top left) and checks, once shown,
    // that the window system did.
    void placeAt(QPoint position);
    // Shows it in front of the other windows, so a widget just placed where
    // windows lie is seen whole; once the person turns to another window it
    // goes back below them, where widgets stay.
    void showInFrontUntilLeft();
    bool inFront() const { return inFront_; }
    // How long the window manager gets to carry out a move.
    static constexpr int placeCheckMilliseconds = 1500;

    const QString& instanceID() const { return id_; }
    SpendWidgetView* view() const { return view_; }
    void showEntry(SpendEntry entry, Date displayDate, SpendWidgetView::Preferences preferences);

signals:
    void linkActivated(const QUrl& url);
    void editRequested();
    void removeRequested();
    void addRequested(WidgetFamily family);
    void moved(QPoint position);
    // The window manager did not put the window where it was asked (at
    // show or by a drag): from now on drags are its own.
    void placementRefused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showMenu(const QPoint& globalPosition);
    // Waits for the window system to have the window at `asked` (the
    // frame's top left), then calls `done` with whether it does.
    void checkPlace(QPoint asked, std::function<void(bool)> done);
    void pollPlace();
    void finishPlaceCheck(bool placed);
    void backBelow();

    QString id_;
    SpendWidgetView* view_ = nullptr;
    QPoint pressGlobal_;
    QPoint pressWindow_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool placesItself_ = true;
    int compositorMoves_ = 0;
    // The place asked for before the window was shown, checked at show.
    std::optional<QPoint> unshownPlace_;
    // The check under way.
    QTimer placeCheck_;
    QPoint checkedClientOrigin_;
    int placeChecks_ = 0;
    int placeHeld_ = 0;
    std::function<void(bool)> placeDone_;
    bool inFront_ = false;
    bool wasFocused_ = false;
    QPointer<platform::ActiveWindowWatch> activeWatch_;
};

}  // namespace corvane
