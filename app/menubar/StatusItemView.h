#pragma once
// The status label where a Linux tray can show it: a square icon with a
// compact drawing of the model (its dots, or symbol, and a short figure such
// as "42%", with a red mark while a provider fails) and the full line with
// the data-age badge, then each failing provider, in the tooltip. The
// icon is drawn again only when the model changes; the badge's minute clock
// refreshes the tooltip while the tray shows it. Without a tray the view
// still follows the model, it just has nowhere to show it.

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include "app/menubar/MenuBarDataAgeView.h"
#include "shared/menubar/StatusLabelModel.h"

class QSystemTrayIcon;

namespace corvane {

class StatusLabelController;

namespace status_item {
// Logical pixels of the square tray icon.
inline constexpr int iconSide = 32;
QPixmap paint(const StatusLabelModel& model, qreal devicePixelRatio, bool dark);
// The label's line, then the badge's full text ("Data 5m old").
QString toolTip(const StatusLabelModel& model, Date now);
}  // namespace status_item

class StatusItemView : public QObject {
    Q_OBJECT
public:
    explicit StatusItemView(StatusLabelController& label, DataAgeClock::Now now = dateNow, QObject* parent = nullptr);

    // Shows the label on the tray from now on and starts the badge's clock.
    void attach(QSystemTrayIcon* tray);
    const QPixmap& pixmap() const { return pixmap_; }
    const QString& toolTip() const { return toolTip_; }
    int redraws() const { return redraws_; }
    DataAgeClock& badgeClock() { return clock_; }

private:
    void redraw();
    void refreshToolTip();

    StatusLabelController& label_;
    DataAgeClock clock_;
    QPointer<QSystemTrayIcon> tray_;
    QPixmap pixmap_;
    QString toolTip_;
    int redraws_ = 0;
};

}  // namespace corvane
