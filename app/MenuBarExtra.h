#pragma once
// The menu-bar extra's stand-in: a tray icon with a small popup window.
// Without a tray host (bare X servers) the program runs without it.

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
};

class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    struct Services {
        StandardRefresh& refresh;
        CorvaneWindowRouter& router;
        PopoverContent& popoverContent;
    };
    explicit MenuBarExtra(Services services, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // False when the desktop has no tray host; nothing is shown then.
    bool install();
    bool isInstalled() const { return tray_ != nullptr; }
    MenuBarPopup* popup();
    QMenu* contextMenu() const { return menu_; }
    void togglePopup();

private:
    Services services_;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* menu_ = nullptr;
    QPointer<MenuBarPopup> popup_;
};

}  // namespace corvane
