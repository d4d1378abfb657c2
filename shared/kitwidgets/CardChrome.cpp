/*
 * Paints a rounded card behind whatever sits in its column layout. A valid colour set on the card
 * wins; an invalid one is looked up in the palette at each paint, so such a card follows palette
 * changes.
 */
#include "shared/kitwidgets/CardChrome.h"

#include <QPainter>
#include <QPainterPath>

#include "shared/kit/Bento.h"
#include "shared/kitwidgets/KitPalette.h"

namespace corvane {

CardChrome::CardChrome(QWidget* parent, QColor fill, QColor stroke)
    : QFrame(parent), layout_(new QVBoxLayout(this)), fill_(fill), stroke_(stroke) {
    const int p = CorvaneBento::padding;
    layout_->setContentsMargins(p, p, p, p);
    layout_->setSpacing(CorvaneBento::gap);
    setFrameShape(QFrame::NoFrame);
    // Full width; never taller than the content asks.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void CardChrome::setContent(QWidget* content) { layout_->addWidget(content); }

// An invalid colour brings back the palette's card fill.
void CardChrome::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void CardChrome::setStroke(const QColor& stroke) {
    stroke_ = stroke;
    update();
}

bool CardChrome::takeFigures(QWidget& draft) {
    auto& d = static_cast<CardChrome&>(draft);
    // Both takes must run, hence | and not ||, which would leave the stroke behind whenever the
    // fill's take returned true.
    if (in_place::take(fill_, d.fill_) | in_place::take(stroke_, d.stroke_)) update();
    return true;
}

QColor CardChrome::fill() const { return fill_.isValid() ? fill_ : kit::cardFill(palette()); }

QColor CardChrome::stroke() const { return stroke_.isValid() ? stroke_ : kit::hairline(palette()); }

void CardChrome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = CorvaneBento::cardRadius;
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), r, r);
    painter.fillPath(card, fill());
    // A 1-px line centred half a pixel in stays crisp and inside the widget.
    const qreal half = CorvaneBento::hairlineWidth / 2.0;
    painter.setPen(QPen(stroke(), CorvaneBento::hairlineWidth));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half line width as the rectangle, so the curves of border and
    // fill share their centres: radius 15 with a 1-px line gives 14.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), r - half, r - half);
}

}  // namespace corvane

#include "moc_CardChrome.cpp"
