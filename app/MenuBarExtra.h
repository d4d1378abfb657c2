#pragma once
// The menu-bar extra's stand-in: a tray icon showing the status label, with
// the popover in a window of its own (app/menubar/MenuBarPopup). Without a
// tray host (bare X servers, a panel not started yet) the program runs
// without the icon, the label's model still follows every change, and the
// popover opens from the main window's View menu; a tray host that appears
// later gets the icon.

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
namespace platform {
class TrayHostWatcher;
}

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

    // Shows the icon where the desktop has a tray host, and from then on
    // follows the host: one that appears later gets the icon. True while a
    // tray host shows it.
    bool install();
    bool isInstalled() const { return tray_ != nullptr; }
    // The icon is on a tray now: a way back to the program without its window.
    bool hasTrayHost() const;
    MenuBarPopup* popup();
    QMenu* contextMenu() const { return menu_; }
    // Opens the popup beside `anchor` (none: the screen's top right
    // corner), or closes it when it is open.
    void togglePopup(const QRect& anchor = {});
    StatusLabelController& statusLabel() { return label_; }
    StatusItemView& statusItem() { return item_; }

signals:
    void trayHostChanged(bool present);

private:
    void createIcon();

    Services services_;
    StatusLabelController label_;
    StatusItemView item_;
    QSystemTrayIcon* tray_ = nullptr;
    platform::TrayHostWatcher* host_ = nullptr;
    bool hadTrayHost_ = false;
    QMenu* menu_ = nullptr;
    QPointer<MenuBarPopup> popup_;
};

}  // namespace corvane
