#pragma once
// The menu-bar extra's stand-in: a tray icon showing the status label, with
// the popover as a frameless popup window that Escape and a click elsewhere
// close. Without a tray host (bare X servers) the program runs without the
// icon, the label's model still follows every change, and the popover opens
// from the main window's View menu.

#include "app/menubar/StatusItemView.h"
#include "app/menubar/StatusLabelController.h"
#include "app/services/ShellServices.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSystemTrayIcon;
class QMenu;

namespace corvane {

class CorvaneWindowRouter;

class MenuBarPopup : public QWidget {
    Q_OBJECT
public:
    MenuBarPopup(PopoverContent& content, CorvaneWindowRouter& router, QWidget* parent = nullptr);
    // Places the popup below (or above) the tray icon's area.
    void showNear(const QRect& anchor);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    struct Services {
        StandardRefresh& refresh;
        CorvaneWindowRouter& router;
        PopoverContent& popoverContent;
        StatusLabelController::Sources label;
    };
    explicit MenuBarExtra(Services services, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // False when the desktop has no tray host; nothing is shown then.
    bool install();
    bool isInstalled() const { return tray_ != nullptr; }
    MenuBarPopup* popup();
    QMenu* contextMenu() const { return menu_; }
    void togglePopup();
    StatusLabelController& statusLabel() { return label_; }
    StatusItemView& statusItem() { return item_; }

private:
    Services services_;
    StatusLabelController label_;
    StatusItemView item_;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* menu_ = nullptr;
    QPointer<MenuBarPopup> popup_;
};

}  // namespace corvane
