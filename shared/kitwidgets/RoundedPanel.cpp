/*
 * Paints a rounded fill and an optional one-pixel border behind a frame's content. The drawing
 * sits in a free function that takes any widget, and the panel's paintEvent() calls it with the
 * stored colours and radius. That function opens its own painter, so it has to run inside the
 * widget's paint event with no other painter active on it.
 */
#include "shared/kitwidgets/RoundedPanel.h"

#include <QPainter>

namespace corvane {

RoundedPanel::RoundedPanel(QColor fill, QColor border, qreal radius, QWidget* parent)
    : QFrame(parent), fill_(fill), border_(border), radius_(radius) {
    setFrameShape(QFrame::NoFrame);
    // Keeps the content one pixel in, clear of the border line.
    if (border_.isValid()) setContentsMargins(1, 1, 1, 1);
}

void RoundedPanel::setFill(const QColor& fill) {
    if (fill == fill_) return;
    fill_ = fill;
    update();
}

bool RoundedPanel::takeFigures(QWidget& draft) {
    auto& d = static_cast<RoundedPanel&>(draft);
    if (in_place::take(fill_, d.fill_) | in_place::take(border_, d.border_) | in_place::take(radius_, d.radius_))
        update();
    return true;
}

void RoundedPanel::paintEvent(QPaintEvent* event) {
    paintRoundedPanel(*this, fill_, border_, radius_);
    QFrame::paintEvent(event);
}

void paintRoundedPanel(QWidget& widget, const QColor& fill, const QColor& border, qreal radius) {
    if (fill.alpha() == 0 && (!border.isValid() || border.alpha() == 0)) return;
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF edge(widget.rect());
    if (border.isValid()) {
        // A 1-px line half a pixel in stays crisp and inside the widget.
        edge.adjust(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(border, 1.0));
        // The radius shrinks with the inset edge: 8 becomes 7.5, so the outer side of the line
        // keeps a radius of 8.
        radius -= 0.5;
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(edge, radius, radius);
}

}  // namespace corvane

#include "moc_RoundedPanel.cpp"
