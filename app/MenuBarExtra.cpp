#include "app/MenuBarExtra.h"

#include "shared/icon/AppIcon.h"
#include "app/WindowRouter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace corvane {

MenuBarPopup::MenuBarPopup(PopoverContent& popoverContent, CorvaneWindowRouter& router, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("menuBarPopup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QWidget* content = popoverContent.make(this);
    if (content) {
        // The column brings its own title, version and buttons.
        setWindowTitle(QStringLiteral("Corvane"));
        layout->addWidget(content);
        return;
    }
    setMinimumSize(320, 200);
    layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    layout->setContentsMargins(9, 9, 9, 9);
    {
        auto* title = new QLabel(QStringLiteral("Corvane"), this);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        layout->addWidget(title);
        layout->addStretch(1);
    }
    auto* open = new QPushButton(tr("Open Corvane"), this);
    open->setObjectName(QStringLiteral("openMainWindow"));
    connect(open, &QPushButton::clicked, this, [this, &router] {
        hide();
        router.showMainWindow(std::nullopt);
    });
    layout->addWidget(open);
}

void MenuBarPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MenuBarPopup::showNear(const QRect& anchor) {
    QScreen* screen = anchor.isValid() ? QGuiApplication::screenAt(anchor.center()) : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    auto place = [&] {
        adjustSize();
        QPoint origin = anchor.isValid() ? QPoint(anchor.center().x() - width() / 2, anchor.bottom() + 4)
                                         : QPoint(area.right() - width() - 8, area.top() + 8);
        if (origin.y() + height() > area.bottom()) origin.setY(anchor.top() - height() - 4);
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - width())));
        origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() - height())));
        move(origin);
    };
    place();
    show();
    // The content may measure itself again as it shows (parts changed while
    // the popup was closed): placed once more at the size it now has.
    if (layout()) layout()->activate();
    if (sizeHint() != size()) place();
    raise();
    activateWindow();
}

MenuBarExtra::MenuBarExtra(Services services, QObject* parent)
    : QObject(parent), services_(services), label_(services.label), item_(label_) {}

MenuBarExtra::~MenuBarExtra() {
    delete popup_;
    delete menu_;
}

bool MenuBarExtra::install() {
    if (tray_) return true;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    tray_ = new QSystemTrayIcon(appIcon(), this);
    item_.attach(tray_);
    menu_ = new QMenu;
    connect(menu_->addAction(tr("Open Corvane")), &QAction::triggered, this,
            [this] { services_.router.showMainWindow(std::nullopt); });
    connect(menu_->addAction(tr("Refresh Now")), &QAction::triggered, this,
            [this] { services_.refresh.run(); });
    menu_->addSeparator();
    connect(menu_->addAction(tr("Quit Corvane")), &QAction::triggered, qApp,
            &QCoreApplication::quit);
    tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) togglePopup();
    });
    tray_->show();
    return true;
}

MenuBarPopup* MenuBarExtra::popup() {
    if (!popup_) popup_ = new MenuBarPopup(services_.popoverContent, services_.router);
    return popup_;
}

void MenuBarExtra::togglePopup() {
    MenuBarPopup* panel = popup();
    if (panel->isVisible()) {
        panel->hide();
        return;
    }
    panel->showNear(tray_ ? tray_->geometry() : QRect());
}

}  // namespace corvane

#include "moc_MenuBarExtra.cpp"
