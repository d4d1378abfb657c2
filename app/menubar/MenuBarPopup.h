#pragma once
// The tray popup's window: the popover's column in a window of its own,
// listed among the program's windows (a screen reader finds it), activated
// with the keyboard focus inside when it opens, closed by Escape or by
// turning to another window. Where the program may place its windows (X11)
// it is a frameless window beside the tray icon; where the desktop places
// them (Wayland) it is an ordinary window. Either way it is as tall as its
// content and whole on the screen: a column taller than the screen scrolls.

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QScrollArea;

namespace corvane {

class CorvaneWindowRouter;
class PopoverContent;

class MenuBarPopup : public QWidget {
    Q_OBJECT
public:
    MenuBarPopup(PopoverContent& content, CorvaneWindowRouter& router, QWidget* parent = nullptr);

    // Opens beside `anchor` (the tray icon, or where it was clicked; empty:
    // the top right corner of the screen), or places it there again.
    void showNear(const QRect& anchor);
    // False where the desktop alone places windows.
    static bool placesItself();
    // Closed a moment ago because another window took over: a click on the
    // tray icon that did so means "close", not "open again".
    bool closedJustNow() const;
    QWidget* content() const { return content_; }
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* fallbackContent(CorvaneWindowRouter& router);
    void fit();

    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> content_;
    QRect anchor_;
    bool wasActive_ = false;
    bool hiding_ = false;
    QElapsedTimer closedByOtherWindow_;
};

}  // namespace corvane
