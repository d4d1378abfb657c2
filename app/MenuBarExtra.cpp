#include "app/MenuBarExtra.h"

#include "shared/icon/AppIcon.h"
#include "app/WindowRouter.h"
#include "platform/qt/tray_host_watcher.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QMenu>
#include <QSystemTrayIcon>

namespace corvane {

MenuBarExtra::MenuBarExtra(Services services, QObject* parent)
    : QObject(parent), services_(services), label_(services.label), item_(label_) {}

MenuBarExtra::~MenuBarExtra() {
    delete popup_;
    delete menu_;
}

bool MenuBarExtra::install() {
    if (!host_) {
        host_ = new platform::TrayHostWatcher(QDBusConnection::sessionBus(), this);
        connect(host_, &platform::TrayHostWatcher::changed, this, [this] {
            if (!tray_ && host_->available()) createIcon();
            if (hasTrayHost() == hadTrayHost_) return;
            hadTrayHost_ = hasTrayHost();
            emit trayHostChanged(hadTrayHost_);
        });
    }
    // On X11 Qt docks a shown icon in a tray that starts later by itself.
    if (!tray_ && (host_->available() || platform::TrayHostWatcher::isX11())) createIcon();
    hadTrayHost_ = hasTrayHost();
    return hadTrayHost_;
}

bool MenuBarExtra::hasTrayHost() const { return tray_ && host_ && host_->available(); }

void MenuBarExtra::createIcon() {
    tray_ = new QSystemTrayIcon(appIcon(), this);
    item_.attach(tray_);
    menu_ = new QMenu;
    connect(menu_->addAction(tr("Open Corvane")), &QAction::triggered, this,
            [this] { services_.router.showMainWindow(std::nullopt); });
    // Where the desktop opens the tray's menu from the keyboard but has no
    // key for the icon's click, the popup is one entry away.
    QAction* showPopup = menu_->addAction(QCoreApplication::translate("MenuBarExtra", "Show Tray Popup"));
    showPopup->setObjectName(QStringLiteral("trayShowPopup"));
    connect(showPopup, &QAction::triggered, this, [this] { popup()->showNear({}); });
    connect(menu_->addAction(tr("Refresh Now")), &QAction::triggered, this,
            [this] { services_.refresh.run(); });
    menu_->addSeparator();
    connect(menu_->addAction(tr("Quit Corvane")), &QAction::triggered, qApp,
            &QCoreApplication::quit);
    tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger) return;
        // A tray host that speaks the StatusNotifier protocol tells no
        // geometry: the click was on the icon, so the pointer is beside it.
        const QRect icon = tray_->geometry();
        togglePopup(icon.isValid() || !MenuBarPopup::placesItself() ? icon : QRect(QCursor::pos(), QSize(1, 1)));
    });
    tray_->show();
}

MenuBarPopup* MenuBarExtra::popup() {
    if (!popup_) popup_ = new MenuBarPopup(services_.popoverContent, services_.router);
    return popup_;
}

void MenuBarExtra::togglePopup(const QRect& anchor) {
    MenuBarPopup* panel = popup();
    if (panel->isVisible() || panel->closedJustNow()) {
        panel->hide();
        return;
    }
    panel->showNear(anchor);
}

}  // namespace corvane

#include "moc_MenuBarExtra.cpp"
