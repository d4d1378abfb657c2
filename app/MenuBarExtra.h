#pragma once
// The menu-bar extra's stand-in: a tray icon showing the status label, with
// the popover in a window of its own (app/menubar/MenuBarPopup). Without a
// tray host (bare X servers) the program runs without the icon, the label's
// model still follows every change, and the popover opens from the main
// window's View menu.

#include "app/menubar/MenuBarPopup.h"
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
    // Opens the popup beside `anchor` (none: the screen's top right
    // corner), or closes it when it is open.
    void togglePopup(const QRect& anchor = {});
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
