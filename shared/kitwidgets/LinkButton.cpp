#include "shared/kitwidgets/LinkButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "shared/kitwidgets/AccessibleFace.h"
#include "shared/kitwidgets/KitPalette.h"

namespace corvane::kit {

LinkButton::LinkButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFlat(true);
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    exposeAsControl(this, QAccessible::Link, [this] { click(); });
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 4, fm.height() + 4};
}

void LinkButton::keyPressEvent(QKeyEvent* event) {
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = font();
    f.setUnderline(true);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(isEnabled() ? kit::color(KitColor::accent, palette()) : palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace corvane::kit

#include "moc_LinkButton.cpp"
